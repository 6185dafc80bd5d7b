// The policies that need no transition tables: concurrent (every child
// active together), sequential (children one after another, each until one
// of its postconditions is on), priority (the highest-ranking eligible child)
// and active priority (priority that leaves its state when no child is
// eligible).
#pragma once

#include "pkg/chsm/conditions.h"
#include "pkg/chsm/policy.h"

namespace vix::chsm {

// Gives a state its rule for running its children: together, one after another, or by rank. The
// hooks for entry, trigger and exit are const and receive the running instance, so one policy
// object can serve many instances. The sequential and priority policies keep their current child
// in a slot of the instance's data block; the concurrent one needs no slot. Allocation and then
// construction must reach those slots through DoDataReferences before they are read. Condition
// lists pair with children by position.
class ConcurrentPolicy : public rtti::RTTI<ConcurrentPolicy, ActivationPolicy> {
public:
  void OnEnter(ComponentInstance* instance, const State* state,
               const Trigger* trigger) const override;
  void OnExit(ComponentInstance* instance, const State* state,
              const Trigger* trigger) const override;
  bool HandleTrigger(ComponentInstance* instance, const State* state,
                     const Trigger* trigger) const override;
};

class SequentialPolicy : public rtti::RTTI<SequentialPolicy, ActivationPolicy> {
public:
  static void Describe();
  // Called here and not in the base destructor, which runs after mPostconditions is gone and can
  // no longer reach this class's GatherOwned.
  ~SequentialPolicy() override { LeaveRead(); }

  struct InstanceData {
    const State* mpCurrent = nullptr;
  };

  void OnEnter(ComponentInstance* instance, const State* state,
               const Trigger* trigger) const override;
  void OnExit(ComponentInstance* instance, const State* state,
              const Trigger* trigger) const override;
  bool HandleTrigger(ComponentInstance* instance, const State* state,
                     const Trigger* trigger) const override;
  // The slot holds a pointer, so it takes pointer alignment: with 8-byte pointers and 1 byte
  // already laid out, it lands at offset 8 and the layout grows to 16.
  void DoDataReferences(IDataReferenceOperation& op) override { op.Apply(mData); }
  bool CheckData(const State* state, const std::set<const Object*>& tree) const override;
  void GatherOwned(std::set<Object*>& owned) const override;

  vector<Object*>& GetPostconditions() { return mPostconditions; }
  const State* GetCurrent(ComponentInstance* instance) const;

private:
  // Entry i belongs to child i, so reordering children means reordering this too: once child 1 is
  // removed, the former child 2 is read against entry 1.
  vector<Object*> mPostconditions;
  DataBlock::Reference<InstanceData> mData;
};

class PriorityPolicy : public rtti::RTTI<PriorityPolicy, ActivationPolicy> {
public:
  static void Describe();
  ~PriorityPolicy() override { LeaveRead(); }

  struct InstanceData {
    const State* mpCurrent = nullptr;
  };

  void OnEnter(ComponentInstance* instance, const State* state,
               const Trigger* trigger) const override;
  void OnExit(ComponentInstance* instance, const State* state,
              const Trigger* trigger) const override;
  bool HandleTrigger(ComponentInstance* instance, const State* state,
                     const Trigger* trigger) const override;
  void DoDataReferences(IDataReferenceOperation& op) override { op.Apply(mData); }
  bool CheckData(const State* state, const std::set<const Object*>& tree) const override;
  void GatherOwned(std::set<Object*>& owned) const override;

  // The highest-ranking eligible child, else the fallback, else null.
  const State* SelectChild(ComponentInstance* instance, const State* state) const;
  // May the current child be left for a lower-ranking one?
  bool CanLeaveCurrent(ComponentInstance* instance) const;

  // Preconditions::Hold is false for an empty list, so an entry without triggers does not count as
  // fulfilled.
  vector<Object*>& GetPreconditions() { return mPreconditions; }
  vector<Object*>& GetPostconditions() { return mPostconditions; }
  bool GetExitOnInactiveChildren() const { return mbExitOnInactiveChildren; }
  void SetExitOnInactiveChildren(bool value) { mbExitOnInactiveChildren = value; }
  const State* GetCurrent(ComponentInstance* instance) const;

protected:
  bool mbExitOnInactiveChildren = false;

private:
  // Takes the current pointer by reference, so an assignment lands in the instance's slot while
  // the policy stays const; SelectChild can yield null for the next child.
  void Switch(ComponentInstance* instance, const State*& current, const State* next,
              const Trigger* trigger) const;

  vector<Object*> mPreconditions;
  vector<Object*> mPostconditions;
  DataBlock::Reference<InstanceData> mData;
};

// Differs from its base in the flag's starting value alone; SetExitOnInactiveChildren can still
// turn it off.
class ActivePriorityPolicy : public rtti::RTTI<ActivePriorityPolicy, PriorityPolicy> {
public:
  ActivePriorityPolicy() { mbExitOnInactiveChildren = true; }
};

} // namespace vix::chsm
