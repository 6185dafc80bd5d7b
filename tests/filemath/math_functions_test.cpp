/*
 * Checks the scalar maths helpers and the PID controller against fixed expected values. The helper
 * tests mostly run through tables of inputs and results, with a tolerance per row where rounding
 * differs between functions. The controller tests depend on call order, because each Update moves
 * the stored value and integral that the next one starts from.
 */
#include "vix/math/functions.h"
#include "vix/math/pid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vix;

namespace {

TEST(MathFunctions, ClampMinMax) {
  EXPECT_EQ(Clamp(5, 0, 10), 5);
  EXPECT_EQ(Clamp(-1, 0, 10), 0);
  EXPECT_EQ(Clamp(11, 0, 10), 10);
  EXPECT_EQ(Clamp(5, 10, 0), 10);  // a reversed range gives lo
  EXPECT_EQ(Min(1, 2), 1);
  EXPECT_EQ(Min(2, 1), 1);
  EXPECT_EQ(Max(1, 2), 2);
  EXPECT_EQ(Max(2, 1), 2);
  // 0 and -0 compare equal, so only the sign bit shows which argument was returned.
  EXPECT_EQ(std::signbit(Max(0.0f, -0.0f)), true);  // equal values give b
  // Every ordering comparison with NaN is false, so the choice falls to the second argument.
  EXPECT_EQ(Max(std::numeric_limits<float>::quiet_NaN(), 3), 3);
}

TEST(MathFunctions, RoundToNearestTakesHalvesTowardZero) {
  // A half goes toward zero, unlike std::round, which would turn 2.5 into 3. Anything past the
  // half goes outward, so 0.51 gives 1.
  struct Case {
    float x;
    int expected;
  } cases[] = {{2.5f, 2}, {-2.5f, -2}, {2.6f, 3}, {-2.6f, -3}, {2.4f, 2}, {-2.4f, -2},
               {0.0f, 0}, {0.5f, 0},   {0.51f, 1}, {-0.51f, -1}, {7.0f, 7}, {-7.0f, -7}};
  for (const Case& c : cases)
    EXPECT_EQ(RoundToNearest(c.x), c.expected) << c.x;
}

TEST(MathFunctions, LogarithmsAndUnits) {
  // The values are computed while the table is built, and the name identifies the row on failure.
  // A tolerance of 0 demands an exact result.
  struct Case {
    const char* name;
    float value, expected, tol;
  } cases[] = {
      {"LogBase(2, 8)", LogBase(2, 8), 3, 1e-6f},
      {"Pow(2, 10)", Pow(2, 10), 1024, 0},
      {"Log(e)", Log(float(M_E)), 1, 1e-6f},
      {"Atan(1)", Atan(1), float(M_PI / 4), 1e-6f},
      {"LinearIdentity", LinearIdentity(3.5f), 3.5f, 0},
      {"CentsToRatio(1200)", CentsToRatio(1200), 2, 1e-6f},
      {"CentsToRatio(-1200)", CentsToRatio(-1200), 0.5f, 1e-6f},
      {"RatioToCents(2)", RatioToCents(2), 1200, 1e-3f},
      {"DecibelsToGain(-20)", DecibelsToGain(-20), 0.1f, 1e-7f},
      {"GainToDecibels(0.1)", GainToDecibels(0.1f), -20, 1e-4f},
      {"CentibelsToGain(-200)", CentibelsToGain(-200), 0.1f, 1e-7f},
      {"GainToCentibels(0.01)", GainToCentibels(0.01f), -400, 1e-3f},
      {"NoteToFrequency(69)", NoteToFrequency(69), 440, 0.01f},
      {"NoteToFrequency(0)", NoteToFrequency(0), 8.175799f, 1e-5f},
      // One octave above the base of NoteToFrequency: 12 less than the note.
      {"FrequencyToNote(440)", FrequencyToNote(440), 57, 1e-3f},
      {"PolarToX", PolarToX(float(M_PI / 3), 2), 1, 1e-6f},
      {"PolarToY", PolarToY(float(M_PI / 6), 2), 1, 1e-6f},
      {"PolarRadius", PolarRadius(3, 4), 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.value, c.expected, c.tol) << c.name;
}

TEST(MathFunctions, PolarAngle) {
  // With x below zero the angle runs from pi / 2 to 3 pi / 2, while (1, -1) gives a negative
  // angle, -pi / 4. Callers must not expect one range of 0 to 2 pi. The origin and a NaN x both
  // give 0.
  struct Case {
    float x, y, expected;
  } cases[] = {
      {0, 0, 0},          {0, 1, 1.5707964f},   {0, -1, 4.712389f}, {-1, 0, 3.1415927f},
      {1, 0, 0},          {1, 1, 0.785398f},    {-1, 1, 2.356194f}, {-1, -1, 3.926991f},
      {1, -1, -0.785398f}, {std::numeric_limits<float>::quiet_NaN(), 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CalcPolarAngle(c.x, c.y), c.expected, 1e-6) << c.x << "," << c.y;
}

TEST(MathFunctions, ValueAndReciprocal) {
  ValueAndReciprocal v;
  v.Set(4);
  EXPECT_EQ(v.Get(), 4);
  EXPECT_EQ(v.GetReciprocal(), 0.25f);
}

TEST(MathPID, CinematicCameraSettingsMoveByTheOutputRange) {
  // The proportional part alone is 0.075 * 100 = 7.5, far above the output limit of 0.5. After 29
  // steps the error is still 85.5, so every update moves by exactly the limit.
  PIDController pid(0, 0.075f, 0, 0.05f, TVector2<float>(-10, 10), TVector2<float>(-0.5f, 0.5f));
  EXPECT_EQ(pid.GetValue(), 0);
  for (int i = 1; i <= 30; i++) {
    float v = pid.Update(100);
    EXPECT_NEAR(v, 0.5f * i, 1e-4) << i;
  }
  // The first error of 100 already fills the integral to its upper bound of 10, where it stays.
  EXPECT_EQ(pid.GetIntegral(), 10);
  pid.Reset(3);
  EXPECT_EQ(pid.GetValue(), 3);
  EXPECT_EQ(pid.GetIntegral(), 0);
}

TEST(MathPID, StepsFollowTheFormula) {
  // Unbounded ranges: step = ki*integral + kp*error + kd*(current - previous).
  PIDController pid(0, 0.5f, 0.1f, 0.2f, TVector2<float>(-1000, 1000), TVector2<float>(-1000, 1000));
  // error 10, integral 10: step = 1 + 5 + 0 = 6.
  EXPECT_FLOAT_EQ(pid.Update(10), 6);
  // error 4, integral 14: step = 1.4 + 2 + 0.2 * 6 = 4.6.
  EXPECT_FLOAT_EQ(pid.Update(10), 10.6f);
  // Negative clamps.
  PIDController down(0, 1, 1, 0, TVector2<float>(-2, 2), TVector2<float>(-3, 3));
  // The integral is clamped to -2 first. The step of -100 - 2 = -102 is then clamped to -3.
  EXPECT_FLOAT_EQ(down.Update(-100), -3);
  EXPECT_EQ(down.GetIntegral(), -2);
  // Init takes gains and ranges but no start value, so the controller stays at -3.
  down.Init(0, 0, 0, TVector2<float>(-2, 2), TVector2<float>(-3, 3));
  EXPECT_FLOAT_EQ(down.Update(-100), -3);  // gains zero: no step
}

} // namespace
