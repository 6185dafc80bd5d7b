// The follow controllable's data (properties, defaults, annotations, the
// object-file form), its start-up check of the companion components, and
// the never-follow option.
#include "follow_fixtures.h"

#include "common/components/collide/Navigatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/GroundControllable.h"
#include "component_harness.h"
#include "script_fixtures.h"
#include "vix/object/LoadObject.h"
#include "vix/reflect/Description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using comptest::CaptureOutput;
using followtest::FollowScene;
using followtest::kFollower;
using followtest::kLeader;
using followtest::Vec3;
using tolv::ent::FollowControllableData;
using tolv::ent::FollowControllableInst;

// Gives "-" for a null text and for an empty one, so a table row can say that a property has no
// such annotation. The returned string is built before the local text is destroyed, so the caller
// holds its own copy.
std::string Annotation(const char* property, const char* key) {
  const auto text = FollowControllableData::GetClassStatic()->Description().GetPropertyAnnotation(property, key);
  return text.c_str() != nullptr && text.c_str()[0] != '\0' ? text.c_str() : "-";
}

TEST(FollowData, PropertiesDefaultsAndAnnotations) {
  comptest::InitializeOnce();
  EXPECT_STREQ(FollowControllableData::GetClassStatic()->Name().c_str(), "FollowControllableData");
  EXPECT_STREQ(FollowControllableInst::GetClassStatic()->Name().c_str(), "FollowControllableInst");
  FollowControllableData data;
  EXPECT_STREQ(data.GetFamily().c_str(), "control");
  // One row ties a property's name in the description to the field behind it. The pointer to
  // member lets one loop read the differently named fields of the same data object.
  struct Row {
    const char* name;
    float FollowControllableData::*member;
    float value;
    const char* min;
    const char* max;
    const char* log;
  };
  const Row rows[] = {
      {"WarpRadius", &FollowControllableData::mfWarpRadius, 1000.0f, "1", "5000", "true"},
      {"WarpToRadius", &FollowControllableData::mfWarpToRadius, 800.0f, "1", "5000", "true"},
      {"RunTowardRadius", &FollowControllableData::mfRunTowardRadius, 600.0f, "1", "2000", "true"},
      {"WalkTowardRadius", &FollowControllableData::mfWalkTowardRadius, 400.0f, "1", "2000", "true"},
      {"WalkAwayRadius", &FollowControllableData::mfWalkAwayRadius, 300.0f, "1", "2000", "true"},
      {"RunAwayRadius", &FollowControllableData::mfRunAwayRadius, 150.0f, "1", "2000", "true"},
      {"AttackRadius", &FollowControllableData::mfAttackRadius, 400.0f, "1", "2000", "true"},
      {"AggressiveRadius", &FollowControllableData::mfAggressiveRadius, 150.0f, "1", "2000", "true"},
      {"AvoidPlayerMotive", &FollowControllableData::mfAvoidPlayerMotive, 100.0f, "0", "10000", "-"},
      {"AttackDelayMinSeconds", &FollowControllableData::mfAttackDelayMinSeconds, 0.2f, "0", "10", "-"},
      {"AttackDelayMaxSeconds", &FollowControllableData::mfAttackDelayMaxSeconds, 1.5f, "0", "10", "-"},
      {"Acceleration", &FollowControllableData::mfAcceleration, 1000.0f, "0", "10000", "-"},
      {"CatchupSpeedMultiplier", &FollowControllableData::mfCatchupSpeedMultiplier, 1.25f, "0", "3", "-"},
  };
  const auto& description = FollowControllableData::GetClassStatic()->Description();
  // The count closes the table from the other side: the loop shows that each row has its property,
  // and this shows that no property lacks a row. Adding a property to the class therefore means
  // adding a row here.
  EXPECT_EQ(description.Properties().size(), std::size(rows));
  for (const Row& row : rows) {
    EXPECT_NE(description.FindProperty(row.name), nullptr) << row.name;
    // Compared exactly, with no tolerance: a default such as 0.2 has to be the same float as the
    // literal in the row.
    EXPECT_EQ(data.*row.member, row.value) << row.name;
    EXPECT_EQ(Annotation(row.name, "editor.range.min"), row.min) << row.name;
    EXPECT_EQ(Annotation(row.name, "editor.range.max"), row.max) << row.name;
    EXPECT_EQ(Annotation(row.name, "editor.range.log"), row.log) << row.name;
  }
}

// The object-file form: the properties written are read, the others keep
// their defaults; the data makes a follow controllable idle at first.
TEST(FollowData, ReadFromAnObjectFile) {
  comptest::InitializeOnce();
  const std::string path = std::string(vixtest::TestDataDir()) + "/components/follow_data.qsx";
  std::unique_ptr<vix::Object> object;
  // The load has to be silent as well as successful, so a message printed while reading the file
  // fails the test even if an object comes back.
  EXPECT_EQ(CaptureOutput([&] { object.reset(vix::LoadObject(path.c_str())); }), "");
  // The cast gives null for a failed load and for an object of another class alike, so the one
  // assertion below covers both before the fields are read.
  auto* data = dynamic_cast<FollowControllableData*>(object.get());
  ASSERT_NE(data, nullptr);
  // The first four values differ from the defaults (1500 against 1000 for the warp radius, for
  // example) and so must come from the file. The last two, 800 and 0.2, are the defaults again.
  EXPECT_EQ(data->mfWarpRadius, 1500.0f);
  EXPECT_EQ(data->mfRunAwayRadius, 120.5f);
  EXPECT_EQ(data->mfAttackDelayMaxSeconds, 2.0f);
  EXPECT_EQ(data->mfCatchupSpeedMultiplier, 1.5f);
  EXPECT_EQ(data->mfWarpToRadius, 800.0f);
  EXPECT_EQ(data->mfAttackDelayMinSeconds, 0.2f);

  comptest::EntityHarness harness("tobble");
  // The component hands back the very pointer it was given, so the description has to outlive it.
  // It does, because the object is declared before the harness and destroyed after it.
  auto* follow = harness.Add<FollowControllableInst>(*data);
  EXPECT_EQ(follow->GetFollowData(), data);
  EXPECT_EQ(follow->GetFollowedEntity(), nullptr);
  EXPECT_FALSE(follow->IsEngaged());
  EXPECT_EQ(follow->GetAttackTimer(), 0.0f);
  EXPECT_EQ(follow->GetSpeed(), 0.0f);
  EXPECT_FALSE(follow->Notify(nullptr));
}

// Reset needs the four companions; a missing one is a fault of the data,
// reported on one line with the entity's name, and the state stays as it
// was. The check goes in the order of the list.
TEST(FollowReset, MissingCompanionsAreReportedAndStopNothing) {
  comptest::InitializeOnce();
  // The flags say which companions the entity gets, and the text is the exact output expected. The
  // row without any companion expects the SimpleMovable line alone, which shows that the check
  // ends at the first one missing.
  struct Case {
    bool movable, navigatable, ground, chsm;
    const char* printed;
  };
  const Case cases[] = {
      {false, true, true, true, "ERROR: Entity with FollowControllable must have a SimpleMovable! (entity <tobble>)\n"},
      {true, false, true, true, "ERROR: Entity with FollowControllable must have a Navigatable! (entity <tobble>)\n"},
      {true, true, false, true,
       "ERROR: Entity with FollowControllable must have a GroundControllable! (entity <tobble>)\n"},
      {true, true, true, false, "ERROR: Entity with FollowControllable must have a CHSM! (entity <tobble>)\n"},
      {false, false, false, false,
       "ERROR: Entity with FollowControllable must have a SimpleMovable! (entity <tobble>)\n"},
      {true, true, true, true, ""},
  };
  tolv::ent::SimpleMovableData movable;
  tolv::ent::NavigatableData navigatable;
  tolv::ent::GroundControllableData ground;
  tolv::ent::ChsmControllableData chsm;
  FollowControllableData data;
  for (const Case& c : cases) {
    // Both entities are made anew for each case, so no companion added for one row is still there
    // to satisfy the check in the next.
    comptest::EntityHarness harness("tobble");
    comptest::EntityHarness leader("grix");
    if (c.movable)
      harness.Add<tolv::ent::SimpleMovableInst>(movable);
    if (c.navigatable)
      harness.Add<tolv::ent::NavigatableInst>(navigatable);
    if (c.ground)
      harness.Add<tolv::ent::GroundControllableInst>(ground);
    if (c.chsm)
      harness.Add<tolv::ent::ChsmControllableInst>(chsm);
    auto* follow = harness.Add<FollowControllableInst>(data);
    // Set before the reset so that its outcome can be seen: a reset that goes through leaves null
    // here, and one that is refused leaves the leader.
    follow->SetFollowedEntity(&leader.GetEntity());
    EXPECT_EQ(CaptureOutput([&] { follow->ResetFollow(); }), c.printed);
    const bool complete = c.printed[0] == '\0';
    EXPECT_EQ(follow->GetFollowedEntity(), complete ? nullptr : &leader.GetEntity()) << c.printed;
  }
}

// Reset at start clears what a previous run left.
TEST(FollowReset, ClearsTheFollowingState) {
  // The two stand 700 apart, between the default run radius of 600 and warp radius of 1000, so one
  // frame is enough to give the follower a speed.
  FollowScene scene;
  EXPECT_EQ(scene.StartFollowing(Vec3(5000, 0, 5000), Vec3(4300, 0, 5000)).find("ERROR"), std::string::npos);
  FollowControllableInst* follow = scene.Follow(kFollower);
  scene.Frame(0.1f);
  // These two assertions give the zeros below their meaning: without a speed and a timer to clear,
  // the test would pass even if Reset did nothing.
  ASSERT_NE(follow->GetSpeed(), 0.0f);
  ASSERT_NE(follow->GetAttackTimer(), 0.0f);
  follow->Reset();
  EXPECT_EQ(follow->GetFollowedEntity(), nullptr);
  EXPECT_EQ(follow->GetSpeed(), 0.0f);
  EXPECT_EQ(follow->GetAttackTimer(), 0.0f);
  EXPECT_FALSE(follow->IsEngaged());
}

bool NeverFollow(const vix::Application&) { return true; }

// With the application's never-follow option on, followers stand still
// (the motive keeps its value); without an application the option is off.
TEST(FollowOption, NeverFollowStopsAllSteering) {
  FollowScene scene;
  scene.StartFollowing(Vec3(5000, 0, 5000), Vec3(4300, 0, 5000));
  // The query is static and so shared by every follow controllable. It has to be taken out again
  // at the end, or later tests in the same process would run with it.
  FollowControllableInst::SetNeverFollowQuery(&NeverFollow);
  {
    // The application lives for this block alone, so the first frame has both the query and an
    // application.
    scripttest::ContextApplication application;
    // A value that steering toward a leader straight along x would not produce, so finding it
    // unchanged shows that the follower's motive was not written at all.
    scene.Movable(kFollower)->SetMotive(Vec3(1, 0, 2));
    scene.Frame(0.1f);
    EXPECT_EQ(scene.Movable(kFollower)->GetMotive(), Vec3(1, 0, 2));
    EXPECT_EQ(scene.Follow(kFollower)->GetSpeed(), 0.0f);
  }
  // The query is still installed here but the application is gone, so this frame steers as usual.
  scene.Frame(0.1f);
  FollowControllableInst::SetNeverFollowQuery(nullptr);
  // One step of the default acceleration from rest, 1000 * 0.1 = 100, along +x because the leader
  // is at x = 5000 and the follower near 4300.
  EXPECT_NEAR(scene.Movable(kFollower)->GetMotive().x, 100.0f, 1e-3f);
}

} // namespace
