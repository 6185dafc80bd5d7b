/*
 * Prints what script calls hand over, so that tests can compare calls by their output. Each
 * Describe adds methods to its class description under the names scripts use, or sets the
 * component family, and the macros at the end tie the classes to their type names. A script
 * reaches the shared probe object through ProbeResolver, while the ping component is created from
 * its data class and reached through its entity.
 */
#include "script_testing.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"

namespace scripttest {

void ScriptProbe::Describe() {
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("TakeFloat", vix::reflect::MakeObjectFunctor(&ScriptProbe::TakeFloat));
  d.AddFunctor("TakeInt", vix::reflect::MakeObjectFunctor(&ScriptProbe::TakeInt));
  d.AddFunctor("TakeBool", vix::reflect::MakeObjectFunctor(&ScriptProbe::TakeBool));
  d.AddFunctor("TakeVector", vix::reflect::MakeObjectFunctor(&ScriptProbe::TakeVector));
  d.AddFunctor("TakeObject", vix::reflect::MakeObjectFunctor(&ScriptProbe::TakeObject));
  d.AddFunctor("Me", vix::reflect::MakeObjectFunctor(&ScriptProbe::Me));
  d.AddFunctor("Echo", vix::reflect::MakeObjectFunctor(&ScriptProbe::Echo));
  d.AddFunctor("EchoInt", vix::reflect::MakeObjectFunctor(&ScriptProbe::EchoInt));
  d.AddFunctor("Note", vix::reflect::MakeObjectFunctor(&ScriptProbe::Note));
}

void ScriptProbe::TakeFloat(float value) { vixprintf("float %g\n", double(value)); }
// Handing the value back lets the call stand as an argument of another, and the printed line shows
// when it was evaluated.
float ScriptProbe::Note(float value) {
  vixprintf("note %g\n", double(value));
  return value;
}
void ScriptProbe::TakeInt(int value) { vixprintf("int %d\n", value); }
void ScriptProbe::TakeBool(bool value) { vixprintf("bool %d\n", int(value)); }
void ScriptProbe::TakeVector(vix::TVector3<float> v) {
  vixprintf("vector %g %g %g\n", double(v.x), double(v.y), double(v.z));
}
void ScriptProbe::TakeObject(vix::Object* object) {
  vixprintf("object %s\n", object == this ? "probe" : object == nullptr ? "null" : "other");
}

// Built on the first call and the same object afterwards, so tests can compare its address.
ScriptProbe& Probe() {
  static ScriptProbe sProbe;
  return sProbe;
}

void ScriptPingData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "scriptping");
}

vix::ent::ComponentInst* ScriptPingData::CreateComponent(vix::ent::Entity* entity) const {
  // The instance is given this data object, which therefore has to outlive it. The caller takes
  // over the new instance.
  return new ScriptPingInst(this, entity);
}

void ScriptPingInst::Describe() {
  GetClassStatic()->Description().AddFunctor("Ping", vix::reflect::MakeObjectFunctor(&ScriptPingInst::Ping));
}

void ScriptPingInst::Ping() { vixprintf("ping %s\n", GetEntityName().c_str()); }

vix::Object* ProbeResolver::Resolve(vix::PieceString name) {
  // The name must match exactly; others go on to the built-in resolver, so "Script" and "Math"
  // still work.
  if (name == vix::PieceString("Probe"))
    return &Probe();
  return IntrinsicNameResolver::Resolve(name);
}

} // namespace scripttest

VIX_RTTI_IMPLEMENT(scripttest::ScriptProbe, "ScriptProbe");
VIX_RTTI_IMPLEMENT(scripttest::ScriptPingData, "ScriptPingData");
VIX_RTTI_IMPLEMENT(scripttest::ScriptPingInst, "ScriptPingInst");
