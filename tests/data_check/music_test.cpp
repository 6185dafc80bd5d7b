// The sample world's music, cinematic sound and legal screens' sting as
// written: quiet enough for the effects to stand above them, and without
// clicks. A click is a jump between neighbouring samples steeper than any
// note of the tunes can make: a sine of the highest note (1200 Hz) at the
// file's own peak moves at most 2 pi f A / rate per sample.
#include "data_check_testing.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples; // interleaved, -1..1
};

uint32_t Le(const std::vector<unsigned char>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t(b[at + size_t(i)]) << (8 * i);
  return v;
}

// A 16-bit PCM WAV file's format and samples; false for anything else.
bool ReadPcm(const std::string& path, Pcm& out) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  int bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = Le(b, at + 4, 4);
    if (at + 8 + size > b.size())
      return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      out.channels = int(Le(b, at + 10, 2));
      out.rate = int(Le(b, at + 12, 4));
      bits = int(Le(b, at + 22, 2));
    } else if (std::memcmp(b.data() + at, "data", 4) == 0 && bits == 16) {
      for (size_t i = 0; i + 1 < size; i += 2)
        out.samples.push_back(float(int16_t(Le(b, at + 8 + i, 2))) / 32767.0f);
      return out.channels > 0 && out.rate > 0;
    }
    at += 8 + size + (size & 1u);
  }
  return false;
}

TEST(Music, TunesStayQuietAndNeverClick) {
  for (const char* name : {"audio/streams/music/menu.wav", "audio/streams/music/world1.wav",
                           "audio/streams/cine/intro.wav", "audio/streams/legal/logos.wav"}) {
    SCOPED_TRACE(name);
    Pcm pcm;
    ASSERT_TRUE(ReadPcm(datacheck::kData + name, pcm));
    ASSERT_GT(pcm.samples.size(), size_t(pcm.rate)); // more than a second
    float peak = 0.0f, step = 0.0f;
    const size_t channels = size_t(pcm.channels);
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
      peak = std::max(peak, std::fabs(pcm.samples[i]));
      if (i >= channels)
        step = std::max(step, std::fabs(pcm.samples[i] - pcm.samples[i - channels]));
    }
    // Under a third of full scale: the effects are written at 0.5 to 0.7.
    EXPECT_LT(peak, 0.34f);
    EXPECT_GT(peak, 0.05f);
    const float steepest = float(2.0 * M_PI * 1200.0) * peak / float(pcm.rate);
    EXPECT_LT(step, steepest) << "peak " << peak;
    // A loop begins and ends in silence, so its seam does not click either.
    for (size_t k = 0; k < channels; ++k) {
      EXPECT_LT(std::fabs(pcm.samples[k]), 0.01f);
      EXPECT_LT(std::fabs(pcm.samples[pcm.samples.size() - channels + k]), 0.01f);
    }
  }
}

} // namespace
