// Dataflow modules for the graph and scheduler tests: a graph module with any
// number of float inputs and outputs that records what it is told, and a plain
// module that is not a graph module.
#pragma once

#include "vix/dataflow/graph.h"
#include "vix/dataflow/module.h"
#include "vix/dataflow/plug.h"
#include "vix/dataflow/workunit.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vixtest {

// Every input makes every output dirty. Compute clears the outputs (so a pass
// leaves the module clean, or the passes_needed-th unit does) and records the unit's value, its thread and the
// order in which modules computed in the shared log.
class TestModule : public vix::dataflow::dgmodule {
public:
  TestModule(std::string label, int inputs, int outputs, std::vector<std::string>* log = nullptr)
      : mLabel(std::move(label)), mpLog(log) {
    values.resize(size_t(inputs + outputs));
    for (int i = 0; i < outputs; ++i)
      mOutputs.push_back(std::make_unique<vix::dataflow::outplug<float>>(this, &values[size_t(inputs + i)]));
    for (int i = 0; i < inputs; ++i) {
      mInputs.push_back(std::make_unique<vix::dataflow::inplug<float>>(this, &values[size_t(i)]));
      for (auto& output : mOutputs)
        mInputs.back()->AddDependentOutput(output.get());
    }
  }

  int GetNumInputs() const override { return int(mInputs.size()); }
  int GetNumOutputs() const override { return int(mOutputs.size()); }
  vix::dataflow::inplugbase* GetInput(int index) const override { return mInputs[size_t(index)].get(); }
  vix::dataflow::outplugbase* GetOutput(int index) const override { return mOutputs[size_t(index)].get(); }

  void OnInputDirty(vix::dataflow::inplugbase*) override { ++input_dirty_calls; }
  void OnOutputDirty(vix::dataflow::outplugbase*) override { ++output_dirty_calls; }

  // Units with values 0 .. units-1 when units is not 1; the base emits one.
  void EnqueueWorkUnit(vix::dataflow::scheduler* sched, vix::dataflow::workunit_batch* batch) override {
    if (units == 1) {
      dgmodule::EnqueueWorkUnit(sched, batch);
      return;
    }
    for (int i = 0; i < units; ++i) {
      auto* wu = new vix::dataflow::workunit(this, batch, i);
      wu->SetAffinity(GetAffinity());
      batch->AddWorkUnit(wu);
    }
  }

  void Compute(vix::dataflow::workunit* wu) override {
    std::lock_guard<std::mutex> hold(mMutex);
    computed_values.push_back(wu->GetValue());
    compute_threads.push_back(std::this_thread::get_id());
    if (mpLog != nullptr)
      mpLog->push_back(mLabel);
    if (int(computed_values.size()) < passes_needed)
      return;
    for (auto& output : mOutputs)
      output->SetDirty(false);
  }

  void OnWorkComplete(vix::dataflow::workunit_batch* batch) override {
    ++complete_calls;
    done_at_complete = batch->GetNumDone();
  }

  void FreeWorkUnit(vix::dataflow::workunit* wu) override {
    ++freed_units;
    dgmodule::FreeWorkUnit(wu);
  }

  vix::dataflow::inplugbase* In(int i) const { return mInputs[size_t(i)].get(); }
  vix::dataflow::outplugbase* Out(int i) const { return mOutputs[size_t(i)].get(); }

  std::vector<float> values;
  int units = 1;
  // Units computed before Compute cleans the outputs.
  int passes_needed = 1;
  std::atomic<int> input_dirty_calls{0};
  std::atomic<int> output_dirty_calls{0};
  std::atomic<int> complete_calls{0};
  std::atomic<int> freed_units{0};
  int done_at_complete = -1;
  std::vector<int> computed_values;
  std::vector<std::thread::id> compute_threads;

private:
  std::string mLabel;
  std::vector<std::string>* mpLog;
  std::mutex mMutex;
  std::vector<std::unique_ptr<vix::dataflow::inplug<float>>> mInputs;
  std::vector<std::unique_ptr<vix::dataflow::outplug<float>>> mOutputs;
};

// A module of another kind than a graph module, with one input.
class PlainModule : public vix::dataflow::module {
public:
  PlainModule() : mInput(this, &value) {}
  int GetNumInputs() const override { return 1; }
  int GetNumOutputs() const override { return 0; }
  vix::dataflow::inplugbase* GetInput(int) const override { return const_cast<vix::dataflow::inplug<float>*>(&mInput); }
  vix::dataflow::outplugbase* GetOutput(int) const override { return nullptr; }
  vix::dataflow::inplugbase* In() { return &mInput; }

  float value = 0;

private:
  vix::dataflow::inplug<float> mInput;
};

// Connects the first output of `from` to input `input` of `to`.
inline void Link(TestModule& from, TestModule& to, int input = 0) { to.In(input)->Connect(from.Out(0)); }

// a -> b -> c plus a loose d, added to the graph as c, a, d, b and refreshed.
// a and d have one input each, connected to nothing.
struct Chain {
  explicit Chain(std::vector<std::string>* log = nullptr)
      : a("a", 1, 1, log), b("b", 1, 1, log), c("c", 1, 1, log), d("d", 1, 1, log) {
    Link(a, b);
    Link(b, c);
    g.AddChild("c", &c);
    g.AddChild("a", &a);
    g.AddChild("d", &d);
    g.AddChild("b", &b);
    g.RefreshTopology();
  }
  TestModule a, b, c, d;
  vix::dataflow::graph g;
};

} // namespace vixtest
