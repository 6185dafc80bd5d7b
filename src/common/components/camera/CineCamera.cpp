// The cinematic camera pair.
#include "common/components/camera/CineCamera.h"

namespace tolv::ent {

void CineCameraMovableData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "camera"); }

vix::ent::ComponentInst* CineCameraMovableData::CreateComponent(vix::ent::Entity* entity) const {
  return new CineCameraMovableInst(this, entity);
}

CineCameraMovableInst::CineCameraMovableInst(const CineCameraMovableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CineCameraMovableData, "CineCameraMovableData");
VIX_RTTI_IMPLEMENT(tolv::ent::CineCameraMovableInst, "CineCameraMovableInst");
