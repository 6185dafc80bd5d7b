/*
 * Checks how plugs, modules and graphs connect, sort themselves by depth and pass dirtiness along.
 * The usual path is to link plugs, add the modules as children, refresh the topology and only then
 * ask for the sorted table or for dirtiness, since both queries assert on a stale topology. Misuse
 * is tested with death tests, which run the statement in a child process, so the objects in the
 * test itself stay unchanged and usable afterwards. Later tests cover work units and how a graph
 * joins and leaves a scheduler.
 */
#include "dataflow_test_modules.h"
#include "reflect_test_support.h"
#include "testing/death.h"

#include "vix/dataflow/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vix::dataflow;
using vixtest::Link;
using vixtest::PlainModule;
using vixtest::TestModule;

class DataflowGraphTest : public ::testing::Test {
protected:
  // Runs before the first test of the suite, because the tests look classes up by name and cast
  // through their class objects.
  static void SetUpTestSuite() { vixtest::InitializeClassesOnce(); }
};

// The sorted table as (name, depth) pairs.
std::vector<std::pair<std::string, int>> Sorted(graph& g) {
  // Copies the table out while it is locked, so the tests can compare it after the lock is
  // released. The topology must have been refreshed before, or LockTopology asserts.
  std::vector<std::pair<std::string, int>> out;
  const graph::SortedModules& table = g.LockTopology();
  for (size_t i = 0; i < table.size(); ++i) {
    // The depth is stored twice, as the key of the table and in the module, and the two must
    // agree.
    EXPECT_EQ(table[i].first, table[i].second->GetDepth());
    out.emplace_back(table[i].second->GetName().c_str(), table[i].first);
  }
  // Each lock needs its unlock: a graph destroyed with its topology still locked asserts.
  g.UnlockTopology();
  return out;
}

using Order = std::vector<std::pair<std::string, int>>;

TEST_F(DataflowGraphTest, ClassesAreRegisteredUnderTheirNamesAndParents) {
  struct Case {
    vix::rtti::Class* clazz;
    const char* name;
    const char* parent;
    bool creatable;
  };
  // Only graph can be made through its class object; the other classes have no factory.
  const Case cases[] = {
      {plugroot::GetClassStatic(), "dflow/plugroot", "Object", false},
      {inplugbase::GetClassStatic(), "dflow/inplugbase", "dflow/plugroot", false},
      {outplugbase::GetClassStatic(), "dflow/outplugbase", "dflow/plugroot", false},
      {inplug<float>::GetClassStatic(), "dflow/inplug<float>", "dflow/inplugbase", false},
      {outplug<float>::GetClassStatic(), "dflow/outplug<float>", "dflow/outplugbase", false},
      {module::GetClassStatic(), "dflow/module", "Object", false},
      {dgmodule::GetClassStatic(), "dflow/dgmodule", "dflow/module", false},
      {graph::GetClassStatic(), "dflow/graph", "dflow/dgmodule", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vix::rtti::Class::FindClass(c.name), c.clazz);
    // Stops the test here if there is no parent, because the next check dereferences it.
    ASSERT_NE(c.clazz->Parent(), nullptr);
    EXPECT_STREQ(c.clazz->Parent()->Name().c_str(), c.parent);
    EXPECT_EQ(c.clazz->HasFactory(), c.creatable);
  }
  vix::rtti::ICastable* made = graph::GetClassStatic()->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), graph::GetClassStatic());
  // The caller owns an object made by CreateObject.
  delete made;
}

TEST_F(DataflowGraphTest, PlugsKnowTheirOwnerAttributeAndTypeCode) {
  TestModule m("m", 1, 1);
  EXPECT_EQ(m.In(0)->GetModule(), &m);
  EXPECT_EQ(m.In(0)->GetPlugAttribute(), 0);
  EXPECT_EQ(m.In(0)->GetDataTypeCode(), 8u);
  EXPECT_EQ(m.Out(0)->GetDataTypeCode(), 8u);
  EXPECT_FALSE(m.In(0)->IsDirty());
  // A plug points at storage inside its module instead of holding the value. With one input and
  // one output, values[0] belongs to the input and values[1] to the output.
  EXPECT_EQ(static_cast<inplug<float>*>(m.In(0))->GetValue(), &m.values[0]);
  outplug<float> tagged(&m, &m.values[1], 7);
  EXPECT_EQ(tagged.GetPlugAttribute(), 7);
  EXPECT_EQ(vix::rtti::downcast<inplugbase*>(static_cast<plugroot*>(m.In(0))), m.In(0));
  // Cast answers null when the object is of another class, here an output plug asked for as an
  // input plug.
  EXPECT_EQ(inplugbase::GetClassStatic()->Cast(static_cast<plugroot*>(m.Out(0))), nullptr);
}

TEST_F(DataflowGraphTest, NewModuleDefaults) {
  TestModule m("m", 0, 0);
  EXPECT_EQ(m.GetAffinity(), 0xffffu);
  // Depth -1 means not reached from a root; a refresh leaves the same value on modules that no
  // root leads to.
  EXPECT_EQ(m.GetDepth(), -1);
  EXPECT_EQ(m.GetParent(), nullptr);
  // The "m" given to the constructor is only the label written to the log. A module gets its name
  // when it is added to a graph.
  EXPECT_FALSE(m.GetName().IsSet());
}

TEST_F(DataflowGraphTest, NewGraphRefusesDirtyQueriesUntilRefreshed) {
  graph g;
  EXPECT_TRUE(g.IsTopologyDirty());
  EXPECT_EQ(g.GetScheduler(), nullptr);
  EXPECT_DEATH(g.IsDirty(), vixtest::AssertCondition("mbTopologyIsDirty == false"));
  EXPECT_DEATH(g.LockTopology(), vixtest::AssertCondition("mbTopologyIsDirty == false"));
  // A refresh is needed even for a graph without children, as a new graph starts out with a dirty
  // topology.
  g.RefreshTopology();
  EXPECT_FALSE(g.IsTopologyDirty());
  EXPECT_FALSE(g.IsDirty());
  EXPECT_TRUE(Sorted(g).empty());
}

TEST_F(DataflowGraphTest, AddingAChildAgainNeedsARefresh) {
  graph g;
  TestModule a("a", 0, 1);
  TestModule b("b", 0, 1);
  g.AddChild("a", &a);
  g.RefreshTopology();
  g.AddChild("b", &b);
  EXPECT_TRUE(g.IsTopologyDirty());
  EXPECT_DEATH(g.IsDirty(), vixtest::AssertCondition("mbTopologyIsDirty == false"));
  // The unchecked form still answers the last refreshed table.
  EXPECT_EQ(g.LockTopologyUnchecked().size(), 1u);
  // The unchecked form skips the dirty assert but still takes the lock, so it needs an unlock too.
  g.UnlockTopology();
}

TEST_F(DataflowGraphTest, ChainAndLooseModuleSortByDepthThenName) {
  vixtest::Chain chain;
  // a and d have an input each, but nothing connected to it: both are roots.
  EXPECT_EQ(Sorted(chain.g), (Order{{"a", 0}, {"d", 0}, {"b", 1}, {"c", 2}}));
  EXPECT_EQ(chain.g.GetNumChildren(), 4);
  // Children are indexed in name order, not in the order they were added: Chain adds c, a, d, b,
  // yet index 0 is a and index 3 is d.
  EXPECT_EQ(chain.g.GetChild(0), &chain.a);
  EXPECT_EQ(chain.g.GetChild(3), &chain.d);
  EXPECT_EQ(chain.c.GetParent(), &chain.g);
  EXPECT_STREQ(chain.c.GetName().c_str(), "c");
}

TEST_F(DataflowGraphTest, ModulesOnACycleNoRootReachesKeepDepthMinusOneAndComeFirst) {
  graph g;
  // y and x feed each other (their inputs have no dependent outputs, so
  // dirtiness cannot go round); r is an unrelated root.
  TestModule r("r", 0, 1), x("x", 1, 0), y("y", 1, 0);
  // x and y are built without outputs, so their constructors tie no output to the input. The
  // outputs made here stay independent of it, which lets both connections pass the cycle check.
  auto* xout = new outplug<float>(&x, &x.values[0]);
  auto* yout = new outplug<float>(&y, &y.values[0]);
  x.In(0)->Connect(yout);
  y.In(0)->Connect(xout);
  g.AddChild("r", &r);
  g.AddChild("y", &y);
  g.AddChild("x", &x);
  g.RefreshTopology();
  // Neither x nor y is a root, as both have a connected input, and r leads to neither. Both stay
  // at -1, which sorts before r at 0.
  EXPECT_EQ(Sorted(g), (Order{{"x", -1}, {"y", -1}, {"r", 0}}));
  delete xout;
  delete yout;
}

TEST_F(DataflowGraphTest, ADepthRaisedAfterLeavingTheQueueIsNotPassedDownstream) {
  graph g;
  // a feeds c directly and through b1 -> b2; c is reached first at depth 1
  // and passes 2 to e, then rises to 3 through the longer path.
  TestModule a("a", 0, 1), b1("b1", 1, 1), b2("b2", 1, 1), c("c", 2, 1), e("e", 1, 1);
  Link(a, c, 0);
  Link(a, b1);
  Link(b1, b2);
  Link(b2, c, 1);
  Link(c, e);
  for (auto [name, m] : {std::pair{"a", &a}, {"b1", &b1}, {"b2", &b2}, {"c", &c}, {"e", &e}})
    g.AddChild(name, m);
  g.RefreshTopology();
  // e stays at 2 although c, which feeds it, ends at 3, so e comes before its own source in the
  // table.
  EXPECT_EQ(Sorted(g), (Order{{"a", 0}, {"b1", 1}, {"b2", 2}, {"e", 2}, {"c", 3}}));
}

TEST_F(DataflowGraphTest, RefreshPassesOverInputsOwnedByModulesOfAnotherKind) {
  graph g;
  TestModule a("a", 0, 1), b("b", 1, 1);
  PlainModule plain;
  // The output of a now leads to b and to a module that is not a dgmodule and has no depth to set.
  // The refresh has to skip that one and still reach b.
  plain.In()->Connect(a.Out(0));
  Link(a, b);
  g.AddChild("a", &a);
  g.AddChild("b", &b);
  g.RefreshTopology();
  EXPECT_EQ(Sorted(g), (Order{{"a", 0}, {"b", 1}}));
}

TEST_F(DataflowGraphTest, FindChildAndDuplicateNames) {
  graph g;
  TestModule a("a", 0, 0), other("other", 0, 0);
  g.AddChild("a", &a);
  EXPECT_EQ(g.FindChild(vix::AddPooledString("a")), &a);
  EXPECT_EQ(g.FindChild(vix::AddPooledString("missing")), nullptr);
  // Names are unique within a graph, even for different modules: adding a second child under a
  // used name asserts instead of replacing the first.
  EXPECT_DEATH(g.AddChild("a", &other),
               vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the same "
                                      "key, use EKEYPOLICY_MULTILUT if you want a multilut"));
}

TEST_F(DataflowGraphTest, DirtinessFlowsDownstreamOncePerPath) {
  // a -> b and a -> c; b and c both feed d; d -> e.
  TestModule a("a", 1, 1), b("b", 1, 1), c("c", 1, 1), d("d", 2, 1), e("e", 1, 1);
  Link(a, b);
  Link(a, c);
  Link(b, d, 0);
  Link(c, d, 1);
  Link(d, e);
  // One call marks everything downstream, alternating between the outputs that depend on an input
  // and the inputs connected to an output.
  a.In(0)->SetDirty(true);
  for (TestModule* m : {&a, &b, &c, &d, &e})
    EXPECT_TRUE(m->Out(0)->IsDirty());
  EXPECT_TRUE(d.In(0)->IsDirty());
  EXPECT_TRUE(d.In(1)->IsDirty());
  struct Case {
    TestModule* module;
    int inputs_told;
    int outputs_told;
  };
  // A plug that is already dirty still passes the mark on, so calls add up per path. The paths
  // a-b-d and a-c-d tell d twice, and d tells e both times.
  const Case cases[] = {{&a, 1, 1}, {&b, 1, 1}, {&c, 1, 1}, {&d, 2, 2}, {&e, 2, 2}};
  for (const Case& k : cases) {
    EXPECT_EQ(k.module->input_dirty_calls, k.inputs_told);
    EXPECT_EQ(k.module->output_dirty_calls, k.outputs_told);
  }
}

TEST_F(DataflowGraphTest, MarkingCleanChangesOnlyThatPlug) {
  TestModule a("a", 1, 1), b("b", 1, 1);
  Link(a, b);
  a.In(0)->SetDirty(true);
  // Setting the plug dirty has already told b once, so the later check compares with this count
  // and not with zero.
  int told = b.input_dirty_calls;
  // Clearing does not travel: the output of a and the input of b stay dirty, and b gets no further
  // call.
  a.In(0)->SetDirty(false);
  EXPECT_FALSE(a.In(0)->IsDirty());
  EXPECT_TRUE(a.Out(0)->IsDirty());
  EXPECT_TRUE(b.In(0)->IsDirty());
  EXPECT_EQ(b.input_dirty_calls, told);
}

TEST_F(DataflowGraphTest, ConnectionsThatWouldCloseACycleAreRefused) {
  const std::string refused = vixtest::AssertMessage("dataflow connection would close a cycle of plugs");
  {
    TestModule a("a", 1, 1), b("b", 1, 1);
    Link(a, b);
    // The output of a already leads through b to b's own output, so connecting that back to a
    // would let dirtiness run round forever.
    EXPECT_DEATH(Link(b, a), refused);
  }
  {
    TestModule self("self", 1, 1);
    EXPECT_DEATH(Link(self, self), refused);
  }
  {
    // The loop closed by a dependency inside a module instead of a connection.
    TestModule a("a", 1, 1), b("b", 1, 0);
    // b has no output of its own, so its input does not lead to bout yet and connecting bout to a
    // is still allowed.
    auto* bout = new outplug<float>(&b, &b.values[0]);
    Link(a, b);
    a.In(0)->Connect(bout);
    // This dependency would complete the loop from a's output to b's input, to bout, to a's input
    // and back to a's output.
    EXPECT_DEATH(ConnectInternal(bout, b.In(0)), refused);
    delete bout;
  }
  // Two paths to one module are no cycle.
  TestModule a("a", 1, 1), b("b", 1, 1), c("c", 2, 1);
  Link(a, b);
  Link(a, c, 0);
  Link(b, c, 1);
  EXPECT_EQ(a.Out(0)->GetNumConnectedInputs(), 2u);
}

TEST_F(DataflowGraphTest, ModuleAndGraphDirtiness) {
  graph g;
  TestModule a("a", 0, 1), b("b", 1, 1);
  Link(a, b);
  g.AddChild("a", &a);
  g.AddChild("b", &b);
  g.RefreshTopology();
  EXPECT_FALSE(b.IsDirty()); // all inputs connected, outputs clean
  EXPECT_FALSE(g.IsDirty());
  // Marks the last output only. Dirtiness does not go upstream, so a stays clean, while one dirty
  // child is enough to make the graph dirty.
  b.Out(0)->SetDirty(true);
  EXPECT_FALSE(a.IsDirty());
  EXPECT_TRUE(g.IsDirty());
}

TEST_F(DataflowGraphTest, GraphOwnPlugsAreItsInputsAndOutputs) {
  graph g;
  // These plugs live on the stack and belong to the graph itself, not to a child, so the graph
  // must not delete them.
  inplug<float> in(&g, nullptr);
  outplug<float> out(&g, nullptr);
  g.AddInput(&in);
  g.AddOutput(&out);
  EXPECT_EQ(g.GetNumInputs(), 1);
  EXPECT_EQ(g.GetNumOutputs(), 1);
  EXPECT_EQ(g.GetInput(0), &in);
  EXPECT_EQ(g.GetOutput(0), &out);
}

TEST_F(DataflowGraphTest, ScheduleWorkRecordsTheModuleAndEmitsOneUnit) {
  TestModule m("m", 0, 1);
  m.SetAffinity(0x30);
  workunit_batch batch;
  // The null scheduler is enough here, because the default module only creates one unit with value
  // 0 and its own affinity and adds it to the batch.
  m.ScheduleWork(nullptr, &batch);
  ASSERT_EQ(batch.GetSize(), 1);
  EXPECT_EQ(batch.Remaining(), 1);
  workunit* wu = batch.NextWorkUnit();
  ASSERT_NE(wu, nullptr);
  EXPECT_EQ(batch.NextWorkUnit(), nullptr);
  EXPECT_EQ(batch.Remaining(), 0);
  EXPECT_EQ(wu->GetModule(), &m);
  EXPECT_EQ(wu->GetBatch(), &batch);
  EXPECT_EQ(wu->GetValue(), 0);
  EXPECT_EQ(wu->GetAffinity(), 0x30u);
  // This is the only unit, so reporting it completes the batch, which then calls OnWorkComplete on
  // the recorded module.
  batch.WorkUnitDone(wu);
  EXPECT_EQ(m.complete_calls, 1); // the batch recorded the module
  // The batch hands each unit back to the module that made it, which frees it.
  batch.FreeWorkUnits();
  EXPECT_EQ(m.freed_units, 1);
}

TEST_F(DataflowGraphTest, FreeingAnotherModulesUnitStops) {
  TestModule a("a", 0, 0), b("b", 0, 0);
  workunit wu(&a, nullptr, 0);
  // A unit may only be freed by its own module; the assert fires before b touches the unit.
  EXPECT_DEATH(b.FreeWorkUnit(&wu), vixtest::AssertCondition("wu->GetModule() == this"));
}

TEST_F(DataflowGraphTest, SchedulerBindingAndDestruction) {
  // Declared outside the inner scope so that it outlives the graph, whose destructor has to remove
  // itself from it.
  scheduler sched;
  {
    graph g;
    g.RefreshTopology();
    g.SetScheduler(&sched);
    EXPECT_EQ(g.GetScheduler(), &sched);
    // Setting the same scheduler again is not a no-op: it tries to add the graph a second time and
    // asserts.
    EXPECT_DEATH(g.SetScheduler(&sched), vixtest::AssertCondition("it == gset.end()"));
    g.SetScheduler(nullptr);
    EXPECT_EQ(g.GetScheduler(), nullptr);
    g.SetScheduler(nullptr); // nothing to leave
    EXPECT_DEATH(sched.RemoveGraph(&g), vixtest::AssertCondition("it != gset.end()"));
    // Binds the graph once more, so that the scope ends with a graph that is still registered.
    g.SetScheduler(&sched);
  }
  // The destroyed graph left the scheduler: a new one may be added and removed.
  graph g2;
  // g2 may get the stack address of the destroyed graph; an entry left behind would then trip the
  // assert against adding a graph twice.
  sched.AddGraph(&g2);
  sched.RemoveGraph(&g2);
}

TEST_F(DataflowGraphTest, MovingAGraphToAnotherSchedulerLeavesTheFirst) {
  scheduler first, second;
  {
    graph g;
    g.SetScheduler(&first);
    g.SetScheduler(&second);
    EXPECT_EQ(g.GetScheduler(), &second);
    EXPECT_DEATH(first.RemoveGraph(&g), vixtest::AssertCondition("it != gset.end()"));
  }
  // Neither scheduler holds the destroyed graph.
  first.Step();
  second.Step();
}

TEST_F(DataflowGraphTest, DestroyingAGraphWithItsTopologyLockedStops) {
  EXPECT_DEATH(
      {
        auto* g = new graph;
        g->RefreshTopology();
        g->LockTopology();
        delete g;
      },
      vixtest::AssertCondition("mResourceLock.IsLocked() == false"));
}

} // namespace
