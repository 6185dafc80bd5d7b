// A small PID controller that moves a value toward a target, one bounded step
// per update.
#pragma once

#include "vix/math/vector.h"

namespace vix {

class PIDController {
public:
  PIDController() = default;
  // Ranges are (min, max) pairs.
  PIDController(float initial, float kp, float ki, float kd, const TVector2<float>& integralRange,
                const TVector2<float>& outputRange);

  // Sets the gains and the ranges only.
  void Init(float kp, float ki, float kd, const TVector2<float>& integralRange, const TVector2<float>& outputRange);
  void Reset(float value);
  float GetValue() const { return mfCurrent; }
  float GetIntegral() const { return mfIntegral; }
  // One step toward the target; returns the new value. The derivative term
  // adds the last step's change (momentum rather than damping).
  float Update(float target);

private:
  float mfKp = 0.0f;
  float mfKi = 0.0f;
  float mfKd = 0.0f;
  float mfIntegralMin = 0.0f;
  float mfIntegralMax = 0.0f;
  float mfOutputMin = 0.0f;
  float mfOutputMax = 0.0f;
  float mfCurrent = 0.0f;
  float mfPrevious = 0.0f;
  float mfIntegral = 0.0f;
};

} // namespace vix
