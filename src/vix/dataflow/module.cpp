/*
 * Turns a module into queued work: ScheduleWork registers the module with a batch and adds its
 * unit, which the scheduler hands out and the batch later returns through FreeWorkUnit.
 */
#include "vix/dataflow/module.h"

#include "vix/dataflow/plug.h"
#include "vix/dataflow/workunit.h"
#include "vix/kernel/assert.h"

VIX_RTTI_IMPLEMENT(vix::dataflow::module, "dflow/module");
VIX_RTTI_IMPLEMENT(vix::dataflow::dgmodule, "dflow/dgmodule");

namespace vix::dataflow {

void module::OnInputDirty(inplugbase*) {}

void module::OnOutputDirty(outplugbase*) {}

bool module::IsDirty() const {
  // With no outputs the result stays false, so scheduler::Step passes over such a module.
  bool dirty = false;
  for (int i = 0; i < GetNumOutputs(); ++i)
    dirty |= GetOutput(i)->IsDirty();
  return dirty;
}

void dgmodule::ScheduleWork(scheduler* sched, workunit_batch* batch) {
  batch->AddModule(this);
  EnqueueWorkUnit(sched, batch);
}

void dgmodule::EnqueueWorkUnit(scheduler*, workunit_batch* batch) {
  auto* wu = new workunit(this, batch, 0);
  wu->SetAffinity(GetAffinity());
  batch->AddWorkUnit(wu);
}

void dgmodule::FreeWorkUnit(workunit* wu) {
  VIX_ASSERT(wu->GetModule() == this);
  delete wu;
}

} // namespace vix::dataflow
