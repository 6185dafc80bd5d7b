/*
 * Keeps the events a script is being run for, each paired with its receiver, so that nested calls
 * see the innermost pair. Each PushEvent() needs its PopEvent(), and the two stacks must stay
 * equally long. The context owns the cloned events and the script-made ones still pending.
 */
#include "common/application/invokationcontext.h"

#include "vix/kernel/assert.h"
#include "vix/object/Event.h"

namespace tolv {

TolvScriptInvokationContext::~TolvScriptInvokationContext() {
  for (vix::event::Event* event : mEventStack)
    delete event;
  for (const ScriptEvent& made : mScriptEvents)
    delete made.mpEvent;
}

// The clone lets the caller's event end before the script does. A null event still takes a slot,
// so GetEvent() may give null on a stack that is not empty.
void TolvScriptInvokationContext::PushEvent(const vix::event::Event* event, vix::ent::Entity* receiver) {
  VIX_ASSERT(mEventStack.size() == mReceiverStack.size());
  vix::event::Event* clone = nullptr;
  if (event != nullptr)
    clone = vix::rtti::downcast<vix::event::Event*>(event->Clone());
  mEventStack.push_back(clone);
  mReceiverStack.push_back(receiver);
}

void TolvScriptInvokationContext::PopEvent() {
  VIX_ASSERT(mEventStack.size() > 0);
  VIX_ASSERT(mEventStack.size() == mReceiverStack.size());
  delete mEventStack.back();
  mEventStack.pop_back();
  mReceiverStack.pop_back();
}

const vix::event::Event* TolvScriptInvokationContext::GetEvent() const {
  return mEventStack.empty() ? nullptr : mEventStack.back();
}

vix::ent::Entity* TolvScriptInvokationContext::GetReceiver() const {
  return mReceiverStack.empty() ? nullptr : mReceiverStack.back();
}

} // namespace tolv

VIX_RTTI_IMPLEMENT(tolv::TolvScriptInvokationContext, "TolvScriptInvokationContext");
