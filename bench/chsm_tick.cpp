// 10,000 instances of the "tick" fixture machine (a transition root state
// over three children, four triggers). Each frame one instance in ten gets
// the rise that moves it on (A -Go-> B -Next-> C -Back-> A), then every
// instance drains its queue and ticks. The baseline, timed in the same run
// over the same frames, is a hand-written enum-and-switch machine making the
// same transitions over the same four bools, kept in blocks of the same
// layout.
//
// Counters: "ns_per_instance" (machine time per instance per frame),
// "baseline_ns" (the same for the hand-written machine) and "vs_baseline"
// (their ratio). Run with --benchmark_repetitions=N and read the medians.
#include "pkg/chsm/asset.h"
#include "pkg/chsm/policy.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vix::chsm;

constexpr int kInstances = 10000;

struct Fixture {
  std::unique_ptr<ComponentAsset> asset;
  const Machine* machine = nullptr;
  const TransitionPolicy* policy = nullptr;
  const State* states[3] = {};
  const Trigger* moves[3] = {}; // the trigger that leaves states[i]
};

Fixture& TickMachine() {
  static Fixture fixture = [] {
    vix::rtti::Class::InitializeClasses();
    Fixture f;
    const std::string path = std::string(VIX_SOURCE_DIR) + "/tests/data/chsm/tick.qsx";
    auto* root = static_cast<Component*>(
        Component::GetClassStatic()->Cast(vix::LoadObject(path.c_str())));
    if (root == nullptr || !CheckTree(root)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      std::abort();
    }
    f.asset = std::make_unique<ComponentAsset>(root);
    f.machine = static_cast<const Machine*>(root);
    const State* top = f.machine->GetFirstState();
    f.policy = static_cast<const TransitionPolicy*>(top->GetPolicy());
    const char* states[] = {"/Machine/Root/A", "/Machine/Root/B", "/Machine/Root/C"};
    const char* moves[] = {"/Machine/Trigger/Go", "/Machine/Trigger/Next", "/Machine/Trigger/Back"};
    for (int i = 0; i < 3; ++i) {
      f.states[i] = static_cast<const State*>(root->FindByPath(states[i]));
      f.moves[i] = static_cast<const Trigger*>(root->FindByPath(moves[i]));
    }
    return f;
  }();
  return fixture;
}

// The hand-written machine: an enum per instance and a switch, over the
// same four bools the machine's triggers keep in each instance's block.
struct Handwritten {
  enum EState { kA, kB, kC };
  EState state = kA;
  bool* go = nullptr;
  bool* next = nullptr;
  bool* back = nullptr;
  bool* idle = nullptr;

  void Rise(bool* trigger) {
    if (*trigger)
      return;
    *trigger = true;
    switch (state) {
    case kA: if (*go) state = kB; break;
    case kB: if (*next) state = kC; break;
    case kC: if (*back) state = kA; break;
    }
  }
  void RiseMove() { Rise(state == kA ? go : state == kB ? next : back); }
  void Tick() { *go = *next = *back = *idle = false; }
};

bool* Slot(const Fixture& f, const char* path, ComponentInstance* instance) {
  auto* trigger = static_cast<const Trigger*>(f.machine->FindByPath(path));
  return &trigger->GetDataReference().Get(instance->GetData()).mbValue;
}

double RunHandwritten(std::vector<Handwritten>& machines, int frames, int& phase) {
  const auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f, ++phase) {
    for (int i = phase % 10; i < kInstances; i += 10)
      machines[size_t(i)].RiseMove();
    for (Handwritten& m : machines)
      m.Tick();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double RunMachines(Fixture& f, std::vector<std::unique_ptr<ComponentInstance>>& instances,
                   int frames, int& phase) {
  vix::vector<const Action*> out;
  TickEvent tick;
  const auto t0 = Clock::now();
  for (int frame = 0; frame < frames; ++frame, ++phase) {
    for (int i = phase % 10; i < kInstances; i += 10) {
      ComponentInstance* instance = instances[size_t(i)].get();
      const State* current = f.policy->GetCurrent(instance);
      for (int s = 0; s < 3; ++s)
        if (current == f.states[s])
          f.moves[s]->Activate(instance);
    }
    for (auto& instance : instances) {
      f.machine->ProcessActions(instance.get(), out);
      f.machine->HandleEvent(instance.get(), &tick);
    }
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ChsmTick(benchmark::State& state) {
  Fixture& f = TickMachine();
  std::vector<std::unique_ptr<ComponentInstance>> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.emplace_back(f.asset->CreateInstance(nullptr));
    f.machine->Restart(instances.back().get());
  }
  // The hand-written machines run on blocks of their own, laid out alike.
  std::vector<std::unique_ptr<ComponentInstance>> blocks;
  std::vector<Handwritten> handwritten(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    blocks.emplace_back(f.asset->CreateInstance(nullptr));
    Handwritten& m = handwritten[size_t(i)];
    m.go = Slot(f, "/Machine/Trigger/Go", blocks.back().get());
    m.next = Slot(f, "/Machine/Trigger/Next", blocks.back().get());
    m.back = Slot(f, "/Machine/Trigger/Back", blocks.back().get());
    m.idle = Slot(f, "/Machine/Trigger/Idle", blocks.back().get());
  }
  int machinePhase = 0, handPhase = 0;
  double machineSeconds = 0, handSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    machineSeconds += RunMachines(f, instances, 1, machinePhase);
    handSeconds += RunHandwritten(handwritten, 1, handPhase);
    ++frames;
  }
  // Both made the same transitions.
  for (int i = 0; i < kInstances; ++i) {
    const State* current = f.policy->GetCurrent(instances[size_t(i)].get());
    if (current != f.states[handwritten[size_t(i)].state]) {
      state.SkipWithError("the machines disagree");
      break;
    }
  }
  const double perInstance = 1e9 / double(frames) / kInstances;
  state.counters["ns_per_instance"] = machineSeconds * perInstance;
  state.counters["baseline_ns"] = handSeconds * perInstance;
  state.counters["vs_baseline"] = machineSeconds / handSeconds;
}

} // namespace

BENCHMARK(BM_ChsmTick)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
