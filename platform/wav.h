// The sound effects' WAV files: the check a file passes before the game hands it to the
// sound player (its header must describe a sound the game plays, and the sound must lie
// within the file), and the reading of its samples by the player.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The largest sound effect the game plays. The game's effects are a few kilobytes.
constexpr int64_t kMaxWavBytes = 8 * 1024 * 1024;

// Empty when the file at `path` is a playable WAV: "RIFF"/"WAVE", a "fmt " chunk of
// plain PCM with 1 or 2 channels of 8 or 16 bits at 8,000 to 96,000 samples a second,
// and a "data" chunk of whole frames that lies inside the file and within kMaxWavBytes.
// Otherwise the reason it is refused.
std::string WavProblem(const std::string& path);

// A sound effect's samples, whatever its bits a sample: signed 16-bit, channels
// interleaved (8-bit samples are widened, 0x80 becoming 0).
struct WavSound {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Reads a playable WAV (as WavProblem checks it) into `out`. Empty on success, otherwise
// the reason it is refused (and `out` is left empty).
std::string ReadWav(const std::string& path, WavSound& out);

}  // namespace plat
