// A dataflow graph: named child modules (not owned) ordered by depth from the
// modules without a connected input, handed to a scheduler in that order.
//
// Use: construct, add the children, connect their plugs and add the graph's own
// plugs, RefreshTopology, then SetScheduler. Every AddChild needs another
// RefreshTopology before IsDirty or LockTopology.
//
// Locks: the graph lock ("GraphMutex") is held by AddChild, AddInput, AddOutput
// and RefreshTopology; the resource lock of the sorted table ("ResourceMutex")
// is taken inside it by RefreshTopology and held by a scheduler from
// LockTopology to UnlockTopology. Readers take no lock.
#pragma once

#include "vix/dataflow/guarded_resource.h"
#include "vix/dataflow/module.h"
#include "vix/kernel/mutex.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"

#include <atomic>

namespace vix::dataflow {

class graph : public rtti::RTTI<graph, dgmodule> {
public:
  using SortedModules = vixlut<int, dgmodule*>;

  graph();
  // Leaves its scheduler. Children, plugs and work units are not destroyed.
  ~graph() override;

  // Names the child and enters it under that name; a name already present
  // stops the program.
  void AddChild(const PoolString& name, dgmodule* child);
  void AddChild(const char* name, dgmodule* child);
  // The child of that name, or null.
  dgmodule* FindChild(const PoolString& name) const;
  // The child at that position in name order (unchecked).
  dgmodule* GetChild(int index) const { return mChildren[size_t(index)].second; }
  int GetNumChildren() const { return int(mChildren.size()); }

  // The graph's own plugs as a module.
  void AddInput(inplugbase* input);
  void AddOutput(outplugbase* output);
  int GetNumInputs() const override { return int(mInputs.size()); }
  int GetNumOutputs() const override { return int(mOutputs.size()); }
  inplugbase* GetInput(int index) const override { return mInputs[size_t(index)]; }
  outplugbase* GetOutput(int index) const override { return mOutputs[size_t(index)]; }

  // Recomputes every child's depth and rebuilds the table sorted by depth
  // (name order within a depth; children no root reaches keep -1 and come
  // first).
  void RefreshTopology();
  bool IsTopologyDirty() const { return mbTopologyIsDirty; }

  // True at the first dirty child. Only on a refreshed topology.
  bool IsDirty() const override;

  // Takes the resource lock and answers the sorted table; only on a refreshed
  // topology. The lock is held until UnlockTopology.
  const SortedModules& LockTopology();
  // As LockTopology, without the topology check.
  const SortedModules& LockTopologyUnchecked();
  void UnlockTopology();

  // With a scheduler, registers the graph with it, leaving the one it was
  // registered with before; with null, leaves the remembered one. Registering
  // twice with the same scheduler stops the program.
  void SetScheduler(scheduler* sched);
  scheduler* GetScheduler() const { return mpScheduler; }

  // The graph computes nothing of its own.
  void Compute(workunit* wu) override;
  void OnWorkComplete(workunit_batch* batch) override;

private:
  vixlut<PoolString, dgmodule*> mChildren;
  std::atomic<bool> mbTopologyIsDirty{true};
  scheduler* mpScheduler = nullptr;
  mutex mGraphMutex{"GraphMutex"};
  MutexLock mGraphLock{mGraphMutex};
  vector<inplugbase*> mInputs;
  vector<outplugbase*> mOutputs;
  GuardedResource<SortedModules> mSortedModules;
};

} // namespace vix::dataflow
