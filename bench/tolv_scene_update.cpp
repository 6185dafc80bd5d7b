// One frame of the game scene: 10,000 active entities with five components
// each ("control", "animate", "attach", "collide", "audio") and the entity
// "world" with the world camera and a selector (family "frustum"); the
// selector picks every second entity for the camera's lists, so "animate" and
// "attach" update half of them. Each frame runs inside a pushed temporary
// state, as the game's frame loop runs it.
//
// Baseline: the same component updates, the world's camera and selector
// included, called with DoUpdate in the frame's order from one plain array,
// inside the same temporary state. Further figures: the camera's selection
// alone, the frame's lists walked with DoUpdate (no checkpoints, no items),
// the frame with the performance display on (every update in its checkpoint
// scope, the items entered), and one checkpoint scope.
#include "common/components/camera/CameraComponent.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/perf_item.h"
#include "vix/mem/memmanager.h"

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
class SelectorInst : public vix::rtti::RTTI<SelectorInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void DoUpdate(vix::ent::SceneInst* scene) override {
    auto* camera = GetEntity()->GetTypedComponent<tolv::ent::CameraComponentInst>();
    for (auto& item : mLists)
      item.second.clear();
    mFar.clear();
    bool take = true;
    for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
      if (take)
        for (auto& item : entity->GetComponents().GetComponents())
          ListOf(item.second->GetFamily()).push_back(item.second);
      take = !take;
    }
    camera->mpFamilyLists = &mLists;
    camera->mpFarAudioComponents = &mFar;
  }

private:
  // The family's list, found through a short cache of the families seen.
  tolv::ent::CameraComponentInst::ComponentList& ListOf(const vix::PoolString& family) {
    for (auto& [name, list] : mCache)
      if (name.c_str() == family.c_str())
        return *list;
    auto* list = &mLists[family];
    mCache.emplace_back(family, list);
    return *list;
  }

  tolv::ent::CameraComponentInst::FamilyLists mLists;
  std::vector<std::pair<vix::PoolString, tolv::ent::CameraComponentInst::ComponentList*>> mCache;
  tolv::ent::CameraComponentInst::ComponentList mFar;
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
VIX_RTTI_IMPLEMENT(benchtolv::SelectorInst, "BenchTolvSelectorInst");
VIX_RTTI_IMPLEMENT(benchtolv::SelectorData, "BenchTolvSelectorData");
VIX_RTTI_IMPLEMENT(benchtolv::ThingArchetype, "BenchTolvArchetype");

namespace {

using namespace benchtolv;

// A clock that moves on by a frame at each reading.
float gClockSeconds = 0;
float FrameClock() { return gClockSeconds += 1.0f / 60.0f; }

vix::ent::EntData* Describe(vix::ent::SceneData& data, const char* name, vix::ent::Archetype* archetype) {
  auto* description = new vix::ent::EntData;
  description->SetName(name);
  description->SetArchetype(archetype);
  data.AddSceneObject(description);
  return description;
}

struct World {
  World() {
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
    data->AddSceneObject(viewer);
    char name[32];
    for (int i = 0; i < kEntities; ++i) {
      std::snprintf(name, sizeof(name), "e%05d", i);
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
    // The frame's order: control (all), the world's camera and selector,
    // animate and attach (selected), collide and audio (all).
    for (auto* component : scene->GetFamilyComponents(families[0]))
      flat.push_back(component);
    for (auto* component : scene->GetFamilyComponents(vix::AddPooledString("frustum")))
      flat.push_back(component);
    for (int subset : {1, 2})
      for (auto* component : tolv::TolvSceneInst::GetFamilySubset(*camera, families[size_t(subset)]))
        flat.push_back(component);
    for (int all : {3, 4})
      for (auto* component : scene->GetFamilyComponents(families[size_t(all)]))
        flat.push_back(component);
    camera->ClearFrameLists();
    memory->PopTemp();
  }
  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<tolv::TolvSceneInst> scene;
  vix::ent::Entity* world = nullptr;
  tolv::ent::CameraComponentInst* camera = nullptr;
  SelectorInst* selector = nullptr;
  std::vector<vix::PoolString> families;
  std::vector<vix::ent::ComponentInst*> flat;
};

World& TheWorld() {
  static World world;
  return world;
}

// As the game's frame loop runs it: the frame's temporary memory is pushed
// before the update and popped after the camera's lists are forgotten.
template <typename Body> void InFrame(World& world, Body body) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  body();
  world.camera->ClearFrameLists();
  memory->PopTemp();
}

void BM_TolvSceneFrame(benchmark::State& state) {
  World& world = TheWorld();
  vix::CPerformanceTracker::SetDisplayOn(state.range(0) != 0);
  for (auto _ : state)
    InFrame(world, [&] { world.scene->Update(); });
  vix::CPerformanceTracker::SetDisplayOn(false);
  state.counters["updates"] = double(world.flat.size());
}
// 0: the performance display off (the game's frame); 1: on.
BENCHMARK(BM_TolvSceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainArrayDoUpdate(benchmark::State& state) {
  World& world = TheWorld();
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state)
    InFrame(world, [&] {
      for (vix::ent::ComponentInst* component : world.flat)
        component->DoUpdate(scene);
    });
  state.counters["updates"] = double(world.flat.size());
}
BENCHMARK(BM_PlainArrayDoUpdate)->Unit(benchmark::kMicrosecond);

void BM_CameraSelection(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state)
    world.selector->DoUpdate(world.scene.get());
}
BENCHMARK(BM_CameraSelection)->Unit(benchmark::kMicrosecond);

// The frame's lists, the selection included, walked with DoUpdate: the
// frame minus this is what the checkpoints and items cost.
void BM_FrameWithoutCheckpoints(benchmark::State& state) {
  World& world = TheWorld();
  tolv::TolvSceneInst* scene = world.scene.get();
  for (auto _ : state) InFrame(world, [&] {
    world.camera->DoUpdate(scene);
    world.selector->DoUpdate(scene);
    for (vix::ent::ComponentInst* component : scene->GetFamilyComponents(world.families[0]))
      component->DoUpdate(scene);
    for (int subset : {1, 2})
      for (auto* component : tolv::TolvSceneInst::GetFamilySubset(*world.camera, world.families[size_t(subset)]))
        component->DoUpdate(scene);
    for (int all : {3, 4})
      for (auto* component : scene->GetFamilyComponents(world.families[size_t(all)]))
        component->DoUpdate(scene);
    scene->ProcessQueuedDeactivations();
    scene->ProcessQueuedActivations();
  });
}
BENCHMARK(BM_FrameWithoutCheckpoints)->Unit(benchmark::kMicrosecond);

void BM_CheckpointScope(benchmark::State& state) {
  for (auto _ : state) {
    vix::CheckpointScope scope("ComponentInst::Update");
    benchmark::DoNotOptimize(&scope);
  }
}
BENCHMARK(BM_CheckpointScope);

} // namespace

BENCHMARK_MAIN();
