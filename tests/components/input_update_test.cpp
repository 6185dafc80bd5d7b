// The input controllable's frame: the data and first values, binding, the
// updates that do nothing, buttons turned into state-machine triggers, the
// motive from the stick and the direction buttons (turned into the camera's
// frame), the slowdown without input, the rumble time and a character
// without a state machine.
#include "input_fixtures.h"

#include "common/application/gamewindow.h"
#include "vix/asset/AssetClass.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using comptest::CaptureOutput;
using comptest::P;
using inputtest::InputScene;
using inputtest::TestPad;
using inputtest::Vec3;
using tolv::ent::InputControllableData;
using tolv::ent::InputControllableInst;

// Building the data declares the four textures by name although no file stands behind them, so two
// things can be checked: the texture class knows the names, and the getters read below still
// return null. The construction runs inside CaptureOutput so that what it prints stays out of the
// test's log.
TEST(InputData, TheDataLoadsTheFourMarkerTexturesOfTheControlFamily) {
  comptest::InitializeOnce();
  std::unique_ptr<InputControllableData> data;
  CaptureOutput([&] { data = std::make_unique<InputControllableData>(); });
  EXPECT_EQ(data->GetFamily(), P("control"));
  EXPECT_STREQ(InputControllableData::GetClassStatic()->Name().c_str(), "InputControllableData");
  EXPECT_STREQ(InputControllableInst::GetClassStatic()->Name().c_str(), "InputControllableInst");
  for (const char* name : {"data://menuhud/textures/ring", "data://menuhud/textures/ringshadow",
                           "data://menuhud/textures/questionmark", "data://menuhud/textures/exclamation"}) {
    // The lookup tells two failures apart: null means the name was never declared, while a
    // declared texture without a file is found but reports itself as not loaded. The assertion is
    // fatal because the next line dereferences the result.
    vix::asset::Asset* declared = vix::lev2::CTexture::GetClassStatic()->FindAsset(name);
    ASSERT_NE(declared, nullptr) << name;
    EXPECT_FALSE(declared->IsLoaded()) << name << ": no such file is served";
  }
  EXPECT_EQ(data->GetRingTexture(), nullptr);
  EXPECT_EQ(data->GetExclamationTexture(), nullptr);
}

// The values are read straight after the scene is made, before any update or binding. Being
// disabled and being unbound each stop the update on their own, as the InputIdle rows show, so a
// new character needs both settings before it reacts to a pad.
TEST(InputData, ANewComponentStartsDisabledUnboundAndWithoutPrompt) {
  InputScene scene;
  const InputControllableInst* input = scene.Input();
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->GetBobOffset(), 0.0f);
  EXPECT_EQ(input->GetBobStep(), 1.0f);
  EXPECT_FALSE(input->IsDeviceChanged());
  EXPECT_FALSE(input->IsEnabled());
  EXPECT_EQ(input->GetInputDevice(), nullptr);
  EXPECT_EQ(input->GetPlayerIndex(), 0);
  EXPECT_FALSE(input->IsQuestionMarkShown());
  EXPECT_FALSE(input->IsExclamationPointShown());
  EXPECT_EQ(input->GetRumbleTime(), 0.0f);
}

// The mark follows one rule: a non-null device sets it, null leaves it as it is, and
// ConsumeDeviceChanged returns it and clears it. The last steps bind and then unbind without a
// read in between, so the mark outlives the device that set it.
TEST(InputData, BindingMarksTheDeviceFreshUntilTheMarkIsRead) {
  InputScene scene;
  InputControllableInst* input = scene.Input();
  TestPad pad(0);
  input->SetInputDevice(nullptr);
  EXPECT_FALSE(input->ConsumeDeviceChanged()) << "unbinding marks nothing";
  input->SetInputDevice(&pad);
  EXPECT_EQ(input->GetInputDevice(), &pad);
  EXPECT_TRUE(input->ConsumeDeviceChanged());
  EXPECT_FALSE(input->ConsumeDeviceChanged()) << "reading clears the mark";
  input->SetInputDevice(&pad);
  input->SetInputDevice(nullptr);
  EXPECT_EQ(input->GetInputDevice(), nullptr);
  EXPECT_TRUE(input->ConsumeDeviceChanged()) << "unbinding keeps an earlier mark";
}

// Each row leaves the update before it reads anything: jump and the stick
// are pressed, yet no trigger fires, the motive stays and the rumble time
// keeps its value.
struct IdleCase {
  const char* name;
  bool enabled;
  bool bound;
  // The port handed to the TestPad; -1 stands for a pad that is in no port, which idles the update
  // even though the component is enabled and bound.
  int port;
};

class InputIdle : public ::testing::TestWithParam<IdleCase> {};

// The device and the enabled flag are written to the fields directly. SetInputDevice would also
// mark the device as fresh, and a fresh device skips an update by itself, so the rows would pass
// without testing their own condition.
TEST_P(InputIdle, TheUpdateDoesNothing) {
  const IdleCase& row = GetParam();
  InputScene scene;
  TestPad pad(row.port);
  InputControllableInst* input = scene.Input();
  input->mpInputDevice = row.bound ? &pad : nullptr;
  input->mbEnabled = row.enabled;
  input->mfRumbleTime = 0.3f;
  scene.Movable()->SetMotive(Vec3(1, 2, 3));
  pad.Press({172}, 127, 0);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(1, 2, 3), 0.0f);
  // The exact comparison matters: an idle update neither counts the rumble time down nor clears
  // it, unlike the update that meets a fresh device, which sets it to zero.
  EXPECT_EQ(input->GetRumbleTime(), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Input, InputIdle,
                         ::testing::Values(IdleCase{"disabled", false, true, 0}, IdleCase{"unbound", true, false, 0},
                                           IdleCase{"in_no_port", true, true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first update uses up the mark left by SetInputDevice, clears the rumble time and goes no
// further, so a button already down while the pad is being bound does not act at once. The second
// update finds no mark and runs in full.
TEST(InputUpdate, AFreshDeviceIsIgnoredForExactlyOneUpdate) {
  InputScene scene;
  TestPad pad(0);
  InputControllableInst* input = scene.Input();
  input->mbEnabled = true;
  input->SetInputDevice(&pad);
  input->mfRumbleTime = 0.3f;
  scene.Movable()->SetMotive(Vec3(1, 2, 3));
  pad.Press({172}, 127, 0);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(1, 2, 3), 0.0f);
  EXPECT_EQ(input->GetRumbleTime(), 0.0f) << "binding ends the rumble";
  EXPECT_FALSE(input->IsDeviceChanged());

  // The pad is not stepped between the two updates, so 172 still reads as newly pressed and the
  // stick as (127, 0). The skipped update has therefore swallowed nothing: the jump fires now, and
  // the motive becomes 350 along x.
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), "Jump");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(350, 0, 0), 1e-3f);
}

// Buttons as the frame reads them: pressed (not held before), held (also
// the frame before) and released (held the frame before only); the stick's
// raw values; the machine's triggers set by one update.
struct ButtonCase {
  const char* name;
  std::set<int> pressed;
  std::set<int> held;
  std::set<int> released;
  int stickX;
  int stickY;
  // The names as ActiveTriggers joins them, separated by spaces. The whole string is compared, so
  // an extra trigger fails a row just as a missing one does.
  const char* triggers;
};

class InputButtons : public ::testing::TestWithParam<ButtonCase> {};

// A press or a release is a difference between two frames, so the pad is stepped twice before the
// single update. For "attack_with_up_held" the first frame holds {128} and the second {128, 182}:
// 182 is new, 128 is not. For "attack_released_173" the frames are {173} and then nothing.
TEST_P(InputButtons, ButtonsBecomeTriggers) {
  const ButtonCase& row = GetParam();
  InputScene scene;
  TestPad pad(0);
  scene.Bind(pad);
  // Held: down in both frames; pressed: only in the second; released: only
  // in the first.
  std::set<int> before = row.held, now = row.held;
  before.insert(row.released.begin(), row.released.end());
  now.insert(row.pressed.begin(), row.pressed.end());
  pad.Step(before);
  // The stick values go in with the second frame, the one the update reads; the first frame exists
  // to give the buttons their past.
  pad.Step(now, row.stickX, row.stickY);
  scene.Update();
  EXPECT_EQ(scene.ActiveTriggers(), row.triggers);
}

// The raw stick values are divided by 127: 51 gives about 0.40 and 77 about 0.61, so the threshold
// for a directed attack lies between them, and it counts for negative deflection too. A held
// direction button does the same as the stick. Pressing 182 attacks, but letting it go fires
// nothing, unlike 173 and 180. In the swap and leave rows the second button would fire a trigger
// if the update got that far.
INSTANTIATE_TEST_SUITE_P(
    Input, InputButtons,
    ::testing::Values(ButtonCase{"jump_172", {172}, {}, {}, 0, 0, "Jump"},
                      ButtonCase{"jump_181", {181}, {}, {}, 0, 0, "Jump"},
                      ButtonCase{"jump_183", {183}, {}, {}, 0, 0, "Jump"},
                      ButtonCase{"jump_held_is_no_jump", {}, {172}, {}, 0, 0, ""},
                      ButtonCase{"attack_173", {173}, {}, {}, 0, 0, "Attack"},
                      ButtonCase{"attack_182", {182}, {}, {}, 0, 0, "Attack"},
                      ButtonCase{"attack_180", {180}, {}, {}, 0, 0, "Attack"},
                      ButtonCase{"attack_released_173", {}, {}, {173}, 0, 0, "Attack_Released"},
                      ButtonCase{"attack_released_180", {}, {}, {180}, 0, 0, "Attack_Released"},
                      ButtonCase{"release_182_is_nothing", {}, {}, {182}, 0, 0, ""},
                      // 0.4 on both axes is no direction; 0.6 on one is.
                      ButtonCase{"attack_stick_0_4", {182}, {}, {}, 51, 51, "Attack"},
                      ButtonCase{"attack_stick_0_6", {182}, {}, {}, 77, 0, "Attack DirAttack"},
                      ButtonCase{"attack_stick_back", {182}, {}, {}, 0, -77, "Attack DirAttack"},
                      ButtonCase{"attack_with_up_held", {182}, {128}, {}, 0, 0, "Attack DirAttack"},
                      ButtonCase{"attack_with_left_held", {182}, {130}, {}, 0, 0, "Attack DirAttack"},
                      ButtonCase{"jump_and_attack", {172, 180}, {}, {}, 0, 0, "Jump Attack"},
                      // Swap and leave end the update before any button.
                      ButtonCase{"swap_before_jump", {178, 172}, {}, {}, 0, 0, ""},
                      ButtonCase{"leave_200_before_jump", {200, 172}, {}, {}, 0, 0, ""},
                      ButtonCase{"leave_179_before_attack", {179, 182}, {}, {}, 0, 0, ""},
                      ButtonCase{"stay_held_before_leave", {200, 172}, {173}, {}, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputUpdate, LostWindowFocusEndsTheUpdateBeforeAnyButton) {
  InputScene scene;
  TestPad pad(0);
  scene.Bind(pad);
  scene.Movable()->SetMotive(Vec3(1, 2, 3));
  // The flag is global to the program. It is put back right after the update and ahead of the
  // expectations, so that the tests that follow in the same process do not find their updates cut
  // short.
  GameWindowActive = false;
  pad.Press({172}, 127, 0);
  scene.Update();
  GameWindowActive = true;
  EXPECT_EQ(scene.ActiveTriggers(), "");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(1, 2, 3), 0.0f);
}

// The motive without a camera: stick and direction buttons, each row's
// expected motive written out by hand (the input's direction at speed 350).
struct MotiveCase {
  // The stick's y becomes the motive's z with its sign kept, so a raw y of -1 moves along -z, the
  // same way as the up button.
  const char* name;
  std::set<int> held;
  int stickX;
  int stickY;
  Vec3 motive;
};

class InputMotive : public ::testing::TestWithParam<MotiveCase> {};

// The speed does not depend on how far the stick is pushed: the input is reduced to a direction
// and multiplied by 350. That is why a raw 1, less than a hundredth of full deflection, expects
// the same 350 as a full push.
TEST_P(InputMotive, TheInputSetsTheMotiveAtFullSpeed) {
  const MotiveCase& row = GetParam();
  InputScene scene;
  TestPad pad(0);
  scene.Bind(pad);
  pad.Hold(row.held, row.stickX, row.stickY);
  scene.Update();
  navtest::ExpectNear(scene.Movable()->GetMotive(), row.motive, 1e-3f);
}

// 3:4 stick: (0.6, 0.8) of 350 is (210, 280).
INSTANTIATE_TEST_SUITE_P(
    Input, InputMotive,
    ::testing::Values(MotiveCase{"smallest_deflection", {}, 1, 0, Vec3(350, 0, 0)},
                      MotiveCase{"smallest_back", {}, 0, -1, Vec3(0, 0, -350)},
                      MotiveCase{"stick_3_4", {}, 60, 80, Vec3(210, 0, 280)},
                      MotiveCase{"up", {128}, 0, 0, Vec3(0, 0, -350)},
                      MotiveCase{"down", {129}, 0, 0, Vec3(0, 0, 350)},
                      MotiveCase{"up_over_down", {128, 129}, 0, 0, Vec3(0, 0, -350)},
                      MotiveCase{"left_over_right", {130, 131}, 0, 0, Vec3(-350, 0, 0)},
                      MotiveCase{"right", {131}, 0, 0, Vec3(350, 0, 0)},
                      MotiveCase{"button_over_stick_axis", {129}, 0, -127, Vec3(0, 0, 350)},
                      // Up replaces the stick's z only: (1, 0, -1).
                      MotiveCase{"up_with_stick_x", {128}, 127, 50,
                                 Vec3(350 / std::sqrt(2.0f), 0, -350 / std::sqrt(2.0f))},
                      MotiveCase{"diagonal_buttons", {128, 131}, 0, 0,
                                 Vec3(350 / std::sqrt(2.0f), 0, -350 / std::sqrt(2.0f))}),
    [](const auto& info) { return std::string(info.param.name); });

// With gravity, the horizontal part of the velocity is multiplied by 0.8 and the vertical part is
// kept, so (100, -40, 50) becomes (80, -40, 40) and a fall is not braked. Without gravity the
// motive becomes zero at once, its vertical part included. Each pass builds its own scene, so
// nothing carries over.
TEST(InputUpdate, WithoutInputGravitySlowsTheCharacterAndNoGravityStopsIt) {
  for (bool gravity : {true, false}) {
    SCOPED_TRACE(gravity ? "gravity" : "no gravity");
    InputScene scene;
    TestPad pad(0);
    scene.Bind(pad);
    tolv::ent::SimpleMovableInst* movable = scene.Movable();
    movable->SetApplyGravity(gravity);
    movable->SetVelocity(Vec3(100, -40, 50));
    pad.Hold({});
    scene.Update();
    navtest::ExpectNear(movable->GetMotive(), gravity ? Vec3(80, -40, 40) : Vec3(0, 0, 0), 1e-3f);
  }
}

// The camera turns the input: pushing up moves away from the camera,
// pushing right to its right. The expected motive is 350 along
// (right * x - forward * z), with forward the camera's horizontal view
// direction and right = forward x up.
struct CameraCase {
  const char* name;
  // The eye and the target must differ in x or z: the test divides by their horizontal distance,
  // which is zero for a camera looking straight down.
  Vec3 eye;
  Vec3 target;
};

class InputCamera : public ::testing::TestWithParam<CameraCase> {};

// The expected axes are worked out here from the eye and the target. For "diagonal_off_origin" the
// horizontal difference is (-30, -40), of length 50, so forward is (-0.6, 0, -0.8) and right is
// (0.8, 0, -0.6). Pushing up must then give (-210, 0, -280) and pushing right (280, 0, -210).
TEST_P(InputCamera, TheMotiveTurnsIntoTheCamerasFrame) {
  const CameraCase& row = GetParam();
  InputScene scene({{"/player/kesh"}}, /*camera=*/true);
  scene.Camera()->SetEye(row.eye);
  scene.Camera()->SetLookat(row.target);
  // The height difference is dropped before normalising, so a camera looking steeply down still
  // moves the character at the full 350 along the ground.
  Vec3 forward(row.target.x - row.eye.x, 0.0f, row.target.z - row.eye.z);
  forward = forward * (1.0f / forward.Mag());
  const Vec3 right = forward.Cross(Vec3(0, 1, 0));
  TestPad pad(0);
  scene.Bind(pad);
  // Stick values of exactly 1: (127, 0) and (0, -127).
  const struct {
    int x, y;
    Vec3 direction;
  } inputs[] = {{127, 0, right}, {-127, 0, right * -1.0f}, {0, -127, forward}, {0, 127, forward * -1.0f}};
  // One scene serves the four directions in turn: an update with input sets the motive afresh, so
  // the previous direction leaves no trace in the next.
  for (const auto& input : inputs) {
    pad.Hold({}, input.x, input.y);
    scene.Update();
    SCOPED_TRACE(std::to_string(input.x) + "," + std::to_string(input.y));
    navtest::ExpectNear(scene.Movable()->GetMotive(), input.direction * 350.0f, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(Input, InputCamera,
                         ::testing::Values(CameraCase{"behind_on_z", Vec3(0, 500, 500), Vec3(0, 0, 0)},
                                           CameraCase{"in_front", Vec3(0, 200, -700), Vec3(0, 0, 0)},
                                           CameraCase{"on_x", Vec3(300, 100, 0), Vec3(0, 0, 0)},
                                           CameraCase{"on_minus_x", Vec3(-300, 100, 0), Vec3(0, 0, 0)},
                                           CameraCase{"diagonal_off_origin", Vec3(130, 50, 240), Vec3(100, 0, 200)},
                                           CameraCase{"other_diagonal", Vec3(-40, 9, -30), Vec3(0, 0, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputUpdate, WithoutACameraComponentTheStickIsNotTurned) {
  InputScene scene;
  // This has to be checked first: a camera behind the character on +z turns the stick into the
  // same (0, 0, -350), so the motive alone would not show that no camera took part.
  ASSERT_EQ(scene.Camera(), nullptr);
  TestPad pad(0);
  scene.Bind(pad);
  pad.Hold({}, 0, -127);
  scene.Update();
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(0, 0, -350), 1e-3f);
}

// The rumble time before an update, the update's step and the buttons; the
// time after it.
struct RumbleCase {
  const char* name;
  float before;
  float dt;
  std::set<int> pressed;
  std::set<int> held;
  float after;
};

class InputRumble : public ::testing::TestWithParam<RumbleCase> {};

TEST_P(InputRumble, TheRumbleTimeRunsDown) {
  const RumbleCase& row = GetParam();
  InputScene scene;
  TestPad pad(0);
  scene.Bind(pad);
  scene.Input()->mfRumbleTime = row.before;
  pad.Step(row.held);
  std::set<int> now = row.held;
  now.insert(row.pressed.begin(), row.pressed.end());
  pad.Step(now);
  scene.Update("/player/kesh", row.dt);
  EXPECT_NEAR(scene.Input()->GetRumbleTime(), row.after, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Input, InputRumble,
                         ::testing::Values(RumbleCase{"runs_down", 0.3f, 0.1f, {}, {}, 0.2f},
                                           RumbleCase{"stops_at_zero", 0.05f, 0.1f, {}, {}, 0.0f},
                                           RumbleCase{"exactly_out", 0.1f, 0.1f, {}, {}, 0.0f},
                                           RumbleCase{"leave_ends_it", 0.3f, 0.01f, {200}, {}, 0.0f},
                                           RumbleCase{"leave_ends_it_while_staying", 0.3f, 0.01f, {179}, {173}, 0.0f},
                                           RumbleCase{"swap_keeps_it", 0.3f, 0.1f, {178}, {}, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The failed assertion prints a line and lets the program go on. Two characters are used to show
// that the report is remembered for each component: the second still gets its own line after the
// first has been reported.
TEST(InputUpdate, ACharacterWithoutAStateMachineIsReportedOnceAndLeftAlone) {
  InputScene scene({{"/player/kesh", false}, {"/player/grix", false}});
  TestPad pad(0);
  TestPad other(1);
  // The first element spells out std::pair and so fixes the type of the list; the second can then
  // be a plain braced pair.
  for (auto [name, device] : {std::pair{"/player/kesh", &pad}, {"/player/grix", &other}}) {
    scene.Bind(*device, name);
    scene.Input(name)->mfRumbleTime = 0.3f;
    scene.Movable(name)->SetMotive(Vec3(1, 2, 3));
    device->Press({172}, 127, 0);
  }
  const std::string first = CaptureOutput([&] {
    scene.Update("/player/kesh");
    scene.Update("/player/grix");
  });
  EXPECT_EQ(first, "ERROR: Assertion chsm failed: an input controllable needs a state-machine controllable "
                   "(entity </player/kesh>)\n"
                   "ERROR: Assertion chsm failed: an input controllable needs a state-machine controllable "
                   "(entity </player/grix>)\n");
  // These are the second and third updates of the first character, while the other stays at one.
  // With a step of 0.1 the rumble times end at 0.3 - 3 * 0.1 = 0 and 0.3 - 0.1 = 0.2, which shows
  // that the countdown does not depend on the state machine.
  const std::string again = CaptureOutput([&] {
    scene.Update("/player/kesh");
    scene.Update("/player/kesh");
  });
  EXPECT_EQ(again, "");
  navtest::ExpectNear(scene.Movable()->GetMotive(), Vec3(1, 2, 3), 0.0f);
  EXPECT_NEAR(scene.Input()->GetRumbleTime(), 0.0f, 1e-6f) << "the rumble still runs down: 0.3 less three steps";
  EXPECT_NEAR(scene.Input("/player/grix")->GetRumbleTime(), 0.2f, 1e-6f);
}

} // namespace
