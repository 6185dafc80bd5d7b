/*
 * Steps a stored value towards a target, one bounded step per Update call. No elapsed time enters,
 * so the gains are per call and depend on the call rate.
 */
#include "vix/math/pid.h"

namespace vix {

PIDController::PIDController(float initial, float kp, float ki, float kd, const TVector2<float>& integralRange,
                             const TVector2<float>& outputRange)
    : mfCurrent(initial), mfPrevious(initial), mfIntegral(0.0f) {
  Init(kp, ki, kd, integralRange, outputRange);
}

void PIDController::Init(float kp, float ki, float kd, const TVector2<float>& integralRange,
                         const TVector2<float>& outputRange) {
  mfKp = kp;
  mfKi = ki;
  mfKd = kd;
  mfIntegralMin = integralRange.x;
  mfIntegralMax = integralRange.y;
  mfOutputMin = outputRange.x;
  mfOutputMax = outputRange.y;
}

void PIDController::Reset(float value) {
  mfIntegral = 0.0f;
  mfCurrent = mfPrevious = value;
}

float PIDController::Update(float target) {
  float error = target - mfCurrent;
  mfIntegral += error;
  // Bounding the running sum stops a long-lasting error from building up without limit.
  if (mfIntegral < mfIntegralMin)
    mfIntegral = mfIntegralMin;
  if (mfIntegral > mfIntegralMax)
    mfIntegral = mfIntegralMax;
  // The last term uses the value's own movement, so a jump in the target does not disturb it.
  float step = mfKi * mfIntegral + mfKp * error + mfKd * (mfCurrent - mfPrevious);
  // Must be saved before the step is added, or the next difference would be zero.
  mfPrevious = mfCurrent;
  if (step < mfOutputMin)
    step = mfOutputMin;
  if (step > mfOutputMax)
    step = mfOutputMax;
  mfCurrent += step;
  return mfCurrent;
}

} // namespace vix
