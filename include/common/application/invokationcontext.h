// The script invocation context: which event is being handled and which
// entity received it, as two parallel stacks that every event handling and
// every script tick brackets with PushEvent and PopEvent. Scripts reach it as
// "Invokation" through the application, where its predicates tell a script
// about the event it runs for.
#pragma once

#include "common/application/rootallocator.h"

#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix::event {
class Event;
}
namespace vix::ent {
class Entity;
}

namespace tolv {

class TolvScriptInvokationContext : public vix::rtti::RTTI<TolvScriptInvokationContext, vix::Object> {
public:
  // Pools the names and keys the predicates compare with, then registers
  // the predicates in order.
  static void Describe();

  TolvScriptInvokationContext() = default;
  // Deletes the event clones still held and the trigger events scripts made
  // but never handed on.
  ~TolvScriptInvokationContext() override;
  TolvScriptInvokationContext(const TolvScriptInvokationContext&) = delete;
  TolvScriptInvokationContext& operator=(const TolvScriptInvokationContext&) = delete;

  // Pushes a clone of the event (null stays null) and the receiver (not owned).
  void PushEvent(const vix::event::Event* event, vix::ent::Entity* receiver);
  // Deletes the top event clone and removes the top of both stacks.
  void PopEvent();

  // The tops; null when the stacks are empty.
  const vix::event::Event* GetEvent() const;
  vix::ent::Entity* GetReceiver() const;

  size_t GetDepth() const { return mEventStack.size(); }

  // Predicates; each answers false without a top event unless noted.
  // The receiver's name equals the argument (needs no event).
  bool IsReceiver(vix::PoolString name) const;
  bool IsCollision() const;
  bool IsPlayerCollided() const;
  bool IsGrixCollided() const;
  bool IsKeshCollided() const;
  bool IsTobbleCollided() const;
  bool IsQuorrCollided() const;
  bool IsRocketCollided() const;
  bool IsEnemyCollided() const;
  bool IsCollided(vix::PoolString name) const;
  bool IsAttack() const;
  bool IsPlayerAttacked() const;
  bool IsGrixAttacked() const;
  bool IsKeshAttacked() const;
  bool IsTobbleAttacked() const;
  bool IsQuorrAttacked() const;
  bool IsRocketAttacked() const;
  bool IsEnemyAttacked() const;
  bool IsAttacked(vix::PoolString name) const;
  bool IsPlayerAttacker() const;
  bool IsGrixAttacker() const;
  bool IsKeshAttacker() const;
  bool IsQuorrAttacker() const;
  bool IsTobbleAttacker() const;
  bool IsEnemyAttacker() const;
  bool IsAttacker(vix::PoolString name) const;
  // The top event is a trigger event of that trigger path whose trigger is in
  // the given state for the event's machine instance.
  bool IsTrigger(vix::PoolString path, bool state) const;
  // Hands the event to the receiver's components and answers what they
  // answered; false without a receiver. An event made by
  // ActivateTriggerEvent is deleted afterwards; any other event stays its
  // owner's.
  bool NotifyReceiver(vix::event::Event* event);
  // A new trigger event, owned by the context until NotifyReceiver takes it.
  vix::event::Event* ActivateTriggerEvent(vix::PoolString path, bool activate);

  // How many trigger events scripts made that no NotifyReceiver took yet;
  // those of a level that has ended go at the next ActivateTriggerEvent or
  // NotifyReceiver.
  size_t GetNumPendingTriggerEvents() const { return mScriptEvents.size(); }

private:
  friend class InvokationContextTestPeer;

  // The context lives as long as the application while the stacks grow
  // inside levels: their storage comes from the root manager.
  template <typename T> using RootVector = vix::vector<T, RootAllocator<T>>;

  // The top is the last element.
  RootVector<vix::event::Event*> mEventStack;
  RootVector<vix::ent::Entity*> mReceiverStack;
  // An event made by ActivateTriggerEvent and not yet handed on, with the
  // serial of the memory context (the level) current when it was made.
  struct ScriptEvent {
    vix::event::Event* mpEvent;
    uint64_t mLevel;
  };
  // Deletes the events a level that has ended made and nobody handed on:
  // no script can reach them any more.
  void DropEventsOfEndedLevels();

  // The events are program memory, as the list is: a level's end never
  // leaves the list pointing into released memory.
  RootVector<ScriptEvent> mScriptEvents;
};

} // namespace tolv
