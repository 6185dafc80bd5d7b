// Activation policies: what a state with children does on entry, on exit and
// when a trigger reaches it. The transition policy keeps one current child
// per instance and moves it along the transitions of that child.
#pragma once

#include "pkg/chsm/machine.h"
#include "vix/kernel/vixlut.h"

#include <set>

namespace vix::chsm {

class ActivationPolicy : public rtti::RTTI<ActivationPolicy, Object, rtti::AbstractPolicy> {
public:
  ~ActivationPolicy() override;
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;
  virtual void OnEnter(ComponentInstance* instance, const State* state,
                       const Trigger* trigger) const = 0;
  virtual void OnExit(ComponentInstance* instance, const State* state,
                      const Trigger* trigger) const = 0;
  virtual bool HandleTrigger(ComponentInstance* instance, const State* state,
                             const Trigger* trigger) const = 0;
  virtual void ResetInstance(ComponentInstance* instance, void* unused) const;
  virtual void DoDataReferences(IDataReferenceOperation& op);

  // Read-time check of what the policy refers to, for its state in a tree
  // whose components are those given: an "ERROR: " line and false on the
  // first fault.
  virtual bool CheckData(const State* state, const std::set<const Object*>& tree) const;
  // Adds the objects the policy owns (its tables) to the set.
  virtual void GatherOwned(std::set<Object*>& owned) const;

protected:
  // For the destructors of policies with tables: a policy that a read in
  // progress made hands its tables' objects to the read scope.
  void LeaveRead();
};

// The transitions leaving one child: trigger path to target state.
class Transitions : public rtti::RTTI<Transitions, Object> {
public:
  static void Describe();
  // Keeps the policy unit (and the registration of its classes) in the program.
  static object::ObjectClass* ForceLink() { return GetClassStatic(); }

  using Map = vixlut<PoolString, Object*>;
  Transitions() : mTransitionMap(EKEYPOLICY_LUT) {}
  ~Transitions() override;
  bool PreDeserialize(reflect::IDeserializer& deserializer) override;

  void AddTransition(const PoolString& triggerPath, State* target);
  // The target for the trigger path, or null.
  const State* FindTarget(const PoolString& triggerPath) const;
  const Map& GetMap() const { return mTransitionMap; }

private:
  Map mTransitionMap;
};

class TransitionPolicy : public rtti::RTTI<TransitionPolicy, ActivationPolicy> {
public:
  static void Describe();

  struct InstanceData {
    const State* mpCurrent = nullptr;
  };
  using Map = vixlut<PoolString, Object*>;

  TransitionPolicy() : mStateTransitionsMap(EKEYPOLICY_LUT) {}
  ~TransitionPolicy() override { LeaveRead(); }

  void OnEnter(ComponentInstance* instance, const State* state,
               const Trigger* trigger) const override;
  void OnExit(ComponentInstance* instance, const State* state,
              const Trigger* trigger) const override;
  bool HandleTrigger(ComponentInstance* instance, const State* state,
                     const Trigger* trigger) const override;
  void ResetInstance(ComponentInstance* instance, void* unused) const override;
  void DoDataReferences(IDataReferenceOperation& op) override;
  bool CheckData(const State* state, const std::set<const Object*>& tree) const override;
  void GatherOwned(std::set<Object*>& owned) const override;
  // Reports each transition that can never be made, one "ERROR: " line per
  // transition naming the file, the state, the child it leaves and the
  // trigger: one listed under a name no child of the state has, or one keyed
  // by a path that no trigger of the tree has (`triggerPaths`). The machine
  // still runs (such a transition is only never looked up). Answers how many.
  int ReportDeadTransitions(const State* state, const std::set<PoolString>& triggerPaths,
                            const char* file) const;

  // The transitions leaving the child of that name (added when new).
  void SetTransitions(const PoolString& childName, Transitions* transitions);
  const Map& GetMap() const { return mStateTransitionsMap; }
  const State* GetCurrent(ComponentInstance* instance) const;

private:
  Map mStateTransitionsMap;
  DataBlock::Reference<InstanceData> mData;
};

} // namespace vix::chsm

namespace vix::reflect {
VIX_REFLECT_DECLARE_POINTER_SERIALIZE(chsm::ActivationPolicy);
}
