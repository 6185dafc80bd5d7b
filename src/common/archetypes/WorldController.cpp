#include "common/archetypes/WorldController.h"

#include "common/archetypes/PlayerArchetype.h"

#include "vix/reflect/ObjectFunctor.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace tolv {

void WorldControllerData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "collide");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("ConveyorVelocity", new vix::reflect::DirectObjectPropertyType<vix::TVector2<float>>(
                                                  &WorldControllerData::mConveyorVelocity));
}

vix::ent::ComponentInst* WorldControllerData::CreateComponent(vix::ent::Entity* entity) const {
  return new WorldControllerInst(this, entity);
}

void WorldControllerInst::Describe() {
  using vix::reflect::MakeObjectFunctor;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("IsConveyorEnabled", MakeObjectFunctor(&WorldControllerInst::IsConveyorEnabled));
  d.AddFunctor("SetConveyorEnabled", MakeObjectFunctor(&WorldControllerInst::SetConveyorEnabled));
}

WorldControllerInst::WorldControllerInst(const WorldControllerData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mData(data) {}

bool WorldControllerInst::EntityIsPlayer(const vix::ent::Entity* entity) const { return IsPlayerEntity(entity); }

bool WorldControllerInst::EntityIsEnemy(const vix::ent::Entity*) const { return false; }

// Until the controller hand-over is built, every slot of a present player
// counts as controlled.
bool WorldControllerInst::SlotHasController(int32_t slot) const {
  return slot >= 0 && slot < int32_t(mPlayers.size());
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::WorldControllerData, "WorldControllerData");
VIX_RTTI_IMPLEMENT(tolv::WorldControllerInst, "WorldControllerInst");
