// Triggers (the named boolean inputs of a machine, one value per running
// instance), the trigger event that announces a rise or a change, and the
// tick event that sweeps momentary triggers back to false.
#pragma once

#include "pkg/chsm/component.h"

namespace vix::chsm {

class TickEvent;

class Trigger : public rtti::RTTI<Trigger, Component> {
public:
  static void Describe();

  struct InstanceData {
    bool mbValue = false;
  };

  Trigger() = default;
  Trigger(const PieceString& name, bool persistent);

  // A tick event goes to HandleTick; any other event to every child trigger.
  bool HandleEvent(ComponentInstance* instance, const event::Event* event) const override;
  // Children first, then the trigger's own slot.
  void DoDataReferences(IDataReferenceOperation& op) override;
  // Resets a momentary trigger, then sweeps the children.
  virtual bool HandleTick(ComponentInstance* instance, const TickEvent* tick) const;

  bool GetState(ComponentInstance* instance) const;
  // A rise, or any change of a persistent trigger, is announced through the
  // instance's owner (or the root's HandleEvent without owner).
  void SetState(ComponentInstance* instance, bool value) const;
  void Activate(ComponentInstance* instance) const { SetState(instance, true); }
  void Deactivate(ComponentInstance* instance) const { SetState(instance, false); }

  bool IsPersistent() const { return mbPersistent; }
  void SetPersistent(bool persistent) { mbPersistent = persistent; }
  const DataBlock::Reference<InstanceData>& GetDataReference() const { return mData; }

private:
  bool mbPersistent = false;
  DataBlock::Reference<InstanceData> mData;
};

class TriggerEvent : public rtti::RTTI<TriggerEvent, event::Event> {
public:
  static void Describe();

  TriggerEvent() = default;
  TriggerEvent(const Trigger* trigger, ComponentInstance* instance)
      : mpTrigger(trigger), mpInstance(instance) {}

  Object* Clone() const override { return new TriggerEvent(mpTrigger, mpInstance); }

  const Trigger* GetTrigger() const { return mpTrigger; }
  void SetTrigger(const Trigger* trigger) { mpTrigger = trigger; }
  ComponentInstance* GetInstance() const { return mpInstance; }
  void SetInstance(ComponentInstance* instance) { mpInstance = instance; }

private:
  const Trigger* mpTrigger = nullptr;
  ComponentInstance* mpInstance = nullptr;
};

// Made only in code, by the driver of a machine.
class TickEvent : public rtti::RTTI<TickEvent, event::Event, rtti::AbstractPolicy> {};

} // namespace vix::chsm

namespace vix::reflect {
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::Trigger);
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::ComponentInstance);
}
