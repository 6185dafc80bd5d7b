// 10,000 deliveries of a game event to an entity of 12 components. Eleven
// are plain receivers (each tests the event against three classes, as a
// component's Notify does, and answers false); the twelfth does what the
// state-machine component does with every event: pushes it (as a clone) with
// the entity on a script invocation context, hands it to its machine and
// pops the context. The machine's trigger tree holds one trigger of each of
// the fourteen game trigger classes (tests/data/triggers/all_triggers.qsx).
//
// The baseline, timed in the same run over the same event, is a plain loop
// that calls the same eleven handlers and the same fourteen trigger rules
// directly: no entity, no clone, no context, no machine.
//
// Two events: AnimFinishEvent (its own copying clone; the animation triggers
// recognise it and route it to their named child) and StartParticlesEvent
// (the generic clone, which writes its "slowclone" line, sent to /dev/null
// while it is measured, and copies through the serializer).
//
// Counters: "ns_per_delivery", "baseline_ns" (the same for the plain loop)
// and "vs_baseline" (their ratio). Run with --benchmark_repetitions=N and
// read the medians.
#include "common/application/invokationcontext.h"
#include "common/events/animation_events.h"
#include "common/events/collision_events.h"
#include "common/events/sound_events.h"
#include "common/events/spawn_events.h"
#include "common/triggers/world_classes.h"
#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/object/LoadObject.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = vixbench::ThreadCpuClock;
using namespace tolv::ent;

constexpr int kDeliveries = 10000;
constexpr int kPlainComponents = 11;

// A receiver of other classes: its chain of class tests finds nothing.
class PlainInst : public vix::ent::ComponentInst {
public:
  using ComponentInst::ComponentInst;
  bool Handle(const vix::event::Event* event) {
    if (event::PlaySoundEvent::GetClassStatic()->Cast(event) != nullptr)
      return ++mHandled, true;
    if (event::StopSoundEvent::GetClassStatic()->Cast(event) != nullptr)
      return ++mHandled, true;
    if (event::CollisionEvent::GetClassStatic()->Cast(event) != nullptr)
      return ++mHandled, true;
    return false;
  }
  bool Notify(const vix::event::Event* event) override { return Handle(event); }

  int mHandled = 0;
};

// The state-machine component's handling of one event.
class MachineInst : public vix::ent::ComponentInst {
public:
  MachineInst(vix::ent::Entity* entity, vix::chsm::ComponentAsset* asset,
              tolv::TolvScriptInvokationContext* context)
      : ComponentInst(nullptr, entity), mContext(context) {
    mMachine = static_cast<const vix::chsm::Machine*>(asset->GetRoot());
    mInstance.reset(asset->CreateInstance(entity));
    mMachine->Restart(mInstance.get());
  }
  bool Notify(const vix::event::Event* event) override {
    mContext->PushEvent(event, GetEntity());
    mMachine->HandleEvent(mInstance.get(), event);
    mContext->PopEvent();
    return true;
  }

private:
  const vix::chsm::Machine* mMachine;
  std::unique_ptr<vix::chsm::ComponentInstance> mInstance;
  tolv::TolvScriptInvokationContext* mContext;
};

struct Road {
  vix::ent::SceneInst scene;
  vix::ent::EntData description;
  std::unique_ptr<vix::chsm::ComponentAsset> asset;
  tolv::TolvScriptInvokationContext context;
  std::unique_ptr<vix::ent::Entity> entity;
  std::vector<PlainInst*> plain;
  // The baseline's own instance and the triggers under the root trigger.
  std::unique_ptr<vix::chsm::ComponentInstance> direct;
  std::vector<const vix::chsm::Trigger*> rules;
};

Road& TheRoad() {
  static bool sLinked = (tolv::LinkWorldClasses(), true);
  (void)sLinked;
  static Road road;
  static bool sBuilt = [] {
    const std::string path = std::string(VIX_SOURCE_DIR) + "/tests/data/triggers/all_triggers.qsx";
    auto* root = static_cast<vix::chsm::Component*>(
        vix::chsm::Component::GetClassStatic()->Cast(vix::LoadObject(path.c_str())));
    if (root == nullptr || !vix::chsm::CheckTree(root)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      std::abort();
    }
    road.asset = std::make_unique<vix::chsm::ComponentAsset>(root);
    road.entity = std::make_unique<vix::ent::Entity>(&road.description, &road.scene);
    for (int i = 0; i < kPlainComponents; ++i) {
      if (i == kPlainComponents / 2)
        road.entity->GetComponents().AddComponent(
            new MachineInst(road.entity.get(), road.asset.get(), &road.context));
      road.plain.push_back(new PlainInst(nullptr, road.entity.get()));
      road.entity->GetComponents().AddComponent(road.plain.back());
    }
    const auto* machine = static_cast<const vix::chsm::Machine*>(root);
    road.direct.reset(road.asset->CreateInstance(nullptr));
    machine->Restart(road.direct.get());
    for (const vix::Object* child : machine->GetFirstTrigger()->GetChildren())
      road.rules.push_back(static_cast<const vix::chsm::Trigger*>(child));
    return true;
  }();
  (void)sBuilt;
  return road;
}

double Deliver(Road& road, const vix::event::Event& event) {
  const auto t0 = Clock::now();
  for (int i = 0; i < kDeliveries; ++i)
    benchmark::DoNotOptimize(road.entity->Notify(&event));
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double DeliverDirectly(Road& road, const vix::event::Event& event) {
  const auto t0 = Clock::now();
  for (int i = 0; i < kDeliveries; ++i) {
    bool handled = false;
    for (PlainInst* inst : road.plain)
      handled = inst->Handle(&event) || handled;
    for (const vix::chsm::Trigger* rule : road.rules)
      handled = rule->HandleEvent(road.direct.get(), &event) || handled;
    benchmark::DoNotOptimize(handled);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Standard output goes to /dev/null while it lives (the generic clone's
// line for every delivery).
class QuietOutput {
public:
  QuietOutput() {
    std::fflush(stdout);
    mSaved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(mSaved, 1);
    close(mSaved);
  }

private:
  int mSaved;
};

void Measure(benchmark::State& state, const vix::event::Event& event) {
  Road& road = TheRoad();
  double roadSeconds = 0, directSeconds = 0;
  int64_t rounds = 0;
  for (auto _ : state) {
    roadSeconds += Deliver(road, event);
    directSeconds += DeliverDirectly(road, event);
    ++rounds;
  }
  const double deliveries = double(rounds) * kDeliveries;
  state.counters["ns_per_delivery"] = roadSeconds * 1e9 / deliveries;
  state.counters["baseline_ns"] = directSeconds * 1e9 / deliveries;
  state.counters["vs_baseline"] = directSeconds > 0 ? roadSeconds / directSeconds : 0;
}

void BM_EventRoad_OwnClone(benchmark::State& state) {
  TheRoad();
  event::AnimFinishEvent finished("run");
  Measure(state, finished);
}
BENCHMARK(BM_EventRoad_OwnClone)->Unit(benchmark::kMillisecond);

void BM_EventRoad_GenericClone(benchmark::State& state) {
  TheRoad();
  event::StartParticlesEvent particles("sparks");
  QuietOutput quiet;
  Measure(state, particles);
}
BENCHMARK(BM_EventRoad_GenericClone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
