// Component families, the start/stop/update wrappers and the data class
// without instance.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"

#include <gtest/gtest.h>

#include <memory>

namespace enttest {

// A data class registered with a plain object class object.
class PlainClassData
    : public vix::rtti::RTTI<PlainClassData, vix::ent::ComponentData, vix::rtti::DefaultPolicy,
                             vix::object::ObjectClass> {
public:
  // The test asks this class only for its family, so no instance is needed. What matters is the
  // RTTI base, which gives it an ObjectClass as class object instead of a ComponentDataClass.
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity*) const override { return nullptr; }
};

} // namespace enttest

VIX_RTTI_IMPLEMENT(enttest::PlainClassData, "TestPlainClassData");

namespace {

using namespace enttest;
using vix::ent::ComponentDataClass;
using vix::ent::ComponentInst;

class ComponentTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    // The log is shared by all tests, so entries of an earlier one would otherwise show up in the
    // comparisons.
    Log().clear();
  }
  vix::TMatrix4<float> mStart;
};

TEST_F(ComponentTest, DataClassesHaveAComponentDataClassObject) {
  vix::rtti::Class* meta = ComponentDataClass::GetClassStatic();
  EXPECT_STREQ(meta->Name().c_str(), "ComponentDataClass");
  EXPECT_EQ(vix::rtti::Class::FindClass("ComponentDataClass"), meta);
  // The class object of a data class is itself an instance of ComponentDataClass, which is where
  // the family is kept.
  EXPECT_EQ(MotionData::GetClassStatic()->GetClass(), meta);
  EXPECT_EQ(vix::ent::ComponentData::GetClassStatic()->GetClass(), meta);
  // The class object of vix::Object is of another kind, so the cast yields null instead of a wrong
  // pointer.
  EXPECT_EQ(meta->Cast(static_cast<vix::rtti::ICastable*>(vix::Object::GetClassStatic())), nullptr);
  EXPECT_FALSE(vix::ent::ComponentData::GetClassStatic()->HasFactory());
  EXPECT_FALSE(ComponentInst::GetClassStatic()->HasFactory());
  EXPECT_STREQ(ComponentInst::GetClassStatic()->Name().c_str(), "ComponentInst");
}

TEST_F(ComponentTest, FamiliesComeFromTheClassObjectOfTheExactClass) {
  MotionData motion;
  DerivedMotionData derived;
  AudioData audio;
  vix::ent::EditorPropMapData editor;
  EXPECT_STREQ(motion.GetFamily().c_str(), "motion");
  EXPECT_STREQ(audio.GetFamily().c_str(), "audio");
  // The family is not inherited: the derived class has its own class object, on which none was
  // set, so it does not answer "motion".
  EXPECT_FALSE(derived.GetFamily().IsSet());
  // A family set to the empty string is different from one that was not set.
  ASSERT_TRUE(editor.GetFamily().IsSet());
  EXPECT_STREQ(editor.GetFamily().c_str(), "");
  // Fixes the sort order: unset comes first, then the empty name, then "audio".
  EXPECT_LT(derived.GetFamily(), editor.GetFamily());
  EXPECT_LT(editor.GetFamily(), audio.GetFamily());
  EXPECT_EQ(editor.CreateComponent(nullptr), nullptr);
  EXPECT_TRUE(vix::ent::EditorPropMapData::GetClassStatic()->HasFactory());
}

TEST_F(ComponentTest, AClassObjectOfAnotherKindHasNoFamily) {
  EXPECT_DEATH(ComponentDataClass::SetFamily(vix::Object::GetClassStatic(), "x"),
               vixtest::AssertCondition("clazz"));
  PlainClassData plain;
  // Reading the family checks the kind of class object just as setting it does, and stops on the
  // same condition.
  EXPECT_DEATH(plain.GetFamily(), vixtest::AssertCondition("clazz"));
}

TEST_F(ComponentTest, AnInstanceHasItsDataObjectsFamilyOrTheNullOne) {
  MotionData motion;
  RecordingInst with(&motion, nullptr, false, vix::PoolString());
  // Without a data object the instance must answer with the unset family and not reach through the
  // null pointer.
  RecordingInst without(nullptr, nullptr, false, vix::PoolString());
  EXPECT_STREQ(with.GetFamily().c_str(), "motion");
  EXPECT_FALSE(without.GetFamily().IsSet());
  EXPECT_EQ(with.GetData(), &motion);
  EXPECT_FALSE(with.IsStarted());
}

TEST_F(ComponentTest, StartAndStopRunTheirHooksOnlyOnAChangeOfState) {
  struct Case {
    const char* steps; // s = Start, t = Stop
    const char* log;
  } cases[] = {
      {"t", ""},
      {"s", "start:x;"},
      {"ss", "start:x;"},
      {"sts", "start:x;stop:x;start:x;"},
      {"stt", "start:x;stop:x;"},
  };
  // The case "t" shows that a new instance counts as stopped. In "stt" Start logs start:x, the
  // first Stop logs stop:x, and the second finds nothing to stop and logs nothing.
  for (const Case& c : cases) {
    Log().clear();
    RecordingInst inst(nullptr, nullptr, false, vix::AddPooledString("x"));
    for (const char* step = c.steps; *step; ++step)
      *step == 's' ? inst.Start(nullptr, mStart) : inst.Stop(nullptr);
    EXPECT_EQ(Log(), c.log) << c.steps;
  }
}

TEST_F(ComponentTest, UpdateRecordsItsCheckpointsAroundDoUpdateWhileThePerformanceDisplayIsOn) {
  // On comes first and off last, so the display is left off for the tests that follow.
  for (bool on : {true, false}) {
    vix::CPerformanceTracker::SetDisplayOn(on);
    RecordingInst inst(nullptr, nullptr, false, vix::AddPooledString("x"));
    Log().clear();
    const int before = vix::CheckpointWriteIndex();
    inst.Update(nullptr);
    EXPECT_EQ(Log(), "update:x;");
    int next = vix::CheckpointWriteIndex();
    // Counts back from the next write position in a ring. Adding the ring size before the modulus
    // keeps the index from going negative: with next at 1 and back at 2 it gives the last slot.
    auto slot = [&](int back) {
      return std::string(vix::CheckpointSlot((next - back + vix::kgchkpointcount) % vix::kgchkpointcount));
    };
    if (on) {
      EXPECT_EQ(slot(2), "beg ComponentInst::Update");
      EXPECT_EQ(slot(1), "end ComponentInst::Update");
    } else {
      EXPECT_EQ(next, before); // nothing recorded
    }
  }
}

TEST_F(ComponentTest, TheBaseHandlesNoEventAndStaysInTheUpdateLists) {
  ComponentInst bare(nullptr, nullptr);
  PingEvent ping;
  EXPECT_FALSE(bare.Notify(&ping));
  // A null event is accepted because the base answers false whatever it is given.
  EXPECT_FALSE(bare.DoNotify(nullptr));
  vix::CPerformanceTracker::SetDisplayOn(true);
  int before = vix::CheckpointWriteIndex();
  bare.Update(nullptr);
  // The wrapper records its begin and end entries even though the base class has no work to do;
  // the modulus covers a write position that wraps round.
  EXPECT_EQ(vix::CheckpointWriteIndex(), (before + 2) % vix::kgchkpointcount);
  // Switched off again, as the setting is global and would carry over into other tests.
  vix::CPerformanceTracker::SetDisplayOn(false);
}

} // namespace
