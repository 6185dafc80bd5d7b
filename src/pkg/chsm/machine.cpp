/*
 * Runs a state machine against one instance: the active flags and the action queue live in the
 * instance's data block, so the tree itself stays unchanged. HandleEvent sorts what arrives:
 * trigger events go to the first state, actions into the queue, other events to the first trigger.
 * Entering or leaving a state posts its actions through the same HandleEvent, so they wait until
 * ProcessActions carries out those meant for the machine and gives the rest to the caller. Start
 * must enter the root state before the states respond to triggers.
 */
#include "pkg/chsm/machine.h"

#include "pkg/chsm/asset.h"
#include "pkg/chsm/policy.h"
#include "vix/kernel/debug.h"
#include "vix/mem/memmanager.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"

namespace vix::chsm {

namespace {

template <typename T> const T* Cast(const Object* object) {
  return static_cast<const T*>(T::GetClassStatic()->Cast(object));
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

void Machine::Describe() {}

Machine::Machine() { SetName(AddPooledLiteral("Machine")); }

Machine::Machine(const PoolString& name) { SetName(name); }

bool Machine::HandleEvent(ComponentInstance* instance, const event::Event* event) const {
  if (auto* trigger_event =
          static_cast<const TriggerEvent*>(TriggerEvent::GetClassStatic()->Cast(event))) {
    if (const State* root = GetFirstState())
      root->HandleTrigger(instance, trigger_event->GetTrigger());
    // True even when no state reacts or there is no state; Machine::HandleTrigger gives the
    // state's own answer.
    return true;
  }
  if (auto* action = static_cast<const Action*>(Action::GetClassStatic()->Cast(event)))
    return PostAction(instance, action);
  if (const Trigger* root = GetFirstTrigger())
    return root->HandleEvent(instance, event);
  return false;
}

void Machine::DoDataReferences(IDataReferenceOperation& op) {
  Component::DoDataReferences(op);
  op.Apply(mData);
}

bool Machine::PostAction(ComponentInstance* instance, const Action* action) const {
  VIX_ASSERT(action);
  MemoryTag tag("AI.Machine.ActionQueue");
  // Only the pointer is queued, so the action must outlive ProcessActions and whatever the caller
  // then does with its out list.
  mData.Get(instance->GetData()).mActions.push_back(action);
  return true;
}

size_t Machine::GetQueuedCount(ComponentInstance* instance) const {
  const InstanceData& queue = mData.Get(instance->GetData());
  // With 5 queued and 2 finished this gives 3. The action being carried out still counts, because
  // miHead moves on after it.
  return queue.mActions.size() - queue.miHead;
}

void Machine::ProcessActions(ComponentInstance* instance, vector<const Action*>& out) const {
  out.clear();
  InstanceData& queue = mData.Get(instance->GetData());
  out.reserve(queue.mActions.size() - queue.miHead);
  // The queue may grow while it is drained: read it by position every time.
  while (queue.miHead < queue.mActions.size()) {
    // The pointer is copied out first, since a handler may post further actions and move the
    // array's storage.
    const Action* action = queue.mActions[queue.miHead];
    // The handlers' results are ignored: an action that finds no target is used up all the same.
    // Actions posted meanwhile join the end and are drained in this same call.
    if (auto* repost = Cast<RepostTriggerAction>(action))
      DoRepostTrigger(instance, repost);
    else if (auto* activate = Cast<ActivateTriggerAction>(action))
      DoActivateTrigger(instance, activate);
    else if (auto* actual = Cast<ActivateActualTriggerAction>(action))
      DoActivateActualTrigger(instance, actual);
    else if (auto* go = Cast<GotoStateAction>(action))
      DoGotoState(instance, go);
    else
      out.push_back(action);
    ++queue.miHead;
  }
  // Both are reset together; a miHead left above an empty queue would make the unsigned size minus
  // miHead wrap around.
  queue.mActions.clear();
  queue.miHead = 0;
}

bool Machine::DoRepostTrigger(ComponentInstance* instance, const RepostTriggerAction* action) const {
  auto* trigger = static_cast<const Trigger*>(
      Trigger::GetClassStatic()->Cast(FindByPath(action->GetTrigger().c_str())));
  if (trigger == nullptr || !trigger->GetState(instance))
    return false;
  // The event may live on the stack because HandleEvent passes its trigger on at once and does not
  // queue it.
  TriggerEvent event(trigger, nullptr);
  return HandleEvent(instance, &event);
}

bool Machine::DoActivateTrigger(ComponentInstance* instance,
                                const ActivateTriggerAction* action) const {
  auto* trigger = static_cast<const Trigger*>(
      Trigger::GetClassStatic()->Cast(FindByPath(action->GetTrigger().c_str())));
  if (trigger == nullptr)
    return false;
  trigger->SetState(instance, action->GetActivate());
  return true;
}

bool Machine::DoActivateActualTrigger(ComponentInstance* instance,
                                      const ActivateActualTriggerAction* action) const {
  if (action->GetTrigger() == nullptr)
    return false;
  action->GetTrigger()->SetState(instance, action->GetActivate());
  return true;
}

bool Machine::DoGotoState(ComponentInstance*, const GotoStateAction* action) const {
  auto* state = static_cast<const State*>(
      State::GetClassStatic()->Cast(FindByPath(action->GetStatePath().c_str())));
  if (state == nullptr)
    return false;
  // A direct jump is not supported: entering the state past its parent's
  // policy could leave two siblings active. Data asking for one is reported
  // and nothing changes.
  vixprintf("ERROR: Maybe some day we will allow this. Do we have a use case?\n");
  return false;
}

bool Machine::Start(ComponentInstance* instance) const {
  const State* root = GetFirstState();
  return root != nullptr && root->Enter(instance, nullptr);
}

bool Machine::Restart(ComponentInstance* instance) const {
  const State* root = GetFirstState();
  if (root == nullptr)
    return false;
  // The result is ignored, so a machine that was not running is simply started.
  root->Exit(instance, nullptr);
  return root->Enter(instance, nullptr);
}

bool Machine::IsActive(ComponentInstance* instance) const {
  const State* root = GetFirstState();
  return root != nullptr && root->IsActive(instance);
}

bool Machine::HandleTrigger(ComponentInstance* instance, const Trigger* trigger) const {
  const State* root = GetFirstState();
  return root != nullptr && root->HandleTrigger(instance, trigger);
}

State* Machine::GetFirstState() const {
  for (Object* child : GetChildren())
    if (auto* state = static_cast<State*>(State::GetClassStatic()->Cast(child)))
      return state;
  return nullptr;
}

Trigger* Machine::GetFirstTrigger() const {
  for (Object* child : GetChildren())
    if (auto* trigger = static_cast<Trigger*>(Trigger::GetClassStatic()->Cast(child)))
      return trigger;
  return nullptr;
}

Component* Machine::ReplaceFirst(const rtti::Class* clazz, Component* root) {
  VIX_ASSERT(root);
  vector<Object*>& children = GetChildren();
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i] != nullptr && children[i]->GetClass()->IsSubclassOf(clazz)) {
      auto* replaced = static_cast<Component*>(RemoveChildAt(i));
      // RemoveChildAt has closed the gap, so index i puts root in the old place. Replacing the
      // trigger of {state, trigger} leaves one child and i = 1, which InsertChild treats as an
      // append. The loop must end here, as the list has changed under it.
      InsertChild(int(i), root);
      return replaced;
    }
  }
  AddChild(root);
  return nullptr;
}

State* Machine::SetRootState(State* root) {
  return static_cast<State*>(ReplaceFirst(State::GetClassStatic(), root));
}

Trigger* Machine::SetRootTrigger(Trigger* root) {
  return static_cast<Trigger*>(ReplaceFirst(Trigger::GetClassStatic(), root));
}

///////////////////////////////////////////////////////////////////////////////

void State::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("EnterActions",
                          new reflect::DirectObjectVectorPropertyType<vector<Action*>>(
                              &State::mEnterActions));
  description.AddProperty("ExitActions", new reflect::DirectObjectVectorPropertyType<vector<Action*>>(
                                             &State::mExitActions));
  description.AddProperty("ActivationPolicy", new reflect::DirectObjectPropertyType<ActivationPolicy*>(
                                                  &State::mpPolicy));
}

State::State(const PieceString& name, ActivationPolicy* policy) : mpPolicy(policy) {
  SetName(AddPooledString(name));
}

void State::DoDataReferences(IDataReferenceOperation& op) {
  // A policy is not a child, so the walk over the children would miss its data.
  if (mpPolicy != nullptr)
    mpPolicy->DoDataReferences(op);
  Component::DoDataReferences(op);
  op.Apply(mData);
}

bool State::IsActive(ComponentInstance* instance) const {
  return mData.Get(instance->GetData()).mbActive;
}

void State::Post(ComponentInstance* instance, const vector<Action*>& actions) const {
  Machine* machine = GetMachine();
  if (machine == nullptr)
    return;
  for (const Action* action : actions)
    machine->HandleEvent(instance, action);
}

bool State::Enter(ComponentInstance* instance, const Trigger* trigger) const {
  // The reference stays good across Post and OnEnter: the instance's block is allocated once and
  // does not move.
  bool& active = mData.Get(instance->GetData()).mbActive;
  if (active)
    return false;
  const State* parent = GetParentState();
  // Entry goes from the top down: a child cannot become active under an inactive parent.
  if (parent != nullptr && !parent->IsActive(instance))
    return false;
  Post(instance, mEnterActions);
  // Set before the policy runs, because a child entered by OnEnter would find its parent inactive
  // and refuse. The actions are queued before that, so the parent's enter actions precede the
  // child's.
  active = true;
  if (mpPolicy != nullptr)
    mpPolicy->OnEnter(instance, this, trigger);
  return true;
}

bool State::Exit(ComponentInstance* instance, const Trigger* trigger) const {
  if (!IsActive(instance))
    return false;
  // The reverse of Enter: the policy goes first, while this state still counts as active, so exit
  // actions of children it leaves are queued ahead of this state's own.
  if (mpPolicy != nullptr)
    mpPolicy->OnExit(instance, this, trigger);
  Post(instance, mExitActions);
  mData.Get(instance->GetData()).mbActive = false;
  return true;
}

bool State::HandleTrigger(ComponentInstance* instance, const Trigger* trigger) const {
  VIX_ASSERT(trigger);
  if (mpPolicy == nullptr || !IsActive(instance))
    return false;
  return mpPolicy->HandleTrigger(instance, this, trigger);
}

// A parent that is not a state counts as none, so the climb in GetTopState ends at the state below
// the machine.
State* State::GetParentState() const {
  return static_cast<State*>(State::GetClassStatic()->Cast(GetParent()));
}

State* State::GetTopState() const {
  const State* state = this;
  while (State* parent = state->GetParentState())
    state = parent;
  return const_cast<State*>(state);
}

Machine* State::GetMachine() const {
  return static_cast<Machine*>(Machine::GetClassStatic()->Cast(GetRoot()));
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::Machine, "Machine");
VIX_RTTI_IMPLEMENT(vix::chsm::State, "State");
