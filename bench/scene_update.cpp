// One frame of a running scene: 10,000 active entities with five components
// each, in five families; the frame walks every family list through
// ComponentInst::Update (each update records two checkpoints) and applies
// the (empty) activation queues. Baselines: the same instances' DoUpdate in
// one plain array, and the family walk calling DoUpdate without the
// checkpoint records (the difference is the checkpoints' share).
#include "pkg/ent/archetype.h"
#include "pkg/ent/component.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace benchent {

// Google Benchmark times one pass over a populated scene. World builds the scene on the first call
// to TheWorld, and the three scene benchmarks share it, so the components' counts run on from one
// to the next. An update is a single increment behind a virtual call, which leaves walking and
// calling as nearly the whole cost. The last benchmark uses no scene: it times a bare checkpoint
// scope, to set beside the difference between the first two.
constexpr int kEntities = 10000;
const char* const kFamilies[] = {"control", "motion", "physics", "camera", "audio"};

class CountingInst
    : public vix::rtti::RTTI<CountingInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  using RTTIType::RTTIType;
  void DoUpdate(vix::ent::SceneInst*) override { ++mCount; }
  unsigned mCount = 0;
};

// kFamily indexes kFamilies, so it must be 0 to 4; FamilyData<2>, for example, lands in "physics".
// Each family needs a class of its own because the family is set on the class, not on the object.
template <int kFamily>
class FamilyData : public vix::rtti::RTTI<FamilyData<kFamily>, vix::ent::ComponentData> {
public:
  static void Describe() {
    vix::ent::ComponentDataClass::SetFamily(FamilyData::GetClassStatic(), kFamilies[kFamily]);
  }
  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override {
    return new CountingInst(this, entity);
  }
};

class BenchArchetype : public vix::rtti::RTTI<BenchArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {
    // World calls this by hand; the test for an empty table turns a further call into a no-op
    // instead of doubling the five components.
    if (GetComponentDataTable().GetComponents().empty()) {
      GetComponentDataTable().AddComponent(new FamilyData<0>);
      GetComponentDataTable().AddComponent(new FamilyData<1>);
      GetComponentDataTable().AddComponent(new FamilyData<2>);
      GetComponentDataTable().AddComponent(new FamilyData<3>);
      GetComponentDataTable().AddComponent(new FamilyData<4>);
    }
  }
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&,
                     vix::ent::Entity*) const override {}
};

} // namespace benchent

VIX_RTTI_IMPLEMENT(benchent::CountingInst, "BenchCountingInst");
// A sixth family needs a line here as well as a name in kFamilies and an AddComponent in
// DoCompose.
VIX_RTTI_IMPLEMENT(benchent::FamilyData<0>, "BenchFamily0");
VIX_RTTI_IMPLEMENT(benchent::FamilyData<1>, "BenchFamily1");
VIX_RTTI_IMPLEMENT(benchent::FamilyData<2>, "BenchFamily2");
VIX_RTTI_IMPLEMENT(benchent::FamilyData<3>, "BenchFamily3");
VIX_RTTI_IMPLEMENT(benchent::FamilyData<4>, "BenchFamily4");
VIX_RTTI_IMPLEMENT(benchent::BenchArchetype, "BenchArchetype");

namespace {

using namespace benchent;

struct World {
  World() {
    vix::rtti::Class::InitializeClasses();
    data = std::make_unique<vix::ent::SceneData>();
    auto* archetype = new BenchArchetype;
    archetype->SetName("thing");
    archetype->DoCompose();
    data->AddSceneObject(archetype);
    char name[32];
    for (int i = 0; i < kEntities; ++i) {
      auto* description = new vix::ent::EntData;
      // Gives e00000 to e09999, a distinct name for each entity.
      std::snprintf(name, sizeof(name), "e%05d", i);
      description->SetName(name);
      description->SetArchetype(archetype);
      data->AddSceneObject(description);
    }
    scene = std::make_unique<vix::ent::SceneInst>(data.get());
    scene->SetMode(2);
    for (const char* family : kFamilies)
      families.push_back(vix::AddPooledString(family));
    // Collected family by family in list order, so the plain array visits the same instances in
    // the same sequence as the family walks.
    for (auto& family : families)
      for (vix::ent::ComponentInst* component : scene->GetFamilyComponents(family))
        flat.push_back(component);
  }
  // Declared before scene and therefore destroyed after it, since the scene is built on a raw
  // pointer to this data.
  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<vix::ent::SceneInst> scene;
  std::vector<vix::PoolString> families;
  std::vector<vix::ent::ComponentInst*> flat;
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_SceneFrame(benchmark::State& state) {
  World& world = TheWorld();
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state) {
    // The list is fetched by name again in each frame, so that lookup is part of the measured
    // time.
    for (const vix::PoolString& family : world.families)
      for (vix::ent::ComponentInst* component : scene->GetFamilyComponents(family))
        component->Update(scene);
    scene->ProcessQueuedDeactivations();
    scene->ProcessQueuedActivations();
  }
  // A count per frame, not a rate: 5 x 10,000 = 50,000 when each component is in one family's
  // list.
  state.counters["updates"] = double(world.flat.size());
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

void BM_FamilyWalkWithoutCheckpoints(benchmark::State& state) {
  World& world = TheWorld();
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state) {
    for (const vix::PoolString& family : world.families)
      for (vix::ent::ComponentInst* component : scene->GetFamilyComponents(family))
        component->DoUpdate(scene);
    // The queue calls stay in, so that Update against DoUpdate is the only difference from
    // BM_SceneFrame.
    scene->ProcessQueuedDeactivations();
    scene->ProcessQueuedActivations();
  }
}
BENCHMARK(BM_FamilyWalkWithoutCheckpoints)->Unit(benchmark::kMicrosecond);

void BM_PlainArrayDoUpdate(benchmark::State& state) {
  World& world = TheWorld();
  vix::ent::SceneInst* scene = world.scene.get();
  for (auto _ : state)
    for (vix::ent::ComponentInst* component : world.flat)
      component->DoUpdate(scene);
}
BENCHMARK(BM_PlainArrayDoUpdate)->Unit(benchmark::kMicrosecond);

void BM_CheckpointScope(benchmark::State& state) {
  for (auto _ : state) {
    // Construction and destruction both fall inside the iteration; passing the address on keeps
    // the compiler from dropping the object.
    vix::CheckpointScope scope("ComponentInst::Update");
    benchmark::DoNotOptimize(&scope);
  }
}
BENCHMARK(BM_CheckpointScope);

} // namespace

BENCHMARK_MAIN();
