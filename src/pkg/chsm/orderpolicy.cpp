/*
 * Decides which children of a state run: all together, one after another, or the one of highest
 * priority whose preconditions hold. The last two ways keep a current child in the instance's
 * data, reached through mData, and not in the policy object. There OnEnter picks the first current
 * child, HandleTrigger moves on or passes the trigger down, and OnExit leaves the child.
 * Conditions are matched to children by index, and their unchecked casts rely on CheckData having
 * passed.
 */
#include "pkg/chsm/orderpolicy.h"

#include "pkg/chsm/asset.h"
#include "vix/reflect/ObjectArrayProperty.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <algorithm>

namespace vix::chsm {

namespace {

const State* ChildState(const State* state, size_t index) {
  return static_cast<const State*>(State::GetClassStatic()->CastConst(state->GetChild(index)));
}

// Calls `visit` with each child of `state` as a state (null for a child that
// is not one), first to last.
template <typename Visit> void ForEachChildState(const State* state, Visit&& visit) {
  for (size_t i = 0; i < state->GetChildCount(); ++i)
    visit(ChildState(state, i));
}

// Makes the first child (if there is one) the current one and enters it.
void EnterFirstChild(ComponentInstance* instance, const State* state, const State*& current,
                     const Trigger* trigger) {
  if (state->GetChildCount() == 0)
    return;
  // Set before Enter, so code that Enter runs already sees this child as current.
  current = ChildState(state, 0);
  current->Enter(instance, trigger);
}

// Leaves the current child, if any; it stops being current before its exit
// runs.
void LeaveCurrentChild(ComponentInstance* instance, const State*& current, const Trigger* trigger) {
  if (current == nullptr)
    return;
  // A second call made while this exit runs finds no current child and returns, so the child is
  // not exited twice.
  const State* leaving = current;
  current = nullptr;
  leaving->Exit(instance, trigger);
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

void ConcurrentPolicy::OnEnter(ComponentInstance* instance, const State* state,
                               const Trigger* trigger) const {
  VIX_ASSERT(state);
  ForEachChildState(state, [&](const State* child) { child->Enter(instance, trigger); });
}

void ConcurrentPolicy::OnExit(ComponentInstance* instance, const State* state,
                              const Trigger* trigger) const {
  VIX_ASSERT(state);
  ForEachChildState(state, [&](const State* child) { child->Exit(instance, trigger); });
}

bool ConcurrentPolicy::HandleTrigger(ComponentInstance* instance, const State* state,
                                     const Trigger* trigger) const {
  VIX_ASSERT(state);
  VIX_ASSERT(trigger);
  bool handled = false;
  ForEachChildState(state, [&](const State* child) {
    // The call stands left of || so that a child still gets the trigger after an earlier one has
    // handled it.
    handled = child->HandleTrigger(instance, trigger) || handled;
  });
  return handled;
}

///////////////////////////////////////////////////////////////////////////////

void SequentialPolicy::Describe() {
  GetClassStatic()->Description().AddProperty(
      "StatePostconditionsArray", new reflect::DirectObjectVectorPropertyType<vector<Object*>>(
                                      &SequentialPolicy::mPostconditions));
}

const State* SequentialPolicy::GetCurrent(ComponentInstance* instance) const {
  return mData.Get(instance->GetData()).mpCurrent;
}

void SequentialPolicy::OnEnter(ComponentInstance* instance, const State* state,
                               const Trigger* trigger) const {
  VIX_ASSERT(state);
  EnterFirstChild(instance, state, mData.Get(instance->GetData()).mpCurrent, trigger);
}

void SequentialPolicy::OnExit(ComponentInstance* instance, const State* state,
                              const Trigger* trigger) const {
  VIX_ASSERT(state);
  LeaveCurrentChild(instance, mData.Get(instance->GetData()).mpCurrent, trigger);
}

// Moves on only when the current child's postconditions are met; until then the child gets the
// trigger and its answer is returned. With three children, index 1 moves on to child 2, since 2 <
// 3. From index 2 there is no next child, so the state itself exits.
bool SequentialPolicy::HandleTrigger(ComponentInstance* instance, const State* state,
                                     const Trigger* trigger) const {
  VIX_ASSERT(state);
  VIX_ASSERT(trigger);
  // A reference into the instance's data: assigning to it changes the stored current child.
  const State*& current = mData.Get(instance->GetData()).mpCurrent;
  if (current == nullptr)
    return false;
  // This can be the position of any child, which is why CheckData hands the child count to the
  // array check.
  const size_t index = size_t(current->GetIndexInParent());
  const auto* post = static_cast<const Postconditions*>(mPostconditions[index]);
  if (!post->Met(instance))
    return current->HandleTrigger(instance, trigger);
  if (index + 1 < state->GetChildCount()) {
    current->Exit(instance, trigger);
    current = ChildState(state, index + 1);
    current->Enter(instance, trigger);
    return true;
  }
  const State* last = current;
  last->Exit(instance, trigger);
  // Cleared before the state exits: if that exit reaches OnExit, it finds no child left to leave.
  current = nullptr;
  state->Exit(instance, trigger);
  return true;
}

bool SequentialPolicy::CheckData(const State* state, const std::set<const Object*>& tree) const {
  // Surplus entries do not affect the result, which comes from the array check alone.
  WarnSurplusEntries(state, {{"StatePostconditionsArray", &mPostconditions}});
  return CheckConditionArray(state, "StatePostconditionsArray", mPostconditions,
                             Postconditions::GetClassStatic(), state->GetChildCount(), tree);
}

void SequentialPolicy::GatherOwned(std::set<Object*>& owned) const {
  GatherConditionArray(mPostconditions, owned);
}

///////////////////////////////////////////////////////////////////////////////

void PriorityPolicy::Describe() {
  auto& description = GetClassStatic()->Description();
  description.AddProperty("StatePreconditionsArray",
                          new reflect::DirectObjectVectorPropertyType<vector<Object*>>(
                              &PriorityPolicy::mPreconditions));
  description.AddProperty("StatePostconditionsArray",
                          new reflect::DirectObjectVectorPropertyType<vector<Object*>>(
                              &PriorityPolicy::mPostconditions));
  description.AddProperty("ExitOnInactiveChildren", new reflect::DirectObjectPropertyType<bool>(
                                                        &PriorityPolicy::mbExitOnInactiveChildren));
}

const State* PriorityPolicy::GetCurrent(ComponentInstance* instance) const {
  return mData.Get(instance->GetData()).mpCurrent;
}

// A lower index means a higher priority: the first child whose preconditions hold wins. If none
// holds, the last child with an entry is the fallback, provided its preconditions are empty. With
// four entries and three children n is 3, so child 2 can be the fallback; with two entries child 2
// is never chosen.
const State* PriorityPolicy::SelectChild(ComponentInstance* instance, const State* state) const {
  VIX_ASSERT(state);
  if (state->GetChildCount() == 0)
    return nullptr;
  // Entries past the last child are not read.
  const size_t n = std::min(mPreconditions.size(), state->GetChildCount());
  for (size_t i = 0; i < n; ++i)
    if (static_cast<const Preconditions*>(mPreconditions[i])->Hold(instance))
      return ChildState(state, i);
  if (n != 0 && static_cast<const Preconditions*>(mPreconditions[n - 1])->IsEmpty())
    return ChildState(state, n - 1);
  return nullptr;
}

// Met postconditions release the current child. Otherwise it may be left only if its
// postconditions are empty and none of its own children is active, so a childless state with empty
// postconditions can be left at any time.
bool PriorityPolicy::CanLeaveCurrent(ComponentInstance* instance) const {
  const State* current = mData.Get(instance->GetData()).mpCurrent;
  if (current == nullptr)
    return false;
  const auto* post =
      static_cast<const Postconditions*>(mPostconditions[size_t(current->GetIndexInParent())]);
  if (post->Met(instance))
    return true;
  bool childActive = false;
  ForEachChildState(current, [&](const State* child) {
    childActive = childActive || (child != nullptr && child->IsActive(instance));
  });
  return !childActive && post->IsEmpty();
}

void PriorityPolicy::OnEnter(ComponentInstance* instance, const State* state,
                             const Trigger* trigger) const {
  const State* chosen = SelectChild(instance, state);
  if (chosen != nullptr) {
    mData.Get(instance->GetData()).mpCurrent = chosen;
    chosen->Enter(instance, trigger);
  } else if (mbExitOnInactiveChildren) {
    // With no child to run, the state leaves again at once if the flag asks for it.
    state->Exit(instance, trigger);
  }
}

void PriorityPolicy::OnExit(ComponentInstance* instance, const State* state,
                            const Trigger* trigger) const {
  VIX_ASSERT(state);
  LeaveCurrentChild(instance, mData.Get(instance->GetData()).mpCurrent, trigger);
}

// next must not be null; current may be, as on a first activation. current is updated before Enter
// runs, so next is already the current child during its own entry.
void PriorityPolicy::Switch(ComponentInstance* instance, const State*& current, const State* next,
                            const Trigger* trigger) const {
  if (current != nullptr)
    current->Exit(instance, trigger);
  current = next;
  next->Enter(instance, trigger);
}

// Returns true only when the current child changes. With child 1 current, a choice of child 0
// takes over at once, while a choice of child 2 must wait until CanLeaveCurrent agrees. With no
// choice at all, the current child is dropped under that same condition.
bool PriorityPolicy::HandleTrigger(ComponentInstance* instance, const State* state,
                                   const Trigger* trigger) const {
  VIX_ASSERT(state);
  VIX_ASSERT(trigger);
  const State*& current = mData.Get(instance->GetData()).mpCurrent;
  const State* chosen = SelectChild(instance, state);
  if (chosen != nullptr) {
    if (current == nullptr) {
      Switch(instance, current, chosen, trigger);
      return true;
    }
    const int rank = chosen->GetIndexInParent();
    const int currentRank = current->GetIndexInParent();
    if (chosen != current && rank < currentRank) {
      Switch(instance, current, chosen, trigger);
      return true;
    }
    if (chosen != current && rank > currentRank && CanLeaveCurrent(instance)) {
      Switch(instance, current, chosen, trigger);
      return true;
    }
  } else if (CanLeaveCurrent(instance)) {
    // CanLeaveCurrent is false without a current child, so this pointer is not null.
    const State* leaving = current;
    leaving->Exit(instance, trigger);
    current = nullptr;
    if (mbExitOnInactiveChildren)
      state->Exit(instance, trigger);
    return true;
  }
  if (current != nullptr && current->HandleTrigger(instance, trigger) && mbExitOnInactiveChildren &&
      chosen != nullptr)
    chosen->Enter(instance, trigger);
  return false;
}

bool PriorityPolicy::CheckData(const State* state, const std::set<const Object*>& tree) const {
  WarnSurplusEntries(state, {{"StatePreconditionsArray", &mPreconditions},
                             {"StatePostconditionsArray", &mPostconditions}});
  // Both arrays are checked against the number of preconditions. SelectChild picks no child beyond
  // that number, so with as many postconditions the current child's position is a valid index
  // there too.
  const size_t n = mPreconditions.size();
  return CheckConditionArray(state, "StatePreconditionsArray", mPreconditions,
                             Preconditions::GetClassStatic(), n, tree) &&
         CheckConditionArray(state, "StatePostconditionsArray", mPostconditions,
                             Postconditions::GetClassStatic(), n, tree);
}

void PriorityPolicy::GatherOwned(std::set<Object*>& owned) const {
  GatherConditionArray(mPreconditions, owned);
  GatherConditionArray(mPostconditions, owned);
}

} // namespace vix::chsm

VIX_RTTI_IMPLEMENT(vix::chsm::ConcurrentPolicy, "ConcurrentPolicy");
VIX_RTTI_IMPLEMENT(vix::chsm::SequentialPolicy, "SequentialPolicy");
VIX_RTTI_IMPLEMENT(vix::chsm::PriorityPolicy, "PriorityPolicy");
VIX_RTTI_IMPLEMENT(vix::chsm::ActivePriorityPolicy, "ActivePriorityPolicy");
