#pragma once

namespace scripttest {
void InitializeClassesOnce();
}

#include "pkg/script/script.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

namespace scripttest {

// A reflected object whose functors print what they receive.
class ScriptProbe : public vix::rtti::RTTI<ScriptProbe, vix::Object> {
public:
  static void Describe();
  void TakeFloat(float value);
  void TakeBool(bool value);
  void TakeVector(vix::TVector3<float> value);
  void TakeObject(vix::Object* object);
  vix::Object* Me() { return this; }
};

ScriptProbe& Probe();

// Names "Probe" the probe; everything else as the intrinsic resolver does.
class ProbeResolver : public vix::script::IntrinsicNameResolver {
public:
  vix::Object* Resolve(vix::PieceString name) override;
};

} // namespace scripttest
