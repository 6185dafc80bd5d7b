// 10,000 instances of a fixture machine. Each frame one instance in ten gets
// the rise that moves it on (A -> B -> C -> A), then every instance drains
// its queue and ticks. The baseline, timed in the same run over the same
// frames, is a hand-written enum-and-switch machine making the same moves
// over the same four bools, kept in blocks of the same layout.
//
// Two machines: "tick" (a transition root state over three children, four
// triggers: Go, Next, Back move A -> B -> C -> A) and "tick_priority" (a
// priority root state over the same three children, one precondition each:
// Go, Next, Back; a rise of Next leaves A for B, Back leaves B for C, Go
// takes A back).
//
// Counters: "ns_per_instance" (machine time per instance per frame),
// "baseline_ns" (the same for the hand-written machine) and "vs_baseline"
// (their ratio). Run with --benchmark_repetitions=N and read the medians.
#include "pkg/chsm/asset.h"
#include "pkg/chsm/orderpolicy.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = vixbench::ThreadCpuClock;
using namespace vix::chsm;

constexpr int kInstances = 10000;
enum ETrigger { kGo, kNext, kBack, kIdle, kTriggers };
const char* const kTriggerPaths[kTriggers] = {"/Machine/Trigger/Go", "/Machine/Trigger/Next",
                                              "/Machine/Trigger/Back", "/Machine/Trigger/Idle"};

struct Fixture {
  std::unique_ptr<ComponentAsset> asset;
  const Machine* machine = nullptr;
  std::function<const State*(ComponentInstance*)> current;
  const State* states[3] = {};
  const Trigger* triggers[kTriggers] = {};
  // The trigger whose rise moves on from state s (index 3: no current state).
  ETrigger moves[4] = {};
};

Fixture Load(const char* file, const ETrigger (&moves)[4]) {
  Fixture f;
  const std::string path = std::string(VIX_SOURCE_DIR) + "/tests/data/chsm/" + file;
  auto* root =
      static_cast<Component*>(Component::GetClassStatic()->Cast(vix::LoadObject(path.c_str())));
  if (root == nullptr || !CheckTree(root)) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::abort();
  }
  f.asset = std::make_unique<ComponentAsset>(root);
  f.machine = static_cast<const Machine*>(root);
  const ActivationPolicy* policy = f.machine->GetFirstState()->GetPolicy();
  if (auto* transitions = static_cast<const TransitionPolicy*>(
          TransitionPolicy::GetClassStatic()->CastConst(policy)))
    f.current = [transitions](ComponentInstance* i) { return transitions->GetCurrent(i); };
  else
    f.current = [policy](ComponentInstance* i) {
      return static_cast<const PriorityPolicy*>(policy)->GetCurrent(i);
    };
  const char* states[] = {"/Machine/Root/A", "/Machine/Root/B", "/Machine/Root/C"};
  for (int i = 0; i < 3; ++i)
    f.states[i] = static_cast<const State*>(root->FindByPath(states[i]));
  for (int t = 0; t < kTriggers; ++t)
    f.triggers[t] = static_cast<const Trigger*>(root->FindByPath(kTriggerPaths[t]));
  for (int s = 0; s < 4; ++s)
    f.moves[s] = moves[s];
  return f;
}

Fixture& TransitionMachine() {
  static Fixture fixture = [] {
    vix::rtti::Class::InitializeClasses();
    return Load("tick.qsx", {kGo, kNext, kBack, kGo});
  }();
  return fixture;
}

Fixture& PriorityMachine() {
  static Fixture fixture = [] {
    vix::rtti::Class::InitializeClasses();
    return Load("tick_priority.qsx", {kNext, kBack, kGo, kGo});
  }();
  return fixture;
}

// The hand-written machines: an enum per instance and a switch.
struct Handwritten {
  enum EState { kA, kB, kC, kNone };
  EState state = kA;
  bool* value[kTriggers] = {};

  // The transition rule: A -Go-> B -Next-> C -Back-> A.
  void RiseTransition(ETrigger trigger) {
    if (*value[trigger])
      return;
    *value[trigger] = true;
    switch (state) {
    case kA: if (*value[kGo]) state = kB; break;
    case kB: if (*value[kNext]) state = kC; break;
    case kC: if (*value[kBack]) state = kA; break;
    case kNone: break;
    }
  }
  // The priority rule over leaves without postconditions: the first child
  // whose precondition is on becomes current; none on leaves none current.
  void RisePriority(ETrigger trigger) {
    if (*value[trigger])
      return;
    *value[trigger] = true;
    if (*value[kGo])
      state = kA;
    else if (*value[kNext])
      state = kB;
    else if (*value[kBack])
      state = kC;
    else
      state = kNone;
  }
  void Tick() {
    for (bool* v : value)
      *v = false;
  }
};

double RunHandwritten(std::vector<Handwritten>& machines, const Fixture& f, bool priority,
                      int& phase) {
  const auto t0 = Clock::now();
  for (int i = phase % 10; i < kInstances; i += 10) {
    Handwritten& m = machines[size_t(i)];
    if (priority)
      m.RisePriority(f.moves[m.state]);
    else
      m.RiseTransition(f.moves[m.state]);
  }
  for (Handwritten& m : machines)
    m.Tick();
  benchmark::ClobberMemory();
  ++phase;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double RunMachines(const Fixture& f, std::vector<std::unique_ptr<ComponentInstance>>& instances,
                   vix::vector<const Action*>& out, int& phase) {
  TickEvent tick;
  const auto t0 = Clock::now();
  for (int i = phase % 10; i < kInstances; i += 10) {
    ComponentInstance* instance = instances[size_t(i)].get();
    const State* current = f.current(instance);
    int s = 3;
    for (int k = 0; k < 3; ++k)
      if (current == f.states[k])
        s = k;
    f.triggers[f.moves[s]]->Activate(instance);
  }
  for (auto& instance : instances) {
    f.machine->ProcessActions(instance.get(), out);
    f.machine->HandleEvent(instance.get(), &tick);
  }
  benchmark::ClobberMemory();
  ++phase;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Measure(benchmark::State& state, Fixture& f, bool priority) {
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
    m.state = priority ? Handwritten::kNone : Handwritten::kA;
    for (int t = 0; t < kTriggers; ++t)
      m.value[t] = &f.triggers[t]->GetDataReference().Get(blocks.back()->GetData()).mbValue;
  }
  vix::vector<const Action*> out;
  int machinePhase = 0, handPhase = 0;
  double machineSeconds = 0, handSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    machineSeconds += RunMachines(f, instances, out, machinePhase);
    handSeconds += RunHandwritten(handwritten, f, priority, handPhase);
    ++frames;
  }
  // Both made the same moves.
  for (int i = 0; i < kInstances; ++i) {
    const Handwritten::EState s = handwritten[size_t(i)].state;
    const State* expected = s == Handwritten::kNone ? nullptr : f.states[s];
    if (f.current(instances[size_t(i)].get()) != expected) {
      state.SkipWithError("the machines disagree");
      break;
    }
  }
  const double perInstance = 1e9 / double(frames) / kInstances;
  state.counters["ns_per_instance"] = machineSeconds * perInstance;
  state.counters["baseline_ns"] = handSeconds * perInstance;
  state.counters["vs_baseline"] = machineSeconds / handSeconds;
}

void BM_ChsmTick(benchmark::State& state) { Measure(state, TransitionMachine(), false); }
void BM_ChsmTickPriority(benchmark::State& state) { Measure(state, PriorityMachine(), true); }

} // namespace

BENCHMARK(BM_ChsmTick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChsmTickPriority)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
