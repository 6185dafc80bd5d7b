// The game camera (family "camera"): keeps the camera component of its
// entity trained on the followed entities. The world controller fills the
// followed entities, copies its camera lock into it every frame and switches
// it back on when a cinematic ends; the cinematic camera switches it off.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/vixvector.h"

namespace tolv::ent {

class CameraMovableData : public vix::rtti::RTTI<CameraMovableData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class CameraMovableInst
    : public vix::rtti::RTTI<CameraMovableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  CameraMovableInst(const CameraMovableData* data, vix::ent::Entity* entity);

  bool Notify(const vix::event::Event*) override { return false; }

  // Appends the entity to the followed entities (no duplicate check).
  void SetTarget(vix::ent::Entity* entity) { mTargets.push_back(entity); }

  const CameraMovableData* mpData;
  vix::vector<vix::ent::Entity*> mTargets;
  // The per-frame update runs only while set.
  bool mbEnabled = true;
  // The world controller's "LockCamera", copied every frame.
  bool mbLocked = false;
};

} // namespace tolv::ent
