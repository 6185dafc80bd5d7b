#include "vix/dataflow/processor.h"

#include "vix/dataflow/module.h"
#include "vix/dataflow/workunit.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/system_timer.h"

namespace vix::dataflow {

namespace {
// Addresses are printed as their low 32 bits.
uint32_t Low32(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
} // namespace

processor::processor(const PoolString& name, uint32_t affinity) : muAffinity(affinity), mName(name) {}

processor::~processor() { Stop(); }

void processor::Start() {
  VIX_ASSERT(!mThread.joinable());
  mbRunning = true;
  mThread = std::thread([this] { Run(); });
}

void processor::Stop() {
  mbExit = true;
  if (mThread.joinable())
    mThread.join();
}

void processor::FinishCurrent(workunit*& curworkunit) {
  workunit* wu = curworkunit;
  if (wu == nullptr)
    return;
  wu->GetModule()->Compute(wu);
  // The batch may give the unit back to its module from here on: only its
  // address is used below.
  wu->GetBatch()->WorkUnitDone(wu);
  vixprintf("processor<%s> finished wu<%08x>\n", mName.c_str(), Low32(wu));
  curworkunit = nullptr;
  ++miNumFinished;
  mbBusy = false;
}

void processor::Run() {
  mbRunning = true;
  while (!mbExit) {
    FinishCurrent(mCurrentWorkUnit.LockForWrite());
    mCurrentWorkUnit.UnLock();
    VixSleepMSec(NextRandom() % 5);
    VixSleepMSec(1);
  }
  // Nothing can be assigned once the flag is down, and the unit accepted
  // before that is still completed.
  workunit*& curworkunit = mCurrentWorkUnit.LockForWrite();
  mbRunning = false;
  FinishCurrent(curworkunit);
  mCurrentWorkUnit.UnLock();
  vixprintf("Processor<%08x><%s> Terminating...\n", Low32(this), mName.c_str());
}

bool processor::AssignWorkUnit(workunit* wu) {
  workunit*& curworkunit = mCurrentWorkUnit.LockForWrite();
  bool accepted = IsAcceptingWork();
  if (accepted) {
    vixprintf("processor<%s> assigned wu<%08x>\n", mName.c_str(), Low32(wu));
    VIX_ASSERT(0 == curworkunit);
    curworkunit = wu;
    mbBusy = true;
  }
  mCurrentWorkUnit.UnLock();
  return accepted;
}

float processor::Suitability(const workunit* wu) const {
  return (muAffinity & wu->GetAffinity()) != 0 ? 1.0f : 0.0f;
}

int processor::NextRandom() {
  muRandomState = muRandomState * 214013u + 2531011u;
  return int((muRandomState >> 16) & 0x7FFF);
}

} // namespace vix::dataflow
