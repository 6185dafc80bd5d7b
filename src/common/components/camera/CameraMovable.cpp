// The game camera pair.
#include "common/components/camera/CameraMovable.h"

#include "vix/reflect/ObjectFunctor.h"

namespace tolv::ent {

void CameraMovableData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "camera"); }

vix::ent::ComponentInst* CameraMovableData::CreateComponent(vix::ent::Entity* entity) const {
  return new CameraMovableInst(this, entity);
}

void CameraMovableInst::Describe() {
  GetClassStatic()->Description().AddFunctor("SetTarget", vix::reflect::MakeObjectFunctor(&CameraMovableInst::SetTarget));
}

CameraMovableInst::CameraMovableInst(const CameraMovableData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpData(data) {}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::CameraMovableData, "CameraMovableData");
VIX_RTTI_IMPLEMENT(tolv::ent::CameraMovableInst, "CameraMovableInst");
