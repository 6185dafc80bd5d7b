// Per-voice modulation of a playing note: two triangle oscillators, a
// two-pole resonant low-pass filter (designed for 44,100 Hz), pan and volume.
// Everything is computed in 32-bit floats.
#pragma once

#include "vix/lev2/aud/audiobank_format.h"

#include <cstdint>

namespace vix::lev2 {

// Triangle wave of a phase in radians: 0 at 0, +1 at a quarter turn, 0 at
// half a turn, -1 at three quarters.
float LfoTriangle(float phase);

// A zone's transposition of a note in cents, 100 x (note + coarse tune - root
// key), formed in 64 bits so that no values of a bank file overflow it.
int64_t ZoneCents(int32_t note, const AudioInstrumentZoneRecord& zone);
// A wave value times a modulation depth in cents, truncated toward zero and
// held within +-kMaxModulationCents (0 when the product is not a number).
constexpr float kMaxModulationCents = 1.0e6f;
int64_t ModulationCents(float wave, float depth);

struct AudioVoiceState {
  float mfPhase1 = 0.0f;
  float mfPhase2 = 0.0f;
  float mfCutoff = 0.0f; // Hz; 0 means no filtering
  float mfRadius = 0.0f; // pole radius 0..0.99
  float mfA1 = 0.0f;     // on y[n-1]
  float mfA2 = 0.0f;     // on y[n-2]
  float mfB0 = 0.0f;     // on x[n]
  float mfB1 = 0.0f;     // on x[n-1]
  float mfB2 = 0.0f;     // on x[n-2]; always 0
  float mfPan = 0.0f;    // -1 left .. +1 right
  float mfVolume = 1.0f; // linear, before the mix-group level

  AudioVoiceState() { Init(); }
  // Volume 1, phases 0, pan 0, filter (2000 Hz, 0.9).
  void Init();
  // Stores cutoff and radius and recomputes the coefficients.
  void SetFilter(float cutoff, float radius);
};

// The filter coefficients a filter step uses, taken from a voice as one set.
struct AudioFilterCoefficients {
  float mfCutoff = 0.0f;
  float mfA1 = 0.0f, mfA2 = 0.0f, mfB0 = 0.0f, mfB1 = 0.0f, mfB2 = 0.0f;

  AudioFilterCoefficients() = default;
  explicit AudioFilterCoefficients(const AudioVoiceState& voice)
      : mfCutoff(voice.mfCutoff), mfA1(voice.mfA1), mfA2(voice.mfA2), mfB0(voice.mfB0),
        mfB1(voice.mfB1), mfB2(voice.mfB2) {}
};

// The filter's history: x[n-1], x[n-2], y[n-1], y[n-2].
struct AudioFilterHistory {
  float mfX1 = 0.0f, mfX2 = 0.0f, mfY1 = 0.0f, mfY2 = 0.0f;
};

// One filter step: y[n] from x[n] and the history, which shifts. With cutoff
// 0 the input passes unchanged and the history is left alone.
inline float AudioFilterStep(const AudioFilterCoefficients& c, AudioFilterHistory& h, float x) {
  if (c.mfCutoff == 0.0f)
    return x;
  const float y = c.mfB1 * h.mfX1 + c.mfB0 * x + c.mfB2 * h.mfX2 - c.mfA1 * h.mfY1 - c.mfA2 * h.mfY2;
  h.mfX2 = h.mfX1;
  h.mfX1 = x;
  h.mfY2 = h.mfY1;
  h.mfY1 = y;
  return y;
}

} // namespace vix::lev2
