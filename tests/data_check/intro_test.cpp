// Level 1_0's intro cinematic as a player watches it: the letterbox shows
// from its first frame to its last, the camera flies a path over the level
// (a long way, turning, its eye over the level's ground much of the time),
// the cinematic takes its time, and it ends in play: the letterbox gone,
// the keyboard's character steerable and the game camera back.
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/control/InputControllable.h"
#include "common/menu/hud.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

constexpr float kFullTurn = 6.2831853f; // radians

TEST(SampleIntro, TheIntroFliesOverTheLevelBehindTheLetterboxAndEndsInPlay) {
  // The intro runs on the session's first visit of 1_0: another test's visit
  // is forgotten.
  PlayedLevel::App().SetVariable(vix::AddPooledString("intro_seen"), vix::AddPooledString("0"));
  PlayedLevel played("levels/1/0/1_0");
  ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
  vix::ent::Entity* worldEntity = played.Find("world");
  ASSERT_NE(worldEntity, nullptr);
  auto* world = worldEntity->GetTypedComponent<tolv::WorldControllerInst>();
  auto* camera = worldEntity->GetTypedComponent<tolv::ent::CameraComponentInst>();
  auto* game = worldEntity->GetTypedComponent<tolv::ent::CameraMovableInst>();
  auto* navigatable = played.Find("/player/grix")->GetTypedComponent<tolv::ent::NavigatableInst>();
  ASSERT_TRUE(world != nullptr && camera != nullptr && game != nullptr && navigatable != nullptr);
  HUDManager& hud = HUDManager::GetRef();
  ASSERT_TRUE(world->IsCinematicRunning());

  // The cinematic is timed by its sound, the camera's flight by the game
  // clock; the frames mix the sound in game time.
  int frames = 0;
  float seconds = 0.0f;
  int flying = 0;
  int overGround = 0;
  int letterboxed = 0;
  float flown = 0.0f;
  float turned = 0.0f;
  Vec3 eye = camera->GetEye();
  Vec3 look = camera->GetLookat() - eye;
  float lowest = eye.y;
  while (world->IsCinematicRunning() && seconds < 30.0f) {
    played.Frames(1);
    seconds += 1.0f / 30.0f;
    ++frames;
    letterboxed += hud.mbLetterbox ? 1 : 0;
    const Vec3 now = camera->GetEye();
    const Vec3 direction = camera->GetLookat() - now;
    const float step = (now - eye).Mag();
    flown += step;
    const float headingThen = std::atan2(look.x, look.z);
    const float headingNow = std::atan2(direction.x, direction.z);
    turned += std::fabs(std::remainder(headingNow - headingThen, kFullTurn)) * 360.0f / kFullTurn;
    eye = now;
    look = direction;
    lowest = std::min(lowest, now.y);
    // Where the sound outlasts the flight (a starved sound device), the
    // camera holds its last place; the flight's own frames are judged.
    if (step > 0.01f) {
      ++flying;
      Vec3 below(now.x, 5000.0f, now.z);
      overGround += navigatable->PlaceOnMesh(below) >= 0 ? 1 : 0;
    }
  }
  // Grix back on the mesh where he stands.
  Vec3 here = played.Find("/player/grix")->GetPosition();
  navigatable->PlaceOnMesh(here);

  EXPECT_FALSE(world->IsCinematicRunning()) << "the intro does not end";
  EXPECT_GE(seconds, 6.0f) << "the intro is over in " << seconds << " s";
  EXPECT_EQ(letterboxed, frames - 1) << "the letterbox shows in the cinematic's frames only";
  EXPECT_GT(flown, 4000.0f) << "the camera hardly moves";
  EXPECT_GT(turned, 120.0f) << "the camera hardly turns";
  EXPECT_GT(overGround, flying / 3) << "the camera's eye is over the level in " << overGround << " of " << flying
                                    << " frames of its flight";
  EXPECT_GT(lowest, 200.0f) << "the camera goes under the level's top";

  // In play: no letterbox, the display back, the keyboard's character
  // steerable and the game camera following it.
  played.Frames(2);
  EXPECT_FALSE(hud.mbLetterbox);
  EXPECT_TRUE(game->mbEnabled);
  bool steered = false;
  for (vix::ent::Entity* player : world->GetPlayers())
    if (auto* input = player->GetTypedComponent<tolv::ent::InputControllableInst>())
      steered = steered || (input->IsEnabled() && input->GetInputDevice() != nullptr);
  EXPECT_TRUE(steered) << "no character is steered after the intro";
  EXPECT_EQ(played.PrintedSoFar().find("sample at"), std::string::npos) << "the camera path prints its samples";
  EXPECT_FALSE(datacheck::Complains(played.PrintedSoFar())) << played.PrintedSoFar();
}

} // namespace
