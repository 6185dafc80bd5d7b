/*
 * Supplies the defaults of a state's activation policy and a policy that moves between child
 * states by a table. The table maps the current child's name to a Transitions object, which maps a
 * trigger's path to the target state; the current child itself lives in the instance's data.
 * CheckData must pass before triggers are handled, as the lookups cast without checking. Objects
 * made by a read are also recorded with ReadScope, so that what they hold can be freed if the read
 * is given up.
 */
#include "pkg/chsm/policy.h"

#include "pkg/chsm/asset.h"
#include "pkg/chsm/readscope.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/DirectObjectMapProperty.h"

namespace vix::reflect {
VIX_REFLECT_DEFINE_POINTER_SERIALIZE(chsm::ActivationPolicy);
}

namespace vix::chsm {

namespace {

// A null name becomes an empty string, since printing null with %s is undefined.
const char* NameOf(const Component* component) {
  return component->GetName().c_str() ? component->GetName().c_str() : "";
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

void ActivationPolicy::ResetInstance(ComponentInstance*, void*) const {}
// These defaults suit a policy with no data per instance, nothing to check and no owned objects.
void ActivationPolicy::DoDataReferences(IDataReferenceOperation&) {}
bool ActivationPolicy::CheckData(const State*, const std::set<const Object*>&) const { return true; }
void ActivationPolicy::GatherOwned(std::set<Object*>&) const {}

// Hands over no owned objects: a virtual call from a base destructor would reach the base's own
// empty GatherOwned. LeaveRead does that work and must run while the derived object is still
// whole.
ActivationPolicy::~ActivationPolicy() { ReadScope::NoteGone(this); }

bool ActivationPolicy::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  return true;
}

void ActivationPolicy::LeaveRead() {
  // NoteGone comes first because it also selects the scope that Orphan adds to. For an object no
  // scope recorded it returns false, and nothing is handed over.
  if (!ReadScope::NoteGone(this))
    return;
  std::set<Object*> owned;
  GatherOwned(owned);
  for (Object* item : owned)
    ReadScope::Orphan(item);
}

Transitions::~Transitions() {
  // Targets are passed on only if a read recorded this object, so that the scope can free those
  // outside the kept tree.
  if (ReadScope::NoteGone(this))
    for (const auto& item : mTransitionMap)
      ReadScope::Orphan(item.second);
}

bool Transitions::PreDeserialize(reflect::IDeserializer&) {
  ReadScope::NoteMade(this);
  return true;
}

///////////////////////////////////////////////////////////////////////////////

void Transitions::Describe() {
  GetClassStatic()->Description().AddProperty(
      "TransitionMap", new reflect::DirectObjectMapPropertyType<Map>(&Transitions::mTransitionMap));
}

void Transitions::AddTransition(const PoolString& triggerPath, State* target) {
  mTransitionMap.insert(triggerPath, target);
}

const State* Transitions::FindTarget(const PoolString& triggerPath) const {
  auto it = mTransitionMap.find(triggerPath);
  return it == mTransitionMap.end() ? nullptr : static_cast<const State*>((*it).second);
}

///////////////////////////////////////////////////////////////////////////////

void TransitionPolicy::Describe() {
  GetClassStatic()->Description().AddProperty(
      "StateTransitionsMap",
      new reflect::DirectObjectMapPropertyType<Map>(&TransitionPolicy::mStateTransitionsMap));
}

void TransitionPolicy::SetTransitions(const PoolString& childName, Transitions* transitions) {
  mStateTransitionsMap.insert(childName, transitions);
}

const State* TransitionPolicy::GetCurrent(ComponentInstance* instance) const {
  return mData.Get(instance->GetData()).mpCurrent;
}

void TransitionPolicy::OnEnter(ComponentInstance* instance, const State* state,
                               const Trigger* trigger) const {
  VIX_ASSERT(state);
  if (state->GetChildCount() == 0)
    return;
  const State* first = static_cast<const State*>(State::GetClassStatic()->CastConst(state->GetChild(0)));
  mData.Get(instance->GetData()).mpCurrent = first;
  first->Enter(instance, trigger);
}

void TransitionPolicy::OnExit(ComponentInstance* instance, const State* state,
                              const Trigger* trigger) const {
  VIX_ASSERT(state);
  const State*& current = mData.Get(instance->GetData()).mpCurrent;
  if (current == nullptr)
    return;
  current->Exit(instance, trigger);
  current = nullptr;
}

bool TransitionPolicy::HandleTrigger(ComponentInstance* instance, const State* state,
                                     const Trigger* trigger) const {
  VIX_ASSERT(state);
  VIX_ASSERT(trigger);
  // A persistent trigger also reports its change to false, which must not cause a transition.
  if (!trigger->GetState(instance))
    return false;
  const State*& current = mData.Get(instance->GetData()).mpCurrent;
  if (current == nullptr)
    return false;
  // Looks up by the current child's name, then by the trigger's path: if Idle is current and maps
  // "/Go" to Run, an active trigger "/Go" exits Idle and enters Run. A target equal to the current
  // child is exited and entered again.
  auto entry = mStateTransitionsMap.find(current->GetName());
  if (entry != mStateTransitionsMap.end()) {
    const State* target =
        static_cast<const Transitions*>((*entry).second)->FindTarget(trigger->GetPath());
    if (target != nullptr) {
      current->Exit(instance, trigger);
      target->Enter(instance, trigger);
      current = target;
      return true;
    }
  }
  // The child's answer is dropped: true from this policy means that it made a transition itself.
  current->HandleTrigger(instance, trigger);
  return false;
}

void TransitionPolicy::ResetInstance(ComponentInstance* instance, void*) const {
  // Forgets the current child without running its Exit.
  mData.Get(instance->GetData()).mpCurrent = nullptr;
}

void TransitionPolicy::DoDataReferences(IDataReferenceOperation& op) { op.Apply(mData); }

bool TransitionPolicy::CheckData(const State* state, const std::set<const Object*>& tree) const {
  for (const auto& entry : mStateTransitionsMap) {
    const auto* transitions =
        static_cast<const Transitions*>(Transitions::GetClassStatic()->CastConst(entry.second));
    if (transitions == nullptr) {
      vixprintf("ERROR: state <%s>: the transitions of <%s> are not a Transitions object\n",
                NameOf(state), entry.first.c_str() ? entry.first.c_str() : "");
      return false;
    }
    for (const auto& transition : transitions->GetMap()) {
      // These tests come before the parent test below, which casts the target to State without
      // checking.
      if (State::GetClassStatic()->CastConst(transition.second) == nullptr ||
          tree.count(transition.second) == 0) {
        vixprintf("ERROR: state <%s>: the target of <%s> is not a state of this machine\n",
                  NameOf(state), transition.first.c_str() ? transition.first.c_str() : "");
        return false;
      }
      // The target becomes the current child, to which triggers are handed
      // on: one that is not a child (the state itself, a state above it, a
      // state of another branch) could hand them back without end.
      if (static_cast<const State*>(transition.second)->GetParent() != state) {
        vixprintf("ERROR: state <%s>: the target of <%s> is not a child of the state\n",
                  NameOf(state), transition.first.c_str() ? transition.first.c_str() : "");
        return false;
      }
    }
  }
  return true;
}

// Logs and counts transitions that cannot fire, without stopping at the first. If an entry names a
// missing child, all its transitions are dead, so three of them add 3. A transition that also
// lacks its trigger is counted once, for the missing child.
int TransitionPolicy::ReportDeadTransitions(const State* state, const std::set<PoolString>& triggerPaths,
                                            const char* file) const {
  int dead = 0;
  for (const auto& entry : mStateTransitionsMap) {
    bool child = false;
    for (size_t i = 0; i < state->GetChildCount() && !child; ++i)
      child = state->GetChild(i)->GetName() == entry.first;
    const char* from = entry.first.c_str() ? entry.first.c_str() : "";
    for (const auto& transition : static_cast<const Transitions*>(entry.second)->GetMap()) {
      const char* trigger = transition.first.c_str() ? transition.first.c_str() : "";
      if (!child) {
        vixprintf("ERROR: state machine <%s>: state <%s>: the transition from <%s> on <%s> is never made: "
                  "the state has no child <%s>\n",
                  file, NameOf(state), from, trigger, from);
        ++dead;
      } else if (triggerPaths.count(transition.first) == 0) {
        vixprintf("ERROR: state machine <%s>: state <%s>: the transition from <%s> on <%s> is never made: "
                  "the machine has no trigger <%s>\n",
                  file, NameOf(state), from, trigger, trigger);
        ++dead;
      }
    }
  }
  return dead;
}

// Reports only the Transitions objects, not the states they lead to, which belong to the component
// tree. One shared by two entries appears once in the set.
void TransitionPolicy::GatherOwned(std::set<Object*>& owned) const {
  for (const auto& entry : mStateTransitionsMap)
    if (entry.second != nullptr)
      owned.insert(entry.second);
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::ActivationPolicy, "ActivationPolicy");
VIX_RTTI_IMPLEMENT(vix::chsm::Transitions, "Transitions");
VIX_RTTI_IMPLEMENT(vix::chsm::TransitionPolicy, "TransitionPolicy");
