// The sample world's look in play, on frames read back from the game window:
// every level (and the menu level behind the main menu) shows a sky where
// it used to float in black, with no black slivers in its geometry and no
// glare of clipped white over its stage; every
// character and enemy in view stands out from the ground around it, in
// mean luminance and in hue, and is not near black. (How the menus' texts
// read is menu_look_tests'.)
//
// A level's heap goes with the level: what the test finds is noted in static
// storage and reported once the last level has ended.
#include "look.h"

#include "../e2e/e2e_notes.h"

#include "testing/game_driver.h"
#include "testing/temp_folder.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using e2e::Checkpoint;
using e2e::gCheckpoint;
using e2e::gFailures;
using e2e::gFailuresLength;

// Below every channel's 12, a pixel reads as the black of an empty frame.
constexpr int kBlack = 12;
// At most this share of a frame (display off) may be black: a sliver or a
// missing sky shows far more.
constexpr double kMostBlack = 0.002;
// At or above every channel's 250, a pixel is clipped white; at most this
// share of a frame (display off) may be: a light that burns the stage out
// shows far more.
constexpr int kWhite = 250;
constexpr double kMostWhite = 0.01;
// An entity is judged when it covers at least this many pixels.
constexpr size_t kLeastPixels = 60;
// What standing out takes: the mean luminance apart by kLeastLuminance (of
// 255), the mean hue apart by kLeastHue degrees (or, beside a grey ground,
// the chroma apart by kLeastChroma), the entity's own luminance above
// kDarkest.
constexpr double kLeastLuminance = 10.0;
constexpr double kLeastHue = 15.0;
constexpr double kLeastChroma = 15.0;
constexpr double kDarkest = 40.0;

char gMeasures[8192];
size_t gMeasuresLength = 0;

// What failed, printed once more as the program ends: a long run's log is
// often read from its end only.
struct FailuresAtExit {
  ~FailuresAtExit() {
    if (gFailuresLength != 0)
      std::printf("\nThe look's failures, again:\n%s\n", gFailures);
  }
} gFailuresAtExit;

constexpr std::initializer_list<const char*> kJudged = {"/player/grix", "/player/kesh", "/player/tobble",
                                                        "/player/quorr", "grunt", "boss"};

void Measure(const char* level, const char* name) {
  bool found = false;
  const look::Standing s = look::MeasureEntity(name, kJudged, 6, found);
  if (!found || s.own.count < kLeastPixels)
    return;
  char line[400];
  std::snprintf(line, sizeof line,
                "%s %s: %zu px, mean (%.0f,%.0f,%.0f) L %.0f hue %.0f; around (%.0f,%.0f,%.0f) L %.0f hue %.0f\n",
                level, name, s.own.count, s.own.r, s.own.g, s.own.b, s.own.Luminance(), s.own.Hue(), s.around.r,
                s.around.g, s.around.b, s.around.Luminance(), s.around.Hue());
  e2e::Append(gMeasures, sizeof gMeasures, gMeasuresLength, line);
  const double dl = std::abs(s.own.Luminance() - s.around.Luminance());
  E2E_CHECK(dl >= kLeastLuminance, "%s: %s's mean luminance %.0f is within %.0f of the ground's %.0f", level, name,
            s.own.Luminance(), kLeastLuminance, s.around.Luminance());
  const bool greyGround = s.around.Chroma() < kLeastChroma;
  const bool hueApart = greyGround ? s.own.Chroma() - s.around.Chroma() >= kLeastChroma
                                   : look::HueDistance(s.own, s.around) >= kLeastHue;
  E2E_CHECK(hueApart, "%s: %s's hue %.0f (chroma %.0f) does not stand out from the ground's %.0f (chroma %.0f)", level,
            name, s.own.Hue(), s.own.Chroma(), s.around.Hue(), s.around.Chroma());
  E2E_CHECK(s.own.Luminance() > kDarkest, "%s: %s is near black (mean luminance %.0f)", level, name,
            s.own.Luminance());
}

TEST(Look, SkiesAndCharactersThatReadInEveryLevel) {
  Checkpoint("menu");
  const bool menu = look::ReachMainMenu();
  E2E_CHECK(menu, "no main menu after the start-up");
  if (menu) {
    look::Picture("menu");
    // Behind the menus: the stage right of the main menu's dark page and of
    // its background's fade into the stage (the page is half the screen; its
    // background starts its left fade, 0.055 of it, off the screen and fades
    // out over its right eighth from the page's edge on).
    const double black =
        look::ShareNearBlack(kBlack, look::Area{0.5 * (1.0 - 0.055) / (1.0 - 0.055 - 0.125), 0.0, 1.0, 1.0});
    E2E_CHECK(black < kMostBlack, "menu: %.4f of the frame behind the menus is black", black);
  }
  int judged = 0;
  for (const char* level : look::kLevels) {
    Checkpoint(level);
    if (!E2E_CHECK(look::StartLevel(level), "%s did not start into play", level))
      continue;
    look::Picture(std::strrchr(level, '/') + 1);
    char line[160];
    const double black = look::ShareNearBlack(kBlack);
    E2E_CHECK(black < kMostBlack, "%s: %.4f of the frame is black (no sky, or gaps in the level)", level, black);
    const double white = look::ShareNearWhite(kWhite);
    E2E_CHECK(white < kMostWhite, "%s: %.4f of the frame is clipped white (a glare over the stage)", level, white);
    std::snprintf(line, sizeof line, "%s: %.4f of the frame black, %.4f clipped white\n", level, black, white);
    e2e::Append(gMeasures, sizeof gMeasures, gMeasuresLength, line);
    const size_t before = gMeasuresLength;
    for (const char* name : kJudged)
      Measure(level, name);
    E2E_CHECK(gMeasuresLength > before, "%s: no character in view to judge", level);
    judged += gMeasuresLength > before ? 1 : 0;
  }
  gametest::EndRunningLevel();
  std::printf("%s", gMeasures);
  EXPECT_EQ(judged, int(std::size(look::kLevels)));
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  if (gFailuresLength != 0) {
    std::string folder = vixtest::TempDir() + "look-frames-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
      e2e::SaveShots(folder.c_str());
      ADD_FAILURE() << "the frames are in " << folder;
    }
  }
}

} // namespace
