// Dragging the handles with pointer events through the test camera: the
// entity description moves along an axis or in a plane, or turns; moves out
// of the view are ignored; Shift snaps rotations and Control with Shift
// resets them.
#include "manip_testing.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace maniptest;
using vix::lev2::CManip;
using vix::lev2::CManipManager;

// The camera's world length of one pixel at distance 100 with a 45 degree
// lens on a 300 pixel high viewport: 2 x 100 x tan(22.5 degrees) / 300.
const float kPixel = 2.0f * 100.0f * 0.41421356f / 300.0f;
constexpr float kPi = 3.14159265f;

struct Camera3 {
  V3 eye, at, up;
};
// Looking along +Z: world +X shows to the left, +Y up.
const Camera3 kFront{V3(0, 0, -100), V3(0, 0, 0), V3(0, 1, 0)};
// Looking down: +X to the left, +Z up.
const Camera3 kAbove{V3(0, 100, 0), V3(0, 0, 0), V3(0, 0, 1)};
// Looking along -X: +Z to the left, +Y up.
const Camera3 kSide{V3(100, 0, 0), V3(0, 0, 0), V3(0, 1, 0)};

class ManipDrag : public ManipHost {
protected:
  void LookFrom(const Camera3& c) {
    Look(c.eye, c.at, c.up);
    SetupManager();
  }
  // Rotate mode seen from above, the entity turned about Y by the angle.
  void StartRotatedFromAbove(float angle) {
    Quat start;
    start.FromAxisAngle(V4(0, 1, 0, angle));
    ent->GetDagNode().GetTransformNode().GetTransform()->SetRotation(start);
    manager.SetMode(CManipManager::EMODE_ROTATE);
    manager.AttachObject(ent);
    LookFrom(kAbove);
  }
};

struct TranslateCase {
  const char* name;
  int handle;
  Camera3 camera;
  std::vector<V2> points;
  V3 expected;
};

class ManipTranslate : public ManipDrag, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(ManipTranslate, MovesTheEntityDescription) {
  const TranslateCase& c = GetParam();
  LookFrom(c.camera);
  Drag(Manip(c.handle), c.points);
  const V3 p = EntityPosition(ent);
  EXPECT_NEAR(p.x, c.expected.x, 2e-3f);
  EXPECT_NEAR(p.y, c.expected.y, 2e-3f);
  EXPECT_NEAR(p.z, c.expected.z, 2e-3f);
  EXPECT_EQ(manager.GetState(), 0);
  EXPECT_EQ(manager.GetActiveManip(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManipTranslate,
    ::testing::Values(
        // 20 pixels to the left along the screen image of +X.
        TranslateCase{"TXLeft", kTX, kFront, {V2(200, 150), V2(180, 150)}, V3(20 * kPixel, 0, 0)},
        // Two events add up: 10 then 30 pixels to the right.
        TranslateCase{"TXTwoEvents", kTX, kFront, {V2(200, 150), V2(210, 150), V2(240, 150)},
                      V3(-40 * kPixel, 0, 0)},
        // A diagonal pointer move keeps only its horizontal part.
        TranslateCase{"TXDiagonal", kTX, kFront, {V2(200, 150), V2(190, 120)}, V3(10 * kPixel, 0, 0)},
        // Vertical movement is ignored by the horizontal axis.
        TranslateCase{"TXVertical", kTX, kFront, {V2(200, 150), V2(200, 100)}, V3(0, 0, 0)},
        TranslateCase{"TYUp", kTY, kFront, {V2(200, 150), V2(200, 130)}, V3(0, 20 * kPixel, 0)},
        // Z seen end-on has no screen direction: nothing moves.
        TranslateCase{"TZEndOn", kTZ, kFront, {V2(200, 150), V2(230, 110)}, V3(0, 0, 0)},
        // 100 pixels left, then 250 more would leave the view: ignored.
        TranslateCase{"TXLeavingTheView", kTX, kFront, {V2(200, 150), V2(100, 150), V2(-150, 150)},
                      V3(100 * kPixel, 0, 0)},
        // In the ground plane seen from above: 30 right and 20 up.
        TranslateCase{"TXZFromAbove", kTXZ, kAbove, {V2(200, 150), V2(230, 130)},
                      V3(-30 * kPixel, 0, 20 * kPixel)},
        TranslateCase{"TXZTwoEvents", kTXZ, kAbove, {V2(200, 150), V2(190, 150), V2(190, 160)},
                      V3(10 * kPixel, 0, -10 * kPixel)},
        // Along the horizon row every ray is parallel to the ground plane.
        TranslateCase{"TXZEdgeOn", kTXZ, kFront, {V2(200, 150), V2(230, 150)}, V3(0, 0, 0)},
        TranslateCase{"TXYFromTheFront", kTXY, kFront, {V2(200, 150), V2(170, 160)},
                      V3(30 * kPixel, -10 * kPixel, 0)},
        TranslateCase{"TYZFromTheSide", kTYZ, kSide, {V2(200, 150), V2(180, 140)},
                      V3(0, 10 * kPixel, 20 * kPixel)},
        // A plane move out of the view is ignored as well.
        TranslateCase{"TXZLeavingTheView", kTXZ, kAbove, {V2(200, 150), V2(-300, 150)}, V3(0, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManipDrag, TheDraggedEntityStaysUnderThePointer) {
  LookFrom(kFront);
  Drag(Manip(kTX), {V2(200, 150), V2(163, 150)});
  const V2 window = WindowOf(camera, EntityPosition(ent));
  EXPECT_NEAR(window.x, 163.0f, 1e-2f);
  EXPECT_NEAR(window.y, 150.0f, 1e-2f);
}

struct RotateCase {
  const char* name;
  int handle;
  Camera3 camera;
  V2 from, to;
  V3 axis;
  float angle;
};

class ManipRotate : public ManipDrag, public ::testing::WithParamInterface<RotateCase> {};

// The press lands 40 pixels from the entity on one axis of the ring's plane,
// the drag 40 pixels away on the other: a quarter turn.
TEST_P(ManipRotate, TurnsTheEntityDescription) {
  const RotateCase& c = GetParam();
  manager.SetMode(CManipManager::EMODE_ROTATE);
  LookFrom(c.camera);
  Drag(Manip(c.handle), {c.from, c.to});
  Quat expected;
  expected.FromAxisAngle(V4(c.axis, c.angle));
  ExpectSameRotation(EntityRotation(ent), expected, 1e-5f);
  const V3 p = EntityPosition(ent);
  EXPECT_NEAR(p.Mag(), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManipRotate,
    ::testing::Values(
        // From +X to +Z seen from above: start (-1, 0, 0) at pi, now
        // (0, 0, -1) at 3 pi / 2; RY takes start minus now.
        RotateCase{"RY", kRY, kAbove, V2(160, 150), V2(200, 110), V3(0, 1, 0), -kPi / 2},
        // From +Z to +Y seen from the side: (y, z) of start (0, -1) at 3 pi / 2,
        // now (-1, 0) at pi; RX takes now minus start.
        RotateCase{"RX", kRX, kSide, V2(160, 150), V2(200, 110), V3(1, 0, 0), -kPi / 2},
        // From +X to +Y seen from the front: start (-1, 0) at pi, now (0, -1)
        // at 3 pi / 2; RZ takes now minus start.
        RotateCase{"RZ", kRZ, kFront, V2(160, 150), V2(200, 110), V3(0, 0, 1), kPi / 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManipDrag, RotationTurnsTheRotationHeldAtTheStart) {
  StartRotatedFromAbove(0.5f);
  // Every drag event sets an absolute rotation from the start: the second
  // event's quarter turn is not added to the first's.
  Drag(Manip(kRY), {V2(160, 150), V2(170, 120), V2(200, 110)});
  Quat expected;
  expected.FromAxisAngle(V4(0, 1, 0, 0.5f - kPi / 2));
  ExpectSameRotation(EntityRotation(ent), expected, 1e-5f);
}

TEST_F(ManipDrag, ShiftSnapsEachDragEventToEighthsOfPiWithATrace) {
  manager.SetMode(CManipManager::EMODE_ROTATE);
  LookFrom(kAbove);
  PushKey(SDL_SCANCODE_LSHIFT, true);
  // From +X towards -Z: 40 pixels out at about 20 degrees, then at about 50
  // degrees; the snapped angle truncates toward zero.
  testing::internal::CaptureStdout();
  Drag(Manip(kRY), {V2(160, 150), V2(162, 164), V2(174, 181)});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::ContainsRegex("SnapReal 0\\.35[0-9]+ \\[0\\] -> 0\\.000000 \n"));
  EXPECT_THAT(out, testing::ContainsRegex("SnapReal 0\\.87[0-9]+ \\[2\\] -> 0\\.785398 \n"));
  size_t lines = 0;
  for (size_t at = out.find("SnapReal"); at != std::string::npos; at = out.find("SnapReal", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u);
  Quat expected;
  expected.FromAxisAngle(V4(0, 1, 0, kPi / 4));
  ExpectSameRotation(EntityRotation(ent), expected, 1e-5f);
}

// The ring measures angles in the entity's frame, where they wrap: with the
// entity turned by 0.6 about Y and seen from above, a short drag to the left
// of it crosses the wrap. It turns by about -0.49 radians, whose difference
// of raw angles is about 5.79; the snap takes the short turn (one step back)
// where the raw difference would give fourteen steps forward, another
// rotation.
TEST_F(ManipDrag, ShiftSnapsADragAcrossTheWrapAsTheShortTurn) {
  StartRotatedFromAbove(0.6f);
  PushKey(SDL_SCANCODE_LSHIFT, true);
  testing::internal::CaptureStdout();
  Drag(Manip(kRY), {V2(160, 160), V2(160, 140)});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::ContainsRegex("SnapReal -0\\.4899[0-9]+ \\[-1\\] -> -0\\.392699 \n")) << out;
  Quat expected;
  expected.FromAxisAngle(V4(0, 1, 0, 0.6f - kPi / 8));
  ExpectSameRotation(EntityRotation(ent), expected, 1e-5f);
}

TEST(ManipSnap, SnapRealTruncatesTowardZero) {
  const struct {
    float value, expected;
  } cases[] = {{0.0f, 0.0f}, {0.39f, 0.0f}, {0.40f, 0.39269909f}, {0.8727f, 0.78539818f}, {-0.8727f, -0.78539818f},
               {-0.39f, 0.0f}, {1.2f, 1.17809727f}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_FLOAT_EQ(vix::lev2::SnapReal(c.value, vix::lev2::kManipSnapStep), c.expected) << c.value;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::StartsWith("SnapReal "));
  }
}

TEST_F(ManipDrag, ControlWithShiftResetsTheRotation) {
  StartRotatedFromAbove(0.5f);
  PushKey(SDL_SCANCODE_LSHIFT, true);
  PushKey(SDL_SCANCODE_RCTRL, true);
  testing::internal::CaptureStdout();
  Drag(Manip(kRY), {V2(160, 150), V2(174, 119)});
  testing::internal::GetCapturedStdout();
  ExpectSameRotation(EntityRotation(ent), Quat(), 1e-6f);
}

TEST_F(ManipDrag, ControlAloneDoesNotReset) {
  manager.SetMode(CManipManager::EMODE_ROTATE);
  LookFrom(kAbove);
  PushKey(SDL_SCANCODE_LCTRL, true);
  Drag(Manip(kRY), {V2(160, 150), V2(200, 110)});
  Quat expected;
  expected.FromAxisAngle(V4(0, 1, 0, -kPi / 2));
  ExpectSameRotation(EntityRotation(ent), expected, 1e-5f);
}

TEST_F(ManipDrag, ARotationDragMissingItsPlaneChangesNothing) {
  manager.SetMode(CManipManager::EMODE_ROTATE);
  LookFrom(kFront);
  // RY works in the ground plane, which the horizon row never meets.
  Drag(Manip(kRY), {V2(160, 150), V2(240, 150)});
  ExpectSameRotation(EntityRotation(ent), Quat(), 0.0f);
}

TEST_F(ManipDrag, HandlesAnswerOnlyPressDragAndRelease) {
  for (int handle : {kTX, kTXZ, kRY}) {
    manager.EnableManip(Manip(handle));
    for (int code : {0, 1, 2, 4, 7, 8, 9}) {
      vix::lev2::CUIEvent event = MakeEvent(code, 10, 10, 0, 0);
      EXPECT_FALSE(manager.UIEventHandler(&event)) << "handle " << handle << " code " << code;
    }
    manager.DisableManip();
  }
  EXPECT_EQ(EntityPosition(ent), V3(0, 0, 0));
}

struct PlaneCase {
  const char* name;
  Camera3 camera;
  int record;
};

class ManipPickPlane : public ManipDrag, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(ManipPickPlane, TranslateModeTakesThePlaneFacingTheView) {
  LookFrom(GetParam().camera);
  CManip* tx = Manip(kTX);
  tx->BeginPick(V2(200, 150));
  EXPECT_EQ(tx->GetActiveRecord(), &tx->GetRecord(GetParam().record));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(tx->GetRecord(i).mStartHit, tx->GetRecord(i).mCurrentHit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManipPickPlane,
    ::testing::Values(PlaneCase{"DownIsXZ", kAbove, CManip::kRecordXZ},
                      PlaneCase{"AlongZIsXY", kFront, CManip::kRecordXY},
                      PlaneCase{"AlongXIsYZ", kSide, CManip::kRecordYZ}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManipDrag, RotateModeTakesThePlaneOfTheActiveRing) {
  manager.SetMode(CManipManager::EMODE_ROTATE);
  LookFrom(kFront);
  const std::pair<int, int> cases[] = {
      {kRX, CManip::kRecordYZ}, {kRY, CManip::kRecordXZ}, {kRZ, CManip::kRecordXY}};
  for (const auto& [handle, record] : cases) {
    manager.EnableManip(Manip(handle));
    Manip(handle)->BeginPick(V2(200, 150));
    EXPECT_EQ(Manip(handle)->GetActiveRecord(), &Manip(handle)->GetRecord(record)) << handle;
    manager.DisableManip();
  }
}

TEST(ManipClasses, FourteenHandleClassesRegisterWithoutFactory) {
  const std::pair<const char*, const char*> classes[] = {
      {"CManip", "Object"},           {"CManipTrans", "CManip"},         {"CManipSingleTrans", "CManipTrans"},
      {"CManipDualTrans", "CManipTrans"}, {"CManipRot", "CManip"},       {"CManipTX", "CManipSingleTrans"},
      {"CManipTY", "CManipSingleTrans"},  {"CManipTZ", "CManipSingleTrans"}, {"CManipTXY", "CManipDualTrans"},
      {"CManipTXZ", "CManipDualTrans"},   {"CManipTYZ", "CManipDualTrans"},  {"CManipRX", "CManipRot"},
      {"CManipRY", "CManipRot"},          {"CManipRZ", "CManipRot"}};
  for (const auto& [name, parent] : classes) {
    vix::rtti::Class* clazz = vix::rtti::Class::FindClass(name);
    ASSERT_NE(clazz, nullptr) << name;
    EXPECT_FALSE(clazz->HasFactory()) << name;
    ASSERT_NE(clazz->Parent(), nullptr) << name;
    EXPECT_STREQ(clazz->Parent()->Name().c_str(), parent) << name;
  }
  EXPECT_NE(vix::rtti::Class::FindClass("IManipInterface"), nullptr);
}

} // namespace
