// The dataflow scheduler: evaluates its dirty graphs by letting each dirty
// module cut its work into units, handing the units to processors and waiting
// for them.
//
// Lock order: graph set, graph topology, batch or processor set, one processor.
#pragma once

#include "vix/dataflow/guarded_resource.h"

#include <cstdint>
#include <set>

namespace vix::dataflow {

class graph;
class processor;
class workunit;

class scheduler {
public:
  scheduler() = default;
  scheduler(const scheduler&) = delete;
  scheduler& operator=(const scheduler&) = delete;

  // A graph registered twice, or removed while not registered, stops the
  // program.
  void AddGraph(graph* g);
  void RemoveGraph(graph* g);

  void AddProcessor(processor* p);
  // Tells every processor to stop.
  void TerminateProcessors();
  // The number of processors whose affinity shares a bit with the mask.
  int CountProcessors(uint32_t mask);

  // Hands the unit to the first idle processor that accepts work and shares
  // an affinity bit with it, waiting while all such processors are busy. When
  // no running processor shares a bit, the unit is computed on the calling
  // thread.
  void AssignWorkUnit(workunit* wu);

  // One evaluation of every registered graph: while a graph is dirty, each of
  // its dirty modules in depth order emits a batch of units, which are handed
  // out and waited for before the next module; the units then go back to
  // their modules.
  void Step();

private:
  GuardedResource<std::set<graph*>> mGraphs;
  GuardedResource<std::set<processor*>> mProcessors;
};

} // namespace vix::dataflow
