// The dataflow-driven particle item and its module.
#include "common/components/particle/ParticleModule.h"

#include "vix/reflect/ObjectPropertyObject.h"

namespace tolv::ent {

void psys_module::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("TestInPlug", new vix::reflect::AccessorObjectPropertyObject(&psys_module::AccessTestInPlug));
  description.AnnotateProperty("TestInPlug", "editor.class", "ged.factory.plug");
}

// The plug is given the address of this object's own mfPlugValue, so the two must live together.
psys_module::psys_module() : mTestInPlug(this, &mfPlugValue) {}

// The index is ignored: any number yields the one input plug. The const_cast is needed because
// this const method hands out a mutable plug.
vix::dataflow::inplugbase* psys_module::GetInput(int) const {
  return const_cast<vix::dataflow::inplug<float>*>(&mTestInPlug);
}

void ModParticleItem::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("Module", new vix::reflect::AccessorObjectPropertyObject(&ModParticleItem::AccessModule));
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::psys_module, "TolvPsysModule");
VIX_RTTI_IMPLEMENT(tolv::ent::ModParticleItem, "ModParticleItem");
