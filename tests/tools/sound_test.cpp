// The four synthesized effects: valid 16-bit PCM WAV files, short, unclipped, and
// silent at both ends so they start and stop without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tools/pack/sounds.h"

namespace {

// Little-endian. The top byte is widened to uint32_t before the shift by 24, so a value of 0x80 or
// more does not shift into the sign bit of an int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }

TEST(Sounds, EachEffectIsAShortCleanPcmWav) {
  for (int n = 1; n <= packtool::kEffectCount; ++n) {
    SCOPED_TRACE(n);
    const std::vector<int16_t> s = packtool::SynthesizeEffect(n);
    const std::vector<uint8_t> wav = packtool::EncodeWav16(s, packtool::kEffectSampleRate);
    // The 44-byte header is followed by 2 bytes for each mono 16-bit sample.
    ASSERT_EQ(wav.size(), 44 + s.size() * 2);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its own 8-byte tag and size field.
    EXPECT_EQ(Get32(wav, 4), wav.size() - 8);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Get32(wav, 16), 16u);
    EXPECT_EQ(Get16(wav, 20), 1);   // PCM
    EXPECT_EQ(Get16(wav, 22), 1);   // mono
    EXPECT_EQ(Get32(wav, 24), 44100u);
    // Byte rate is 44100 samples × 1 channel × 2 bytes = 88200. The block is 2 bytes of 16 bits.
    EXPECT_EQ(Get32(wav, 28), 88200u);
    EXPECT_EQ(Get16(wav, 32), 2);
    EXPECT_EQ(Get16(wav, 34), 16);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(Get32(wav, 40), s.size() * 2);

    const double seconds = double(s.size()) / packtool::kEffectSampleRate;
    // At 44100 Hz, these bounds allow between 882 and 17640 samples.
    EXPECT_GT(seconds, 0.02);
    EXPECT_LT(seconds, 0.4);
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_LT(peak, 32000) << "too close to clipping";
    EXPECT_GT(peak, 8000) << "too quiet to hear";
    // First and last samples near zero mean playback starts and stops without a jump.
    EXPECT_LT(std::abs(s.front()), 100);
    EXPECT_LT(std::abs(s.back()), 100);
  }
  // Effect numbers run from 1 to kEffectCount, and 5 is rejected with invalid_argument.
  EXPECT_THROW(packtool::SynthesizeEffect(5), std::invalid_argument);
}

}  // namespace
