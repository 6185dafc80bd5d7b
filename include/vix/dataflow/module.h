// Dataflow modules: a module owns plugs and is told when one of them becomes
// dirty; a graph module (dgmodule) also sits in a graph at a depth and cuts its
// computation into work units for a scheduler.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/object/Object.h"
#include "vix/rtti/RTTI.h"

#include <cstdint>

namespace vix::dataflow {

class inplugbase;
class outplugbase;
class graph;
class scheduler;
class workunit;
class workunit_batch;

class module : public rtti::RTTI<module, Object, rtti::AbstractPolicy> {
public:
  // Called when an input or output of this module becomes dirty; nothing by
  // default.
  virtual void OnInputDirty(inplugbase* input);
  virtual void OnOutputDirty(outplugbase* output);
  // True when any output is dirty.
  virtual bool IsDirty() const;
  virtual int GetNumInputs() const = 0;
  virtual int GetNumOutputs() const = 0;
  virtual inplugbase* GetInput(int index) const = 0;
  virtual outplugbase* GetOutput(int index) const = 0;
};

class dgmodule : public rtti::RTTI<dgmodule, module, rtti::AbstractPolicy> {
public:
  static constexpr uint32_t kDefaultAffinity = 0xffff;

  // Records this module in the batch, then emits its work units into it.
  void ScheduleWork(scheduler* sched, workunit_batch* batch);

  // Emits one work unit with value 0 and this module's affinity.
  virtual void EnqueueWorkUnit(scheduler* sched, workunit_batch* batch);
  // Computes one of this module's work units (on a processor's thread or the
  // scheduler's).
  virtual void Compute(workunit* wu) = 0;
  // Called once every work unit of a batch that recorded this module is done.
  virtual void OnWorkComplete(workunit_batch* batch) = 0;
  // Deletes one of this module's work units; another module's stops the
  // program.
  virtual void FreeWorkUnit(workunit* wu);

  uint32_t GetAffinity() const { return muAffinity; }
  void SetAffinity(uint32_t affinity) { muAffinity = affinity; }
  graph* GetParent() const { return mpParent; }
  void SetParent(graph* parent) { mpParent = parent; }
  int GetDepth() const { return miDepth; }
  void SetDepth(int depth) { miDepth = depth; }
  const PoolString& GetName() const { return mName; }
  void SetName(const PoolString& name) { mName = name; }

private:
  uint32_t muAffinity = kDefaultAffinity;
  graph* mpParent = nullptr;
  int miDepth = -1;
  PoolString mName;
};

} // namespace vix::dataflow
