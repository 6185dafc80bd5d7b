#include "vix/dataflow/workunit.h"

#include "vix/dataflow/module.h"
#include "vix/kernel/assert.h"

namespace vix::dataflow {

namespace {
// Shared by every scheduler and thread that makes batches.
std::atomic<uint32_t> gNextBatchId{0};
} // namespace

workunit::workunit(dgmodule* module, workunit_batch* batch, int value)
    : muAffinity(0), mpModule(module), miValue(value), mpBatch(batch) {}

workunit_batch::workunit_batch() : muId(gNextBatchId.fetch_add(1)) {}

void workunit_batch::AddModule(dgmodule* module) {
  mModules.LockForWrite().insert(module);
  mModules.UnLock();
}

void workunit_batch::AddWorkUnit(workunit* wu) {
  vector<workunit*>& units = mWorkUnits.LockForWrite();
  units.push_back(wu);
  miSize = int(units.size());
  mWorkUnits.UnLock();
}

workunit* workunit_batch::NextWorkUnit() {
  vector<workunit*>& units = mWorkUnits.LockForWrite();
  workunit* wu = nullptr;
  if (miNext < int(units.size()))
    wu = units[size_t(miNext++)];
  mWorkUnits.UnLock();
  return wu;
}

int workunit_batch::Remaining() {
  mWorkUnits.LockForRead();
  int remaining = miSize - miNext;
  mWorkUnits.UnLock();
  return remaining;
}

// Reports are serialised by the unit list's lock, so exactly one of them sees
// itself as the last, and the completion handlers have run before the count
// that the scheduler waits on reaches the size.
void workunit_batch::WorkUnitDone(workunit*) {
  mWorkUnits.LockForWrite();
  int icount = miSize;
  if (miNumWorkUnitsDone + 1 == icount) {
    const std::set<dgmodule*>& modules = mModules.LockForRead();
    for (dgmodule* module : modules)
      module->OnWorkComplete(this);
    mModules.UnLock();
  }
  ++miNumWorkUnitsDone;
  VIX_ASSERT(miNumWorkUnitsDone<=icount);
  mWorkUnits.UnLock();
}

void workunit_batch::FreeWorkUnits() {
  VIX_ASSERT(miNumWorkUnitsDone == miSize);
  vector<workunit*>& units = mWorkUnits.LockForWrite();
  for (size_t i = 0; i < units.size(); ++i)
    units[i]->GetModule()->FreeWorkUnit(units[i]);
  units.clear();
  mWorkUnits.UnLock();
}

} // namespace vix::dataflow
