// Machines (the root of a tree: routes trigger events to the root state,
// actions to the instance's queue and other events to the root trigger) and
// states (entry and exit actions, an active flag per instance and an
// activation policy that chooses the active children).
#pragma once

#include "pkg/chsm/action.h"

namespace vix::chsm {

class ActivationPolicy;
class State;

class Machine : public rtti::RTTI<Machine, Component> {
public:
  static void Describe();

  // The action queue of one instance: first in, first out; appends are taken
  // while it is drained.
  struct InstanceData {
    vector<const Action*> mActions;
    size_t miHead = 0;
  };

  Machine();
  explicit Machine(const PoolString& name);

  bool HandleEvent(ComponentInstance* instance, const event::Event* event) const override;
  // Children first, then the queue.
  void DoDataReferences(IDataReferenceOperation& op) override;

  virtual bool DoRepostTrigger(ComponentInstance* instance, const RepostTriggerAction* action) const;
  virtual bool DoActivateTrigger(ComponentInstance* instance,
                                 const ActivateTriggerAction* action) const;
  virtual bool DoActivateActualTrigger(ComponentInstance* instance,
                                       const ActivateActualTriggerAction* action) const;
  virtual bool DoGotoState(ComponentInstance* instance, const GotoStateAction* action) const;
  // Appends to the instance's queue ("action" must not be null); true.
  virtual bool PostAction(ComponentInstance* instance, const Action* action) const;

  // Drains the queue: carries out the four machine actions (also those posted
  // meanwhile) and hands the others back in queue order.
  void ProcessActions(ComponentInstance* instance, vector<const Action*>& out) const;
  bool Start(ComponentInstance* instance) const;
  bool Restart(ComponentInstance* instance) const;
  bool IsActive(ComponentInstance* instance) const;
  bool HandleTrigger(ComponentInstance* instance, const Trigger* trigger) const;
  // Actions waiting in the instance's queue.
  size_t GetQueuedCount(ComponentInstance* instance) const;

  State* GetFirstState() const;
  Trigger* GetFirstTrigger() const;
  // The new root takes the place of the first child of its class, which is
  // returned; appended (null returned) when there is none.
  State* SetRootState(State* root);
  Trigger* SetRootTrigger(Trigger* root);

private:
  Component* ReplaceFirst(const rtti::Class* clazz, Component* root);

  DataBlock::Reference<InstanceData> mData;
};

class State : public rtti::RTTI<State, Component> {
public:
  static void Describe();

  struct InstanceData {
    bool mbActive = false;
  };

  State() = default;
  State(const PieceString& name, ActivationPolicy* policy);

  // Policy first, then the children, then the active flag.
  void DoDataReferences(IDataReferenceOperation& op) override;

  bool Enter(ComponentInstance* instance, const Trigger* trigger) const;
  bool Exit(ComponentInstance* instance, const Trigger* trigger) const;
  bool HandleTrigger(ComponentInstance* instance, const Trigger* trigger) const;
  bool IsActive(ComponentInstance* instance) const;

  void AddEnterAction(Action* action) { mEnterActions.push_back(action); }
  void AddExitAction(Action* action) { mExitActions.push_back(action); }
  const vector<Action*>& GetEnterActions() const { return mEnterActions; }
  const vector<Action*>& GetExitActions() const { return mExitActions; }
  ActivationPolicy* GetPolicy() const { return mpPolicy; }
  void SetPolicy(ActivationPolicy* policy) { mpPolicy = policy; }

  State* GetParentState() const;
  State* GetTopState() const;
  Machine* GetMachine() const;

private:
  void Post(ComponentInstance* instance, const vector<Action*>& actions) const;

  vector<Action*> mEnterActions;
  vector<Action*> mExitActions;
  ActivationPolicy* mpPolicy = nullptr;
  DataBlock::Reference<InstanceData> mData;
};

} // namespace vix::chsm
