/*
 * Turns the settings of an instrument zone into the values a voice plays with. Each UpdateVoice
 * call advances two oscillator phases and derives frequency, filter, volume and pan from them. The
 * phases are the only values carried from one update to the next, and Init sets them back to zero.
 */
#include "vix/lev2/aud/audiovoice.h"

#include "vix/lev2/aud/audiodevice.h"
#include "vix/math/functions.h"

#include <cmath>

namespace vix::lev2 {

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr double kRadiansPerHz = 0.00014247585; // 2 pi / 44100
} // namespace

// The phase is in radians and becomes half turns from 0 to 2. The wave is 1 at a quarter turn, 0
// at a half and -1 at three quarters. fmod keeps the sign, so a negative phase could give results
// below -1.
float LfoTriangle(float phase) {
  const float a = std::fmod(phase, kTwoPi) / kPi;
  if (a > 1.5f)
    return 2.0f * (a - 1.5f) - 1.0f;
  if (a > 1.0f)
    return -2.0f * (a - 1.0f);
  if (a > 0.5f)
    return 1.0f - 2.0f * (a - 0.5f);
  return 2.0f * a;
}

// A semitone is 100 cents: note 64 with coarse tune -1 and root key 60 gives 300. The 64-bit sum
// cannot overflow.
int64_t ZoneCents(int32_t note, const AudioInstrumentZoneRecord& zone) {
  return 100 * (int64_t(note) + int64_t(zone.miCoarseTune) - int64_t(zone.miRootKey));
}

int64_t ModulationCents(float wave, float depth) {
  const float product = wave * depth;
  // Only NaN differs from itself. It has to be caught here because converting it to an integer is
  // undefined, as it is for the out-of-range values the clamp removes.
  if (!(product == product))
    return 0;
  return int64_t(Clamp(product, -kMaxModulationCents, kMaxModulationCents));
}

void AudioVoiceState::Init() {
  mfVolume = 1.0f;
  mfPan = 0.0f;
  mfPhase1 = 0.0f;
  mfPhase2 = 0.0f;
  SetFilter(2000.0f, 0.9f);
}

void AudioVoiceState::SetFilter(float F, float R) {
  mfCutoff = F;
  mfRadius = R;
  const float w = float(double(F) * kRadiansPerHz);
  const float c = std::cos(w);
  const float s = std::sin(w);
  const float c2 = std::cos(2.0f * w);
  const float s2 = std::sin(2.0f * w);
  // These two coefficients place a pole pair at radius R and angle w. R must stay below 1 for the
  // filter to be stable.
  mfA1 = -2.0f * R * c;
  mfA2 = R * R;
  mfB2 = 0.0f;
  const float X = 1.0f - 2.0f * R * c * c + R * R * c2;
  const float Y = R * R * s2 - 2.0f * R * c * s;
  const float U = (1.0f + c) * X + s * Y;
  const float V = (1.0f + c) * X - s * Y;
  const float gain = 1.5f * (X * X + Y * Y) / std::sqrt(U * U + V * V);
  mfB0 = gain;
  mfB1 = gain;
}

void AudioInstrumentPlayback::UpdateVoice(float dt, int voice) {
  const AudioInstrumentZone* z = mpZones[CheckVoice(voice)];
  if (z == nullptr)
    return;
  AudioVoiceState& v = mVoices[voice];
  v.mfPhase1 += z->mfLfo1Frequency * dt * kTwoPi;
  v.mfPhase2 += z->mfLfo2Frequency * dt * kTwoPi;
  const float t1 = LfoTriangle(v.mfPhase1);
  const float t2 = LfoTriangle(v.mfPhase2);

  const int64_t modulation =
      ModulationCents(t1, z->mfLfo1ToPitch) + ModulationCents(t2, z->mfLfo2ToPitch) + z->miFineTune;
  const float cents = float(modulation) + float(ZoneCents(miNote, *z));
  mfFrequencies[voice] = CentsToRatio(cents) * float(z->mpSample->miSampleRate);

  const float cutoff = z->mfFilterCutoff * CentsToRatio(z->mfLfo2ToCutoff * t2);
  const float q = z->mfFilterResonance / 960.0f;
  // This equals 1 - (1 - q)^2: a resonance of 480 gives q = 0.5 and radius 0.75, while 960 would
  // give 1 and is held at 0.99.
  const float radius = Clamp(2.0f * q - q * q, 0.0f, 0.99f);
  v.SetFilter(cutoff, radius);

  // A velocity of -1 counts as full. Each step below 127 costs about 0.756 dB, so velocity 0 is
  // about 96 dB down.
  const int velocity = mParams.miVelocity == -1 ? 127 : mParams.miVelocity;
  v.mfVolume = DecibelsToLinear(-(z->mfAttenuation * 0.1f)) *
               DecibelsToLinear(z->mfLfo2ToVolume * t2 * 0.1f) *
               DecibelsToLinear(-(float(127 - velocity) * 0.7559055f));
  v.mfPan = z->mfPan * 0.005f;
}

} // namespace vix::lev2
