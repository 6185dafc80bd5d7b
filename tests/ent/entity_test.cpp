// Entities: the copied DAG node, event routing and the script functions.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "pkg/ent/event.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"
#include "vix/reflect/serialize/TextDeserializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace enttest;
using vix::ent::EntData;
using vix::ent::Entity;

// Entities made in the tests hold the addresses of the scene and description and are built from
// the component data. All of these are fixture members, so they outlive the entities, which are
// local to the test bodies.
class EntityTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    // The log is shared by the whole program and compared as one string, so entries left by an
    // earlier test have to go first.
    Log().clear();
    mDescription.SetName("crate");
    mDescription.GetDagNode().GetTransformNode().GetTransform()->SetPosition(
        vix::TVector3<float>(1, 2, 3));
  }

  // An entity with components in families audio (handles), motion (does
  // not), motion (handles), added in another order.
  std::unique_ptr<Entity> MakeEntity() {
    auto entity = std::make_unique<Entity>(&mDescription, &mScene);
    mMotion1.tag = vix::AddPooledString("m1");
    mMotion2.tag = vix::AddPooledString("m2");
    mMotion2.handles = true;
    mAudio.tag = vix::AddPooledString("a");
    mAudio.handles = true;
    for (vix::ent::ComponentData* data :
         std::initializer_list<vix::ent::ComponentData*>{&mMotion1, &mAudio, &mMotion2})
      entity->GetComponents().AddComponent(data->CreateComponent(entity.get()));
    return entity;
  }

  vix::ent::SceneInst mScene;
  EntData mDescription;
  MotionData mMotion1, mMotion2;
  AudioData mAudio;
};

// The entity starts from its description's transform but keeps its own copy. After the move to (9,
// 9, 9) the entity reads the new position while the description still reads (1, 2, 3).
TEST_F(EntityTest, MovingTheEntityLeavesItsDescriptionInPlace) {
  Entity entity(&mDescription, &mScene);
  EXPECT_EQ(entity.GetPosition(), vix::TVector3<float>(1, 2, 3));
  entity.GetDagNode().GetTransformNode().GetTransform()->SetPosition(vix::TVector3<float>(9, 9, 9));
  vix::TVector3<float> position;
  mDescription.GetDagNode().GetTransformNode().GetTransform()->GetPosition(position);
  EXPECT_EQ(position, vix::TVector3<float>(1, 2, 3));
  EXPECT_EQ(entity.GetPosition(), vix::TVector3<float>(9, 9, 9));
  EXPECT_STREQ(entity.GetName().c_str(), "crate");
  EXPECT_EQ(entity.GetEntData(), &mDescription);
  EXPECT_EQ(entity.GetSceneInst(), &mScene);
  EXPECT_EQ(entity.GetActivationData(), nullptr);
  EXPECT_TRUE(entity.GetDrawables().empty());
}

// Every row expects the full log, so Notify does not stop at the first component that handles the
// event. The result is true when at least one handled it. In the second row only audio, first in
// line, does, and the later refusals must not overwrite its answer.
TEST_F(EntityTest, OtherEventsReachEveryComponentInTableOrder) {
  struct Case {
    bool motion2_handles;
    bool audio_handles;
    bool handled;
  } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
  for (const Case& c : cases) {
    Log().clear();
    mMotion2.handles = c.motion2_handles;
    Entity entity(&mDescription, &mScene);
    // Both flags are set before CreateComponent runs below. The first motion component's flag is
    // left alone, and the last row needs it to be false.
    mAudio.handles = c.audio_handles;
    mAudio.tag = vix::AddPooledString("a");
    mMotion1.tag = vix::AddPooledString("m1");
    mMotion2.tag = vix::AddPooledString("m2");
    for (vix::ent::ComponentData* data :
         std::initializer_list<vix::ent::ComponentData*>{&mMotion1, &mAudio, &mMotion2})
      entity.GetComponents().AddComponent(data->CreateComponent(&entity));
    PingEvent ping;
    EXPECT_EQ(entity.Notify(&ping), c.handled);
    // Adding went m1, a, m2, so this log shows the table's order: the audio family first, then the
    // motion components as they were added.
    EXPECT_EQ(Log(), "notify:a;notify:m1;notify:m2;");
  }
  // With no component to ask, nobody handles the event and the answer is false.
  Entity empty(&mDescription, &mScene);
  PingEvent ping;
  EXPECT_FALSE(empty.Notify(&ping));
}

// Two of the components from MakeEntity would handle an event and all three would log it. The
// empty log therefore shows that the true result comes from the scene and not from them.
TEST_F(EntityTest, ASceneVariableEventGoesToTheSceneOnly) {
  auto entity = MakeEntity();
  vix::ent::event::SetSceneVariableEvent set("door", "open");
  EXPECT_TRUE(entity->Notify(&set));
  EXPECT_EQ(Log(), "");
  EXPECT_STREQ(mScene.GetVariable(vix::AddPooledString("door")).c_str(), "open");
}

// As with components, each drawable is told even after one has handled the event. Only the middle
// one, d2, does, and that makes the result true. No "notify:" entry appears, so the components are
// passed over.
TEST_F(EntityTest, ADrawableEventsInnerEventGoesToEveryDrawable) {
  auto entity = MakeEntity();
  vix::ent::event::DrawableEvent nothing_inside;
  EXPECT_FALSE(entity->Notify(&nothing_inside)); // no drawables
  EXPECT_EQ(Log(), "");
  // These drawables are locals declared after the entity, so they are destroyed before it. The
  // entity only lists them and must not delete or use them in its destructor.
  TestDrawable first(entity.get(), false, "d1"), second(entity.get(), true, "d2"),
      third(entity.get(), false, "d3");
  entity->AddDrawable(&first);
  entity->AddDrawable(&second);
  entity->AddDrawable(&third);
  vix::ent::event::DrawableEvent hide(new vix::ent::event::MeshEnableEvent("lid", false));
  EXPECT_TRUE(entity->Notify(&hide));
  EXPECT_EQ(Log(), "draw:d1:MeshEnableEvent;draw:d2:MeshEnableEvent;draw:d3:MeshEnableEvent;");
  Log().clear();
  entity->GetDrawables(); // unchanged
  // An event with nothing inside is still delivered, as null, so a drawable's handler has to cope
  // with a null event.
  vix::ent::event::DrawableEvent empty;
  EXPECT_TRUE(entity->Notify(&empty));
  EXPECT_EQ(Log(), "draw:d1:null;draw:d2:null;draw:d3:null;");
}

TEST_F(EntityTest, ADrawableNeedsItsEntity) {
  EXPECT_DEATH(TestDrawable(nullptr, false, "x"), vixtest::AssertCondition("mEntity"));
}

TEST_F(EntityTest, TheScriptFunctionsAnswerThroughTheirFunctors) {
  auto entity = MakeEntity();
  auto& description = Entity::GetClassStatic()->Description();
  for (const char* name : {"Self", "Position", "PrintName", "GetComponentByClassName"})
    ASSERT_NE(description.FindFunctor(name), nullptr) << name;

  // PrintName answers on standard output, so capturing has to begin before the call.
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::reflect::IInvokation> none(
      description.FindFunctor("PrintName")->CreateInvokation());
  description.FindFunctor("PrintName")->Invoke(entity.get(), none.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "EntityName:crate: \n");

  const vix::reflect::IObjectFunctor* by_name = description.FindFunctor("GetComponentByClassName");
  struct Case {
    const char* name;
    // The name looked up is the class of the component instance. "TestAudioData" is the class of a
    // data object, so it finds nothing although the entity has a component made from such data.
    bool found;
  } cases[] = {{"TestRecordingInst", true}, {"TestAudioData", false}, {"NoSuchClass", false}};
  for (const Case& c : cases) {
    std::unique_ptr<vix::reflect::IInvokation> call(by_name->CreateInvokation());
    ASSERT_TRUE(vix::reflect::SetParameterFromString(*call, 0, c.name));
    // The cast is unchecked: it holds only while the function takes exactly one PoolString.
    auto& argument = std::get<0>(*static_cast<std::tuple<vix::PoolString>*>(call->GetParamAddress()));
    EXPECT_STREQ(argument.c_str(), c.name);
    EXPECT_EQ(entity->GetComponentByClassName(argument) != nullptr, c.found) << c.name;
    by_name->Invoke(entity.get(), call.get());
  }
  EXPECT_EQ(entity->Self(), entity.get());
}

TEST_F(EntityTest, TheDescriptionPropertyIsReadOnly) {
  Entity entity(&mDescription, &mScene);
  auto* property = static_cast<const vix::reflect::IObjectPropertyType<vix::Object*>*>(
      Entity::GetClassStatic()->Description().FindProperty("EntData"));
  ASSERT_NE(property, nullptr);
  vix::Object* out = nullptr;
  property->Get(out, &entity);
  EXPECT_EQ(out, &mDescription);
  EntData other;
  // Writing to the property is accepted without an error and has no effect, so the entity keeps
  // its first description.
  property->Set(&other, &entity);
  EXPECT_EQ(entity.GetEntData(), &mDescription);
}

TEST_F(EntityTest, TheEntityOwnsItsComponentInstances) {
  // The counter is static and shared, so the test compares with its value on entry. MakeEntity
  // adds three instances, and destroying the entity must take away the same three.
  int before = RecordingInst::sLiving;
  {
    auto entity = MakeEntity();
    EXPECT_EQ(RecordingInst::sLiving, before + 3);
  }
  EXPECT_EQ(RecordingInst::sLiving, before);
}

} // namespace
