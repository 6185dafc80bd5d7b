#include "common/components/camera/CameraComponent.h"

namespace tolv::ent {

void CameraComponentData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "frustum"); }

vix::ent::ComponentInst* CameraComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new CameraComponentInst(this, entity);
}

CameraComponentInst::CameraComponentInst(const CameraComponentData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), data(data), mEye(0.0f, 500.0f, 500.0f), mTarget(0.0f, 0.0f, 0.0f),
      mUp(0.0f, 1.0f, 0.0f) {}

void CameraComponentInst::ClearFrameLists() {
  mpFamilyLists = nullptr;
  mpVisibleDrawables = nullptr;
  mpFarAudioComponents = nullptr;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraComponentData, "CameraComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::CameraComponentInst, "CameraComponentInst");
