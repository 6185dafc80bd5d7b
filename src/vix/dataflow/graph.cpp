#include "vix/dataflow/graph.h"

#include "vix/dataflow/plug.h"
#include "vix/dataflow/scheduler.h"
#include "vix/kernel/assert.h"

VIX_RTTI_IMPLEMENT(vix::dataflow::graph, "dflow/graph");

namespace vix::dataflow {

graph::graph() : mChildren(EKEYPOLICY_LUT) {
  mSortedModules.LockForWrite().SetKeyPolicy(EKEYPOLICY_MULTILUT);
  mSortedModules.UnLock();
}

graph::~graph() {
  if (mpScheduler != nullptr)
    mpScheduler->RemoveGraph(this);
}

void graph::AddChild(const PoolString& name, dgmodule* child) {
  child->SetName(name);
  mGraphLock.Lock();
  mChildren.insert(name, child);
  child->SetParent(this);
  mbTopologyIsDirty = true;
  mGraphLock.UnLock();
}

void graph::AddChild(const char* name, dgmodule* child) { AddChild(AddPooledString(name), child); }

dgmodule* graph::FindChild(const PoolString& name) const {
  auto it = mChildren.find(name);
  return it == mChildren.end() ? nullptr : (*it).second;
}

void graph::AddInput(inplugbase* input) {
  mGraphLock.Lock();
  mInputs.push_back(input);
  mGraphLock.UnLock();
}

void graph::AddOutput(outplugbase* output) {
  mGraphLock.Lock();
  mOutputs.push_back(output);
  mGraphLock.UnLock();
}

// Breadth first from the roots (children without a connected input). A module
// whose depth rises after it has left the queue is not queued again, so the
// modules below it keep the depth they already had. Owners of connected
// inputs that are not graph modules are passed over.
void graph::RefreshTopology() {
  mGraphLock.Lock();
  vector<dgmodule*> queue;
  for (size_t i = 0; i < mChildren.size(); ++i) {
    dgmodule* child = mChildren[i].second;
    child->SetDepth(-1);
    int connected = 0;
    for (int in = 0; in < child->GetNumInputs(); ++in)
      connected += child->GetInput(in)->GetConnectedOutput() != nullptr ? 1 : 0;
    if (connected == 0) {
      child->SetDepth(0);
      queue.push_back(child);
    }
  }
  for (size_t front = 0; front < queue.size(); ++front) {
    dgmodule* current = queue[front];
    int depth = current->GetDepth();
    for (int out = 0; out < current->GetNumOutputs(); ++out) {
      outplugbase* output = current->GetOutput(out);
      for (size_t in = 0; in < output->GetNumConnectedInputs(); ++in) {
        auto* downstream = static_cast<dgmodule*>(
            dgmodule::GetClassStatic()->Cast(output->GetConnectedInput(in)->GetModule()));
        if (downstream == nullptr || downstream->GetDepth() >= depth + 1)
          continue;
        if (downstream->GetDepth() == -1)
          queue.push_back(downstream);
        downstream->SetDepth(depth + 1);
      }
    }
  }
  SortedModules& sorted = mSortedModules.LockForWrite();
  sorted.clear();
  for (size_t i = 0; i < mChildren.size(); ++i)
    sorted.insert(mChildren[i].second->GetDepth(), mChildren[i].second);
  mbTopologyIsDirty = false;
  mSortedModules.UnLock();
  mGraphLock.UnLock();
}

bool graph::IsDirty() const {
  VIX_ASSERT(mbTopologyIsDirty == false);
  for (size_t i = 0; i < mChildren.size(); ++i)
    if (mChildren[i].second->IsDirty())
      return true;
  return false;
}

const graph::SortedModules& graph::LockTopology() {
  const SortedModules& sorted = mSortedModules.LockForRead();
  VIX_ASSERT(mbTopologyIsDirty == false);
  return sorted;
}

const graph::SortedModules& graph::LockTopologyUnchecked() { return mSortedModules.LockForRead(); }

void graph::UnlockTopology() { mSortedModules.UnLock(); }

// Moving to another scheduler leaves the old one first, so that no scheduler
// keeps a graph that no longer names it (and would outlive it).
void graph::SetScheduler(scheduler* sched) {
  if (sched != nullptr) {
    if (mpScheduler != nullptr && mpScheduler != sched)
      mpScheduler->RemoveGraph(this);
    sched->AddGraph(this);
    mpScheduler = sched;
  } else if (mpScheduler != nullptr) {
    mpScheduler->RemoveGraph(this);
    mpScheduler = nullptr;
  }
}

void graph::Compute(workunit*) {}

void graph::OnWorkComplete(workunit_batch*) {}

} // namespace vix::dataflow
