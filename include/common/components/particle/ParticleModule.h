// The dataflow-driven particle item: an item that carries one dataflow module
// with a single float input. It is complete as data (made by name, read and
// written with its module) but builds no particle system.
#pragma once

#include "common/components/particle/ParticleControllable.h"
#include "vix/dataflow/module.h"
#include "vix/dataflow/plug.h"

namespace tolv::ent {

class psys_module : public vix::rtti::RTTI<psys_module, vix::dataflow::module, vix::rtti::AbstractPolicy> {
public:
  static void Describe();
  psys_module();
  psys_module(const psys_module&) = delete;
  psys_module& operator=(const psys_module&) = delete;

  void OnInputDirty(vix::dataflow::inplugbase*) override {}
  void OnOutputDirty(vix::dataflow::outplugbase*) override {}
  int GetNumInputs() const override { return 1; }
  int GetNumOutputs() const override { return 0; }
  // The one input, whatever the index.
  vix::dataflow::inplugbase* GetInput(int) const override;
  vix::dataflow::outplugbase* GetOutput(int) const override { return nullptr; }

  vix::dataflow::inplug<float>& RefTestInPlug() { return mTestInPlug; }
  float GetPlugValue() const { return mfPlugValue; }
  void SetPlugValue(float value) { mfPlugValue = value; }

private:
  vix::Object* AccessTestInPlug() { return &mTestInPlug; }

  vix::dataflow::inplug<float> mTestInPlug;
  float mfPlugValue = 0.0f; // the value while nothing is connected
};

class ModParticleItem : public vix::rtti::RTTI<ModParticleItem, ParticleItemBase> {
public:
  static void Describe();

  // No system: the controllable skips this item.
  TolvParticleSystem* CreateSystem(vix::ent::Entity*) const override { return nullptr; }

  psys_module& RefModule() { return mModule; }

private:
  vix::Object* AccessModule() { return &mModule; }

  psys_module mModule;
};

} // namespace tolv::ent
