// The world archetype: composing the world entity's defaults, linking and
// starting the world entity.
#include "common/archetypes/WorldArchetype.h"

#include "common/archetypes/WorldController.h"
#include "common/archetypes/WorldShell.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/audio/AudioManager.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/camera/CineCamera.h"
#include "common/components/collide/NavMesh.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/components/hud/HudComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/menu/hud.h"

#include "pkg/ent/componenttable.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/rtti/Class.h"

#include <memory>

namespace tolv {

namespace {

// Adds a default data of each class the table lacks, exact class, in order.
template <typename... DataClasses> void AddDefaults(vix::ent::ComponentDataTable& table) {
  auto add = [&]<typename T>() {
    if (table.GetTypedData<T>() == nullptr)
      table.AddComponent(new T());
  };
  (add.template operator()<DataClasses>(), ...);
}

// The debug drawable of a world entity and its user data: the archetype and
// the entity it draws for. The world controller keeps it for the entity's
// life; the entity only lists the drawable.
struct WorldDebugDrawable {
  WorldDebugDrawable(const WorldArchetype* archetype, vix::ent::Entity* entity)
      : mpArchetype(archetype), mpEntity(entity), mDrawable(entity) {}
  const WorldArchetype* mpArchetype;
  vix::ent::Entity* mpEntity;
  vix::ent::CallbackDrawable mDrawable;
};

// The scene is the game's own scene class (or derived from it).
bool IsGameScene(const vix::ent::SceneInst* scene) {
  static vix::rtti::Class* const sGameScene = vix::rtti::Class::FindClass("TolvSceneInst");
  return scene != nullptr && sGameScene != nullptr && scene->GetClass()->IsSubclassOf(sGameScene);
}

HUDManager* Hud() {
  WorldShell& shell = WorldShell::Get();
  return shell.mHud != nullptr ? shell.mHud() : nullptr;
}

} // namespace

void WorldArchetype::LinkClass() { (void)GetClassStatic(); }

void WorldArchetype::DoCompose() {
  vix::ent::ComponentDataTable& table = GetComponentDataTable();
  AddDefaults<WorldControllerData, ent::ScriptControllableData, ent::CineCameraMovableData,
              ent::CameraMovableData, ent::CameraComponentData,
              ent::LightingManagerComponentData, ent::NavMeshData, ent::AudioStreamComponentData,
              ent::AudioEffectComponentData, ent::AudioManagerComponentData, ent::HudComponentData,
              ent::VariablesComponentData>(table);
  ent::NavMeshData* nmd = table.GetTypedData<ent::NavMeshData>();
  VIX_ASSERT(nmd);
  if (!nmd->IsLoaded())
    nmd->Load();
}

void WorldArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const {
  // The world controller owns the drawable: without one (a table composed
  // elsewhere) nothing could keep it, and the entity gets none.
  if (auto* world = entity->GetTypedComponent<WorldControllerInst>()) {
    auto debug = std::make_shared<WorldDebugDrawable>(this, entity);
    debug->mDrawable.SetRenderCallback(&WorldArchetype::DebugDrawCallback);
    debug->mDrawable.SetUserData(reinterpret_cast<uintptr_t>(debug.get()));
    debug->mDrawable.SetSortKey(kDebugSortKey);
    entity->AddDrawable(&debug->mDrawable);
    world->KeepDebugDrawable(debug);
  }

  if (auto* variables = entity->GetTypedComponent<ent::VariablesComponentInst>()) {
    const vix::ent::EntData* placed = entity->GetEntData();
    if (placed != nullptr)
      for (const auto& [name, value] : placed->GetVariableMap())
        variables->SetVariable(name, value);
  }
  if (auto* scripts = entity->GetTypedComponent<ent::ScriptControllableInst>())
    scripts->PrepareScripts();
}

void WorldArchetype::DoStartEntity(vix::ent::SceneInst* scene, const vix::TMatrix4<float>&,
                                   vix::ent::Entity* entity) const {
  auto* world = entity->GetTypedComponent<WorldControllerInst>();
  VIX_ASSERT(world != nullptr);
  world->Startup(scene);
  HUDManager* hud = Hud();
  if (auto* scripts = entity->GetTypedComponent<ent::ScriptControllableInst>()) {
    const vix::PoolString kDebugCine = vix::AddPooledLiteral("debugcine");
    const vix::PoolString kStartup = vix::AddPooledLiteral("startup");
    if (!IsGameScene(scene) && scripts->HasScripts(kDebugCine)) {
      world->SetDebugCinePending(true);
      if (hud != nullptr)
        hud->mbShowHud = false;
      return;
    }
    scripts->StartScripts(kStartup);
  }
  // The level's script shows the display again when the game play starts.
  if (hud != nullptr)
    hud->mbShowHud = false;
}

void WorldArchetype::DebugDrawCallback(vix::lev2::RenderDrawContext&, vix::lev2::GfxTarget* target,
                                       const vix::lev2::CallbackRenderable* renderable) {
  const auto* debug = reinterpret_cast<const WorldDebugDrawable*>(renderable->mUserData);
  if (debug != nullptr)
    debug->mpArchetype->DebugDraw(target, debug->mpEntity);
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::WorldArchetype, "WorldArchetype");
