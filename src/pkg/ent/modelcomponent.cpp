/*
 * Puts a model on an entity. The data object exposes the model to reflection and the editor and
 * makes one instance per entity; the instance wraps the model in its own XgmModelInst and
 * registers a drawable, which SceneInst::QueueDrawables later queues.
 */
#include "pkg/ent/modelcomponent.h"

#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::ent {

void ModelComponentData::Describe() {
  auto* clazz = GetClassStatic();
  ComponentDataClass::SetFamily(clazz, "drawable");
  auto& description = clazz->Description();
  description.AddProperty("Model", new reflect::DirectObjectPropertyType<lev2::XgmModel*>(
                                       &ModelComponentData::mpModel));
  description.AnnotateProperty("Model", "editor.class", "ged.factory.assetlist");
  description.AnnotateProperty("Model", "editor.assettype", "xgmodel");
  description.AnnotateProperty("Model", "editor.assetclass", "xgmodel");
  description.AddProperty("AlwaysVisible", new reflect::DirectObjectPropertyType<bool>(
                                               &ModelComponentData::mbAlwaysVisible));
}

ComponentInst* ModelComponentData::CreateComponent(Entity* entity) const {
  return new ModelComponentInst(this, entity);
}

ModelComponentInst::ModelComponentInst(const ModelComponentData* data, Entity* entity)
    : RTTIType(data, entity), mpData(data), mDrawable(entity) {
  lev2::XgmModel* model = data->GetModel();
  // Without a model nothing is registered, so an entity with no other drawable gets the box that
  // QueueDrawables queues outside mode 2.
  if (model == nullptr)
    return;
  auto* inst = new lev2::XgmModelInst(model);
  mDrawable.SetModelInst(inst);
  // The entity receives the address of a member, so this component must live as long as that list
  // is used.
  entity->AddDrawable(&mDrawable);
  mDrawable.SetOwner(entity);
  inst->RefLocalPose().BindPose();
  inst->RefLocalPose().ApplyBlends();
}

// The constructor allocated the model instance, and this component frees it.
ModelComponentInst::~ModelComponentInst() { delete mDrawable.GetModelInst(); }

} // namespace vix::ent

VIX_RTTI_IMPLEMENT(vix::ent::ModelComponentData, "ModelComponentData");
VIX_RTTI_IMPLEMENT(vix::ent::ModelComponentInst, "ModelComponentInst");
