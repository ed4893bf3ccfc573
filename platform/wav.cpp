/*
 * Checks that a file is a plain PCM WAV small enough for a sound effect and reads its samples as
 * 16-bit values. Examine does the checking for both entry points: it walks the RIFF chunks,
 * records the format and stops at the first data chunk, leaving the file open for ReadWav to read
 * that chunk, while WavProblem only reports the reason. An empty string means the file is
 * playable.
 */
#include "platform/wav.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace plat {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
bool Is(const uint8_t* p, const char* tag) { return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3]; }

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where a playable file keeps its sound.
struct WavLayout {
  int rate = 0, channels = 0, bits = 0;
  int64_t dataPos = 0, dataSize = 0;
};

std::string Examine(const std::string& path, std::unique_ptr<std::FILE, Closer>& f, WavLayout& lay) {
  struct stat st {};
  // Only a regular file is accepted, and its size is checked before anything is read.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "not a file";
  const int64_t fileSize = st.st_size;
  // The file may be up to 4096 bytes larger than the largest sound data, leaving room for the
  // other chunks.
  if (fileSize > kMaxWavBytes + 4096) return "larger than a sound effect can be";
  f.reset(std::fopen(path.c_str(), "rb"));
  if (!f) return "cannot be opened";
  uint8_t head[12];
  if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return "shorter than a WAV header";
  if (!Is(head, "RIFF") || !Is(head + 8, "WAVE")) return "not a RIFF WAVE file";

  // Walk the chunks: the format must come before the sound data.
  bool haveFormat = false;
  uint16_t blockAlign = 0;
  int64_t pos = 12;
  // At most 64 chunks are looked at, and only while a whole chunk header still fits in the file.
  for (int chunks = 0; chunks < 64 && pos + 8 <= fileSize; ++chunks) {
    uint8_t ch[8];
    if (std::fseek(f.get(), long(pos), SEEK_SET) != 0 || std::fread(ch, 1, 8, f.get()) != 8)
      return "a chunk header cannot be read";
    // The size is held in 64 bits, so body + size cannot overflow.
    const int64_t size = U32(ch + 4);
    const int64_t body = pos + 8;
    if (body + size > fileSize) return "a chunk runs past the end of the file";
    if (Is(ch, "fmt ")) {
      if (size < 16) return "the format chunk is too short";
      uint8_t fmt[16];
      // After the chunk header the file stands at the body; bytes of a longer format chunk past
      // these 16 are skipped by the next chunk's seek.
      if (std::fread(fmt, 1, 16, f.get()) != 16) return "the format chunk cannot be read";
      const uint16_t format = U16(fmt), channels = U16(fmt + 2), bits = U16(fmt + 14);
      const uint32_t rate = U32(fmt + 4);
      blockAlign = U16(fmt + 12);
      if (format != 1) return "not plain PCM";
      if (channels < 1 || channels > 2) return "not mono or stereo";
      if (bits != 8 && bits != 16) return "not 8 or 16 bits a sample";
      if (rate < 8000 || rate > 96000) return "an unusual sample rate";
      // For example, stereo at 16 bits needs 2 * 16 / 8 = 4 bytes a frame.
      if (blockAlign != channels * bits / 8) return "a frame size that does not match the format";
      haveFormat = true;
      lay.rate = int(rate);
      lay.channels = channels;
      lay.bits = bits;
    } else if (Is(ch, "data")) {
      // This also guarantees blockAlign is non-zero for the remainder check below, since the
      // format checks allow no zero frame size.
      if (!haveFormat) return "sound data before its format";
      if (size == 0) return "no sound data";
      if (size > kMaxWavBytes) return "more sound data than a sound effect can have";
      if (size % blockAlign != 0) return "sound data that is not whole frames";
      lay.dataPos = body;
      lay.dataSize = size;
      return std::string();
    }
    // For example, a chunk at 12 with size 17 puts the next header at 12 + 8 + 17 + 1 = 38.
    pos = body + size + (size & 1);  // chunks are padded to an even length
  }
  return "no sound data";
}

}  // namespace

std::string WavProblem(const std::string& path) {
  std::unique_ptr<std::FILE, Closer> f;
  WavLayout lay;
  return Examine(path, f, lay);
}

std::string ReadWav(const std::string& path, WavSound& out) {
  // Resetting first leaves an empty sound whenever a check or read fails.
  out = WavSound();
  std::unique_ptr<std::FILE, Closer> f;
  WavLayout lay;
  std::string problem = Examine(path, f, lay);
  if (!problem.empty()) return problem;
  // The size is checked against the file and kMaxWavBytes: the buffer is bounded.
  std::vector<uint8_t> bytes(size_t(lay.dataSize));
  if (std::fseek(f.get(), long(lay.dataPos), SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    return "the sound data cannot be read";
  WavSound s;
  s.rate = lay.rate;
  s.channels = lay.channels;
  if (lay.bits == 8) {
    s.samples.resize(bytes.size());
    // 8-bit samples are unsigned with 128 as silence: 0 becomes -32768, 128 becomes 0, 255 becomes
    // 32512.
    for (size_t i = 0; i < bytes.size(); ++i) s.samples[i] = int16_t((int(bytes[i]) - 128) * 256);
  } else {
    s.samples.resize(bytes.size() / 2);
    // The little-endian 16-bit value is read as signed, so 0xFFFF becomes -1.
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = int16_t(U16(&bytes[2 * i]));
  }
  out = std::move(s);
  return std::string();
}

}  // namespace plat
