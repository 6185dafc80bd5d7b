// Voice modulation and the resonant filter, compared with a double-precision
// model of the same formulas worked out here.
#include "aud_testing.h"

#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiovoice.h"

#include <cmath>
#include <cstdint>
#include <limits>

using namespace vix::lev2;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTol = 1e-4; // relative, for 32-bit results against the double model

// Phase in units of pi picks one of four straight pieces: up to 1, back to 0, down to -1, up to 0
// again. A phase of 1.25 pi gives -2 * 0.25 = -0.5. fmod keeps the sign of its argument, so the
// model holds for phases of zero or more, which is what the tests pass.
double ModelTriangle(double phase) {
  const double a = std::fmod(phase, 2.0 * kPi) / kPi;
  if (a > 1.5)
    return 2.0 * (a - 1.5) - 1.0;
  if (a > 1.0)
    return -2.0 * (a - 1.0);
  if (a > 0.5)
    return 1.0 - 2.0 * (a - 0.5);
  return 2.0 * a;
}

struct ModelFilter {
  double a1, a2, b0, b1;
};

// The poles sit at radius R and angle w, the cutoff in radians per sample at 44100 Hz; that gives
// a1 and a2. With F = 440 and R = 0 there is no feedback: X = 1, Y = 0, U = V = 1.998, and the
// gain is 1.5 / 2.826, about 0.531.
ModelFilter ModelSetFilter(double F, double R) {
  const double w = F * 2.0 * kPi / 44100.0;
  // X and Y: the real part and the negated imaginary part of
  // 1 + a1 e^-iw + a2 e^-2iw, taken from the complex response directly.
  const double a1 = -2.0 * R * std::cos(w), a2 = R * R;
  const double X = 1.0 + a1 * std::cos(w) + a2 * std::cos(2.0 * w);
  const double Y = a1 * std::sin(w) + a2 * std::sin(2.0 * w);
  const double c = std::cos(w), s = std::sin(w);
  const double U = (1.0 + c) * X + s * Y, V = (1.0 + c) * X - s * Y;
  const double gain = 1.5 * (X * X + Y * Y) / std::sqrt(U * U + V * V);
  return {a1, a2, gain, gain};
}

// The tolerance is relative above 1 and a flat kTol below it, so that expected values near zero do
// not demand more digits than a float result carries.
void ExpectNearRel(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, kTol * std::max(1.0, std::fabs(expected))) << what;
}

TEST(AudioVoice, LfoTriangleCardinalPoints) {
  const float quarter = 3.1415927f / 2.0f;
  EXPECT_FLOAT_EQ(LfoTriangle(0.0f), 0.0f);
  EXPECT_NEAR(LfoTriangle(quarter), 1.0f, 1e-6);
  EXPECT_NEAR(LfoTriangle(2 * quarter), 0.0f, 1e-6);
  EXPECT_NEAR(LfoTriangle(3 * quarter), -1.0f, 1e-6);
  EXPECT_NEAR(LfoTriangle(4 * quarter + quarter), 1.0f, 1e-5); // folded past a turn
}

TEST(AudioVoice, LfoTriangleMatchesTheModel) {
  // The phases run up to about 29.2 radians, more than four turns, so folding is checked as well
  // as the four pieces.
  for (int i = 0; i < 400; ++i) {
    const float phase = float(i) * 0.0731f;
    EXPECT_NEAR(LfoTriangle(phase), ModelTriangle(double(phase)), 2e-5) << phase;
  }
}

TEST(AudioVoice, SetFilterDefaultsAndModel) {
  AudioVoiceState v;
  EXPECT_EQ(v.mfCutoff, 2000.0f);
  EXPECT_EQ(v.mfRadius, 0.9f);
  // The small factor is 2 pi / 44100, and -1.8 is -2 * 0.9: a new voice must already hold the
  // coefficients of its default cutoff and radius.
  EXPECT_NEAR(v.mfA1, -1.8 * std::cos(2000.0 * 0.00014247585), 1e-6);
  EXPECT_NEAR(v.mfA2, 0.81, 1e-6);
  EXPECT_EQ(v.mfB2, 0.0f);
  const float cases[][2] = {{2000, 0.9f}, {100, 0.5f}, {8000, 0.99f}, {15000, 0.2f}, {440, 0.0f}};
  for (const auto& c : cases) {
    v.SetFilter(c[0], c[1]);
    const ModelFilter m = ModelSetFilter(c[0], c[1]);
    const std::string what = std::to_string(c[0]) + "/" + std::to_string(c[1]);
    ExpectNearRel(v.mfA1, m.a1, "a1 " + what);
    ExpectNearRel(v.mfA2, m.a2, "a2 " + what);
    ExpectNearRel(v.mfB0, m.b0, "b0 " + what);
    // An exact comparison, because both terms are one and the same gain in the model.
    EXPECT_EQ(v.mfB0, v.mfB1) << what;
  }
}

TEST(AudioVoice, FilterStepRunsTheDifferenceEquation) {
  AudioVoiceState v;
  v.SetFilter(1000.0f, 0.7f);
  const AudioFilterCoefficients c(v);
  AudioFilterHistory h;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int n = 0; n < 200; ++n) {
    const float x = float(std::sin(n * 0.3));
    // The model takes the filter's own rounded coefficients, so that only the arithmetic of the
    // step and the shifting of its history are compared. Input two samples back has no term, as
    // mfB2 is 0.
    const double y = c.mfB1 * x1 + c.mfB0 * x - c.mfA1 * y1 - c.mfA2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    (void)x2;
    EXPECT_NEAR(AudioFilterStep(c, h, x), y, 1e-4 * std::max(1.0, std::fabs(y))) << n;
  }
}

TEST(AudioVoice, FilterPassesLowAndCutsHighTones) {
  AudioVoiceState v;
  v.SetFilter(1000.0f, 0.5f);
  // Each tone starts from an empty history. The first 4410 samples, a tenth of a second, are left
  // out so that the start-up transient does not count; the remaining 39690 hold whole cycles of
  // both tones.
  auto rms = [&](double hz) {
    AudioFilterHistory h;
    const AudioFilterCoefficients c(v);
    double sum = 0;
    for (int n = 0; n < 44100; ++n) {
      const float y = AudioFilterStep(c, h, float(std::sin(2 * kPi * hz * n / 44100.0)));
      if (n >= 4410)
        sum += double(y) * y;
    }
    return std::sqrt(sum / (44100 - 4410));
  };
  const double low = rms(100), high = rms(10000);
  // A full-scale sine has an RMS of about 0.707, so the low tone may lose some level. The high one
  // must come out at least 12 dB below it.
  EXPECT_GT(low, 0.5);
  EXPECT_LT(high, 0.25 * low);
}

TEST(AudioVoice, CutoffZeroPassesThroughAndKeepsTheHistory) {
  AudioVoiceState v;
  v.SetFilter(0.0f, 0.9f);
  // The history is seeded with distinct values, so that a step which shifted or cleared it despite
  // the bypass would show.
  AudioFilterHistory h{1, 2, 3, 4};
  EXPECT_EQ(AudioFilterStep(AudioFilterCoefficients(v), h, 0.375f), 0.375f);
  EXPECT_EQ(h.mfX1, 1.0f);
  EXPECT_EQ(h.mfY2, 4.0f);
}

// A played note whose zone drives UpdateVoice.
struct PlayedVoice {
  // Members are destroyed in reverse order, so the bank, declared first, outlives the device that
  // plays from it.
  audtest::LoadedBank loaded;
  AudioDeviceNULL device;
  AudioInstrumentPlayback* pb = nullptr;

  explicit PlayedVoice(const AudioInstrumentZoneRecord& zone, int note = 60, int velocity = -1) {
    vixtools::XabBank desc = audtest::SimpleBank();
    // The pitch model multiplies by this rate: at zero cents the voice is expected to run at
    // 32000.
    desc.samples[0].rate = 32000;
    desc.instruments[0].zones = {zone};
    loaded = audtest::LoadBank(desc);
    AudioInstrumentPlayParam params;
    params.miNote = note;
    params.miVelocity = velocity;
    pb = device.PlaySound(loaded.bank->FindProgram(vix::AddPooledString("prog")), params);
  }
};

TEST(AudioVoice, UpdateVoiceWithoutDepthsKeepsThePlaySoundFrequency) {
  AudioInstrumentZoneRecord z;
  z.miFineTune = 37;
  z.miCoarseTune = -3;
  PlayedVoice v(z, 65);
  // The comparison is exact: UpdateVoice must arrive at the same float that PlaySound chose, with
  // fine and coarse tune both included.
  const float chosen = v.pb->GetFrequency(0);
  for (int i = 0; i < 10; ++i) {
    v.pb->UpdateVoice(0.016f, 0);
    EXPECT_EQ(v.pb->GetFrequency(0), chosen);
  }
  EXPECT_EQ(v.pb->GetVoiceState(0).mfCutoff, 0.0f); // zone cutoff 0: unfiltered
}

TEST(AudioVoice, UpdateVoiceWithoutZoneDoesNothing) {
  AudioInstrumentPlayback pb;
  pb.SetFrequency(1, 123.0f);
  // A playback that never went through PlaySound has no zone to read, so half a second of update
  // must leave both the frequency and the phase alone.
  pb.UpdateVoice(0.5f, 1);
  EXPECT_EQ(pb.GetFrequency(1), 123.0f);
  EXPECT_EQ(pb.GetVoiceState(1).mfPhase1, 0.0f);
}

TEST(AudioVoice, UpdateVoiceMatchesTheModel) {
  AudioInstrumentZoneRecord z;
  z.mfLfo1Frequency = 5.0f;
  z.mfLfo1ToPitch = 30.0f;
  z.mfLfo2Frequency = 2.0f;
  z.mfLfo2ToPitch = -45.0f;
  z.mfLfo2ToCutoff = 600.0f;
  z.mfLfo2ToVolume = 30.0f;
  z.mfFilterCutoff = 3000.0f;
  z.mfFilterResonance = 240.0f;
  z.mfAttenuation = 60.0f;
  z.mfPan = -80.0f;
  z.miFineTune = 5;
  z.miCoarseTune = 1;
  // Without modulation the note lies 63 + 1 - 58 = 6 semitones above the root, plus 5 cents of
  // fine tune: 605 cents.
  z.miRootKey = 58;
  const int note = 63, velocity = 100;
  PlayedVoice v(z, note, velocity);
  double p1 = 0, p2 = 0;
  for (int frame = 0; frame < 50; ++frame) {
    const double dt = 0.013;
    v.pb->UpdateVoice(float(dt), 0);
    // The model advances before the comparison, since UpdateVoice moves the phases first and then
    // uses them.
    p1 += 5.0 * dt * 2 * kPi;
    p2 += 2.0 * dt * 2 * kPi;
    const double t1 = ModelTriangle(p1), t2 = ModelTriangle(p2);
    const AudioVoiceState& s = v.pb->GetVoiceState(0);
    const std::string at = "frame " + std::to_string(frame);
    // Phases accumulate in floats: compare the waves rather than raw phases.
    EXPECT_NEAR(LfoTriangle(s.mfPhase1), t1, 1e-3) << at;
    // Each LFO's share is cut to whole cents on its own, before the sum. In frame 0 the waves are
    // 0.26 and 0.104, so 7.8 becomes 7, -4.68 becomes -4, and the total is 7 - 4 + 605 = 608
    // cents.
    const double cents = std::trunc(t1 * 30.0) + std::trunc(t2 * -45.0) + 5 + 100.0 * (note + 1 - 58);
    const double freq = std::pow(2.0, cents / 1200.0) * 32000.0;
    // A truncation may land one cent apart where the wave sits on an integer.
    EXPECT_NEAR(v.pb->GetFrequency(0), freq, freq * (std::pow(2.0, 1.0 / 1200.0) - 1.0) * 1.01) << at;
    // The cutoff depth is in cents too but is not truncated: 600 swings the cutoff by half an
    // octave either way, between about 2121 and 4243.
    const double cutoff = 3000.0 * std::pow(2.0, 600.0 * t2 / 1200.0);
    EXPECT_NEAR(s.mfCutoff, cutoff, cutoff * 2e-3) << at;
    // Resonance counts against 960: 240 gives q = 0.25 and a radius of 0.5 - 0.0625 = 0.4375.
    const double q = 240.0 / 960.0;
    EXPECT_NEAR(s.mfRadius, 2 * q - q * q, 1e-6) << at;
    // Attenuation and LFO depth are in tenths of a decibel: 60 takes off 6 dB and 30 swings by 3
    // dB. Velocity 100 takes off 27 * 96 / 127, about 20.4 dB.
    const double volume = std::pow(10.0, -6.0 / 20.0) * std::pow(10.0, 30.0 * t2 * 0.1 / 20.0) *
                          std::pow(10.0, -((127 - velocity) * 96.0 / 127.0) / 20.0);
    EXPECT_NEAR(s.mfVolume, volume, volume * 2e-3) << at;
    EXPECT_FLOAT_EQ(s.mfPan, -0.4f) << at;
  }
}

TEST(AudioVoice, ResonanceSetsTheRadius) {
  // The curve is 2q - q * q with q = resonance / 960, so 480 gives 0.75. At 960 it would reach 1
  // and is held at 0.99, which keeps the poles inside the unit circle; at 2000 it falls to about
  // -0.17 and is held at 0.
  const float cases[][2] = {{960, 0.99f}, {0, 0.0f}, {480, 0.75f}, {2000, 0.0f}};
  for (const auto& c : cases) {
    AudioInstrumentZoneRecord z;
    z.mfFilterCutoff = 1000.0f;
    z.mfFilterResonance = c[0];
    PlayedVoice v(z);
    v.pb->UpdateVoice(0.01f, 0);
    EXPECT_NEAR(v.pb->GetVoiceState(0).mfRadius, c[1], 1e-6) << c[0];
  }
}

TEST(AudioVoice, VelocityMinusOneEqualsFullVelocity) {
  AudioInstrumentZoneRecord z;
  z.mfAttenuation = 25.0f;
  PlayedVoice a(z, 60, -1), b(z, 60, 127), c(z, 60, 0);
  a.pb->UpdateVoice(0.02f, 0);
  b.pb->UpdateVoice(0.02f, 0);
  c.pb->UpdateVoice(0.02f, 0);
  EXPECT_EQ(a.pb->GetVoiceState(0).mfVolume, b.pb->GetVoiceState(0).mfVolume);
  // The ratio cancels the zone's attenuation and leaves the velocity range alone: 96 dB, a factor
  // of about 0.0000158. The tolerance has to be this small to mean anything.
  EXPECT_NEAR(c.pb->GetVoiceState(0).mfVolume / b.pb->GetVoiceState(0).mfVolume, std::pow(10.0, -96.0 / 20.0), 1e-7);
}

} // namespace

namespace {

// Tuning values of a bank file are taken in 64 bits: any zone gives a
// result, and the ones within range give what the 32-bit formula gives.
TEST(AudioVoice, ZoneCentsTakesAnyZoneValues) {
  struct Case {
    int32_t note, coarse, root;
    int64_t cents;
  };
  // The sum is 100 * (note + coarse - root), as in 100 * (60 - 3 - 65) = -800. The expected values
  // widen to 64 bits before adding, so the table itself cannot overflow.
  const Case cases[] = {
      {72, 0, 60, 1200},
      {60, -3, 65, -800},
      {60, 0, INT32_MIN, 100 * (60 - int64_t(INT32_MIN))},
      {127, INT32_MAX, -5, 100 * (127 + int64_t(INT32_MAX) + 5)},
  };
  for (const Case& c : cases) {
    AudioInstrumentZoneRecord z;
    z.miCoarseTune = c.coarse;
    z.miRootKey = c.root;
    EXPECT_EQ(ZoneCents(c.note, z), c.cents) << c.note << " " << c.coarse << " " << c.root;
  }
}

TEST(AudioVoice, ModulationCentsTruncatesAndHoldsAnyDepth) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float wave, depth;
    int64_t cents;
  };
  // Truncation goes toward zero: -3.5 gives -3, not -4. A product that is not a number, including
  // 0 times infinity, counts as 0 cents, and large ones stop at one million either way.
  const Case cases[] = {
      {0.5f, 7.0f, 3},      {-0.5f, 7.0f, -3},  {1.0f, 0.0f, 0},
      {1.0f, nan, 0},       {0.0f, inf, 0},     {1.0f, inf, 1000000},
      {-1.0f, inf, -1000000}, {0.5f, 1.0e30f, 1000000}, {-0.25f, 3.0e12f, -1000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModulationCents(c.wave, c.depth), c.cents) << c.wave << " x " << c.depth;
}

// Depths that are not numbers leave the pitch alone; huge ones and far
// transpositions give a frequency that is a number (the back end caps it).
TEST(AudioVoice, UpdateVoiceTakesAnyDepthsAndTunings) {
  AudioInstrumentZoneRecord nan;
  nan.mfLfo1ToPitch = std::numeric_limits<float>::quiet_NaN();
  nan.mfLfo2ToPitch = std::numeric_limits<float>::quiet_NaN();
  // A running LFO makes the wave non-zero, 0.6 after 0.05 s, so the depth really enters the
  // product.
  nan.mfLfo1Frequency = 3.0f;
  {
    PlayedVoice v(nan);
    const float chosen = v.pb->GetFrequency(0);
    v.pb->UpdateVoice(0.05f, 0);
    EXPECT_EQ(v.pb->GetFrequency(0), chosen);
  }
  AudioInstrumentZoneRecord huge;
  huge.mfLfo1ToPitch = 1.0e30f;
  huge.mfLfo1Frequency = 3.0f;
  huge.miRootKey = INT32_MIN;
  huge.miCoarseTune = INT32_MAX;
  PlayedVoice v(huge);
  v.pb->UpdateVoice(0.05f, 0);
  // Infinity passes both checks: this transposition is far beyond what a float frequency can
  // express.
  EXPECT_FALSE(std::isnan(v.pb->GetFrequency(0)));
  EXPECT_GT(v.pb->GetFrequency(0), 0.0f);
}

} // namespace
