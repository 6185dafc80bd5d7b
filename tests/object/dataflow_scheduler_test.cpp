/*
 * Runs whole scheduler steps and the pieces below them: batches, work units and processors. A step
 * takes the dirty modules of each graph in depth order, collects their units in batches, gives
 * them to processors or computes them on the calling thread, and repeats until the graph is clean.
 * The test modules record values, threads and callbacks, and the tests read those records once the
 * step or the worker threads are done. Graphs are refreshed before they join a scheduler, and
 * processors are started before the step that should use them.
 */
#include "dataflow_test_modules.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/dataflow/processor.h"
#include "vix/dataflow/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vix::dataflow;
using vixtest::Chain;
using vixtest::TestModule;

class DataflowSchedulerTest : public ::testing::Test {
protected:
  // The class objects have to be ready before any test builds a module or a graph.
  static void SetUpTestSuite() { vixtest::InitializeClassesOnce(); }
};

vix::PoolString Name(const char* text) { return vix::AddPooledString(text); }

TEST_F(DataflowSchedulerTest, StepWithoutProcessorsComputesOnTheCallingThreadInDepthOrder) {
  scheduler sched;
  std::vector<std::string> log;
  Chain chain(&log);
  // Marks a, b and c dirty through their links. d is connected to nothing, stays clean and must
  // not be computed.
  chain.a.In(0)->SetDirty(true);
  TestModule other("other", 0, 1, &log);
  graph g2;
  g2.AddChild("other", &other);
  g2.RefreshTopology();
  other.Out(0)->SetDirty(true);

  chain.g.SetScheduler(&sched);
  g2.SetScheduler(&sched);
  ASSERT_TRUE(chain.g.IsDirty());
  sched.Step();

  EXPECT_FALSE(chain.g.IsDirty());
  EXPECT_FALSE(g2.IsDirty());
  // The order between the two graphs is not part of the contract, so the entry of the second graph
  // is filtered out before the order within the chain is compared.
  std::vector<std::string> chain_log;
  for (const std::string& entry : log)
    if (entry != "other")
      chain_log.push_back(entry);
  EXPECT_EQ(chain_log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(log.size(), 4u);
  for (TestModule* m : {&chain.a, &chain.b, &chain.c, &other}) {
    ASSERT_EQ(m->compute_threads.size(), 1u);
    EXPECT_EQ(m->compute_threads[0], std::this_thread::get_id());
    EXPECT_EQ(m->complete_calls, 1);
    EXPECT_EQ(m->freed_units, 1);
  }
  EXPECT_TRUE(chain.d.compute_threads.empty());
}

TEST_F(DataflowSchedulerTest, PassesRepeatUntilTheGraphIsClean) {
  scheduler sched;
  std::vector<std::string> log;
  Chain chain(&log);
  chain.a.In(0)->SetDirty(true);
  // The first Compute of b returns before it cleans its output, so the graph is still dirty after
  // one pass and the step has to make another.
  chain.b.passes_needed = 2;
  chain.g.SetScheduler(&sched);
  sched.Step();
  // Second pass: only b is still dirty (its output stayed dirty, c was
  // computed once and cleaned itself).
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "b"}));
  EXPECT_FALSE(chain.g.IsDirty());
}

TEST_F(DataflowSchedulerTest, ProcessorsComputeTheUnitsOnTheirOwnThreads) {
  scheduler sched;
  std::vector<std::string> log;
  Chain chain(&log);
  chain.a.In(0)->SetDirty(true);
  // The first of the four units already cleans b's output, but the other three are in the batch by
  // then and still run.
  chain.b.units = 4;
  processor p0(Name("p0")), p1(Name("p1"));
  sched.AddProcessor(&p0);
  sched.AddProcessor(&p1);
  chain.g.SetScheduler(&sched);

  // Starts before the threads do and ends after both have stopped, so that no line from a worker
  // is missed.
  testing::internal::CaptureStdout();
  p0.Start();
  p1.Start();
  sched.Step();
  // Only asks the loops to end; each processor is still stopped below, before its output is read.
  sched.TerminateProcessors();
  p0.Stop();
  p1.Stop();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_FALSE(chain.g.IsDirty());
  // All four units of b lie between a and c, so a depth is finished before the next one starts.
  // The log is shared, but each module locks only its own mutex; that is enough here because just
  // one module is dirty at each depth.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b", "b", "b", "c"}));
  // Two threads share these units, so their order can vary from run to run.
  EXPECT_THAT(chain.b.computed_values, testing::UnorderedElementsAre(0, 1, 2, 3));
  for (TestModule* m : {&chain.a, &chain.b, &chain.c})
    for (std::thread::id id : m->compute_threads)
      EXPECT_NE(id, std::this_thread::get_id());
  // The modules were told once per batch, before the last unit was counted.
  EXPECT_EQ(chain.b.complete_calls, 1);
  EXPECT_EQ(chain.b.done_at_complete, 3);
  EXPECT_EQ(chain.b.freed_units, 4);
  // Which processor takes a unit is open, so only the sum is fixed: 1 for a, 4 for b and 1 for c.
  EXPECT_EQ(p0.GetNumFinished() + p1.GetNumFinished(), 6);
  EXPECT_FALSE(p0.IsBusy());
  EXPECT_THAT(out, testing::ContainsRegex("processor<p[01]> assigned wu<[0-9a-f]{8}>\n"));
  EXPECT_THAT(out, testing::ContainsRegex("processor<p[01]> finished wu<[0-9a-f]{8}>\n"));
  EXPECT_THAT(out, testing::ContainsRegex("Processor<[0-9a-f]{8}><p0> Terminating...\n"));
  EXPECT_THAT(out, testing::ContainsRegex("Processor<[0-9a-f]{8}><p1> Terminating...\n"));
}

TEST_F(DataflowSchedulerTest, WithNoProcessorToTakeAUnitTheStepComputesItItself) {
  struct Case {
    const char* what;
    std::function<void(processor&)> setup;
  };
  // In each case the processor is registered but cannot take the unit. In the first, 0x10000
  // shares no bit with 0xffff, the default affinity of a module.
  const Case cases[] = {
      {"affinities share no bit", [](processor& p) { p.SetAffinity(0x10000); p.Start(); }},
      {"processor never started", [](processor&) {}},
      {"processor stopped", [](processor& p) { p.Start(); p.Stop(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    scheduler sched;
    std::vector<std::string> log;
    Chain chain(&log);
    chain.a.In(0)->SetDirty(true);
    processor p(Name("idle"));
    sched.AddProcessor(&p);
    chain.g.SetScheduler(&sched);
    k.setup(p);
    sched.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(chain.c.compute_threads.at(0), std::this_thread::get_id());
    EXPECT_EQ(p.GetNumFinished(), 0);
    // Stop is called in all three cases, so it has to accept a processor that was never started or
    // has already stopped.
    p.Stop();
  }
}

TEST_F(DataflowSchedulerTest, AnAcceptedUnitIsCompletedEvenWhenTheProcessorStopsAtOnce) {
  TestModule m("m", 0, 1);
  workunit_batch batch;
  m.ScheduleWork(nullptr, &batch);
  processor p(Name("quick"));
  testing::internal::CaptureStdout();
  p.Start();
  ASSERT_TRUE(p.AssignWorkUnit(batch.NextWorkUnit()));
  // Stop waits for a unit that was already accepted, which is why the counts below can be checked
  // without further waiting.
  p.Stop();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(batch.GetNumDone(), 1);
  EXPECT_EQ(p.GetNumFinished(), 1);
  EXPECT_FALSE(p.IsBusy());
  EXPECT_FALSE(p.IsAcceptingWork());
  batch.FreeWorkUnits();
  // A stopped processor takes nothing more.
  workunit_batch batch2;
  m.ScheduleWork(nullptr, &batch2);
  workunit* refused = batch2.NextWorkUnit();
  EXPECT_FALSE(p.AssignWorkUnit(refused));
  EXPECT_EQ(batch2.GetNumDone(), 0);
  // A refused unit stays with the caller, who has to report it done, or the batch would never
  // complete.
  batch2.WorkUnitDone(refused);
  batch2.FreeWorkUnits();
}

TEST_F(DataflowSchedulerTest, ConcurrentReportsCompleteABatchExactlyOnce) {
  TestModule m("m", 0, 1), n("n", 0, 1);
  m.units = 64;
  workunit_batch batch;
  m.ScheduleWork(nullptr, &batch);
  // n has no units in the batch but is recorded with it, so it too must be told when the batch
  // completes.
  batch.AddModule(&n);
  batch.AddModule(&n); // recorded once
  std::vector<workunit*> units;
  while (workunit* wu = batch.NextWorkUnit())
    units.push_back(wu);
  ASSERT_EQ(units.size(), 64u);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // The threads take every eighth unit, so no unit is reported twice: thread 3 reports 3, 11,
      // 19 and so on up to 59.
      for (int i = t; i < 64; i += 8)
        batch.WorkUnitDone(units[size_t(i)]);
    });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(batch.GetNumDone(), 64);
  EXPECT_EQ(m.complete_calls, 1);
  EXPECT_EQ(n.complete_calls, 1);
  // The modules are told before the last unit is counted, so the number seen inside the callback
  // is 63 and not 64.
  EXPECT_EQ(m.done_at_complete, 63);
  // Has to come before FreeWorkUnits, since the pointers in units are dead after that. The extra
  // report happens in the child process, so the count here stays at 64.
  EXPECT_DEATH(batch.WorkUnitDone(units[0]), vixtest::AssertCondition("miNumWorkUnitsDone<=icount"));
  batch.FreeWorkUnits();
  EXPECT_EQ(m.freed_units, 64);
}

TEST_F(DataflowSchedulerTest, BatchIdsCountUp) {
  workunit_batch first;
  workunit_batch second;
  // Other tests create batches too, so only the distance between two ids is fixed, not their
  // values.
  EXPECT_EQ(second.GetId(), first.GetId() + 1);
}

TEST_F(DataflowSchedulerTest, CountProcessorsAndSuitabilityFollowSharedAffinityBits) {
  processor p1(Name("one"), 0x1), p3(Name("three"), 0x3), p100(Name("high"), 0x100);
  scheduler sched;
  for (processor* p : {&p1, &p3, &p100})
    sched.AddProcessor(p);
  struct Case {
    uint32_t mask;
    int count;
  };
  // One shared bit is enough. 0x1 matches 0x1 and 0x3, 0x2 matches only 0x3, 0x101 matches all
  // three and 0x1000 none. The processors count although none was started.
  for (const Case& k : {Case{0x1, 2}, Case{0x2, 1}, Case{0x101, 3}, Case{0x1000, 0}}) {
    EXPECT_EQ(sched.CountProcessors(k.mask), k.count) << std::hex << k.mask;
  }
  TestModule m("m", 0, 0);
  workunit wu(&m, nullptr, 0);
  wu.SetAffinity(0x2);
  EXPECT_EQ(p3.Suitability(&wu), 1.0f);
  EXPECT_EQ(p1.Suitability(&wu), 0.0f);
}

TEST_F(DataflowSchedulerTest, TerminateProcessorsStopsEveryLoop) {
  processor p0(Name("t0")), p1(Name("t1"));
  scheduler sched;
  sched.AddProcessor(&p0);
  sched.AddProcessor(&p1);
  // Keeps the messages of the ending loops out of the test output.
  testing::internal::CaptureStdout();
  p0.Start();
  p1.Start();
  EXPECT_TRUE(p0.IsAcceptingWork());
  sched.TerminateProcessors();
  // Checked before Stop, so it is TerminateProcessors alone that has turned new work away.
  EXPECT_FALSE(p0.IsAcceptingWork());
  EXPECT_FALSE(p1.IsAcceptingWork());
  p0.Stop();
  p1.Stop();
  testing::internal::GetCapturedStdout();
}

// Adds a child and refreshes the topology of its graph while it is computed.
class GrowingModule : public TestModule {
public:
  GrowingModule() : TestModule("grow", 0, 1) {}
  void Compute(workunit* wu) override {
    TestModule::Compute(wu);
    GetParent()->AddChild("late", &late);
    // Refreshing at once leaves the topology clean again, so the step stops on the changed number
    // of modules and not on the assert for a dirty topology.
    GetParent()->RefreshTopology();
  }
  TestModule late{"late", 0, 0};
};

TEST_F(DataflowSchedulerTest, ATopologyThatChangesDuringAStepStops) {
  scheduler sched;
  // Declared before the graph, so that it and its late child outlive the graph that points to
  // them.
  GrowingModule grow;
  TestModule z("z", 0, 1);
  graph g;
  g.AddChild("a", &grow);
  g.AddChild("z", &z);
  g.RefreshTopology();
  grow.Out(0)->SetDirty(true);
  g.SetScheduler(&sched);
  // Without processors the module computes inside Step itself. The table grows from two modules to
  // three during the pass, and the step asserts when it compares the counts.
  EXPECT_DEATH(sched.Step(), vixtest::AssertCondition("inum==inum2"));
}

} // namespace
