// A processor computes the work units a scheduler hands it, one at a time, in
// a loop that runs on a thread of its own.
//
// A processor accepts a unit while its loop runs and it has not been told to
// stop; the loop, when it ends, still computes the unit it holds, so a unit
// once accepted is always completed.
#pragma once

#include "vix/dataflow/guarded_resource.h"
#include "vix/kernel/string_pool.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace vix::dataflow {

class workunit;

class processor {
public:
  static constexpr uint32_t kDefaultAffinity = 0xffff;

  explicit processor(const PoolString& name, uint32_t affinity = kDefaultAffinity);
  // Stops the loop and waits for its thread.
  ~processor();
  processor(const processor&) = delete;
  processor& operator=(const processor&) = delete;

  // Runs the loop on a new thread.
  void Start();
  // Tells the loop to end and, when Start made its thread, waits for it.
  void Stop();
  // Tells the loop to end without waiting.
  void Terminate() { mbExit = true; }

  // The loop: computes the current unit, reports it to its batch, sleeps a
  // few milliseconds and starts again, until told to stop.
  void Run();

  // Makes the unit this processor's current one. False, and nothing changes,
  // when the loop is not running or has been told to stop; a processor that
  // already holds a unit stops the program.
  bool AssignWorkUnit(workunit* wu);

  // 1 when the processor's and the unit's affinities share a bit, else 0.
  float Suitability(const workunit* wu) const;

  bool IsBusy() const { return mbBusy; }
  bool IsAcceptingWork() const { return mbRunning && !mbExit; }
  uint32_t GetAffinity() const { return muAffinity; }
  void SetAffinity(uint32_t affinity) { muAffinity = affinity; }
  int GetNumFinished() const { return miNumFinished; }
  const PoolString& GetName() const { return mName; }

private:
  // Computes the current unit, if any, and clears it; the caller holds the lock.
  void FinishCurrent(workunit*& curworkunit);
  // The next number of the engine's 15-bit generator, kept per processor.
  int NextRandom();

  std::atomic<uint32_t> muAffinity;
  std::atomic<bool> mbExit{false};
  GuardedResource<workunit*> mCurrentWorkUnit{nullptr};
  std::atomic<int> miNumFinished{0};
  PoolString mName;
  std::atomic<bool> mbBusy{false};
  std::atomic<bool> mbRunning{false};
  uint32_t muRandomState = 1;
  std::thread mThread;
};

} // namespace vix::dataflow
