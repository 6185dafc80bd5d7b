// Work units and their batches.
//
// A module cuts one evaluation into work units; the units of one dirty module
// in one scheduler pass form a batch. The batch hands its units out in the
// order they were added, counts them as they are reported done (from any
// thread), and tells every module recorded in it once the last one is done.
#pragma once

#include "vix/dataflow/guarded_resource.h"
#include "vix/kernel/vixvector.h"

#include <atomic>
#include <cstdint>
#include <set>

namespace vix::dataflow {

class dgmodule;
class workunit_batch;

class workunit {
public:
  // The affinity starts at 0; the emitting module copies its own in.
  workunit(dgmodule* module, workunit_batch* batch, int value);

  uint32_t GetAffinity() const { return muAffinity; }
  void SetAffinity(uint32_t affinity) { muAffinity = affinity; }
  dgmodule* GetModule() const { return mpModule; }
  int GetValue() const { return miValue; }
  workunit_batch* GetBatch() const { return mpBatch; }

private:
  uint32_t muAffinity;
  dgmodule* mpModule;
  int miValue;
  workunit_batch* mpBatch;
};

class workunit_batch {
public:
  // Takes the next id of the process-wide batch counter.
  workunit_batch();
  workunit_batch(const workunit_batch&) = delete;
  workunit_batch& operator=(const workunit_batch&) = delete;

  uint32_t GetId() const { return muId; }

  // Records a module to be told when the batch is complete (once per module).
  void AddModule(dgmodule* module);
  // Appends a unit; the size becomes the number of units.
  void AddWorkUnit(workunit* wu);
  // The unit after the last one handed out, or null when all were.
  workunit* NextWorkUnit();
  // Units not yet handed out.
  int Remaining();

  int GetSize() const { return miSize; }
  int GetNumDone() const { return miNumWorkUnitsDone; }

  // Counts a unit as done. The last one first lets every recorded module
  // combine the batch's results; only then does the count reach the size.
  // More reports than units stop the program.
  void WorkUnitDone(workunit* wu);

  // Gives every unit back to the module that emitted it (FreeWorkUnit) and
  // empties the list. Only once the batch is complete.
  void FreeWorkUnits();

private:
  int miNext = 0;
  std::atomic<int> miNumWorkUnitsDone{0};
  uint32_t muId;
  std::atomic<int> miSize{0};
  GuardedResource<std::set<dgmodule*>> mModules;
  GuardedResource<vector<workunit*>> mWorkUnits;
};

} // namespace vix::dataflow
