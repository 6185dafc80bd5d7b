// How the game camera frames the team and the pick-ups (see
// framing_watch.h).
#include "framing_watch.h"

#include "walk_state.h"

#include "testing/drawn_box.h"

#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/control/FollowControllable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace playthrough {

namespace {

struct Screen {
  float w, h;
};
constexpr Screen kSmall{640.0f, 480.0f}, kLarge{1024.0f, 768.0f};

// What one level's walk showed. The lead's height is kept as its share of
// the view's height, the same share of either screen's.
struct LevelFraming {
  char level[8] = "";
  const void* scene = nullptr;
  int frames = 0, settled = 0;
  int tallEighth = 0, tallTwentieth = 0; // frames with the lead at least that share tall
  float leastSettled = INFINITY;         // the lead's least share in a settled frame
  int companionsSeen = 0;                // companions within their band, summed over the frames
  int pickupsSeen = 0;                   // pick-ups in view, summed over the frames
  int pickupsNarrow = 0;                 // of them, those under kLeastPickup at 640 by 480
  float narrowestPickup = INFINITY;      // the least share of the view's width
  float narrowestAway = 0.0f;            // its distance from the eye
  float narrowestWhen = 0.0f;            // the game time it was seen at
  char narrowestName[32] = "";
  static constexpr int kKept = 1 << 16;
  float leadShares[kKept];
  int kept = 0;
};
LevelFraming gLevels[4];
int gLevelCount = 0;

// A fault seen in some frames: how many, and the first told.
struct Fault {
  int frames = 0;
  char first[200] = "";
};
Fault gLeadOut, gCompanionOut, gSettledShort;

void Count(Fault& fault, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Count(Fault& fault, const char* format, ...) {
  if (fault.frames++ > 0)
    return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(fault.first, sizeof fault.first, format, args);
  va_end(args);
}

// The record of the level running now; null once four were kept.
LevelFraming* LevelNow() {
  const void* scene = Scene();
  if (gLevelCount > 0 && gLevels[gLevelCount - 1].scene == scene)
    return &gLevels[gLevelCount - 1];
  if (gLevelCount == int(std::size(gLevels)))
    return nullptr;
  LevelFraming& level = gLevels[gLevelCount++];
  level.scene = scene;
  std::snprintf(level.level, sizeof level.level, "%s", LevelName());
  return &level;
}

// The eye within kSettled of its rest distance from its goal.
bool Settled(const tolv::ent::CameraMovableInst& game) {
  const float rest = (game.mEyeSpring.mGoal - game.mLookAtSpring.mGoal).Mag();
  return (game.mEyeSpring.mPosition - game.mEyeSpring.mGoal).Mag() <= kSettled * rest;
}

void LookAtTheCompanions(const vix::lev2::CameraData& view, const vix::ent::Entity* lead, LevelFraming& level) {
  for (const char* name : kPlayerNames) {
    const vix::ent::Entity* who = Find(name);
    const auto* follow = who != nullptr ? who->GetTypedComponent<tolv::ent::FollowControllableInst>() : nullptr;
    if (who == lead || follow == nullptr || !IsActive(who))
      continue;
    const float away = Flat(PositionOf(who), PositionOf(lead));
    if (away > follow->GetFollowData()->mfWalkTowardRadius)
      continue;
    ++level.companionsSeen;
    if (!gametest::BoxOnScreen(view, who).inside)
      Count(gCompanionOut, "%s at %.2f s: %s, %.0f units from the lead, is not in view feet to head", level.level,
            gGameTime, name, double(away));
  }
}

void LookAtThePickUps(const vix::lev2::CameraData& view, LevelFraming& level) {
  for (const vix::ent::Entity* entity : Scene()->GetActiveEntities()) {
    if (!gametest::IsPickUp(entity))
      continue;
    const gametest::DrawnBox box = gametest::BoxOnScreen(view, entity);
    if (!box.Overlaps())
      continue;
    ++level.pickupsSeen;
    const float share = box.Width(1.0f);
    level.pickupsNarrow += box.Width(kSmall.w) < kLeastPickup ? 1 : 0;
    if (share < level.narrowestPickup) {
      level.narrowestPickup = share;
      level.narrowestAway = (view.GetEye() - entity->GetPosition()).Mag();
      level.narrowestWhen = gGameTime;
      std::snprintf(level.narrowestName, sizeof level.narrowestName, "%s", entity->GetName().c_str());
    }
  }
}

} // namespace

void LookAtTheFraming() {
  // A scene's first frame is drawn black, before its camera has a view
  // (its matrices are made from the drawing target the frame's draw
  // attaches).
  static const void* sScene = nullptr;
  const bool first = Scene() != sScene;
  sScene = Scene();
  if (first || !FrameOfPlay())
    return;
  const vix::ent::Entity* world = Find("world");
  const auto* camera = world != nullptr ? world->GetTypedComponent<tolv::ent::CameraComponentInst>() : nullptr;
  const auto* game = world != nullptr ? world->GetTypedComponent<tolv::ent::CameraMovableInst>() : nullptr;
  const vix::ent::Entity* lead = ActiveCharacter();
  // While a cinematic's camera drives the view (the look at the fallen
  // boss before the outro's letterbox, say), the game camera frames nothing.
  if (camera == nullptr || game == nullptr || !game->mbEnabled || lead == nullptr)
    return;
  LevelFraming* level = LevelNow();
  if (level == nullptr)
    return;
  const vix::lev2::CameraData& view = camera->GetCameraData();
  ++level->frames;

  const gametest::DrawnBox box = gametest::BoxOnScreen(view, lead);
  const float share = box.Height(1.0f);
  if (level->kept < LevelFraming::kKept)
    level->leadShares[level->kept++] = share;
  level->tallEighth += share >= 1.0f / 8.0f ? 1 : 0;
  level->tallTwentieth += share >= 1.0f / 20.0f ? 1 : 0;
  if (!box.inside)
    Count(gLeadOut, "%s at %.2f s: the lead at %.0f %.0f %.0f is not in view feet to head", level->level, gGameTime,
          double(PositionOf(lead).x), double(PositionOf(lead).y), double(PositionOf(lead).z));
  if (Settled(*game)) {
    ++level->settled;
    level->leastSettled = std::min(level->leastSettled, share);
    if (share < 1.0f / 20.0f)
      Count(gSettledShort, "%s at %.2f s: the lead at %.0f %.0f %.0f stands %.1f pixels tall of %.0f, the camera settled",
            level->level, gGameTime, double(PositionOf(lead).x), double(PositionOf(lead).y),
            double(PositionOf(lead).z), double(share * kSmall.h), double(kSmall.h));
  }
  LookAtTheCompanions(view, lead, *level);
  LookAtThePickUps(view, *level);
}

void ReportTheFraming() {
  for (int i = 0; i < gLevelCount; ++i) {
    LevelFraming& level = gLevels[i];
    if (level.frames == 0)
      continue;
    std::sort(level.leadShares, level.leadShares + level.kept);
    const float least = level.leadShares[0], median = level.leadShares[level.kept / 2];
    // The lead's least height in a settled frame (0 without one).
    const float settled = level.settled > 0 ? level.leastSettled : 0.0f;
    std::printf("framing %s: %d frames of play, %d with the camera settled; the lead stands %.1f pixels tall at the "
                "least (%.1f settled), %.1f at the median, at 640x480 (%.1f, %.1f, %.1f at 1024x768); %.0f%% of the "
                "frames at 1/8 of the screen's height or more, %.0f%% at 1/20\n",
                level.level, level.frames, level.settled, double(least * kSmall.h), double(settled * kSmall.h),
                double(median * kSmall.h), double(least * kLarge.h), double(settled * kLarge.h),
                double(median * kLarge.h), 100.0 * level.tallEighth / level.frames,
                100.0 * level.tallTwentieth / level.frames);
    std::printf("framing %s: companions within their band seen %d times; pick-ups in view seen %d times, %d of them "
                "under %.0f pixels across at 640x480, the narrowest %s, %.0f units from the eye, %.1f pixels across "
                "(%.1f at 1024x768)\n",
                level.level, level.companionsSeen, level.pickupsSeen, level.pickupsNarrow, double(kLeastPickup),
                level.narrowestName, double(level.narrowestAway), double(level.narrowestPickup * kSmall.w),
                double(level.narrowestPickup * kLarge.w));
    if (level.pickupsSeen > 0) {
      char narrowest[160];
      std::snprintf(narrowest, sizeof narrowest, "%s at %.2f s: the pick-up %s, %.0f units from the eye, reads %.1f "
                    "pixels across at 640x480", level.level, double(level.narrowestWhen), level.narrowestName,
                    double(level.narrowestAway), double(level.narrowestPickup * kSmall.w));
      EXPECT_GE(level.narrowestPickup * kSmall.w, kLeastPickup) << narrowest;
    }
  }
  EXPECT_EQ(gLeadOut.frames, 0) << "frames of play with the lead out of view; the first " << gLeadOut.first;
  EXPECT_EQ(gCompanionOut.frames, 0) << "frames of play with a companion within its band out of view; the first "
                                     << gCompanionOut.first;
  EXPECT_EQ(gSettledShort.frames, 0) << "settled frames with the lead under 1/20 of the screen's height; the first "
                                     << gSettledShort.first;
}

} // namespace playthrough
