// The cinematic camera (family "camera"): drives the camera along scripted
// paths during cut scenes. The world controller resets it when a cinematic
// starts and clears its playing flag when game play resumes.
#pragma once

#include "pkg/ent/component.h"

namespace tolv::ent {

class CineCameraMovableData : public vix::rtti::RTTI<CineCameraMovableData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class CineCameraMovableInst
    : public vix::rtti::RTTI<CineCameraMovableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe() {}

  CineCameraMovableInst(const CineCameraMovableData* data, vix::ent::Entity* entity);

  bool Notify(const vix::event::Event*) override { return false; }

  // Forgets the path being built or run.
  void Reset() { mpRelativeEntity = nullptr; }

  const CineCameraMovableData* mpData;
  // Entity whose position is added to eye and look-at point.
  vix::ent::Entity* mpRelativeEntity = nullptr;
  // The component drives the camera.
  bool mbPlaying = false;
};

} // namespace tolv::ent
