// The model component: its data names a model asset, its instance gives the
// entity a model instance and the model drawable that queues it.
#pragma once

#include "pkg/ent/component.h"
#include "pkg/ent/drawable.h"

namespace vix::lev2 {
class XgmModel;
}

namespace vix::ent {

// Family "drawable".
class ModelComponentData : public rtti::RTTI<ModelComponentData, ComponentData> {
public:
  static void Describe();

  ComponentInst* CreateComponent(Entity* entity) const override;

  lev2::XgmModel* GetModel() const { return mpModel; }
  void SetModel(lev2::XgmModel* model) { mpModel = model; }
  // Read by the camera component: such an entity always counts as in view.
  bool IsAlwaysVisible() const { return mbAlwaysVisible; }
  void SetAlwaysVisible(bool visible) { mbAlwaysVisible = visible; }

private:
  lev2::XgmModel* mpModel = nullptr; // an asset, not owned
  bool mbAlwaysVisible = false;
};

// Without a model in its data the drawable is not registered and nothing is
// drawn; with one, the drawable (owner: the entity) draws a model instance
// in bind pose that the component owns.
class ModelComponentInst : public rtti::RTTI<ModelComponentInst, ComponentInst, rtti::AbstractPolicy> {
public:
  ModelComponentInst(const ModelComponentData* data, Entity* entity);
  ~ModelComponentInst() override;
  ModelComponentInst(const ModelComponentInst&) = delete;
  ModelComponentInst& operator=(const ModelComponentInst&) = delete;

  const ModelComponentData* GetModelData() const { return mpData; }
  ModelDrawable& GetModelDrawable() { return mDrawable; }
  const ModelDrawable& GetModelDrawable() const { return mDrawable; }

private:
  const ModelComponentData* mpData;
  ModelDrawable mDrawable;
};

} // namespace vix::ent
