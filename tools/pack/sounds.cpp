#include "tools/pack/sounds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace packtool {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kEffectSampleRate;

// A small fixed noise source: the same sequence in every build.
class Noise {
 public:
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 24) * 2.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x7A3C15EDu;
};

std::vector<double> Silence(double seconds) { return std::vector<double>(size_t(seconds * kRate + 0.5), 0.0); }

// Adds a decaying sine partial starting at `start` seconds.
void AddPartial(std::vector<double>& s, double start, double freq, double amp, double decay) {
  for (size_t i = size_t(start * kRate); i < s.size(); ++i) {
    const double t = double(i) / kRate - start;
    s[i] += amp * std::exp(-t / decay) * std::sin(2 * kPi * freq * t);
  }
}

// Smooth raised-cosine fades at both ends, so the first and last samples are silent.
void Fade(std::vector<double>& s, double inSeconds, double outSeconds) {
  const size_t in = std::min(s.size(), size_t(inSeconds * kRate));
  const size_t out = std::min(s.size(), size_t(outSeconds * kRate));
  for (size_t i = 0; i < in; ++i) s[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(in));
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(out));
}

// Scales to the given peak (a fraction of full scale) and rounds to 16 bits.
std::vector<int16_t> ToPcm(const std::vector<double>& s, double peak) {
  double max = 0;
  for (double v : s) max = std::max(max, std::fabs(v));
  const double gain = max > 0 ? peak * 32767.0 / max : 0;
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = int16_t(std::lround(s[i] * gain));
  return out;
}

// A soft click: a short high tick with a little breath of noise, gone in 45 ms.
std::vector<int16_t> Click() {
  std::vector<double> s = Silence(0.045);
  AddPartial(s, 0, 1850, 0.8, 0.006);
  AddPartial(s, 0, 3100, 0.3, 0.003);
  Noise n;
  double low = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    low += 0.35 * (n.Next() - low);
    s[i] += 0.25 * low * std::exp(-double(i) / kRate / 0.004);
  }
  Fade(s, 0.001, 0.012);
  return ToPcm(s, 0.45);
}

// A small chime: two bell partials a fifth apart with a faint inharmonic shimmer.
std::vector<int16_t> Chime() {
  std::vector<double> s = Silence(0.36);
  AddPartial(s, 0, 1318.5, 0.7, 0.11);
  AddPartial(s, 0, 1975.5, 0.35, 0.08);
  AddPartial(s, 0, 1318.5 * 2.76, 0.12, 0.03);
  AddPartial(s, 0.06, 1760.0, 0.3, 0.09);
  Fade(s, 0.003, 0.05);
  return ToPcm(s, 0.6);
}

// A wooden piece set down: a dull low knock with the short ring of a wooden board and
// a tiny contact noise at the start.
std::vector<int16_t> WoodenPiece() {
  std::vector<double> s = Silence(0.13);
  AddPartial(s, 0, 190, 0.9, 0.018);
  AddPartial(s, 0, 640, 0.55, 0.012);
  AddPartial(s, 0, 1170, 0.3, 0.007);
  AddPartial(s, 0, 2250, 0.12, 0.004);
  Noise n;
  double low = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    low += 0.25 * (n.Next() - low);
    s[i] += 0.6 * low * std::exp(-double(i) / kRate / 0.0025);
  }
  Fade(s, 0.0008, 0.03);
  return ToPcm(s, 0.7);
}

// A short refusal: two soft, hollow low tones, the second lower.
std::vector<int16_t> Refusal() {
  std::vector<double> s = Silence(0.24);
  auto tone = [&](double start, double length, double freq) {
    const size_t a = size_t(start * kRate);
    const size_t b = std::min(s.size(), size_t((start + length) * kRate));
    const double fade = 0.008 * kRate;
    for (size_t i = a; i < b; ++i) {
      const double t = double(i - a) / kRate;
      // Odd harmonics, falling away quickly: a rounded square, more "boop" than buzz.
      double v = std::sin(2 * kPi * freq * t) + std::sin(6 * kPi * freq * t) / 5 + std::sin(10 * kPi * freq * t) / 14;
      const double k = double(i - a), r = double(b - 1 - i);
      double env = 1.0;
      if (k < fade) env = 0.5 - 0.5 * std::cos(kPi * k / fade);
      if (r < fade) env = std::min(env, 0.5 - 0.5 * std::cos(kPi * r / fade));
      s[i] += v * env * (1.0 - 0.3 * t / length);
    }
  };
  tone(0.0, 0.09, 233.1);
  tone(0.12, 0.11, 185.0);
  Fade(s, 0.001, 0.01);
  return ToPcm(s, 0.4);
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

std::vector<int16_t> SynthesizeEffect(int number) {
  switch (number) {
    case 1: return Click();
    case 2: return Chime();
    case 3: return WoodenPiece();
    case 4: return Refusal();
    default: throw std::invalid_argument("sound effects are numbered 1 to 4");
  }
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int sampleRate) {
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, 1);                       // PCM
  Put16(b, 1);                       // mono
  Put32(b, uint32_t(sampleRate));
  Put32(b, uint32_t(sampleRate) * 2);  // bytes per second
  Put16(b, 2);                       // bytes per frame
  Put16(b, 16);                      // bits per sample
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, dataBytes);
  for (int16_t v : samples) Put16(b, uint16_t(v));
  return b;
}

}  // namespace packtool
