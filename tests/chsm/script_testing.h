#pragma once

namespace scripttest {
void InitializeClassesOnce();
}

#include "pkg/ent/component.h"
#include "pkg/script/script.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace scripttest {

// A reflected object whose functors print what they receive.
class ScriptProbe : public vix::rtti::RTTI<ScriptProbe, vix::Object> {
public:
  static void Describe();
  void TakeFloat(float value);
  void TakeInt(int value);
  void TakeBool(bool value);
  void TakeVector(vix::TVector3<float> value);
  void TakeObject(vix::Object* object);
  vix::Object* Me() { return this; }
  vix::PoolString Echo(vix::PoolString text) { return text; }
  int EchoInt(int value) { return value; }
  // Prints "note <value>" and returns the value.
  float Note(float value);
};

ScriptProbe& Probe();

// A component kind whose instance has one script functor, "Ping", printing
// "ping <entity name>".
class ScriptPingData : public vix::rtti::RTTI<ScriptPingData, vix::ent::ComponentData> {
public:
  static void Describe();
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;
};

class ScriptPingInst
    : public vix::rtti::RTTI<ScriptPingInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();
  ScriptPingInst(const ScriptPingData* data, vix::ent::Entity* entity) : RTTI(data, entity) {}
  void Ping();
};

// Names "Probe" the probe; everything else as the intrinsic resolver does.
class ProbeResolver : public vix::script::IntrinsicNameResolver {
public:
  vix::Object* Resolve(vix::PieceString name) override;
};

} // namespace scripttest
