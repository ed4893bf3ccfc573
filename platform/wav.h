// The check a sound effect passes before it is handed to the sound library: its header
// must describe a sound the game plays, and the sound must lie within the file.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// The largest sound effect the game plays. The game's effects are a few kilobytes.
constexpr int64_t kMaxWavBytes = 8 * 1024 * 1024;

// Empty when the file at `path` is a playable WAV: "RIFF"/"WAVE", a "fmt " chunk of
// plain PCM with 1 or 2 channels of 8 or 16 bits at 8,000 to 96,000 samples a second,
// and a "data" chunk of whole frames that lies inside the file and within kMaxWavBytes.
// Otherwise the reason it is refused.
std::string WavProblem(const std::string& path);

}  // namespace plat
