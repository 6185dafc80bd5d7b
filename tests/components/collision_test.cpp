// The dynamic collision component: primitives read from an object file, the
// switches by name, the event, the radius query, the reset at start and the
// stop on a repeated name.
#include "common/components/collide/DynamicCollision.h"
#include "common/events/collision_events.h"
#include "component_harness.h"
#include "pkg/ent/archetypeasset.h"
#include "testing/death.h"
#include "testing/test_data_dir.h"

#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using comptest::CallFunction;
using comptest::EntityHarness;
using comptest::P;
using tolv::ent::Capsule;
using tolv::ent::DynamicCollisionData;
using tolv::ent::DynamicCollisionInst;

// Checks the collision component from loaded data to running entity. Fixture files are read into a
// data object, an entity harness composes a component instance from it, and the instance is then
// switched by name through reflected functions, direct calls or events. Two levels of state are
// followed throughout: one switch for the whole component, addressed by the empty name, and one
// flag per named capsule. The data has to outlive the harness that uses it.
std::string Annotation(const vix::reflect::Description& description, const char* property, const char* key) {
  const auto text = description.GetPropertyAnnotation(property, key);
  return text.c_str() != nullptr ? text.c_str() : "";
}

std::string Fixture(const char* name) { return std::string(VIX_TEST_DATA_DIR) + "/components/" + name; }

// Registers the classes before loading, since the loader has to create objects by class, and
// captures whatever loading prints. The caller owns the result, which is null after a recorded
// failure when the file gives no object or one of another class; callers therefore assert on it
// before use.
std::unique_ptr<DynamicCollisionData> LoadCollisionData(const char* name) {
  comptest::InitializeOnce();
  vix::Object* object = nullptr;
  comptest::CaptureOutput([&] { object = vix::LoadObject(Fixture(name).c_str()); });
  auto* data = dynamic_cast<DynamicCollisionData*>(object);
  EXPECT_NE(data, nullptr) << name;
  // The returned pointer would hold null here, so an object of the wrong class has to be deleted
  // by hand. Deleting null is harmless when nothing was loaded.
  if (data == nullptr)
    delete object;
  return std::unique_ptr<DynamicCollisionData>(data);
}

// "body" enabled by default, "fist" disabled by default.
class CollisionTest : public ::testing::Test {
protected:
  void SetUp() override {
    mData = LoadCollisionData("collision_capsules.qsx");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use mInst
    // without checking it.
    ASSERT_NE(mData, nullptr);
    mInst = mHarness.Add<DynamicCollisionInst>(*mData);
  }

  // A missing entry is recorded as a failure as well as returning false. Otherwise
  // EXPECT_FALSE(Entry("fist")) would pass when the capsule does not exist at all.
  bool Entry(const char* name) {
    auto* entry = mInst->FindPrimitive(P(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry != nullptr && entry->enabled;
  }

  // Declared before the harness so that it is destroyed after it; members are destroyed in reverse
  // order.
  std::unique_ptr<DynamicCollisionData> mData;
  EntityHarness mHarness;
  DynamicCollisionInst* mInst = nullptr;
};

TEST(CollisionPrimitives, ACapsuleFromTheFactoryHasItsDefaultsAndRanges) {
  comptest::InitializeOnce();
  std::unique_ptr<vix::Object> made(static_cast<vix::Object*>(Capsule::GetClassStatic()->CreateObject()));
  auto* capsule = dynamic_cast<Capsule*>(made.get());
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->mOffset, vix::TVector3<float>(0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(capsule->mbDefaultEnabled);
  EXPECT_EQ(capsule->mfHeight, 100.0f);
  EXPECT_EQ(capsule->mfRadius, 50.0f);
  const auto& description = Capsule::GetClassStatic()->Description();
  EXPECT_EQ(Annotation(description, "Height", "editor.range.max"), "5000.0");
  EXPECT_EQ(Annotation(description, "Radius", "editor.range.min"), "1.0");
  EXPECT_EQ(Annotation(description, "Radius", "editor.range.log"), "true");
  // The base class can be named as a list base for the editor, yet asking it for an object gives
  // null.
  EXPECT_EQ(tolv::ent::CollisionPrimitive::GetClassStatic()->CreateObject(), nullptr) << "no factory";
  const auto& data = DynamicCollisionData::GetClassStatic()->Description();
  EXPECT_EQ(Annotation(data, "CollisionPrimitives", "editor.factorylistbase"), "CollisionPrimitive");
  EXPECT_EQ(DynamicCollisionData().GetFamily(), P("attach"));
}

TEST(CollisionPrimitives, RepeatedNamesLoadIntoTheDataButStopWhenAnEntityIsComposed) {
  auto data = LoadCollisionData("collision_repeated_name.qsx");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetCollisionPrimitives().size(), 2u);
  // The harness is built inside the death statement, so composing the entity and stopping happen
  // in the child process, and the test process goes on.
  EXPECT_DEATH(
      {
        EntityHarness harness;
        harness.Add<DynamicCollisionInst>(*data);
      },
      vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the same key, use "
                             "EKEYPOLICY_MULTILUT if you want a multilut"));
}

TEST_F(CollisionTest, EntriesStartFromTheDataAndTheDebugDrawableIsAdded) {
  EXPECT_TRUE(mInst->IsEnabled());
  EXPECT_TRUE(Entry("body"));
  EXPECT_FALSE(Entry("fist"));
  EXPECT_EQ(mInst->FindPrimitive(P("head")), nullptr);
  // Fatal because the first drawable is indexed on the next line.
  ASSERT_EQ(mHarness.GetEntity().GetDrawables().size(), 1u);
  auto* drawable = dynamic_cast<vix::ent::CallbackDrawable*>(mHarness.GetEntity().GetDrawables()[0]);
  ASSERT_NE(drawable, nullptr);
  EXPECT_EQ(drawable->GetSortKey(), 0x7FFFFFFEu);
  EXPECT_EQ(drawable->GetOwner(), &mHarness.GetEntity());
}

// Each row: calls in order, then the component switch and the two entries.
struct SwitchCase {
  const char* mName;
  std::vector<std::pair<const char*, const char*>> mCalls; // function, argument
  bool mComponent;
  bool mBody;
  bool mFist;
};

// Adds the row parameter to the plain fixture, so that every row starts with a newly loaded
// component: body on, fist off.
class CollisionSwitches : public CollisionTest, public ::testing::WithParamInterface<SwitchCase> {};

// Calls go through the reflected functions by name, as a script would make them; the empty string
// is the result of a function that returns nothing.
TEST_P(CollisionSwitches, SwitchByName) {
  for (const auto& call : GetParam().mCalls)
    EXPECT_EQ(CallFunction(mInst, call.first, {call.second}), "");
  EXPECT_EQ(mInst->IsEnabled(), GetParam().mComponent);
  EXPECT_EQ(Entry("body"), GetParam().mBody);
  EXPECT_EQ(Entry("fist"), GetParam().mFist);
}

// An empty name moves only the component switch: after Disable "" the component is off while body
// stays on and fist off. A capsule name moves only its own flag, and an unknown name moves
// neither.
INSTANTIATE_TEST_SUITE_P(
    Collision, CollisionSwitches,
    ::testing::Values(SwitchCase{"EnableNamed", {{"Enable", "fist"}}, true, true, true},
                      SwitchCase{"EnableEmptyKeepsEntries", {{"Disable", ""}, {"Enable", ""}}, true, true, false},
                      SwitchCase{"DisableEmptyKeepsEntries", {{"Disable", ""}}, false, true, false},
                      SwitchCase{"DisableNamed", {{"Disable", "body"}}, true, false, false},
                      SwitchCase{"UnknownNameChangesNothing", {{"Disable", "head"}, {"Enable", "head"}}, true, true,
                                 false}),
    [](const auto& info) { return std::string(info.param.mName); });

// All three flags are first moved away from their defaults, so a flag that Start failed to restore
// would show.
TEST_F(CollisionTest, SceneStartResetsEveryFlag) {
  mInst->Disable(P(""));
  mInst->Disable(P("body"));
  mInst->Enable(P("fist"));
  mInst->Start(&mHarness.GetScene(), vix::TMatrix4<float>());
  EXPECT_TRUE(mInst->IsEnabled());
  EXPECT_TRUE(Entry("body"));
  EXPECT_FALSE(Entry("fist"));
}

TEST_F(CollisionTest, TheEnableEventSwitchesByItsNameAndIsHandled) {
  tolv::ent::event::EnableCollisionEvent off;
  off.SetName(P("body"));
  off.SetEnable(false);
  EXPECT_TRUE(mInst->Notify(&off));
  EXPECT_FALSE(Entry("body"));
  EXPECT_TRUE(mInst->IsEnabled());

  tolv::ent::event::EnableCollisionEvent all;
  all.SetName(P(""));
  all.SetEnable(false);
  EXPECT_TRUE(mInst->Notify(&all));
  EXPECT_FALSE(mInst->IsEnabled());

  // An event of another type is reported as not handled.
  tolv::ent::event::CollisionEndEvent other;
  EXPECT_FALSE(mInst->Notify(&other));
}

// Switching on a capsule the data does not hold, or an attack capsule whose
// name no contact key routes, prints one error naming the entity, the name
// and the archetype's file; the switch changes nothing else and the entity
// goes on. Each entity and name is reported once, however often switched.
TEST(CollisionSwitchErrors, AnUnroutedCapsuleIsReportedOncePerEntityAndName) {
  struct Case {
    const char* mCapsules; // fixture
    const char* mName;     // switched on, three times, by event and by function
    const char* mPrinted;  // once; "" for none
  };
  // The two messages have different causes. "attack" is missing from the first fixture altogether,
  // while "attack_wide" is held by the second but is not one of the four contact keys. "fist" and
  // "body" are held and are not attack capsules, so they print nothing.
  const Case cases[] = {
      {"collision_capsules.qsx", "fist", ""},
      {"collision_capsules.qsx", "body", ""},
      {"collision_capsules.qsx", "attack",
       "ERROR: Entity 'grunt' switches on the collision capsule \"attack\", which its collision data does not hold "
       "(archetype data://archetypes/enemy/grunt)\n"},
      {"collision_attack_keys.qsx", "attack", ""},
      {"collision_attack_keys.qsx", "attack3", ""},
      {"collision_attack_keys.qsx", "attack_wide",
       "ERROR: Entity 'grunt' switches on the attack capsule \"attack_wide\", which no contact key routes; the keys "
       "are \"attack\", \"attack1\", \"attack2\" and \"attack3\" (archetype data://archetypes/enemy/grunt)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mCapsules) + " " + c.mName);
    std::unique_ptr<DynamicCollisionData> data = LoadCollisionData(c.mCapsules);
    ASSERT_NE(data, nullptr);
    // The asset and the archetype are locals declared ahead of the harness, which is given a
    // pointer to the archetype; they have to live longer than it.
    vix::ent::ArchetypeAsset asset;
    asset.SetName(P("data://archetypes/enemy/grunt"));
    vix::ent::ReferenceArchetype archetype;
    archetype.SetAsset(&asset);
    EntityHarness harness("grunt");
    harness.SetArchetype(&archetype);
    auto* inst = harness.Add<DynamicCollisionInst>(*data);
    const std::string printed = comptest::CaptureOutput([&] {
      // Each pass switches on twice, by event and by function, which makes six times in all. The
      // exact comparison below allows one message, so both ways share the same record of what was
      // reported.
      for (int i = 0; i < 3; ++i) {
        tolv::ent::event::EnableCollisionEvent on;
        on.SetName(P(c.mName));
        on.SetEnable(true);
        EXPECT_TRUE(inst->Notify(&on));
        inst->Disable(P(c.mName));
        inst->Enable(P(c.mName));
      }
    });
    EXPECT_EQ(printed, c.mPrinted);
    auto* entry = inst->FindPrimitive(P(c.mName));
    // The entry is null for the name the data does not hold. An unrouted capsule that is held
    // still gets switched on despite its message.
    if (entry != nullptr) {
      EXPECT_TRUE(entry->enabled);
    }
    EXPECT_TRUE(inst->IsEnabled());
    // Another entity of the same data is reported for itself.
    EntityHarness other("grunt2");
    auto* second = other.Add<DynamicCollisionInst>(*data);
    const std::string again = comptest::CaptureOutput([&] { second->Enable(P(c.mName)); });
    EXPECT_EQ(again.empty(), std::string(c.mPrinted).empty()) << again;
    if (!again.empty()) {
      // Only the entity name is compared, because this second harness is given no archetype.
      EXPECT_NE(again.find("Entity 'grunt2'"), std::string::npos) << again;
    }
  }
}

TEST_F(CollisionTest, GetRadiusReadsCapsulesOnly) {
  // The reflected call returns the radius as text, while the direct calls below return floats. An
  // unknown name gives 0 rather than an error.
  EXPECT_EQ(CallFunction(mInst, "GetRadius", {"body"}), "30");
  EXPECT_EQ(mInst->GetRadius(P("fist")), 8.0f);
  EXPECT_EQ(mInst->GetRadius(P("head")), 0.0f);
  EXPECT_EQ(comptest::FunctionNames(DynamicCollisionInst::GetClassStatic()),
            (std::vector<std::string>{"Disable", "Enable", "GetRadius"})); // sorted by name
  // These values differ from the capsule defaults of zero offset and height 100, so they show that
  // the file's properties were read.
  auto* body = vix::rtti::downcast<Capsule*>(mInst->FindPrimitive(P("body"))->primitive);
  EXPECT_EQ(body->mOffset, vix::TVector3<float>(0.0f, 40.0f, 0.0f));
  EXPECT_EQ(body->mfHeight, 80.0f);
}

} // namespace
