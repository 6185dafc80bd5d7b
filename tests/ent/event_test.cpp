// The entity package's events read from object files, and the scene
// variables they set.
#include "testing/ent_test_classes.h"

#include "pkg/ent/event.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace enttest;
using namespace vix::ent::event;

class EventTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeClassesOnce(); }

  // The caller owns the result. If the file holds another type, the object is deleted here and the
  // caller gets null. The failed check does not stop the test, so a caller has to assert before it
  // dereferences the pointer if it wants to end cleanly.
  template <typename T> static std::unique_ptr<T> Load(const char* name) {
    vix::Object* object = vix::LoadObject(DataPath(name).c_str());
    T* typed = dynamic_cast<T*>(object);
    EXPECT_NE(typed, nullptr) << name;
    if (typed == nullptr)
      delete object;
    return std::unique_ptr<T>(typed);
  }
};

TEST_F(EventTest, EventsReadFromFilesWithTheirDefaults) {
  auto set = Load<SetSceneVariableEvent>("set_variable_event.qsx");
  EXPECT_STREQ(set->GetName().c_str(), "door");
  EXPECT_STREQ(set->GetValue().c_str(), "open");
  auto unset = Load<SetSceneVariableEvent>("set_variable_event_default.qsx");
  // The default name is a pool string that is set, unlike the null one that an absent scene
  // variable gives.
  ASSERT_TRUE(unset->GetName().IsSet());
  EXPECT_STREQ(unset->GetName().c_str(), "");
  EXPECT_STREQ(unset->GetValue().c_str(), "");

  auto mesh = Load<MeshEnableEvent>("mesh_enable_event.qsx");
  EXPECT_STREQ(mesh->GetName().c_str(), "lid");
  EXPECT_TRUE(mesh->IsEnable());

  auto drawable = Load<DrawableEvent>("drawable_event.qsx");
  // GetEvent returns the general event type, so the cast also checks which class was read from the
  // file.
  auto* inner = dynamic_cast<const MeshEnableEvent*>(drawable->GetEvent());
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->GetName().c_str(), "lid");
  EXPECT_FALSE(inner->IsEnable());
  auto empty = Load<DrawableEvent>("drawable_event_empty.qsx");
  EXPECT_EQ(empty->GetEvent(), nullptr);
}

// A drawable event owns its inner event: a back reference there naming an
// event held elsewhere (here the event holding it, which each would have
// deleted in turn) is refused with a line naming the file.
TEST_F(EventTest, ADrawableEventHoldsOnlyAnEventOfItsOwn) {
  // The refusal is printed while the file is read, so capturing starts before Load. The captured
  // text no longer reaches the console, which is why the checks below add it to their messages.
  testing::internal::CaptureStdout();
  auto outer = Load<DrawableEvent>("drawable_event_loop.qsx");
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(outer, nullptr) << printed;
  auto* inner = dynamic_cast<const DrawableEvent*>(outer->GetEvent());
  ASSERT_NE(inner, nullptr) << printed;
  // Only the looping reference is dropped. The outer event and its inner one still load, and the
  // inner one keeps the null it started with.
  EXPECT_EQ(inner->GetEvent(), nullptr);
  EXPECT_NE(printed.find("drawable_event_loop.qsx: the \"Event\" of a DrawableEvent owns what it holds: a back "
                         "reference to an object held elsewhere is refused, and it keeps what it had"),
            std::string::npos)
      << printed;
}

TEST_F(EventTest, TheClassesAreRegisteredWithFactories) {
  for (const char* name : {"SetSceneVariableEvent", "DrawableEvent", "MeshEnableEvent"}) {
    auto* clazz = vix::rtti::Class::FindClass(name);
    ASSERT_NE(clazz, nullptr) << name;
    EXPECT_TRUE(clazz->HasFactory()) << name;
    EXPECT_TRUE(clazz->IsSubclassOf(vix::event::Event::GetClassStatic())) << name;
  }
  MeshEnableEvent made("arm", false);
  EXPECT_STREQ(made.GetName().c_str(), "arm");
  EXPECT_FALSE(made.IsEnable());
  SetSceneVariableEvent set;
  set.SetName("a");
  set.SetValue("b");
  EXPECT_STREQ(set.GetName().c_str(), "a");
  EXPECT_STREQ(set.GetValue().c_str(), "b");
}

// Each drawable event owns its inner event, so a clone must copy that too. If both held the same
// pointer, it would be deleted twice when the two go out of scope.
TEST_F(EventTest, ACloneOfADrawableEventCarriesItsOwnCopy) {
  auto drawable = Load<DrawableEvent>("drawable_event.qsx");
  std::unique_ptr<vix::Object> copy(drawable->Clone());
  auto* cloned = dynamic_cast<DrawableEvent*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  auto* inner = dynamic_cast<const MeshEnableEvent*>(cloned->GetEvent());
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner, drawable->GetEvent());
  EXPECT_STREQ(inner->GetName().c_str(), "lid");
  EXPECT_FALSE(inner->IsEnable());
  DrawableEvent empty;
  // Cloning must also work with nothing inside: null stays null.
  std::unique_ptr<vix::Object> empty_copy(empty.Clone());
  EXPECT_EQ(static_cast<DrawableEvent*>(empty_copy.get())->GetEvent(), nullptr);
}

// A variable never set reads as a null pool string. Setting "door" to "open" and then to "shut"
// leaves one entry with the later value.
TEST_F(EventTest, SceneVariablesAreSetReplacedAndAbsentAsNull) {
  vix::ent::SceneInst scene;
  EXPECT_FALSE(scene.GetVariable(vix::AddPooledString("door")).IsSet());
  scene.SetVariable(vix::AddPooledString("door"), vix::AddPooledString("open"));
  scene.SetVariable(vix::AddPooledString("door"), vix::AddPooledString("shut"));
  EXPECT_STREQ(scene.GetVariable(vix::AddPooledString("door")).c_str(), "shut");
  EXPECT_EQ(scene.GetVariables().size(), 1u);
  EXPECT_STREQ(vix::ent::SceneInst::GetClassStatic()->Name().c_str(), "Ent3dSceneInst");
  // Without a factory a scene instance cannot be made from its class alone, unlike the events
  // above.
  EXPECT_FALSE(vix::ent::SceneInst::GetClassStatic()->HasFactory());
}

} // namespace
