// The bank writer's shaped sounds: a shaped sample rises from silence, dies
// away and ends in silence (no click at either end), glides its pitch when
// asked, blends in noise and an overtone; plain tones stay as they were; bad
// shaping words are refused with their line.
#include "bank_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vixtools::XabBank;

XabBank Parse(const std::string& text) {
  XabBank bank;
  std::istringstream in(text);
  std::string error;
  EXPECT_TRUE(vixtools::ParseBankDescription(in, bank, error)) << error;
  return bank;
}

std::vector<int16_t> FramesOf(const std::string& sampleLine) {
  const XabBank bank = Parse(sampleLine + "\n");
  return bank.samples.empty() ? std::vector<int16_t>() : vixtools::SampleFrames(bank.samples[0]);
}

// The largest magnitude over [from, to).
int Peak(const std::vector<int16_t>& f, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < f.size(); ++i)
    peak = std::max(peak, std::abs(int(f[i])));
  return peak;
}

// The amplitude of one frequency over the frames, relative to full scale.
double Partial(const std::vector<int16_t>& f, double hz, int rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const double phase = 2.0 * M_PI * hz * double(i) / double(rate);
    re += double(f[i]) * std::cos(phase);
    im += double(f[i]) * std::sin(phase);
  }
  return 2.0 * std::sqrt(re * re + im * im) / double(f.size()) / 32767.0;
}

// Upward zero crossings over [from, to) per second at the rate.
double Crossings(const std::vector<int16_t>& f, size_t from, size_t to, int rate) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    n += (f[i - 1] < 0 && f[i] >= 0) ? 1 : 0;
  return double(n) * double(rate) / double(to - from);
}

TEST(XabShape, AShapedSoundRisesDiesAwayAndEndsInSilence) {
  const auto f = FramesOf("sample s rate 22050 frames 8820 tone 440 0.8 attack 0.01 decay 0.05");
  ASSERT_EQ(f.size(), 8820u);
  const int peak = Peak(f, 0, f.size());
  EXPECT_NEAR(peak, 0.8 * 32767, 0.05 * 32767);
  // The first millisecond is quiet: the attack takes 10 ms to the top.
  EXPECT_LT(Peak(f, 0, 22), peak / 5);
  // Dies away: the last quarter is far below the top, and the end is silent.
  EXPECT_LT(Peak(f, 6615, 8600), peak / 10);
  EXPECT_EQ(f.back(), 0);
  EXPECT_EQ(f.front(), 0);
  // No step between neighbours is steeper than the tone itself makes.
  int step = 0;
  for (size_t i = 1; i < f.size(); ++i)
    step = std::max(step, std::abs(int(f[i]) - int(f[i - 1])));
  EXPECT_LE(step, int(1.1 * 2.0 * M_PI * 440.0 / 22050.0 * peak));
}

TEST(XabShape, ASweepGlidesThePitchAndAToneKeepsIt) {
  const auto up = FramesOf("sample s rate 22050 frames 22050 tone 200 0.5 sweep 800");
  EXPECT_NEAR(Crossings(up, 0, 2205, 22050), 200.0 * std::pow(4.0, 0.05), 25.0);
  EXPECT_NEAR(Crossings(up, 19845, 22050, 22050), 200.0 * std::pow(4.0, 0.95), 40.0);
  // A plain tone is the sine it always was, cut at its ends.
  const auto plain = FramesOf("sample s rate 22050 frames 2205 tone 441 0.5");
  for (size_t i : {size_t(1), size_t(13), size_t(2204)})
    EXPECT_EQ(plain[i], int16_t(std::lround(std::sin(2.0 * M_PI * 441.0 * double(i) / 22050.0) * 0.5 * 32767.0)));
}

TEST(XabShape, NoiseAndAnOvertoneChangeTheWaveButNotItsLength) {
  const auto tone = FramesOf("sample s rate 22050 frames 2205 tone 300 0.5 decay 1");
  const auto noisy = FramesOf("sample s rate 22050 frames 2205 tone 300 0.5 decay 1 noise 0.5");
  const auto rich = FramesOf("sample s rate 22050 frames 2205 tone 300 0.5 decay 1 overtone 3 0.5");
  ASSERT_EQ(noisy.size(), tone.size());
  ASSERT_EQ(rich.size(), tone.size());
  // Noise: far more zero crossings than the tone; an overtone at 3 times the
  // pitch: a partial at 900 Hz a third of the whole (0.5 of 1.5), where the
  // tone has none.
  EXPECT_GT(Crossings(noisy, 0, 2205, 22050), 2.0 * Crossings(tone, 0, 2205, 22050));
  EXPECT_LT(Partial(tone, 900.0, 22050), 0.01);
  EXPECT_GT(Partial(rich, 900.0, 22050), 0.12);
  EXPECT_GT(Partial(rich, 300.0, 22050), 0.25);
  EXPECT_EQ(noisy, FramesOf("sample s rate 22050 frames 2205 tone 300 0.5 decay 1 noise 0.5")) << "the same noise";
  for (const auto* f : {&tone, &noisy, &rich})
    EXPECT_LE(Peak(*f, 0, f->size()), 32767 / 2 + 1);
}

TEST(XabShape, BadShapingWordsAreRefusedWithTheirLine) {
  const char* const bad[] = {"sweep 0",        "sweep -5",     "attack",          "decay x",   "noise 1.5",
                             "noise 0",        "overtone 2",   "overtone 0 0.5",  "overtone 2 1.5",
                             "attack 100",     "sweep nan"};
  for (const char* words : bad) {
    SCOPED_TRACE(words);
    XabBank bank;
    std::istringstream in(std::string("# a bank\nsample s rate 22050 frames 100 tone 440 0.5 ") + words + "\n");
    std::string error;
    EXPECT_FALSE(vixtools::ParseBankDescription(in, bank, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

} // namespace
