// Scalar helpers: clamping and rounding, logarithms, the audio unit
// conversions (cents, decibels, centibels, note numbers) and polar coordinates.
#pragma once

namespace vix {

// lo when lo > v; else hi when v > hi; else v.
float Clamp(float v, float lo, float hi);
// a when b > a, else b.
float Min(float a, float b);
// a when a > b, else b (equal values and NaN give b).
float Max(float a, float b);

float LogBase(float base, float x);
float Pow(float base, float power);
float Log(float x);
float Atan(float x);
// Nearest integer; halves go toward zero.
int RoundToNearest(float x);
float LinearIdentity(float x);

float CentsToRatio(float cents);
float RatioToCents(float ratio);
float DecibelsToGain(float db);
// 10 to the power db/20 (the name the audio code uses).
inline float DecibelsToLinear(float db) { return DecibelsToGain(db); }
float GainToDecibels(float gain);
float CentibelsToGain(float cb);
float GainToCentibels(float gain);
// 8.175799 * 2^(note/12).
float NoteToFrequency(float note);
// Relative to 16.351599 Hz: one octave above the base of NoteToFrequency, so
// it returns 12 less than the note NoteToFrequency takes.
float FrequencyToNote(float hz);

float PolarToX(float angle, float r);
float PolarToY(float angle, float r);
float PolarRadius(float x, float y);
// The angle of (x, y) in radians, within [0, 2pi) except in the quadrant
// x > 0, y < 0, where it is negative (atan(y/x), not shifted by 2pi).
float CalcPolarAngle(float x, float y);

// A value kept with its reciprocal.
class ValueAndReciprocal {
public:
  void Set(float v) {
    mfValue = v;
    mfReciprocal = 1.0f / v;
  }
  float Get() const { return mfValue; }
  float GetReciprocal() const { return mfReciprocal; }

private:
  float mfValue = 0.0f;
  float mfReciprocal = 0.0f;
};

} // namespace vix
