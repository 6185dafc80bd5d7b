// The script invocation context: which event is being handled and which
// entity received it, as two parallel stacks that every event handling and
// every script tick brackets with PushEvent and PopEvent. Scripts reach it as
// "Invokation" through the application.
#pragma once

#include "common/application/rootallocator.h"

#include "vix/kernel/vixvector.h"
#include "vix/object/Object.h"

namespace vix::event {
class Event;
}
namespace vix::ent {
class Entity;
}

namespace tolv {

class TolvScriptInvokationContext : public vix::rtti::RTTI<TolvScriptInvokationContext, vix::Object> {
public:
  TolvScriptInvokationContext() = default;
  // Deletes the event clones still held.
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

private:
  friend class InvokationContextTestPeer;

  // The context lives as long as the application while the stacks grow
  // inside levels: their storage comes from the root manager.
  template <typename T> using RootVector = vix::vector<T, RootAllocator<T>>;

  // The top is the last element.
  RootVector<vix::event::Event*> mEventStack;
  RootVector<vix::ent::Entity*> mReceiverStack;
};

} // namespace tolv
