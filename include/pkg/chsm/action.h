// Actions: the outputs of a machine, listed in a state's entry and exit
// actions and posted by pointer to the instance's queue. Four kinds act on
// the machine itself; the event action carries an event out to the owner.
#pragma once

#include "pkg/chsm/trigger.h"

namespace vix::chsm {

// Actions read from a file are recorded by a read scope (see readscope.h).
class Action : public rtti::RTTI<Action, event::Event> {
public:
  ~Action() override;
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;
};

class RepostTriggerAction : public rtti::RTTI<RepostTriggerAction, Action> {
public:
  static void Describe();
  RepostTriggerAction();
  explicit RepostTriggerAction(const PieceString& path);

  const PoolString& GetTrigger() const { return mTrigger; }
  void SetTrigger(const PieceString& path) { mTrigger = AddPooledString(path); }

private:
  PoolString mTrigger;
};

class ActivateTriggerAction : public rtti::RTTI<ActivateTriggerAction, Action> {
public:
  static void Describe();
  ActivateTriggerAction();
  ActivateTriggerAction(const PieceString& path, bool value);

  // A direct copy: same path and value.
  Object* Clone() const override { return new ActivateTriggerAction(mTrigger, mbActivate); }

  const PoolString& GetTrigger() const { return mTrigger; }
  void SetTrigger(const PieceString& path) { mTrigger = AddPooledString(path); }
  bool GetActivate() const { return mbActivate; }
  void SetActivate(bool value) { mbActivate = value; }

private:
  PoolString mTrigger;
  bool mbActivate = true;
};

// Made only in code: the class has no factory.
class ActivateActualTriggerAction
    : public rtti::RTTI<ActivateActualTriggerAction, Action, rtti::AbstractPolicy> {
public:
  static void Describe();
  ActivateActualTriggerAction(const Trigger* trigger, bool value)
      : mpTrigger(trigger), mbActivate(value) {}

  const Trigger* GetTrigger() const { return mpTrigger; }
  void SetTrigger(const Trigger* trigger) { mpTrigger = trigger; }
  bool GetActivate() const { return mbActivate; }
  void SetActivate(bool value) { mbActivate = value; }

private:
  const Trigger* mpTrigger;
  bool mbActivate;
};

class GotoStateAction : public rtti::RTTI<GotoStateAction, Action> {
public:
  static void Describe();
  GotoStateAction();
  explicit GotoStateAction(const PieceString& path);

  const PoolString& GetStatePath() const { return mState; }
  void SetStatePath(const PieceString& path) { mState = AddPooledString(path); }

private:
  PoolString mState;
};

// The event is part of the machine's file; the driver hands that very object
// to the owner.
class EventAction : public rtti::RTTI<EventAction, Action> {
public:
  static void Describe();
  EventAction() = default;
  explicit EventAction(event::Event* event) : mpEvent(event) {}
  ~EventAction() override;

  event::Event* GetEvent() const { return mpEvent; }

private:
  // The "Event" property: an event read in place of the one the action
  // holds (a damaged file) leaves the old one to the read's scope.
  void GetEventValue(event::Event*& out) const { out = mpEvent; }
  void SetEventValue(event::Event* const& event);

  event::Event* mpEvent = nullptr;
};

} // namespace vix::chsm

namespace vix::reflect {
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::Action);
}
