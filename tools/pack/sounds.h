// The game's four sound effects, made from numbers rather than recordings so that every
// build writes the same bytes: 16-bit PCM, mono, 44.1 kHz, each well under 0.4 s, peaks
// below full scale and short fades at both ends so nothing clicks.
#pragma once
#include <cstdint>
#include <vector>

namespace packtool {

constexpr int kEffectCount = 4;
constexpr int kEffectSampleRate = 44100;

// The samples of effect 1 … 4: 1 a soft click (a press the screen accepts), 2 a small
// chime (kept spare), 3 a wooden piece set down on the board, 4 a short refusal.
std::vector<int16_t> SynthesizeEffect(int number);

// A complete WAV file (RIFF, "fmt " chunk for 16-bit PCM mono, "data" chunk).
std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int sampleRate);

}  // namespace packtool
