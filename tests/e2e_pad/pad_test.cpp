// The game played with a game pad, as a player with one plays it: a pad
// (an SDL virtual joystick, read through the game's own pad device) is
// plugged in before the start, and an earlier session left a saved game in
// the first slot, last in 1_1. The pad works the main menu (the stick moves
// the cursor, its first button selects), the saved game starts in 1_1, and
// the pad walks the lead (its ring in port 0's red), jumps and attacks; the
// grunt's blows on the lead rumble the pad; the pad is unplugged (the
// lost-pad message shows over the paused game) and plugged in again (its
// button closes the message, resumes the game and takes the lead again).
// Frames are read back at each step and kept in a folder on failure (or in
// the folder named by PAD_TEST_FRAMES).
//
// Every heap block the program's own code makes while a level runs belongs
// to that level: the walk notes what it finds in static storage and the
// test reports it once the level has ended.
#include "e2e/e2e_driver.h"
#include "e2e/e2e_frames.h"
#include "e2e/e2e_notes.h"
#include "e2e/e2e_player.h"
#include "e2e/e2e_steps.h"

#include "audioinput/input_test_support.h"

#include "common/application/gameprofile.h"
#include "common/application/tolvapplication.h"
#include "common/application/profilesfile.h"
#include "common/archetypes/WorldController.h"
#include "common/components/control/ChsmControllable.h"
#include "pkg/chsm/machine.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/menu/hud.h"
#include "common/menu/menudialog.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/application/app_context.h"
#include "vix/lev2/input/input_manager.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using e2e::Checkpoint;
using e2e::gCheckpoint;
using e2e::gFailures;
using e2e::gFailuresLength;
using e2e::InState;
using e2e::Lead;
using e2e::Rect;
using e2e::Shot;
using e2e::Step;
using e2e::Steps;
using e2e::Wait;
using gametest::Driver;
using gametest::FramesUntil;
using gametest::OnMainMenu;
using gametest::InScene;
using gametest::ScenePath;
using gametest::TopMenu;
using Vec3 = vix::TVector3<float>;

constexpr char kPadName[] = "e2e pad";
constexpr char kSavedLevel[] = "data://levels/1/1/1_1.qsx";
// The default layout's buttons: select and jump, back and attack.
constexpr int kButtonSelect = 0;
constexpr int kButtonAttack = 1;

// Made before the game starts, kept to the end of the program.
inputtest::VirtualPad* gpPad = nullptr;

void Arrange(const char* configFolder) {
  e2e::SaveEarlierGame(configFolder, "levels/1/1/1_1");
  // The pad: two axes (the stick) and eight buttons. SDL drops a pad's
  // input while a program has windows and none holds the keyboard focus,
  // and the offscreen window never does: the pad is read as by the window
  // a player looks at.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  gpPad = new inputtest::VirtualPad(kPadName, 2, 8);
}

// The pad's button held over two frames, then let go over two.
void TapButton(int button) {
  gpPad->SetButton(button, true);
  Steps(2);
  gpPad->SetButton(button, false);
  Steps(2);
}

// The stick pushed (SDL's range) over two frames, then let go over two.
void FlickStick(int axis, int value) {
  gpPad->SetAxis(axis, value);
  Steps(2);
  gpPad->SetAxis(axis, 0);
  Steps(2);
}

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

// The pad's button held for the seconds of game time, then let go.
template <typename Each> void HoldButton(int button, double seconds, Each each) {
  gpPad->SetButton(button, true);
  Wait(seconds, each);
  gpPad->SetButton(button, false);
  Step();
  each();
}

tolv::ent::InputControllableInst* InputOf(vix::ent::Entity* entity) {
  return entity != nullptr ? entity->GetTypedComponent<tolv::ent::InputControllableInst>() : nullptr;
}

float HealthOf(vix::ent::Entity* entity) {
  const auto* health = entity != nullptr ? entity->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  return health != nullptr ? health->GetHealth() : 0.0f;
}

Vec3 PositionOf(vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(0, 0, 0); }

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool DialogOpen() { return MenuManager::GetDialog() != nullptr && MenuManager::GetDialog()->IsOpen(); }

// The stick held toward a direction on the ground: the game turns the
// stick into the camera's frame, so the player turns it back.
void StickToward(float wx, float wz) {
  tolv::TolvSceneInst* scene = Scene();
  const auto* camera = scene != nullptr ? scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>(
                                              vix::AddPooledString("world"))
                                        : nullptr;
  float c = 1.0f, s = 0.0f;
  if (camera != nullptr) {
    const Vec3 d = camera->GetEye() - camera->GetLookat();
    const float t = -std::atan2(d.x, d.z);
    c = std::cos(t);
    s = std::sin(t);
  }
  const float length = std::hypot(wx, wz);
  if (length <= 0.0f) {
    gpPad->SetAxis(0, 0);
    gpPad->SetAxis(1, 0);
    return;
  }
  const float x = (wx * c + wz * s) / length;
  const float z = (-wx * s + wz * c) / length;
  gpPad->SetAxis(0, int(x * 32767.0f));
  gpPad->SetAxis(1, int(z * 32767.0f));
}

// The share of the ground round the character's feet that port 0's red
// ring tints: the ring adds full red to the ground (blue or grey in the
// level, where red is about as strong as green), the character's own
// colours are dark or muted.
double RedRingShare(const Shot& shot, vix::ent::Entity* entity) {
  HUDManager& hud = HUDManager::GetRef();
  tolv::TolvSceneInst* scene = Scene();
  const auto* camera = scene != nullptr ? static_cast<const vix::lev2::CameraData*>(
                                              scene->FindNamedObject(vix::AddPooledString("game")))
                                        : nullptr;
  if (!shot.Valid() || camera == nullptr || hud.mpViewport == nullptr || entity == nullptr)
    return -1.0;
  Vec3 feet;
  hud.mpViewport->Project(feet, entity->GetPosition(), camera->GetPMatrix(), camera->GetVMatrix(),
                          vix::TMatrix4<float>());
  const int x = int(feet.x);
  const int y = int(feet.y);
  const Rect box{std::max(0, x - 24), std::max(0, y - 8), std::min(shot.w, x + 24), std::min(shot.h, y + 10)};
  int tinted = 0, all = 0;
  for (int py = box.y0; py < box.y1; ++py)
    for (int px = box.x0; px < box.x1; ++px) {
      const uint32_t p = shot.At(px, py);
      const int r = int((p >> 16) & 0xFFu), g = int((p >> 8) & 0xFFu);
      tinted += r > 200 && r > g + 60 ? 1 : 0;
      ++all;
    }
  return all > 0 ? double(tinted) / double(all) : -1.0;
}

// ---------------------------------------------------------------------------
// The walk. False when it cannot go on.

bool WorkTheMenuByPad() {
  Checkpoint("start");
  e2e::PlayOnTheGameClock();
  Driver();
  const vix::lev2::CInputDeviceDX* pad = inputtest::FindPad(vix::lev2::CInputManager::GetRef(), kPadName);
  if (!E2E_CHECK(pad != nullptr, "the game does not read the pad plugged in before it started"))
    return false;
  if (!E2E_CHECK(FramesUntil(OnMainMenu, 20), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Steps(10);
  Checkpoint("menu");
  e2e::TakeShot("menu");
  tolv::Menu* main = MenuManager::GetTopMenu();
  FlickStick(1, 32767);
  E2E_CHECK(main->GetSelectedItem() == main->mItems[1], "the stick pushed down does not move the cursor down");
  e2e::TakeShot("menu-cursor");
  E2E_CHECK(e2e::ShareDiffering(e2e::ShotNamed("menu"), e2e::ShotNamed("menu-cursor"), Rect{0, 80, 320, 300}, 24) >
                0.01,
            "the cursor's move does not show on the main menu");
  FlickStick(1, -32767);
  E2E_CHECK(main->GetSelectedItem() == main->mItems[0], "the stick pushed up does not move the cursor back up");
  Checkpoint("saved game");
  TapButton(kButtonSelect);
  if (!E2E_CHECK(FramesUntil([] { return InScene(kSavedLevel); }, 20), "the saved game in 1_1 did not start: <%s>",
                 ScenePath()))
    return false;
  HUDManager& hud = HUDManager::GetRef();
  return E2E_CHECK(FramesUntil([&] { return hud.mbShowHud && !hud.mbLetterbox && Lead() != nullptr; }, 3000),
                   "1_1 never comes to play (display %d, letterbox %d)", hud.mbShowHud, hud.mbLetterbox);
}

bool WalkJumpAndAttackByPad() {
  Checkpoint("play");
  Steps(10);
  vix::ent::Entity* lead = Lead();
  tolv::ent::InputControllableInst* input = InputOf(lead);
  if (!E2E_CHECK(input != nullptr && input->GetInputDevice() != nullptr, "the lead has no input device"))
    return false;
  // Port 0 (the keyboard and every pad merged): the lead's ring is red.
  E2E_CHECK(input->GetInputDevice()->GetIndex() == 0, "the lead reads port %d, not port 0",
            input->GetInputDevice()->GetIndex());
  const double ring = RedRingShare(e2e::TakeShot("play"), lead);
  E2E_CHECK(ring > 0.03, "no red ring under the lead (%.3f of the ground at its feet tinted)", ring);

  Checkpoint("walk");
  const Vec3 start = PositionOf(lead);
  gpPad->SetAxis(0, 32767);
  Wait(0.5);
  gpPad->SetAxis(0, 0);
  Steps(10);
  const float walked = Flat(PositionOf(lead), start);
  E2E_CHECK(walked > 100.0f, "the stick pushed for half a second walks the lead %.0f units", double(walked));

  Checkpoint("jump");
  const float ground = PositionOf(lead).y;
  float top = ground;
  HoldButton(kButtonSelect, 0.5, [&] { top = std::max(top, PositionOf(lead).y); });
  Wait(2.0, [&] { top = std::max(top, PositionOf(lead).y); });
  E2E_CHECK(top > ground + 30.0f, "the jump button lifts the lead %.0f units", double(top - ground));
  E2E_CHECK(std::fabs(PositionOf(lead).y - ground) < 1.0f, "the lead does not land after the jump");

  Checkpoint("attack");
  bool attacked = false;
  auto look = [&] { attacked = attacked || InState(lead, "/Machine/Root/Attacking"); };
  HoldButton(kButtonAttack, 0.2, look);
  Wait(1.0, look);
  E2E_CHECK(attacked, "the attack button does not make the lead attack");
  Steps(20);
  return true;
}

vix::ent::Entity* TheGrunt() {
  tolv::TolvSceneInst* scene = Scene();
  if (scene == nullptr)
    return nullptr;
  for (vix::ent::Entity* entity : scene->GetActiveEntities())
    if (tolv::WorldControllerInst::IsEnemy(entity) && HealthOf(entity) > 0.0f)
      return entity;
  return nullptr;
}

// The lead walked up to the grunt by the stick until the grunt's blow lands
// on it: the pad rumbles (the lead's rumble time is set) as it is hurt.
bool TakeABlowByPad() {
  Checkpoint("blow");
  vix::ent::Entity* grunt = TheGrunt();
  if (!E2E_CHECK(grunt != nullptr, "1_1 has no grunt"))
    return false;
  vix::ent::Entity* lead = Lead();
  const float before = HealthOf(lead);
  float rumble = 0.0f;
  auto watch = [&] {
    if (const auto* input = InputOf(lead))
      rumble = std::max(rumble, input->GetRumbleTime());
  };
  bool hurt = false;
  for (int i = 0; i < 4000 && !hurt; ++i) {
    const Vec3 d = PositionOf(grunt) - PositionOf(lead);
    if (Flat(PositionOf(grunt), PositionOf(lead)) > 70.0f)
      StickToward(d.x, d.z);
    else
      StickToward(0.0f, 0.0f);
    Step();
    hurt = HealthOf(lead) < before;
    watch();
  }
  StickToward(0.0f, 0.0f);
  // The hurt state's actions run in the machine's next step.
  Wait(0.5, watch);
  if (!E2E_CHECK(hurt, "the grunt never struck the lead (%.0f units apart)",
                 double(Flat(PositionOf(grunt), PositionOf(lead)))))
    return false;
  E2E_CHECK(rumble > 0.0f, "the blow on the lead does not rumble its pad (rumble time %.2f)", double(rumble));
  // Away from the grunt again.
  const Vec3 d = PositionOf(lead) - PositionOf(grunt);
  StickToward(d.x, d.z);
  Steps(40);
  StickToward(0.0f, 0.0f);
  Steps(10);
  return true;
}

// The share of the middle of the screen that the message box changed.
double MessageShown(const Shot& now, const Shot& before) {
  return e2e::ShareDiffering(now, before, Rect{now.w / 4, now.h / 4, 3 * now.w / 4, 3 * now.h / 4}, 24);
}

bool UnplugAndPlugInAgain() {
  Checkpoint("unplug");
  vix::ent::Entity* lead = Lead();
  const Shot& before = e2e::TakeShot("before-unplug");
  gpPad->Detach();
  if (!E2E_CHECK(FramesUntil(DialogOpen, 20), "unplugging the pad shows no message"))
    return false;
  E2E_CHECK(MenuManager::IsPaused(), "the game is not paused behind the lost-pad message");
  E2E_CHECK(InputOf(lead)->GetInputDevice() == nullptr, "the lead keeps its device after the pad is lost");
  Steps(5);
  const Shot& lost = e2e::TakeShot("pad-lost");
  E2E_CHECK(MessageShown(lost, before) > 0.02, "the lost-pad message does not show (%.3f of the middle changed)",
            MessageShown(lost, before));
  // Nothing moves while the message shows.
  const Vec3 held = PositionOf(lead);
  vix::ent::Entity* grunt = TheGrunt();
  const Vec3 gruntHeld = PositionOf(grunt);
  Steps(30);
  E2E_CHECK(Flat(PositionOf(lead), held) < 0.01f && Flat(PositionOf(grunt), gruntHeld) < 0.01f,
            "the level plays on behind the lost-pad message");
  E2E_CHECK(DialogOpen(), "the lost-pad message goes by itself");

  Checkpoint("plug in");
  gpPad->Reattach();
  Steps(5);
  TapButton(kButtonSelect);
  if (!E2E_CHECK(!DialogOpen(), "the pad's select button does not close the message after it is plugged in"))
    return false;
  E2E_CHECK(std::strcmp(TopMenu(), "Pause") == 0 && MenuManager::IsPaused(), "no pause menu after the message: <%s>",
            TopMenu());
  e2e::TakeShot("paused");
  TapButton(kButtonSelect); // Resume
  if (!E2E_CHECK(!MenuManager::IsPaused(), "the pause menu's Resume chosen by the pad does not resume"))
    return false;
  // The pad's button gives the lead its pad again (the press that resumed
  // may have done so already).
  for (int i = 0; i < 6 && InputOf(lead)->GetInputDevice() == nullptr; ++i)
    TapButton(kButtonSelect);
  if (!E2E_CHECK(InputOf(lead)->GetInputDevice() != nullptr, "the pad's button does not give the lead its pad again"))
    return false;
  Steps(30);
  Checkpoint("play again");
  const Vec3 start = PositionOf(lead);
  gpPad->SetAxis(0, -32767);
  Wait(0.5);
  gpPad->SetAxis(0, 0);
  Steps(10);
  E2E_CHECK(Flat(PositionOf(lead), start) > 100.0f, "the lead does not walk by the pad plugged in again (%.0f units)",
            double(Flat(PositionOf(lead), start)));
  const double again = RedRingShare(e2e::TakeShot("play-again"), lead);
  E2E_CHECK(again > 0.03, "no red ring under the lead with its pad again (%.3f of the ground tinted)", again);
  return true;
}

TEST(PadPlay, APadWorksTheMenusAndTheLevelAndIsUnpluggedAndPluggedInAgain) {
  e2e::ArrangeBeforeStart(Arrange);
  const bool walked = WorkTheMenuByPad() && WalkJumpAndAttackByPad() && TakeABlowByPad() && UnplugAndPlugInAgain();
  // What the test framework keeps from here on must outlive the level.
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  const std::string folder = e2e::KeepShots("PAD_TEST_FRAMES", vixtest::TempDir(), "pad-frames", gFailuresLength != 0 || !walked);
  if (!folder.empty())
    ADD_FAILURE() << "the frames of the checkpoints are in " << folder;
}

} // namespace
