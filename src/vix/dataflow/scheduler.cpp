/*
 * Drives the evaluation of graphs. Step sweeps each registered graph for as long as it is dirty,
 * turns a dirty module into a batch of units, hands these to processors and waits for the batch
 * before it looks at the next module. AssignWorkUnit chooses the processor, or computes on the
 * calling thread when none suits.
 */
#include "vix/dataflow/scheduler.h"

#include "vix/dataflow/graph.h"
#include "vix/dataflow/processor.h"
#include "vix/dataflow/workunit.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/system_timer.h"

namespace vix::dataflow {

void scheduler::AddGraph(graph* g) {
  std::set<graph*>& gset = mGraphs.LockForWrite();
  auto it = gset.find(g);
  VIX_ASSERT(it == gset.end());
  gset.insert(g);
  mGraphs.UnLock();
}

void scheduler::RemoveGraph(graph* g) {
  std::set<graph*>& gset = mGraphs.LockForWrite();
  auto it = gset.find(g);
  VIX_ASSERT(it != gset.end());
  gset.erase(it);
  mGraphs.UnLock();
}

void scheduler::AddProcessor(processor* p) {
  mProcessors.LockForWrite().insert(p);
  mProcessors.UnLock();
}

void scheduler::TerminateProcessors() {
  for (processor* p : mProcessors.LockForWrite())
    p->Terminate();
  mProcessors.UnLock();
}

int scheduler::CountProcessors(uint32_t mask) {
  int count = 0;
  for (processor* p : mProcessors.LockForRead())
    count += (p->GetAffinity() & mask) != 0 ? 1 : 0;
  mProcessors.UnLock();
  return count;
}

void scheduler::AssignWorkUnit(workunit* wu) {
  for (;;) {
    bool matched = false;
    bool assigned = false;
    processor* best = nullptr;
    float bestsuitability = 0.0f;
    for (processor* p : mProcessors.LockForRead()) {
      if (!p->IsAcceptingWork())
        continue;
      float suitability = p->Suitability(wu);
      // A busy match counts too: the unit then waits for that processor, and is computed on this
      // thread only when no accepting processor suits it.
      matched |= suitability > 0.0f;
      if (!p->IsBusy() && suitability > bestsuitability) {
        best = p;
        bestsuitability = suitability;
      }
    }
    // The processor may have stopped accepting since the check above, so its answer decides
    // whether the loop tries again.
    if (best != nullptr)
      assigned = best->AssignWorkUnit(wu);
    mProcessors.UnLock();
    if (assigned)
      return;
    if (!matched) {
      wu->GetModule()->Compute(wu);
      wu->GetBatch()->WorkUnitDone(wu);
      return;
    }
    VixSleepMSec(1);
  }
}

void scheduler::Step() {
  for (graph* g : mGraphs.LockForRead()) {
    while (g->IsDirty()) {
      const graph::SortedModules& modules = g->LockTopology();
      size_t inum = modules.size();
      for (size_t i = 0; i < inum; ++i) {
        size_t inum2 = modules.size();
        VIX_ASSERT(inum==inum2);
        dgmodule* module = modules[i].second;
        if (!module->IsDirty())
          continue;
        workunit_batch batch;
        module->ScheduleWork(this, &batch);
        while (workunit* wu = batch.NextWorkUnit())
          AssignWorkUnit(wu);
        // The units point at this batch, which lives on the stack, so all must be reported done
        // before they are freed and it goes out of scope.
        while (batch.GetNumDone() < batch.GetSize())
          VixSleepMSec(1);
        batch.FreeWorkUnits();
      }
      g->UnlockTopology();
      VixSleepMSec(1);
    }
  }
  mGraphs.UnLock();
  VixSleepMSec(1);
}

} // namespace vix::dataflow
