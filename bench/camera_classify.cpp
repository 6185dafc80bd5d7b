// One camera update per frame over 1,000, 10,000 and 100,000 active entities
// with model components (bounding radius 10): half inside the view, a fifth
// farther than 4000 from the eye, a fifth with a dynamic collision component
// of two enabled capsules; each frame inside a pushed temporary state, as the
// frame loop runs it. Baseline: a plain loop over one array of the same
// entities doing the same squared-distance and sphere-plane tests and
// appending into preallocated vectors indexed by family number. Both report
// their cost per entity ("per_entity"). A third benchmark times the family
// map alone (the visible entities' components filed by family name), for its
// share of the update.
#include "common/triggers/world_classes.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/math/intersect.h"
#include "vix/math/transform.h"
#include "vix/mem/memmanager.h"

#include "bench_main.h"
#include "per_entity.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using Vec3 = vix::TVector3<float>;

constexpr float kRadius = 10.0f;

// A target whose projection and view are the engine's own pair.
class BenchTarget final : public vix::lev2::GfxTargetDummy {
public:
  void Persp(vix::TMatrix4<float>& out, float fovy, float aspect, float fnear, float ffar) override {
    out.Perspective(fovy, aspect, fnear, ffar);
  }
  void LookAt(vix::TMatrix4<float>& out, const Vec3& eye, const Vec3& target, const Vec3& up) override {
    out.LookAt(eye, target, up);
  }
};

// Entity i: i % 10 < 5 in view (0 of them beyond 4000), 5 behind and far,
// 6 to 9 behind and near; i % 5 == 0 has the collision component.
Vec3 Position(int i) {
  const float spread = float(i % 97) * 4.0f - 200.0f;
  switch (i % 10) {
  case 0:
    return Vec3(spread, 0.0f, 5000.0f + float(i % 13) * 100.0f);
  case 1:
  case 2:
  case 3:
  case 4:
    return Vec3(spread, 0.0f, 500.0f + float(i % 31) * 100.0f);
  case 5:
    return Vec3(spread, 0.0f, -5000.0f);
  default:
    return Vec3(spread, 0.0f, -500.0f - float(i % 7) * 100.0f);
  }
}

struct World {
  explicit World(int count) : entityCount(count) {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    target.SetSize(0, 0, 640, 480);
    model.SetBounds(Vec3(0, 0, 0), Vec3(2.0f * kRadius, 0.0f, 0.0f));
    modelData.SetModel(&model);
    collision.AddPrimitive(vix::AddPooledString("body"), new tolv::ent::Capsule);
    collision.AddPrimitive(vix::AddPooledString("head"), new tolv::ent::Capsule);

    worldEntity = Make("world", Vec3(0, 0, 0));
    camera = static_cast<tolv::ent::CameraComponentInst*>(cameraData.CreateComponent(worldEntity));
    worldEntity->GetComponents().AddComponent(camera);
    camera->mEye = Vec3(0, 0, 0);
    camera->mTarget = Vec3(0, 0, 100);
    camera->GetCameraData().SetGfxTarget(&target);
    scene.ActivateEntity(worldEntity);
    for (int i = 0; i < count; ++i) {
      vix::ent::Entity* entity = Make("thing", Position(i));
      entity->GetComponents().AddComponent(modelData.CreateComponent(entity));
      entity->GetComponents().AddComponent(audio.CreateComponent(entity));
      if (i % 5 == 0)
        entity->GetComponents().AddComponent(collision.CreateComponent(entity));
      scene.ActivateEntity(entity);
    }
  }
  ~World() { entities.clear(); }

  vix::ent::Entity* Make(const char* name, const Vec3& position) {
    auto description = std::make_unique<vix::ent::EntData>();
    description->SetName(name);
    vix::TMatrix4<float> matrix;
    matrix.SetTranslation(position);
    description->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(matrix);
    entities.push_back(std::make_unique<vix::ent::Entity>(description.get(), &scene));
    descriptions.push_back(std::move(description));
    return entities.back().get();
  }

  vix::ent::SceneInst scene;
  BenchTarget target;
  vix::lev2::XgmModel model;
  vix::ent::ModelComponentData modelData;
  tolv::ent::AudioStreamComponentData audio;
  tolv::ent::DynamicCollisionData collision;
  tolv::ent::CameraComponentData cameraData;
  std::vector<std::unique_ptr<vix::ent::EntData>> descriptions;
  std::vector<std::unique_ptr<vix::ent::Entity>> entities;
  vix::ent::Entity* worldEntity = nullptr;
  tolv::ent::CameraComponentInst* camera = nullptr;
  int entityCount;
};

// One world per size, made at first use; each lives for the program.
World& TheWorld(int count) {
  static std::map<int, World*> sWorlds;
  World*& world = sWorlds[count];
  if (world == nullptr)
    world = new World(count);
  return *world;
}

void BM_CameraUpdate(benchmark::State& state) {
  World& world = TheWorld(int(state.range(0)));
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  size_t visible = 0;
  for (auto _ : state) {
    memory->PushTemp(__FILE__, __LINE__);
    world.camera->DoUpdate(&world.scene);
    visible = world.camera->GetVisibleDrawables()->size();
    benchmark::DoNotOptimize(world.camera->GetFamilyLists());
    world.camera->ClearFrameLists();
    memory->PopTemp();
  }
  state.counters["drawables"] = double(visible);
  vixbench::ReportPerEntity(state, world.entityCount);
}
BENCHMARK(BM_CameraUpdate)->Apply(vixbench::EntitySizes)->Unit(benchmark::kMicrosecond);

// The same work over one plain array.
struct PlainEntity {
  Vec3 position;
  int families[3]; // drawable, audio, attach (-1: none)
  int collisions;  // enabled capsules
};

enum { kFamDrawable, kFamAudio, kFamAttach, kFamCount };

void BM_PlainLoopBaseline(benchmark::State& state) {
  World& world = TheWorld(int(state.range(0)));
  const int count = world.entityCount;
  world.camera->GetCameraData().SetView(Vec3(0, 0, 0), Vec3(0, 0, 100), Vec3(0, 1, 0), 1.0f, 25000.0f, 70.0f);
  world.camera->GetCameraData().CalcMatrices();
  const vix::Frustum frustum = world.camera->GetCameraData().GetFrustum();
  std::vector<PlainEntity> plain;
  for (int i = 0; i < count; ++i)
    plain.push_back(PlainEntity{Position(i), {kFamDrawable, kFamAudio, i % 5 == 0 ? kFamAttach : -1}, i % 5 == 0 ? 2 : 0});
  std::vector<std::vector<const PlainEntity*>> families(kFamCount);
  for (auto& family : families)
    family.reserve(size_t(count));
  std::vector<const PlainEntity*> drawables, far, records;
  drawables.reserve(size_t(count));
  far.reserve(size_t(count));
  records.reserve(2 * size_t(count));
  const Vec3 eye(0, 0, 0);
  for (auto _ : state) {
    for (auto& family : families)
      family.clear();
    drawables.clear();
    far.clear();
    records.clear();
    for (const PlainEntity& entity : plain) {
      const Vec3 d = entity.position - eye;
      if (d.x * d.x + d.y * d.y + d.z * d.z > 4000.0f * 4000.0f)
        far.push_back(&entity);
      bool inside = true;
      for (const auto& plane : frustum.mPlanes)
        inside = inside && plane.n.Dot(entity.position) + plane.d > -kRadius;
      if (!inside)
        continue;
      for (int family : entity.families)
        if (family >= 0)
          families[size_t(family)].push_back(&entity);
      drawables.push_back(&entity);
      for (int c = 0; c < entity.collisions; ++c)
        records.push_back(&entity);
    }
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["drawables"] = double(drawables.size());
  vixbench::ReportPerEntity(state, count);
}
BENCHMARK(BM_PlainLoopBaseline)->Apply(vixbench::EntitySizes)->Unit(benchmark::kMicrosecond);

// The family map alone: every component of the visible entities filed by
// its family name into the frame-temporary map.
void BM_FamilyMapOnly(benchmark::State& state) {
  World& world = TheWorld(10000);
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  world.camera->DoUpdate(&world.scene);
  std::vector<vix::ent::Entity*> visible;
  for (vix::ent::Drawable* drawable : *world.camera->GetVisibleDrawables())
    visible.push_back(drawable->GetEntity());
  world.camera->ClearFrameLists();
  memory->PopTemp();
  using FamilyLists = tolv::ent::CameraComponentInst::FamilyLists;
  using CameraList = tolv::ent::CameraComponentInst::ComponentList;
  for (auto _ : state) {
    memory->PushTemp(__FILE__, __LINE__);
    auto* lists = ::new (tolv::ent::AllocateFrameTemp(sizeof(FamilyLists), alignof(FamilyLists))) FamilyLists();
    // As the update files them: the table's family keys, the lists of the
    // families met last remembered by pooled text.
    const char* keys[8] = {};
    CameraList* found[8] = {};
    int next = 0;
    for (vix::ent::Entity* entity : visible)
      for (const auto& item : entity->GetComponents().GetComponents()) {
        CameraList* list = nullptr;
        for (int i = 0; i < 8 && list == nullptr; ++i)
          if (found[i] != nullptr && keys[i] == item.first.c_str())
            list = found[i];
        if (list == nullptr) {
          list = &(*lists)[item.first];
          keys[next] = item.first.c_str();
          found[next] = list;
          next = (next + 1) % 8;
        }
        list->push_back(item.second);
      }
    benchmark::DoNotOptimize(lists);
    memory->PopTemp();
  }
}
BENCHMARK(BM_FamilyMapOnly)->Unit(benchmark::kMicrosecond);

} // namespace

// The 100,000-entity world needs a block of 1 GiB.
VIXBENCH_MAIN_WITH_MEMORY(1024)
