// One frame of the game scene: 1,000 or 10,000 active entities with five
// components each ("control", "animate", "attach", "collide", "audio") and
// the entity "world" with the world camera and a selector (family
// "frustum") and a stopwatch (family "camera"); the selector picks every second entity for the camera's lists,
// so "animate" and "attach" update half of them. Each frame runs inside a
// pushed temporary state, as the game's frame loop runs it.
//
// The frame is measured against the entities' own updates: the same
// component updates of the entities (not the world's camera and selector)
// called with DoUpdate in the frame's order from one plain array, inside
// the same temporary state, in the same iterations. The world camera's
// classification and the selector, which the frame runs, are timed inside
// the frame itself (from the end of the family "camera", where the world's
// stopwatch stands, to the end of the selector's update): "scene_vs_updates"
// is the frame without them over the entities' updates (the scene's own
// cost: walking its families and the camera's lists, checkpoints, queues),
// "classify_us" their time. The classification also runs alone
// (BM_Classification). Further figures: the frame with the performance
// display on (every update in its checkpoint scope, the items entered), and
// one checkpoint scope. CPU time of the calling thread throughout.
#include "common/components/camera/CameraComponent.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"
#include "vix/mem/memmanager.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchtolv {

constexpr int kEntities = 10000;
const char* const kFamilies[] = {"control", "animate", "attach", "collide", "audio"};

class CountingInst : public vix::rtti::RTTI<CountingInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void DoUpdate(vix::ent::SceneInst*) override { ++mCount; }
  unsigned mCount = 0;
};

// The classification's CPU time inside a frame: the stopwatch (family
// "camera", the step just before "frustum") starts it and the selector, the
// last update of "frustum", ends it. Outside a frame nothing is recorded.
struct ClassifyClock {
  bool mbRunning = false;
  double mStart = 0;
  double mSeconds = 0; // summed over the frames
};
ClassifyClock gClassifyClock;

class StopwatchInst : public vix::rtti::RTTI<StopwatchInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void DoUpdate(vix::ent::SceneInst*) override {
    gClassifyClock.mbRunning = true;
    gClassifyClock.mStart = vixbench::ThreadSeconds();
  }
};

class StopwatchData : public vix::rtti::RTTI<StopwatchData, vix::ent::ComponentData> {
public:
  static void Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "camera"); }
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override {
    return new StopwatchInst(this, entity);
  }
};

template <int kFamily> class FamilyData : public vix::rtti::RTTI<FamilyData<kFamily>, vix::ent::ComponentData> {
public:
  static void Describe() {
    vix::ent::ComponentDataClass::SetFamily(FamilyData::GetClassStatic(), kFamilies[kFamily]);
  }
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override {
    return new CountingInst(this, entity);
  }
};

// Family "frustum": the stand-in for the camera's per-frame sorting, giving
// the world camera the components of every second active entity by family.
// Its lists are made afresh in each frame's temporary state, as the camera
// makes its own: the frame's pop takes them.
class SelectorInst : public vix::rtti::RTTI<SelectorInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  using FamilyLists = tolv::ent::CameraComponentInst::FamilyLists;
  using ComponentList = tolv::ent::CameraComponentInst::ComponentList;
  void DoUpdate(vix::ent::SceneInst* scene) override {
    auto* camera = GetEntity()->GetTypedComponent<tolv::ent::CameraComponentInst>();
    auto* lists = New<FamilyLists>();
    auto* far = New<ComponentList>();
    // The lists of the families met so far, by pooled text.
    const char* keys[8] = {};
    ComponentList* found[8] = {};
    int families = 0;
    bool take = true;
    for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
      if (take)
        for (auto& item : entity->GetComponents().GetComponents()) {
          const char* key = item.second->GetFamily().c_str();
          ComponentList* list = nullptr;
          for (int i = 0; i < families && list == nullptr; ++i)
            if (keys[i] == key)
              list = found[i];
          if (list == nullptr) {
            list = &(*lists)[item.second->GetFamily()];
            list->reserve(scene->GetFamilyComponents(item.second->GetFamily()).size());
            if (families < 8) {
              keys[families] = key;
              found[families++] = list;
            }
          }
          list->push_back(item.second);
        }
      take = !take;
    }
    camera->mpFamilyLists = lists;
    camera->mpFarAudioComponents = far;
    if (gClassifyClock.mbRunning) {
      gClassifyClock.mSeconds += vixbench::ThreadSeconds() - gClassifyClock.mStart;
      gClassifyClock.mbRunning = false;
    }
  }

private:
  template <typename T> static T* New() {
    return ::new (tolv::ent::AllocateFrameTemp(sizeof(T), alignof(T))) T();
  }
};

class SelectorData : public vix::rtti::RTTI<SelectorData, vix::ent::ComponentData> {
public:
  static void Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "frustum"); }
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override {
    return new SelectorInst(this, entity);
  }
};

class ThingArchetype : public vix::rtti::RTTI<ThingArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

} // namespace benchtolv

VIX_RTTI_IMPLEMENT(benchtolv::CountingInst, "BenchTolvCountingInst");
VIX_RTTI_IMPLEMENT(benchtolv::FamilyData<0>, "BenchTolvFamily0");
VIX_RTTI_IMPLEMENT(benchtolv::FamilyData<1>, "BenchTolvFamily1");
VIX_RTTI_IMPLEMENT(benchtolv::FamilyData<2>, "BenchTolvFamily2");
VIX_RTTI_IMPLEMENT(benchtolv::FamilyData<3>, "BenchTolvFamily3");
VIX_RTTI_IMPLEMENT(benchtolv::FamilyData<4>, "BenchTolvFamily4");
VIX_RTTI_IMPLEMENT(benchtolv::StopwatchInst, "BenchTolvStopwatchInst");
VIX_RTTI_IMPLEMENT(benchtolv::StopwatchData, "BenchTolvStopwatchData");
VIX_RTTI_IMPLEMENT(benchtolv::SelectorInst, "BenchTolvSelectorInst");
VIX_RTTI_IMPLEMENT(benchtolv::SelectorData, "BenchTolvSelectorData");
VIX_RTTI_IMPLEMENT(benchtolv::ThingArchetype, "BenchTolvArchetype");

namespace {

using namespace benchtolv;

// A clock that moves on by a frame at each reading.
float gClockSeconds = 0;
float FrameClock() { return gClockSeconds += 1.0f / 60.0f; }

using vixbench::ThreadSeconds;

vix::ent::EntData* Describe(vix::ent::SceneData& data, const char* name, vix::ent::Archetype* archetype) {
  auto* description = new vix::ent::EntData;
  description->SetName(name);
  description->SetArchetype(archetype);
  data.AddSceneObject(description);
  return description;
}

struct World {
  explicit World(int entities) {
    vix::rtti::Class::InitializeClasses();
    tolv::TolvSceneInst::SetClock(&FrameClock);
    data = std::make_unique<vix::ent::SceneData>();
    auto* thing = new ThingArchetype;
    thing->SetName("thing");
    thing->GetComponentDataTable().AddComponent(new FamilyData<0>);
    thing->GetComponentDataTable().AddComponent(new FamilyData<1>);
    thing->GetComponentDataTable().AddComponent(new FamilyData<2>);
    thing->GetComponentDataTable().AddComponent(new FamilyData<3>);
    thing->GetComponentDataTable().AddComponent(new FamilyData<4>);
    data->AddSceneObject(thing);
    auto* viewer = new ThingArchetype;
    viewer->SetName("viewer");
    viewer->GetComponentDataTable().AddComponent(new tolv::ent::CameraComponentData);
    viewer->GetComponentDataTable().AddComponent(new SelectorData);
    viewer->GetComponentDataTable().AddComponent(new StopwatchData);
    data->AddSceneObject(viewer);
    char name[32];
    for (int i = 0; i < entities; ++i) {
      std::snprintf(name, sizeof(name), "e%06d", i);
      Describe(*data, name, thing);
    }
    Describe(*data, "world", viewer);
    scene = std::make_unique<tolv::TolvSceneInst>(data.get());
    scene->SetMode(2);
    vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
    memory->PushTemp(__FILE__, __LINE__);
    scene->Update(); // the selector's lists exist from here on
    world = scene->FindEntity(vix::AddPooledString("world"));
    camera = world->GetTypedComponent<tolv::ent::CameraComponentInst>();
    selector = world->GetTypedComponent<SelectorInst>();
    for (const char* family : kFamilies)
      families.push_back(vix::AddPooledString(family));
    // The entities' updates in the frame's order: control (all), animate
    // and attach (selected), collide and audio (all).
    for (auto* component : scene->GetFamilyComponents(families[0]))
      updates.push_back(component);
    for (int subset : {1, 2})
      for (auto* component : tolv::TolvSceneInst::GetFamilySubset(*camera, families[size_t(subset)]))
        updates.push_back(component);
    for (int all : {3, 4})
      for (auto* component : scene->GetFamilyComponents(families[size_t(all)]))
        updates.push_back(component);
    camera->ClearFrameLists();
    memory->PopTemp();
  }
  ~World() {
    scene->SetMode(4);
    scene.reset();
    data.reset();
  }
  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<tolv::TolvSceneInst> scene;
  vix::ent::Entity* world = nullptr;
  tolv::ent::CameraComponentInst* camera = nullptr;
  SelectorInst* selector = nullptr;
  std::vector<vix::PoolString> families;
  std::vector<vix::ent::ComponentInst*> updates;
};

// One world at a time, of the size asked for.
World& TheWorld(int entities) {
  static std::unique_ptr<World> sWorld;
  static int sEntities = 0;
  if (sEntities != entities) {
    sWorld.reset();
    sWorld = std::make_unique<World>(entities);
    sEntities = entities;
  }
  return *sWorld;
}

// As the game's frame loop runs it: the frame's temporary memory is pushed
// before the update and popped after the camera's lists are forgotten.
// Answers the body's CPU seconds.
template <typename Body> double InFrame(World& world, Body body) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  const double start = ThreadSeconds();
  body();
  const double seconds = ThreadSeconds() - start;
  world.camera->ClearFrameLists();
  memory->PopTemp();
  return seconds;
}

// Each iteration: the game scene's frame, with its classification timed
// inside it, then in a frame of their own the entities' updates from one
// array. The iteration's time is the frame's.
void BM_TolvSceneFrame(benchmark::State& state) {
  World& world = TheWorld(int(state.range(0)));
  vix::ent::SceneInst* scene = world.scene.get();
  vix::CPerformanceTracker::SetDisplayOn(state.range(1) != 0);
  double frame = 0, updates = 0;
  gClassifyClock = ClassifyClock();
  for (auto _ : state) {
    const double seconds = InFrame(world, [&] { world.scene->Update(); });
    state.SetIterationTime(seconds);
    frame += seconds;
    updates += InFrame(world, [&] {
      for (vix::ent::ComponentInst* component : world.updates)
        component->DoUpdate(scene);
    });
  }
  vix::CPerformanceTracker::SetDisplayOn(false);
  const double classify = gClassifyClock.mSeconds;
  if (classify <= 0.0)
    state.SkipWithError("the frame's classification was not timed: the stopwatch or the selector did not run");
  const double n = double(state.iterations());
  state.counters["entities"] = double(state.range(0));
  state.counters["updates"] = double(world.updates.size());
  state.counters["classify_us"] = classify / n * 1e6;
  state.counters["updates_us"] = updates / n * 1e6;
  state.counters["scene_vs_updates"] = updates > 0 ? (frame - classify) / updates : 0.0;
  state.counters["per_entity"] =
      benchmark::Counter(n * double(state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 1,000 and 10,000 entities; 0: the performance display off (the game's
// frame), 1: on.
BENCHMARK(BM_TolvSceneFrame)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"entities", "display"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The entities' own updates alone: the baseline of the frame.
void BM_EntityUpdates(benchmark::State& state) {
  World& world = TheWorld(int(state.range(0)));
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state)
    state.SetIterationTime(InFrame(world, [&] {
      for (vix::ent::ComponentInst* component : world.updates)
        component->DoUpdate(scene);
    }));
  state.counters["updates"] = double(world.updates.size());
}
BENCHMARK(BM_EntityUpdates)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The classification alone: the world camera's update and the selector.
void BM_Classification(benchmark::State& state) {
  World& world = TheWorld(int(state.range(0)));
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state)
    state.SetIterationTime(InFrame(world, [&] {
      world.camera->DoUpdate(scene);
      world.selector->DoUpdate(scene);
    }));
}
BENCHMARK(BM_Classification)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CheckpointScope(benchmark::State& state) {
  for (auto _ : state) {
    vix::CheckpointScope scope("ComponentInst::Update");
    benchmark::DoNotOptimize(&scope);
  }
}
BENCHMARK(BM_CheckpointScope);

} // namespace

BENCHMARK_MAIN();
