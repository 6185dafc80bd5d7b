// The game camera of every level, walked as a player walks: from the middle
// of each camera sector's ground the controlled character holds one
// direction key at a time. Every frame the character, feet to head, stays
// inside the screen and above its bottom quarter (where the display's
// portraits are), and its course holds while the camera moves on, between
// sectors too.
#include "camera_view.h"
#include "held_keys.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CameraSector.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "vix/object/AABox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using datacheck::Leader;
using datacheck::PlayedLevel;
using datacheck::OnScreen;
using datacheck::SectorStarts;
using Vec3 = vix::TVector3<float>;

constexpr float kPi = 3.14159265f;
// The display's portraits take the screen's bottom quarter: in the view's
// -1..1 height that is below -0.5.
constexpr float kDisplayTop = -0.5f;
// The top of a character above its feet (the tallest body capsule's top).
constexpr float kHeadHeight = 170.0f;
// Frames of a walk at the level's 30 frames a second.
constexpr int kWalkFrames = 90;
constexpr float kSpeed = tolv::ent::InputControllableInst::kMotiveSpeed;
// A walk that shows a course goes at least this far.
constexpr float kFarEnough = 200.0f;

struct Key {
  const char* name;
  int trigger;
  // -1 for left, 1 for right: the side of the screen the walk goes to.
  int side;
  // The most the course may turn away from its first heading, in degrees.
  // Walking straight toward or away from the camera it does not turn; across
  // the view the eye lags behind the look-at point (the eye's spring is the
  // softer), which turns the camera, and the course with it, a little.
  float turn;
};
const Key kKeys[] = {{"up", 128, 0, 3.0f}, {"down", 129, 0, 3.0f}, {"left", 130, -1, 25.0f}, {"right", 131, 1, 25.0f}};

float HeadingOf(float x, float z) { return std::atan2(x, z) * 180.0f / kPi; }

float AngleBetween(float a, float b) {
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return std::fabs(d);
}

struct WalkFigures {
  float lowest = 1.0f;    // the lowest point of the character on screen
  float highest = -1.0f;  // the highest
  float left = 1.0f;      // the leftmost
  float right = -1.0f;    // the rightmost
  float lastX = 0.0f;     // where the walk ends across the screen
  float turn = 0.0f;      // the largest turn of the course
  float travelled = 0.0f; // units walked
  std::vector<size_t> sectors; // the sectors the walk passed through
};

const std::vector<std::string> kPlayedLevels = {"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7",
                                                "levels/2/1/2_1"};

TEST(SampleCameras, EverySectorKeepsTheWalkingCharacterInViewAndOnItsCourse) {
  int walks = 0;
  for (const std::string& level : kPlayedLevels) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    vix::ent::Entity* worldEntity = played.Find("world");
    ASSERT_NE(worldEntity, nullptr);
    auto* world = worldEntity->GetTypedComponent<tolv::WorldControllerInst>();
    auto* game = worldEntity->GetTypedComponent<tolv::ent::CameraMovableInst>();
    auto* camera = worldEntity->GetTypedComponent<tolv::ent::CameraComponentInst>();
    ASSERT_TRUE(world != nullptr && game != nullptr && camera != nullptr);
    // A level's intro plays to its end first.
    played.FramesWhile([&] { return world->IsCinematicRunning(); });
    ASSERT_FALSE(world->IsCinematicRunning()) << "the intro does not end";
    datacheck::Printed([&] { world->PauseAllEnemies(true); });
    played.Frames(2);
    vix::ent::Entity* leader = Leader(*world);
    ASSERT_NE(leader, nullptr);
    auto* input = leader->GetTypedComponent<tolv::ent::InputControllableInst>();
    auto* navigatable = leader->GetTypedComponent<tolv::ent::NavigatableInst>();
    auto* movable = leader->GetTypedComponent<tolv::ent::SimpleMovableInst>();
    ASSERT_TRUE(input != nullptr && navigatable != nullptr && movable != nullptr);
    // The walker goes by the keys alone: the companions it bumps into give
    // way without shoving it off its course, and the view's sides do not hold
    // it in (the camera must keep it in view by itself).
    movable->SetPushOut(false);
    datacheck::Unhurt(*world);
    datacheck::HeldKeys keys(leader);
    input->SetEnabled(true);

    const auto& sectors = game->data->GetSectors();
    auto sectorOf = [&](const Vec3& p) {
      size_t found = sectors.size();
      for (size_t i = 0; i < sectors.size(); ++i)
        if (sectors[i]->Contains(p))
          found = i;
      return found;
    };
    // Stood at the start, the camera placed as a level's start places it,
    // the key held for three seconds or until the walk stops.
    auto Walk = [&](const Vec3& start, const Key& key) {
      datacheck::Stand(leader, start + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
      game->mbPlaced = false;
      played.Frames(2);
      keys.Set(key.trigger, 127);
      WalkFigures figures;
      Vec3 last = leader->GetPosition();
      float firstHeading = 0.0f;
      int steps = 0;
      int blocked = 0;
      for (int frame = 0; frame < kWalkFrames; ++frame) {
        played.Frames(1);
        const Vec3 at = leader->GetPosition();
        for (float height : {0.0f, kHeadHeight}) {
          const vix::TVector2<float> seen = OnScreen(camera->GetCameraData(), at + Vec3(0.0f, height, 0.0f));
          figures.lowest = std::min(figures.lowest, seen.y);
          figures.highest = std::max(figures.highest, seen.y);
          figures.left = std::min(figures.left, seen.x);
          figures.right = std::max(figures.right, seen.x);
          figures.lastX = seen.x;
        }
        const size_t sector = sectorOf(at);
        if (figures.sectors.empty() || figures.sectors.back() != sector)
          figures.sectors.push_back(sector);
        // The course: each frame's step on the ground. A step much shorter
        // than the walking speed gives (a wall, an edge) ends the walk.
        const float dx = at.x - last.x, dz = at.z - last.z;
        const float step = std::sqrt(dx * dx + dz * dz);
        last = at;
        if (step < 0.6f * kSpeed / 30.0f) {
          if (++blocked >= 3)
            break;
          continue;
        }
        blocked = 0;
        figures.travelled += step;
        const float heading = HeadingOf(dx, dz);
        if (++steps == 3)
          firstHeading = heading;
        else if (steps > 3)
          figures.turn = std::max(figures.turn, AngleBetween(heading, firstHeading));
      }
      keys.Set(key.trigger, 0);
      return figures;
    };
    for (size_t s = 0; s < sectors.size(); ++s) {
      const std::vector<Vec3> starts = SectorStarts(*navigatable, *sectors[s]);
      EXPECT_FALSE(starts.empty()) << "sector " << s << " holds no open ground";
      for (const Key& key : kKeys) {
        // From the open ground near the sector's middle with the most room
        // ahead in the key's direction (as the camera at the middle turns it).
        datacheck::Stand(leader, starts[0] + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
        game->mbPlaced = false;
        played.Frames(2);
        const Vec3 view = camera->GetEye() - camera->GetLookat();
        const float t = -std::atan2(view.x, view.z);
        const float kx = key.trigger == 130 ? -1.0f : key.trigger == 131 ? 1.0f : 0.0f;
        const float kz = key.trigger == 128 ? -1.0f : key.trigger == 129 ? 1.0f : 0.0f;
        const Vec3 ahead(kx * std::cos(t) - kz * std::sin(t), 0.0f, kx * std::sin(t) + kz * std::cos(t));
        Vec3 start = starts[0];
        float room = -1.0f;
        for (size_t i = 0; i < starts.size() && i < 400; ++i) {
          datacheck::Stand(leader, starts[i] + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
          // From where it was stood (the entity's own place follows a frame later).
          const Vec3 end = navigatable->ProbeWalk(movable->GetPosition() + ahead * 1000.0f, true, true, nullptr, 1e7f);
          const float dx = end.x - starts[i].x, dz = end.z - starts[i].z;
          if (dx * dx + dz * dz > room + 1.0f) {
            room = dx * dx + dz * dz;
            start = starts[i];
          }
        }
        {
          SCOPED_TRACE(testing::Message() << "sector " << s << " from " << start.x << " " << start.y << " " << start.z
                                          << ", holding " << key.name);
          const WalkFigures figures = Walk(start, key);
          ++walks;
          std::string passed;
          for (size_t sector : figures.sectors)
            passed += (sector < sectors.size() ? std::to_string(sector) : std::string("none")) + " ";
          char summary[256];
          std::snprintf(summary, sizeof summary,
                        "screen y %.2f..%.2f, x %.2f..%.2f, course turns %.1f degrees over %.0f units; sectors %s",
                        figures.lowest, figures.highest, figures.left, figures.right, figures.turn, figures.travelled,
                        passed.c_str());
          SCOPED_TRACE(summary);
          if (std::getenv("VIX_CAMERA_WALKS") != nullptr)
            std::printf("%s sector %zu %-5s: %s\n", level.c_str(), s, key.name, summary);
          EXPECT_GT(figures.lowest, kDisplayTop) << "the character comes down into the display's quarter";
          EXPECT_LT(figures.highest, 1.0f) << "the character leaves the screen at the top";
          EXPECT_GT(figures.left, -1.0f) << "the character leaves the screen at the left";
          EXPECT_LT(figures.right, 1.0f) << "the character leaves the screen at the right";
          EXPECT_LE(figures.turn, key.turn) << "the course turns while the key is held";
          // The keys go the camera's way: left goes left on the screen.
          if (key.side != 0) {
            EXPECT_GT(key.side * figures.lastX, 0.05f) << "the character goes the other way on the screen";
          }
          EXPECT_GE(figures.travelled, kFarEnough) << "the walk stops short";
        }
      }
    }
    EXPECT_FALSE(datacheck::Complains(played.PrintedSoFar())) << played.PrintedSoFar();
  }
  EXPECT_GE(walks, 4 * 4);
}

} // namespace
