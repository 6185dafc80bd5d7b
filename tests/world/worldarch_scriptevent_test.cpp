// A script that a collision starts keeps seeing that collision, and the
// entity that received it, through the predicates on every later tick; the
// invocation context is empty again between the ticks.
#include "worldarch_fixtures.h"

#include "common/archetypes/PlayerArchetype.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/events/collision_events.h"

#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"

#include <gtest/gtest.h>

namespace worldarch {
namespace {

// A prop whose link prepares its scripts.
class ScriptedPropArchetype : public vix::rtti::RTTI<ScriptedPropArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const override {
    entity->GetTypedComponent<tolv::ent::ScriptControllableInst>()->PrepareScripts();
  }
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// A player character without components of its own.
class BarePlayerArchetype : public vix::rtti::RTTI<BarePlayerArchetype, tolv::PlayerArchetype> {
public:
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity*) const override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

TEST(ScriptStartedByACollision, SeesTheCollisionOnEveryLaterTick) {
  InitializeOnce();
  ServeScript("collision_ticks.qsc");
  CodeScene scene;
  auto* scripts = new tolv::ent::ScriptControllableData();
  scripts->GetScriptMap().insert(P("player_collide"), vix::file::Path("data://script/collision_ticks.qsc"));
  scene.Place("crate", scene.AddArchetype("crate_kind", {scripts, new tolv::ent::VariablesComponentData()},
                                          new ScriptedPropArchetype()));
  scene.Place("/player/grix", scene.AddArchetype("grix_kind", {}, new BarePlayerArchetype()));
  const std::string printed = scene.Start();
  vix::ent::Entity* crate = scene.Find("crate");
  auto& context = *vix::rtti::downcast<tolv::TolvScriptInvokationContext*>(
      vix::AppContextStack::GetRef().GetCurrentApplication()->GetInvokationContext());

  {
    tolv::ent::event::CollisionEvent collision;
    collision.SetSourceEntity(scene.Find("/player/grix"));
    collision.SetSourceCollisionPrimitiveKey(P("body"));
    collision.SetDestCollisionPrimitiveKey(P("box"));
    crate->Notify(&collision);
  } // the sender's event is gone: the script keeps its own copy
  EXPECT_EQ(context.GetDepth(), 0u);

  auto* component = crate->GetTypedComponent<tolv::ent::ScriptControllableInst>();
  auto* variables = crate->GetTypedComponent<tolv::ent::VariablesComponentInst>();
  testing::internal::CaptureStdout();
  for (int frame = 0; frame < 4; ++frame) {
    scene.Scene().mfDeltaTime = 0.1f;
    component->Update(&scene.Scene());
    EXPECT_EQ(context.GetDepth(), 0u) << frame;
  }
  const std::string ran = testing::internal::GetCapturedStdout();
  for (const char* tick : {"tick0", "tick1", "tick2", "tick3"})
    EXPECT_TRUE(variables->IsVariable(P(tick), P("seen"))) << tick << "\n" << printed << ran;
}

} // namespace
} // namespace worldarch

VIX_RTTI_IMPLEMENT(worldarch::ScriptedPropArchetype, "WorldArchTestScriptedProp");
VIX_RTTI_IMPLEMENT(worldarch::BarePlayerArchetype, "WorldArchTestBarePlayer");
