// The game camera: followed centroid, sector choice, eye goal and springs.
#include "common/components/camera/CameraMovable.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraSector.h"
#include "common/components/control/DataFault.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/object/AABox.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectFunctor.h"

#include <algorithm>

namespace tolv::ent {

using Vec3 = vix::TVector3<float>;

void CameraMovableData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "camera");
  GetClassStatic()->Description().AddProperty(
      "ToolCameraData",
      vix::reflect::Owning(new vix::reflect::DirectObjectVectorPropertyType<SectorList>(&CameraMovableData::mSectors)));
}

// The sectors belong to this object. CameraMovableInst reads them through its data pointer and
// deletes none of them.
CameraMovableData::~CameraMovableData() {
  for (CameraSector* sector : mSectors)
    delete sector;
}

vix::ent::ComponentInst* CameraMovableData::CreateComponent(vix::ent::Entity* entity) const {
  return new CameraMovableInst(this, entity);
}

// One semi-implicit Euler step: the velocity is updated first and the position then moves with the
// new velocity, which keeps a stiff spring steadier than moving with the old one. At rest on the
// goal both force terms are zero, so the spring stays put.
void CameraSpring::Step(float h) {
  const Vec3 displacement = mPosition - mGoal;
  const Vec3 force = displacement * (-(mfStiffness * mfScale)) - mVelocity * mfDamping;
  mVelocity = mVelocity + (force / mfMass) * h;
  mPosition = mPosition + mVelocity * h;
}

void CameraMovableInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetTarget", MakeObjectFunctor(&CameraMovableInst::SetTarget));
  d.AddFunctor("GetAzimuth", MakeObjectFunctor(&CameraMovableInst::GetAzimuth));
}

CameraMovableInst::CameraMovableInst(const CameraMovableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data) {
  // With mfScale at 1 both springs are damped beyond the critical value 2*sqrt(stiffness*mass), so
  // they settle without swinging: here 2*sqrt(1000*10) = 200 against 1000, and for the eye
  // 2*sqrt(400*100) = 400 against 1000.
  mLookAtSpring.mfMass = 10.0f;
  mLookAtSpring.mfStiffness = 1000.0f;
  mLookAtSpring.mfDamping = 1000.0f;
  mEyeSpring.mfMass = 100.0f;
  mEyeSpring.mfStiffness = 400.0f;
  mEyeSpring.mfDamping = 1000.0f;
}

// The loop runs on after a hit, so where sectors overlap the last one in the list wins. Only
// usable sectors are returned, which lets DoUpdate sample the curves and ClampToSector read the
// box without further checks.
const CameraSector* CameraMovableInst::FindSector(const Vec3& p) {
  const CameraMovableData::SectorList& sectors = data->GetSectors();
  if (mWarned.size() < sectors.size())
    mWarned.resize(sectors.size(), false);
  const CameraSector* current = nullptr;
  for (size_t i = 0; i < sectors.size(); i++) {
    const CameraSector* sector = sectors[i];
    if (sector == nullptr || !sector->IsUsable()) {
      // The flag is kept per sector index, so a bad sector is reported once by this instance and
      // not on each frame.
      if (!mWarned[i]) {
        mWarned[i] = true;
        vixprintf("WARNING: camera sector %zu of entity '%s' has no box with x and z extent or lacks a curve; "
                  "it is never current\n",
                  i, GetEntity()->GetName().c_str() != nullptr ? GetEntity()->GetName().c_str() : "");
      }
      continue;
    }
    if (sector->Contains(p))
      current = sector;
  }
  return current;
}

// The eye is left alone while its x and z lie in the current sector or in another sector's box, so
// it may pass between neighbours. Otherwise all three axes are clamped: with a box of 0..10 on
// each axis, an eye at (12, 30, 5) becomes (10, 10, 5).
void CameraMovableInst::ClampToSector(const CameraSector& current, Vec3& eye) const {
  if (current.Contains(eye))
    return;
  for (const CameraSector* other : data->GetSectors()) {
    if (other != nullptr && other != &current && other->Contains(eye))
      return;
  }
  const Vec3& lo = current.mpBox->Min();
  const Vec3& hi = current.mpBox->Max();
  eye.x = std::clamp(eye.x, lo.x, hi.x);
  eye.y = std::clamp(eye.y, lo.y, hi.y);
  eye.z = std::clamp(eye.z, lo.z, hi.z);
}

void CameraMovableInst::DoUpdate(vix::ent::SceneInst* scene) {
  if (!mbEnabled || data->GetSectors().empty() || mTargets.empty())
    return;
  const float dt = scene->mfDeltaTime;

  Vec3 sum(0.0f, 0.0f, 0.0f);
  int counted = 0;
  for (vix::ent::Entity* target : mTargets) {
    if (target == nullptr)
      continue;
    // A player who is not active does not pull the centroid; targets that are not players count
    // regardless.
    if (WorldControllerInst::IsPlayer(target) && !IsActivePlayer(target))
      continue;
    sum = sum + target->GetPosition();
    counted++;
  }
  if (counted == 0)
    return;
  const Vec3 centroid = sum / float(counted);

  const CameraSector* current = FindSector(centroid);
  mLookAtSpring.mGoal = centroid;
  // With no current sector the eye goal keeps its last value, while the look-at goal still follows
  // the centroid.
  if (current != nullptr) {
    mEyeSpring.mGoal = centroid + current->ComputeEyeOffset(centroid);
    ClampToSector(*current, mEyeSpring.mGoal);
  }

  // The first update that gets this far puts both springs straight on their goals, so the shot
  // does not begin with a sweep from their initial positions.
  if (!mbPlaced) {
    mEyeSpring.mPosition = mEyeSpring.mGoal;
    mLookAtSpring.mPosition = mLookAtSpring.mGoal;
    mbPlaced = true;
  }

  if (dt > 0.0f) {
    // The springs advance in fixed steps, so their response does not depend on one long
    // integration step. The count is rounded up and no remainder is carried over: a frame of 2.5
    // steps runs 3.
    float remaining = dt;
    do {
      mEyeSpring.Step(kStep);
      mLookAtSpring.Step(kStep);
      remaining -= kStep;
    } while (remaining > 0.0f);
  }

  CameraComponentInst* camera = GetEntity()->GetTypedComponent<CameraComponentInst>();
  if (camera == nullptr) {
    ReportDataFault("a camera movable needs a camera component", GetEntity());
    return;
  }
  camera->SetUpVector(Vec3(0.0f, 1.0f, 0.0f));
  camera->SetEye(mEyeSpring.mPosition);
  camera->SetLookat(mLookAtSpring.mPosition);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraMovableData, "CameraMovableData");
VIX_RTTI_IMPLEMENT(tolv::ent::CameraMovableInst, "CameraMovableInst");
