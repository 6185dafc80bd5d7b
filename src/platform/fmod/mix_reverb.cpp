/*
 * Each frame reads the oldest sample of four circular delay lines, mixes the four, and writes them
 * back damped together with the new send.
 */
#include "mix_reverb.h"

#include <cmath>

namespace plat::mix {

namespace {
// Mutually prime lengths between 29 and 47 ms at 44.1 kHz.
constexpr int kLengths[MixReverb::kLines] = {1279, 1559, 1777, 2053};
} // namespace

MixReverb::MixReverb(int rate) : miRate(rate) {
  for (int i = 0; i < kLines; ++i)
    mLines[i].assign(size_t(kLengths[i] * rate / 44100 + 1), 0.0f);
  Set(mSettings);
}

void MixReverb::Set(const MixReverbSettings& settings) {
  mSettings = settings;
  const float decay = settings.mfDecayTime > 0.01f ? settings.mfDecayTime : 0.01f;
  for (int i = 0; i < kLines; ++i) {
    const float seconds = float(mLines[i].size()) / float(miRate);
    // At 44.1 kHz the first line holds 1280 samples, 0.029 s, so a decay of 1.49 s gives a gain of
    // about 0.87 per pass.
    mfGain[i] = std::pow(10.0f, -3.0f * seconds / decay); // -60 dB after `decay`
  }
  mfReturn = settings.miRoom <= -10000 ? 0.0f : std::pow(10.0f, float(settings.miRoom) / 2000.0f);
}

void MixReverb::Process(float send, float& left, float& right) {
  float out[kLines];
  float sum = 0.0f;
  for (int i = 0; i < kLines; ++i) {
    out[i] = mLines[i][size_t(miPos[i])];
    sum += out[i];
  }
  // At diffusion 1, outputs of 1, 0, 0, 0 become 0.5, -0.5, -0.5, -0.5: the energy is unchanged,
  // so mfGain alone sets the decay.
  const float mix = 0.5f * sum * mSettings.mfDiffusion; // Householder reflection
  for (int i = 0; i < kLines; ++i) {
    const float fed = (out[i] - mix) * mfGain[i] + send * 0.25f;
    mLines[i][size_t(miPos[i])] = fed;
    if (++miPos[i] == int(mLines[i].size()))
      miPos[i] = 0;
  }
  left += mfReturn * (out[0] + out[2]) * 0.5f;
  right += mfReturn * (out[1] + out[3]) * 0.5f;
}

} // namespace plat::mix
