#include "archetype_steps.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/lighting/Lighting.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/mem/system_heap.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/math/transform.h"

#include <vector>

namespace tolv::archetype {

void AnnotateModelProperty(vix::reflect::Description& description) {
  description.AnnotateProperty("Model", "editor.class", "ged.factory.oldassetlist");
  description.AnnotateProperty("Model", "editor.assettype", "xgmodel");
  description.AnnotateProperty("Model", "editor.visible", "false");
}

vix::lev2::XgmModel* ModelFromObject(vix::rtti::ICastable* object, const vix::ent::Archetype& archetype) {
  if (object == nullptr)
    return nullptr;
  if (auto* model = static_cast<vix::lev2::XgmModel*>(vix::lev2::XgmModel::GetClassStatic()->Cast(object)))
    return model;
  const vix::PoolString name = archetype.GetName();
  vixprintf("ERROR: archetype \"%s\": \"Model\" names an object of class \"%s\", not a model\n",
            name.IsSet() ? name.c_str() : "", object->GetClass()->Name().c_str());
  // The object may be an asset of its set, an object of the file held
  // elsewhere, or one the reader made for this property alone: nobody can
  // tell which, so it is neither deleted nor forgotten. The list is never
  // read; it keeps the objects reachable. It outlives the level whose memory
  // is current here, so it is program memory.
  vix::SystemHeapScope programMemory;
  static auto* sRefused = new std::vector<vix::rtti::ICastable*>();
  sRefused->push_back(object);
  return nullptr;
}

void LinkCharacter(vix::ent::Entity* entity) {
  if (auto* scripts = entity->GetTypedComponent<ent::ScriptControllableInst>())
    scripts->PrepareScripts();
  auto* modelcinst = entity->GetTypedComponent<vix::ent::ModelComponentInst>();
  VIX_ASSERT(modelcinst);
  auto* animatableInst = entity->GetTypedComponent<ent::SimpleAnimatableInst>();
  VIX_ASSERT(animatableInst);
  animatableInst->SetModelInst(modelcinst->GetModelDrawable().GetModelInst());
  if (auto* chsm = entity->GetTypedComponent<ent::ChsmControllableInst>())
    chsm->BindMachine();
}

void LinkLight(vix::ent::SceneInst* scene, vix::ent::Entity* entity) {
  vix::ent::Entity* world = scene != nullptr ? scene->FindEntity(vix::AddPooledString("world")) : nullptr;
  auto* manager = world != nullptr ? world->GetTypedComponent<ent::LightingManagerComponentInst>() : nullptr;
  const auto* lighting = entity->GetTypedComponent<ent::LightingComponentInst>();
  vix::lev2::Light* light = lighting != nullptr ? lighting->GetLight() : nullptr;
  if (manager == nullptr || light == nullptr)
    return;
  // A light registered twice would be lit twice: the second link is skipped.
  // A full container is refused by the manager with its own warning.
  const vix::lev2::LightContainer& container = manager->GetLightManager().GetLightContainer();
  for (int i = 0; i < container.GetNumLights(); ++i)
    if (container.GetLight(i) == light) {
      const vix::PoolString name = entity->GetName();
      vixprintf("WARNING: light of entity \"%s\" not added: it is registered already\n",
                name.IsSet() ? name.c_str() : "");
      return;
    }
  manager->AddLight(light, entity);
}

void StartStartupScripts(vix::ent::Entity* entity) {
  if (auto* scripts = entity->GetTypedComponent<ent::ScriptControllableInst>())
    scripts->StartScripts(vix::AddPooledString("startup"));
}

void PlaceEntity(vix::ent::Entity* entity, const vix::TMatrix4<float>& placement) {
  if (vix::ITransform3D* transform = entity->GetDagNode().GetTransformNode().GetTransform())
    transform->SetMatrix(placement);
}

} // namespace tolv::archetype
