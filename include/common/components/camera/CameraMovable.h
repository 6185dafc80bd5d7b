// The game camera (family "camera"): keeps the camera component of its
// entity trained on the followed entities. Eye and look-at point chase their
// goals as damped springs integrated in fixed 0.005-second steps; the camera
// sectors of the data choose from which direction and distance the eye looks
// at the centroid of the followed group. The world controller fills the
// followed entities, copies its camera lock into it every frame and switches
// it back on when a cinematic ends; the cinematic camera switches it off.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <vector>

namespace tolv::ent {

class CameraSector;

class CameraMovableData : public vix::rtti::RTTI<CameraMovableData, vix::ent::ComponentData> {
public:
  using SectorList = vix::vector<CameraSector*>;

  static void Describe();

  CameraMovableData() = default;
  // The sectors are owned.
  ~CameraMovableData() override;
  CameraMovableData(const CameraMovableData&) = delete;
  CameraMovableData& operator=(const CameraMovableData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  const SectorList& GetSectors() const { return mSectors; }
  // Appends a sector, taking ownership.
  void AddSector(CameraSector* sector) { mSectors.push_back(sector); }

private:
  SectorList mSectors;
};

// A damped spring pulling a point toward its goal.
struct CameraSpring {
  float mfScale = 1.0f;
  vix::TVector3<float> mGoal;
  vix::TVector3<float> mPosition;
  vix::TVector3<float> mVelocity;
  float mfMass;
  float mfStiffness;
  float mfDamping;

  // One explicit step of h seconds: the velocity first, then the position
  // with the new velocity.
  void Step(float h);
};

class CameraMovableInst
    : public vix::rtti::RTTI<CameraMovableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static constexpr float kStep = 0.005f;

  static void Describe();

  CameraMovableInst(const CameraMovableData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event*) override { return false; }

  // Appends the entity to the followed entities (no duplicate check: an
  // entity added twice weighs twice).
  void SetTarget(vix::ent::Entity* entity) { mTargets.push_back(entity); }
  void AddTarget(vix::ent::Entity* entity) { SetTarget(entity); }
  const float& GetAzimuth() const { return mfAzimuth; }

  // The last usable sector of the data containing the point; null for none.
  const CameraSector* FindSector(const vix::TVector3<float>& p);
  // Leaves an eye goal inside the current sector or inside any other
  // sector's x-z extent; clamps it into the current box otherwise.
  void ClampToSector(const CameraSector& current, vix::TVector3<float>& eye) const;

  const CameraMovableData* data;
  vix::vector<vix::ent::Entity*> mTargets;
  CameraSpring mLookAtSpring;
  CameraSpring mEyeSpring;
  bool mbPlaced = false;
  float mfAzimuth = 0.0f;
  bool mbEnabled = true;
  // The world controller's "LockCamera", copied every frame; the camera
  // itself does not read it.
  bool mbLocked = false;

private:
  // Sectors already reported as unusable, by index.
  std::vector<bool> mWarned;
};

} // namespace tolv::ent
