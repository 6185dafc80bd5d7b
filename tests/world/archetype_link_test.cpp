// The game archetypes' link and start steps: the character link (model,
// animatable, state machine), its stops, the light link and the start
// steps.
#include "world_scene.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/GameArchetypes.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/archetypes/PropArchetype.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/lighting/Lighting.h"
#include "testing/chsm_testing.h"
#include "testing/death.h"

#include "pkg/chsm/machine.h"
#include "pkg/ent/modelcomponent.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightdata.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

namespace worldtest {
namespace {

using tolv::ent::ChsmControllableInst;
using tolv::ent::SimpleAnimatableInst;

// Two props differ only in having a model, so the outcome for the animatable can be traced to that
// alone.
TEST(ArchetypeLink, TheAnimatablePosesTheModelInstanceNullWithoutAModel) {
  WorldScene scene;
  vix::lev2::XgmModel model;
  auto* withModel = new tolv::PropArchetype();
  withModel->SetModel(&model);
  scene.Place("shown", scene.AddArchetype(withModel, "arch_shown"));
  scene.Place("bare", scene.AddArchetype(new tolv::PropArchetype(), "arch_bare"));
  scene.Start();
  vix::ent::Entity* shown = scene.Find("shown");
  auto* modelcomponent = shown->GetTypedComponent<vix::ent::ModelComponentInst>();
  ASSERT_NE(modelcomponent, nullptr);
  EXPECT_EQ(shown->GetTypedComponent<SimpleAnimatableInst>()->GetModelInst(),
            modelcomponent->GetModelDrawable().GetModelInst());
  // The comparison above would also hold for two nulls; this rules that out.
  EXPECT_NE(modelcomponent->GetModelDrawable().GetModelInst(), nullptr);
  EXPECT_EQ(scene.Find("bare")->GetTypedComponent<SimpleAnimatableInst>()->GetModelInst(), nullptr);
}

TEST(ArchetypeLink, AMachineRootGetsAnInstanceOtherRootsAreLeftAlone) {
  WorldScene scene;
  scene.AddPlayer("grix", "grix");
  auto triggerRoot = chsmtest::LoadFixture("trigger_root.qsx");
  // The fixture does have a root, so a missing instance below comes from the kind of root and not
  // from an empty machine file.
  ASSERT_NE(triggerRoot->GetRoot(), nullptr);
  auto* chsm = new tolv::ent::ChsmControllableData();
  // Only the raw pointer is passed on; triggerRoot keeps the ownership.
  chsm->SetComponentAsset(triggerRoot.get());
  scene.Place("odd", scene.AddArchetype(new tolv::ActorArchetype(), "arch_odd", {chsm}));
  scene.Start();
  auto* bound = scene.Player("grix")->GetTypedComponent<ChsmControllableInst>();
  ASSERT_NE(bound->GetInstance(), nullptr);
  // The instance must belong to the entity it was linked for.
  EXPECT_EQ(bound->GetInstance()->GetOwner(), scene.Player("grix"));
  EXPECT_NE(bound->GetMachine(), nullptr);
  // The component itself still exists for the other root; just its instance and machine stay null.
  auto* unbound = scene.Find("odd")->GetTypedComponent<ChsmControllableInst>();
  EXPECT_EQ(unbound->GetInstance(), nullptr);
  EXPECT_EQ(unbound->GetMachine(), nullptr);
}

TEST(ArchetypeLink, EveryStartOfASceneMakesNewMachineInstances) {
  WorldScene first;
  first.AddPlayer("grix", "grix");
  first.Start();
  // The first scene stays alive until the end of the test. Were it destroyed before the second
  // started, the new instance could be given the same address and the comparison would mean
  // nothing.
  const void* a = first.Player("grix")->GetTypedComponent<ChsmControllableInst>()->GetInstance();
  WorldScene second;
  second.AddPlayer("grix", "grix");
  second.Start();
  EXPECT_NE(second.Player("grix")->GetTypedComponent<ChsmControllableInst>()->GetInstance(), a);
}

TEST(ArchetypeLinkDeathTest, ACharacterWithoutModelOrAnimatableStops) {
  // In this style the child process starts the test program afresh and runs only this test, rather
  // than going on from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [](bool withModel) {
    WorldScene scene;
    std::initializer_list<vix::ent::ComponentData*> data = {new vix::ent::ModelComponentData()};
    scene.Place("x", scene.AddArchetype(new tolv::PropArchetype(), "arch_x",
                                        withModel ? data : std::initializer_list<vix::ent::ComponentData*>{}, false));
    scene.StartPrinting();
  };
  // The order of the two checks shows here. With neither component the link stops at the model;
  // with a model data given it gets past that and stops at the animatable.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(run(false), vixtest::AssertCondition("modelcinst"));
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(run(true), vixtest::AssertCondition("animatableInst"));
}

// Each test builds its scene from these helpers. Whether World was called decides if the lights
// find a manager to join.
class LightLink : public ::testing::Test {
protected:
  // A light entity whose light is a point light, and optionally a world
  // with a lighting manager.
  void Light(WorldScene& scene, const char* name) {
    auto* data = new tolv::ent::LightingComponentData();
    auto* light = new vix::lev2::PointLightData;
    // The radius is set on the light data before that is handed to the component data.
    light->SetRadius(100.0f);
    data->SetLightData(light);
    scene.Place(name, scene.AddArchetype(new tolv::LightArchetype(), (std::string("arch_") + name).c_str(), {data}));
  }
  // The archetype is just a carrier: what makes this entity the world is the lighting manager data
  // in its list. Container finds it again by the name "world".
  void World(WorldScene& scene) {
    scene.Place("world", scene.AddArchetype(new tolv::AudioArchetype(), "arch_world",
                                            {new tolv::ent::LightingManagerComponentData()}));
  }
  // Call it only after World and Start, since the entity and its component are used unchecked. The
  // reference leads into the scene's manager, so it must not outlive the scene.
  vix::lev2::LightContainer& Container(WorldScene& scene) {
    return scene.Find("world")
        ->GetTypedComponent<tolv::ent::LightingManagerComponentInst>()
        ->GetLightManager()
        .GetLightContainer();
  }
};

TEST_F(LightLink, ALightJoinsTheWorldsManager) {
  WorldScene scene;
  World(scene);
  Light(scene, "lamp");
  scene.Start();
  // An ASSERT, because the next check reads entry 0.
  ASSERT_EQ(Container(scene).GetNumLights(), 1);
  EXPECT_EQ(Container(scene).GetLight(0),
            scene.Find("lamp")->GetTypedComponent<tolv::ent::LightingComponentInst>()->GetLight());
}

TEST_F(LightLink, WithoutAWorldTheLightLinksQuietly) {
  WorldScene scene;
  Light(scene, "lamp");
  // Start hands back what was printed, and only the absence of a warning is required of it.
  EXPECT_EQ(scene.Start().find("WARNING"), std::string::npos);
}

TEST_F(LightLink, ALightLinkedTwiceOrIntoAFullContainerIsSkippedWithAWarning) {
  WorldScene scene;
  World(scene);
  // Nine lights, lamp0 to lamp8, are one more than the container takes: 8 join and one is skipped.
  for (int i = 0; i < 9; ++i)
    Light(scene, ("lamp" + std::to_string(i)).c_str());
  const std::string printed = scene.Start();
  EXPECT_EQ(Container(scene).GetNumLights(), 8);
  // The name is cut off before the digit, so the test does not fix which lamp is left out.
  EXPECT_NE(printed.find("WARNING: light of entity \"lamp"), std::string::npos) << printed;

  vix::ent::Entity* lamp = scene.Find("lamp0");
  testing::internal::CaptureStdout();
  // Linked a second time by hand while the container is still full. The expected reason is the
  // double registration, so that has to be tested before the lack of room.
  lamp->GetArchetype()->DoLinkEntity(&scene.Scene(), lamp);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING: light of entity \"lamp0\" not added: it is registered already\n");
  EXPECT_EQ(Container(scene).GetNumLights(), 8);
}

TEST(ArchetypeStart, ParticleAndAudioEntitiesTakeThePlacement) {
  WorldScene scene;
  // The three coordinates differ, and so do the two placements, so a swapped axis or a mixed-up
  // entity would be noticed.
  scene.Place("sparks", scene.AddArchetype(new tolv::ParticleArchetype(), "arch_sparks"), Vec3(1, 2, 3));
  scene.Place("hum", scene.AddArchetype(new tolv::AudioArchetype(), "arch_hum"), Vec3(4, 5, 6));
  scene.Start();
  for (const auto& [name, expected] : {std::pair{"sparks", Vec3(1, 2, 3)}, std::pair{"hum", Vec3(4, 5, 6)}}) {
    Vec3 position;
    scene.Find(name)->GetDagNode().GetTransformNode().GetTransform()->GetPosition(position);
    EXPECT_EQ(position, expected) << name;
  }
}

TEST(ArchetypeStart, AnActorStartsAtFullHealth) {
  WorldScene scene;
  auto* health = new tolv::ent::HealthControllableData();
  // The value is given by this data, so a health of 40 after the start can be traced to the
  // maximum set here.
  health->mfMaximum = 40.0f;
  scene.Place("grunt", scene.AddArchetype(new tolv::ActorArchetype(), "arch_grunt", {health}));
  scene.Start();
  EXPECT_FLOAT_EQ(scene.Find("grunt")->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth(), 40.0f);
}

} // namespace
} // namespace worldtest
