// Game camera sectors: which sector holds the followed centroid, the eye goal
// from the sector's curves, the clamp into the sector and the sectors that
// can never be current.
#include "cammove_fixtures.h"
#include "component_harness.h"

#include "vix/object/AABox.h"
#include "vix/object/LoadObject.h"
#include "vix/object/MultiCurve1D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using cammovetest::Ends;
using cammovetest::GameCameraWorld;
using cammovetest::MakeSector;
using cammovetest::Vec3;
using tolv::ent::CameraMovableData;
using tolv::ent::CameraSector;

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The eye offset in double precision with the camera's degree factor.
Vec3 Offset(double altitude, double azimuth, double distance) {
  const double a = altitude * 0.017453, b = azimuth * 0.017453;
  return Vec3(float(distance * std::sin(a) * std::cos(b)), float(distance * std::cos(a)),
              float(distance * std::sin(a) * std::sin(b)));
}

std::unique_ptr<CameraMovableData> Data(std::initializer_list<CameraSector*> sectors) {
  auto data = std::make_unique<CameraMovableData>();
  for (CameraSector* sector : sectors)
    data->AddSector(sector);
  return data;
}

TEST(CameraSectors, DataFromAnObjectFile) {
  const std::string path = std::string(VIX_TEST_DATA_DIR) + "/components/camera_sectors.qsx";
  vix::Object* object = vix::LoadObject(path.c_str());
  std::unique_ptr<CameraMovableData> data(dynamic_cast<CameraMovableData*>(object));
  ASSERT_NE(data, nullptr) << path;
  EXPECT_EQ(data->GetFamily(), comptest::P("camera"));
  ASSERT_EQ(data->GetSectors().size(), 3u);
  const CameraSector& first = *data->GetSectors()[0];
  ASSERT_NE(first.mpBox, nullptr);
  EXPECT_EQ(first.mpBox->Min(), Vec3(0, -100, 0));
  EXPECT_EQ(first.mpBox->Max(), Vec3(1000, 500, 1000));
  EXPECT_EQ(first.mfXCurveRelative, 10.0f);
  EXPECT_EQ(first.mfZCurveRelative, -20.0f);
  EXPECT_EQ(first.mfIdealAltitude, 45.0f);
  EXPECT_EQ(first.mfIdealDistance, 1000.0f);
  EXPECT_TRUE(first.IsUsable());
  // u = 0.25, v = 0.5: x = 22.5 + 10, z = 225 - 20, w = 0.5.
  EXPECT_FLOAT_EQ(first.BlendAzimuth(Vec3(250, 0, 500)), 0.5f * 205.0f + 0.5f * 32.5f);
  // The second keeps every default but its box and curves.
  const CameraSector& second = *data->GetSectors()[1];
  EXPECT_EQ(second.mfXCurveRelative, 0.0f);
  EXPECT_EQ(second.mfIdealAltitude, 60.0f);
  EXPECT_EQ(second.mfIdealDistance, 2000.0f);
  EXPECT_FLOAT_EQ(second.BlendAzimuth(Vec3(1500, 0, 500)), 90.0f);
  // The third has no box: never current.
  EXPECT_EQ(data->GetSectors()[2]->mpBox, nullptr);
  EXPECT_FALSE(data->GetSectors()[2]->IsUsable());
}

// A sector's curves are its own: one named twice keeps the second (the first
// is deleted, the leak checker sees it), and one that names another sector's
// curve by back reference is refused with a line (held by both, it was
// deleted twice).
TEST(CameraSectors, EachSectorHoldsItsOwnCurves) {
  const std::string path = std::string(VIX_TEST_DATA_DIR) + "/components/camera_sectors_shared.qsx";
  testing::internal::CaptureStdout();
  vix::Object* object = vix::LoadObject(path.c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  std::unique_ptr<CameraMovableData> data(dynamic_cast<CameraMovableData*>(object));
  ASSERT_NE(data, nullptr) << printed;
  ASSERT_EQ(data->GetSectors().size(), 2u);
  const CameraSector& first = *data->GetSectors()[0];
  ASSERT_NE(first.mpXCurve, nullptr);
  EXPECT_FLOAT_EQ(first.mpXCurve->Sample(0.0f), 10.0f);
  EXPECT_EQ(data->GetSectors()[1]->mpZCurve, nullptr);
  EXPECT_NE(printed.find("camera_sectors_shared.qsx: the \"ZCurve\" of a CameraSector owns what it holds: a back "
                         "reference to an object held elsewhere is refused, and it keeps what it had"),
            std::string::npos)
      << printed;
}

// Two sectors, each giving its X curve twice in place: each keeps its own
// second curve. The replaced curve left the reader's table before it was
// deleted; held there, the next curve made at its address was taken for an
// object read twice and the file failed (and a back reference to it would
// have handed out freed memory).
TEST(CameraSectors, EachSectorKeepsItsOwnSecondCurve) {
  const std::string path = std::string(VIX_TEST_DATA_DIR) + "/components/camera_sectors_twice.qsx";
  testing::internal::CaptureStdout();
  vix::Object* object = vix::LoadObject(path.c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  std::unique_ptr<CameraMovableData> data(dynamic_cast<CameraMovableData*>(object));
  ASSERT_NE(data, nullptr) << printed;
  EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
  ASSERT_EQ(data->GetSectors().size(), 2u);
  const float expected[2][2] = {{10.0f, 20.0f}, {30.0f, 40.0f}};
  for (size_t i = 0; i < 2; ++i) {
    const CameraSector& sector = *data->GetSectors()[i];
    ASSERT_NE(sector.mpXCurve, nullptr) << i;
    EXPECT_FLOAT_EQ(sector.mpXCurve->Sample(0.0f), expected[i][0]) << i;
    EXPECT_FLOAT_EQ(sector.mpXCurve->Sample(1.0f), expected[i][1]) << i;
  }
  EXPECT_NE(data->GetSectors()[0]->mpXCurve, data->GetSectors()[1]->mpXCurve);
}

TEST(CameraSectors, AFreshSectorHasTheDefaults) {
  CameraSector sector;
  EXPECT_EQ(sector.mpBox, nullptr);
  EXPECT_EQ(sector.mpXCurve, nullptr);
  EXPECT_EQ(sector.mpZCurve, nullptr);
  EXPECT_EQ(sector.mpICurve, nullptr);
  EXPECT_EQ(sector.mfXCurveRelative, 0.0f);
  EXPECT_EQ(sector.mfZCurveRelative, 0.0f);
  EXPECT_EQ(sector.mfIdealAltitude, 60.0f);
  EXPECT_EQ(sector.mfIdealDistance, 2000.0f);
  const auto& properties = CameraSector::GetClassStatic()->Description().Properties();
  EXPECT_EQ(properties.size(), 8u);
  for (const char* name : {"Box", "XCurve", "ZCurve", "ICurve", "XCurveRelative", "ZCurveRelative", "IdealAltitude",
                           "IdealDistance"})
    EXPECT_NE(CameraSector::GetClassStatic()->Description().FindProperty(name), nullptr) << name;
  EXPECT_NE(CameraMovableData::GetClassStatic()->Description().FindProperty("ToolCameraData"), nullptr);
}

// Three sectors: a west square, its east neighbour sharing the edge x = 1000,
// and a small square inside the west one, later in the list.
struct ContainCase {
  Vec3 centroid;
  int expected; // index of the current sector, -1 for none
};

TEST(CameraSectors, TheLastContainingSectorIsCurrent) {
  auto data = Data({MakeSector(Vec3(0, 0, 0), Vec3(1000, 500, 1000)),
                    MakeSector(Vec3(1000, 0, 0), Vec3(2000, 500, 1000), {0, 0}, {90, 90}),
                    MakeSector(Vec3(500, 0, 500), Vec3(800, 500, 800), {0, 0}, {180, 180})});
  GameCameraWorld world(std::move(data));
  const ContainCase cases[] = {
      {Vec3(0, 0, 0), 0},          {Vec3(1000, 0, 500), 1},    {Vec3(1000, 999, 1000), 1}, {Vec3(2000, -50, 1000), 1},
      {Vec3(600, 0, 600), 2},      {Vec3(500, 0, 800), 2},     {Vec3(499.9f, 0, 800), 0},  {Vec3(2000.5f, 0, 0), -1},
      {Vec3(-0.01f, 0, 500), -1},  {Vec3(1500, 0, 1000.1f), -1},
  };
  for (const ContainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.centroid.x << " " << c.centroid.y << " " << c.centroid.z);
    const CameraSector* found = world.Game().FindSector(c.centroid);
    EXPECT_EQ(found, c.expected < 0 ? nullptr : world.Data().GetSectors()[size_t(c.expected)]);
  }
}

// One sector A over (0, 0, 0) to (1000, 300, 1000); the eye goal for the
// centroid (500, 0, 500), clamped or spared.
struct ClampCase {
  const char* name;
  float azimuth;
  float altitude;
  float distance;
  bool neighbours;
  Vec3 expected; // NaN x: the unclamped goal
};

TEST(CameraSectors, TheEyeGoalIsClampedUnlessASectorHoldsIt) {
  const float kFree = std::nanf("");
  const ClampCase cases[] = {
      {"outside, clamped to Max", 0, 60, 2000, false, Vec3(1000, 300, 500)},
      {"outside, clamped to Min", 180, 120, 2000, false, Vec3(0, 0, 500)},
      {"inside its own sector", 0, 60, 100, false, Vec3(kFree, 0, 0)},
      {"above the box but inside in x and z", 0, 0, 400, false, Vec3(kFree, 0, 0)},
      {"in the east neighbour", 0, 60, 2000, true, Vec3(kFree, 0, 0)},
      {"in the west neighbour", 180, 120, 2000, true, Vec3(kFree, 0, 0)},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = Data({MakeSector(Vec3(0, 0, 0), Vec3(1000, 300, 1000), {0, 0}, {c.azimuth, c.azimuth}, {0, 0},
                                 c.altitude, c.distance)});
    if (c.neighbours) {
      // Boxes without height still spare the eye; their curves do not matter.
      data->AddSector(MakeSector(Vec3(1000, 0, 0), Vec3(3000, 0, 1000)));
      data->AddSector(MakeSector(Vec3(-3000, 0, 0), Vec3(0, 0, 1000)));
    }
    GameCameraWorld world(std::move(data));
    world.AddTarget("hero", Vec3(500, 0, 500));
    world.Frame(0.0f);
    const Vec3 free = Vec3(500, 0, 500) + Offset(c.altitude, c.azimuth, c.distance);
    const Vec3 expected = std::isnan(c.expected.x) ? free : c.expected;
    ExpectNear(world.Game().mEyeSpring.mGoal, expected, 0.5f);
    ExpectNear(world.Camera().GetEye(), expected, 0.5f);
  }
}

TEST(CameraSectors, TheEyeGoalFollowsTheCurvesAcrossTheBox) {
  // Azimuth 0 at the west edge to 90 at the east edge (all weight on x).
  auto data = Data({MakeSector(Vec3(0, 0, 0), Vec3(10000, 5000, 10000), {0, 90}, {270, 270}, {1, 1}, 60, 1000)});
  GameCameraWorld world(std::move(data));
  vix::ent::Entity& hero = world.AddTarget("hero", Vec3(5000, 0, 5000));
  for (float x : {5000.0f, 2500.0f, 7500.0f}) {
    world.Move(hero, Vec3(x, 0, 5000));
    world.Frame(0.0f);
    const float azimuth = 90.0f * x / 10000.0f;
    ExpectNear(world.Game().mEyeSpring.mGoal, Vec3(x, 0, 5000) + Offset(60, azimuth, 1000), 0.05f);
  }
}

TEST(CameraSectors, OutsideEverySectorOnlyTheLookAtGoalMoves) {
  auto data = Data({MakeSector(Vec3(0, 0, 0), Vec3(1000, 3000, 1000), {0, 0}, {90, 90}, {0, 0}, 60, 300)});
  GameCameraWorld world(std::move(data));
  vix::ent::Entity& hero = world.AddTarget("hero", Vec3(500, 0, 500));
  world.Frame(0.0f);
  const Vec3 eyeGoal = world.Game().mEyeSpring.mGoal;
  ExpectNear(eyeGoal, Vec3(500, 0, 500) + Offset(60, 90, 300), 0.05f);
  world.Move(hero, Vec3(5000, 0, 5000));
  world.Frame(0.02f);
  EXPECT_EQ(world.Game().mEyeSpring.mGoal, eyeGoal);
  EXPECT_EQ(world.Game().mLookAtSpring.mGoal, Vec3(5000, 0, 5000));
}

// A sector that cannot be current is passed over with one warning, however
// often it is met, instead of dividing by a zero extent or sampling a
// missing curve.
struct BrokenCase {
  const char* name;
  std::function<void(CameraSector&)> damage;
};

TEST(CameraSectors, ABrokenSectorIsNeverCurrentAndWarnsOnce) {
  const BrokenCase cases[] = {
      {"no box", [](CameraSector& s) { s.SetBox(nullptr); }},
      {"no x extent", [](CameraSector& s) { s.mpBox->mMax.x = s.mpBox->mMin.x; }},
      {"no z extent", [](CameraSector& s) { s.mpBox->mMax.z = s.mpBox->mMin.z - 1.0f; }},
      {"an endless box", [](CameraSector& s) { s.mpBox->mMin.x = -std::numeric_limits<float>::infinity(); }},
      {"no x curve", [](CameraSector& s) { s.SetCurves(nullptr, cammovetest::MakeCurve({0, 0}), cammovetest::MakeCurve({0, 0})); }},
      {"no z curve", [](CameraSector& s) { s.SetCurves(cammovetest::MakeCurve({0, 0}), nullptr, cammovetest::MakeCurve({0, 0})); }},
      {"no blend curve", [](CameraSector& s) { s.SetCurves(cammovetest::MakeCurve({0, 0}), cammovetest::MakeCurve({0, 0}), nullptr); }},
      {"an empty curve", [](CameraSector& s) { s.SetCurves(new vix::MultiCurve1D(), cammovetest::MakeCurve({0, 0}), cammovetest::MakeCurve({0, 0})); }},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A good sector first; the broken one, later, would win where both hold.
    auto data = Data({MakeSector(Vec3(0, 0, 0), Vec3(1000, 3000, 1000), {0, 0}, {90, 90}, {0, 0}, 60, 300),
                      MakeSector(Vec3(0, 0, 0), Vec3(1000, 3000, 1000), {0, 0}, {0, 0})});
    c.damage(*data->GetSectors()[1]);
    GameCameraWorld world(std::move(data));
    world.AddTarget("hero", Vec3(500, 0, 500));
    testing::internal::CaptureStdout();
    world.Frame(0.01f);
    world.Frame(0.01f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "WARNING: camera sector 1 of entity 'world' has no box with x and z extent or lacks a curve; "
                       "it is never current\n");
    ExpectNear(world.Game().mEyeSpring.mGoal, Vec3(500, 0, 500) + Offset(60, 90, 300), 0.05f);
  }
}

} // namespace
