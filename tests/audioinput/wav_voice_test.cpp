// The stream generator's tunes: voices of named notes mixed from the start of
// their section, every note shaped so that nothing clicks where notes meet.
#include "wav_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace {

using vixtools::NoteFrequency;
using vixtools::ParseWavDescription;
using vixtools::WavDescription;

bool Parse(const std::string& text, WavDescription& out, std::string& error) {
  std::istringstream in(text);
  return ParseWavDescription(in, out, error);
}

// The largest step between neighbouring frames of channel k over [from, to).
float MaxStep(const WavDescription& d, int k, size_t from, size_t to) {
  float step = 0.0f;
  for (size_t f = std::max<size_t>(from, 1); f < to && f < d.Frames(); ++f)
    step = std::max(step, std::fabs(d.samples[f * size_t(d.channels) + size_t(k)] -
                                    d.samples[(f - 1) * size_t(d.channels) + size_t(k)]));
  return step;
}

TEST(WavVoice, NoteNamesGiveTheirEqualTemperedFrequencies) {
  struct Case {
    const char* name;
    double hz;
  };
  for (const Case& c : {Case{"A4", 440.0}, Case{"A3", 220.0}, Case{"C4", 261.6256}, Case{"F#3", 184.9972},
                        Case{"Bb2", 116.5409}, Case{"C#5", 554.3653}, Case{"G1", 48.99943}, Case{"-", 0.0}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(NoteFrequency(c.name), c.hz, 0.001);
  }
  for (const char* bad : {"", "H4", "A", "A#", "A9", "a4", "A44", "C#x"})
    EXPECT_EQ(NoteFrequency(bad), -1.0) << bad;
}

// Two notes back to back, each 1000 frames: the first starts and the second
// ends in silence, and at their meeting (frame 1000) the wave does not jump:
// the largest step there stays below the largest step inside a note.
TEST(WavVoice, NotesStartAndEndInSilenceAndMeetWithoutAClick) {
  WavDescription d;
  std::string error;
  ASSERT_TRUE(Parse("wav rate 22050 channels 1\nvoice 1000 0.5 0 A4 E5\n", d, error)) << error;
  ASSERT_EQ(d.Frames(), 2000u);
  EXPECT_EQ(d.samples[0], 0.0f);
  EXPECT_NEAR(d.samples[1999], 0.0f, 0.01f);
  const float inside = std::max(MaxStep(d, 0, 300, 700), MaxStep(d, 0, 1300, 1700));
  const float meeting = MaxStep(d, 0, 980, 1020);
  EXPECT_GT(inside, 0.05f);
  EXPECT_LT(meeting, inside);
  // A plain tone cut off in the middle of its wave, for contrast, jumps.
  WavDescription cut;
  ASSERT_TRUE(Parse("wav rate 22050 channels 1\ntone 440 0.5 1010\ntone 660 0.5 1000\n", cut, error)) << error;
  EXPECT_GT(MaxStep(cut, 0, 1000, 1020), MaxStep(cut, 0, 300, 700));
}

// Voices of one section start together and add up; a rest is silence;
// "section" starts the next voices where the written sound ends.
TEST(WavVoice, VoicesOfASectionMixAndSectionsFollowEachOther) {
  WavDescription d;
  std::string error;
  ASSERT_TRUE(Parse("wav rate 8000 channels 2\n"
                    "voice 400 0.25 0 C4*2 - E4\n"
                    "voice 800 0.25 0,1 G3 C4\n"
                    "section\n"
                    "voice 100 0.5 1 A4\n",
                    d, error))
      << error;
  // The first section lasts as long as its longest voice: 1600 frames; the
  // second adds 100.
  ASSERT_EQ(d.Frames(), 1700u);
  // Channel 1 holds only the second voice in the first section, and the
  // first voice's rest (frames 800 to 1200) leaves channel 0 to it as well.
  for (size_t f = 800; f < 1200; ++f)
    EXPECT_FLOAT_EQ(d.samples[f * 2], d.samples[f * 2 + 1]) << f;
  float peak = 0.0f;
  for (size_t f = 0; f < 1600; ++f)
    peak = std::max(peak, std::fabs(d.samples[f * 2]));
  EXPECT_GT(peak, 0.25f); // two voices add up
  EXPECT_LE(peak, 0.5f);
  // The last note sits in channel 1 only.
  float left = 0.0f, right = 0.0f;
  for (size_t f = 1600; f < 1700; ++f) {
    left = std::max(left, std::fabs(d.samples[f * 2]));
    right = std::max(right, std::fabs(d.samples[f * 2 + 1]));
  }
  EXPECT_EQ(left, 0.0f);
  EXPECT_GT(right, 0.1f);
}

TEST(WavVoice, BadVoicesAreRefusedWithTheirLine) {
  struct Case {
    const char* line;
    const char* error;
  };
  for (const Case& c :
       {Case{"voice 100 0.5 0", "voice needs a beat length"}, Case{"voice 0 0.5 0 A4", "voice needs a beat length"},
        Case{"voice 100 1.5 0 A4", "voice needs a beat length"}, Case{"voice 100 0.5 2 A4", "voice channels"},
        Case{"voice 100 0.5 x A4", "voice channels"}, Case{"voice 100 0.5 0 H4", "not a note: \"H4\""},
        Case{"voice 100 0.5 0 A4*0", "a note lasts"}, Case{"voice 100 0.5 0 A4*x", "a note lasts"},
        Case{"voice 100000 0.5 0 A4", "voice needs a beat length"}, Case{"section now", "section takes nothing"}}) {
    SCOPED_TRACE(c.line);
    WavDescription d;
    std::string error;
    EXPECT_FALSE(Parse(std::string("wav rate 8000 channels 2\n") + c.line + "\n", d, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find('2'), std::string::npos) << error; // the line number
  }
}

} // namespace
