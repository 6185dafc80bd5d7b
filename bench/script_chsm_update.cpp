// 1,000, 10,000 and 100,000 entities (the benchmark's argument), each with a
// state-machine controllable on a fixture
// machine and a script controllable running two looping timed scripts. A
// frame updates the scene's "control" list, then its "chsm" list, at 60
// frames a second, through the scene's own walk over a family's list. The
// baseline, timed in the same run over the same frames, is a plain loop over
// the players and machine instances of a second, identical world:
// ScriptPlayer::Update, Machine::ProcessActions and the tick's HandleEvent.
// Each side steps a world of its own, one frame an iteration, so both run
// the same frames: the scripts' statements fall every 6 and 15 frames, and
// two sides taking turns on one world split those frames between them by
// the worlds' phase, which moved as the run went on (the plain loop's cost
// per entity between 100 and 325 ns at 10,000 within one hour).
//
// A second run calls the components' DoUpdate directly, leaving out the
// entity system's checkpoint scope around each update.
//
// Counters: "ns_per_entity" (component time per entity per frame),
// "baseline_ns" (the same for the plain loop) and "vs_baseline" (their
// ratio); "ns_per_entity" over the sizes shows the growth of the cost per
// entity. Run with --benchmark_repetitions=N and read the medians.
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/triggers/world_classes.h"
#include "pkg/chsm/trigger.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "pkg/ent/updatelist.h"
#include "vix/asset/Asset.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include "per_entity.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = vixbench::ThreadCpuClock;

constexpr float kStep = 1.0f / 60.0f;

// Binds the machine and prepares the scripts at link, as the game's
// archetypes do; starts both scripts.
class BenchArchetype : public vix::rtti::RTTI<BenchArchetype, vix::ent::Archetype> {
public:
  static void Describe() {}
  void DoCompose() override {}
  void DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const override {
    entity->GetTypedComponent<tolv::ent::ChsmControllableInst>()->BindMachine();
    entity->GetTypedComponent<tolv::ent::ScriptControllableInst>()->PrepareScripts();
  }
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity* entity) const override {
    entity->GetTypedComponent<tolv::ent::ScriptControllableInst>()->StartScripts(vix::AddPooledString("loop"));
  }
};

struct Fixture {
  std::unique_ptr<vix::chsm::ComponentAsset> asset;
  vix::ent::SceneData data;
  std::unique_ptr<vix::ent::SceneInst> scene;
  std::vector<vix::script::ScriptPlayer*> players;
  std::vector<vix::chsm::ComponentInstance*> instances;
  const vix::chsm::Machine* machine = nullptr;
};

void Components(Fixture& f);

// One fixture per size and side (0 the components', 1 the baseline's), made
// when first asked for and kept.
Fixture& World(int entities, int side) {
  static std::map<std::pair<int, int>, Fixture*> sFixtures;
  Fixture*& fixture = sFixtures[{entities, side}];
  if (fixture == nullptr) fixture = [entities] {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    auto* f = new Fixture();
    const std::string dir = std::string(VIX_SOURCE_DIR) + "/tests/data/";
    f->asset.reset(new vix::chsm::ComponentAsset());
    auto* loaded = vix::LoadObject((dir + "chsm/tick.qsx").c_str());
    auto* root = static_cast<vix::chsm::Component*>(vix::chsm::Component::GetClassStatic()->Cast(loaded));
    if (root == nullptr || !vix::chsm::CheckTree(root)) {
      std::fprintf(stderr, "cannot read the machine fixture\n");
      std::abort();
    }
    f->asset->SetRoot(root);
    auto* archetype = new BenchArchetype();
    archetype->SetName("bench");
    auto* chsm = new tolv::ent::ChsmControllableData();
    chsm->SetComponentAsset(f->asset.get());
    auto* scripts = new tolv::ent::ScriptControllableData();
    for (const char* file : {"loop_a.qsc", "loop_b.qsc"})
      scripts->GetScriptMap().insert(vix::AddPooledString("loop"), vix::file::Path((dir + "script/" + file).c_str()));
    archetype->GetComponentDataTable().AddComponent(chsm);
    archetype->GetComponentDataTable().AddComponent(scripts);
    f->data.AddSceneObject(archetype);
    for (int i = 0; i < entities; ++i) {
      auto* description = new vix::ent::EntData();
      std::string name = "e";
      name += std::to_string(i);
      description->SetName(name.c_str());
      description->SetArchetype(archetype);
      f->data.AddSceneObject(description);
    }
    f->scene = std::make_unique<vix::ent::SceneInst>(&f->data);
    f->scene->ComposeEntities();
    f->scene->LinkEntities();
    f->scene->StartEntities();
    for (auto& item : f->scene->GetEntities())
      f->scene->ActivateEntity(item.second);
    // The plain loop visits the players and instances in the order the
    // scene's lists update their components.
    for (vix::ent::ComponentInst* component : f->scene->GetFamilyComponents(vix::AddPooledString("control")))
      if (auto* s = static_cast<tolv::ent::ScriptControllableInst*>(
              tolv::ent::ScriptControllableInst::GetClassStatic()->Cast(component)))
        for (const auto& record : s->GetRecords())
          f->players.push_back(&record.second->mPlayer);
    for (vix::ent::ComponentInst* component : f->scene->GetFamilyComponents(vix::AddPooledString("chsm")))
      if (auto* c = static_cast<tolv::ent::ChsmControllableInst*>(
              tolv::ent::ChsmControllableInst::GetClassStatic()->Cast(component))) {
        f->instances.push_back(c->GetInstance());
        f->machine = c->GetMachine();
      }
    if (f->players.size() != size_t(2 * entities) || f->instances.size() != size_t(entities)) {
      std::fprintf(stderr, "ERROR: the scene's lists hold %zu players and %zu machines for %d entities\n",
                   f->players.size(), f->instances.size(), entities);
      std::abort();
    }
    // The entry actions of the restart at start are run once, before timing.
    Components(*f);
    return f;
  }();
  return *fixture;
}

void Components(Fixture& f) {
  f.scene->mfDeltaTime = kStep;
  for (const char* family : {"control", "chsm"})
    vix::ent::UpdateEach(f.scene.get(), f.scene->GetFamilyComponents(vix::AddPooledString(family)));
}

// The same lists without the entity system's per-update checkpoint scope.
void ComponentsDirect(Fixture& f) {
  f.scene->mfDeltaTime = kStep;
  for (const char* family : {"control", "chsm"})
    for (vix::ent::ComponentInst* component : f.scene->GetFamilyComponents(vix::AddPooledString(family)))
      component->DoUpdate(f.scene.get());
}

void Baseline(Fixture& f) {
  for (vix::script::ScriptPlayer* player : f.players)
    player->Update(kStep);
  for (vix::chsm::ComponentInstance* instance : f.instances) {
    vix::vector<const vix::chsm::Action*> actions;
    f.machine->ProcessActions(instance, actions);
    vix::chsm::TickEvent tick;
    f.machine->HandleEvent(instance, &tick);
  }
}

template <void (*Frame)(Fixture&)> void Measure(benchmark::State& state) {
  const int entities = int(state.range(0));
  Fixture& f = World(entities, 0);
  Fixture& plain = World(entities, 1);
  double components = 0.0;
  double baseline = 0.0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Frame(f);
    auto t1 = Clock::now();
    Baseline(plain);
    auto t2 = Clock::now();
    components += std::chrono::duration<double, std::nano>(t1 - t0).count();
    baseline += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double frames = double(state.iterations());
  state.counters["ns_per_entity"] = components / frames / entities;
  state.counters["baseline_ns"] = baseline / frames / entities;
  state.counters["vs_baseline"] = baseline > 0.0 ? components / baseline : 0.0;
}

} // namespace

void BM_ScriptChsmUpdate(benchmark::State& state) { Measure<Components>(state); }
void BM_ScriptChsmDoUpdate(benchmark::State& state) { Measure<ComponentsDirect>(state); }

BENCHMARK(BM_ScriptChsmUpdate)->Apply(vixbench::EntitySizes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptChsmDoUpdate)->Apply(vixbench::EntitySizes)->UseManualTime()->Unit(benchmark::kMicrosecond);

VIX_RTTI_IMPLEMENT(BenchArchetype, "ScriptChsmBenchArchetype");

// The two worlds of 100,000 entities need a block of 2 GiB.
VIXBENCH_MAIN_WITH_MEMORY(2048)
