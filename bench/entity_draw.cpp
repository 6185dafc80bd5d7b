// Entity drawing: 1,000 running model entities of 4 clusters each, with 8
// active point lights, queued every frame through the scene's QueueDrawables;
// baseline: a plain loop filling the same 4,000 model renderables (the same
// light tests included) into a preallocated array.
//
// Particle upkeep of 1,000 systems of 40 particles each: every frame ages the
// active particles, then the spiral emitter emits and the basic emitter reaps.
// Baseline: a plain loop doing the same work on the same records, with the
// emission and reaping written inline over plain arrays.
#include "../tests/ent/ent_draw_testing.h"
#include "../tests/testing/silent_renderer.h"
#include "pkg/ent/modelcomponent.h"
#include "pkg/ent/scene.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/lev2/gfx/particle/particle.h"
#include "vix/math/transform.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace benchdraw {

using vix::lev2::particle::BasicParticle;
using vix::lev2::particle::SpiralEmitter;
using vix::lev2::particle::SpiralEmitterData;
using Pool = vix::lev2::particle::ParticlePool<BasicParticle>;

constexpr int kSystems = 1000;
// Emission runs at 45 a second with a lifespan of one second, so about 45 particles would be alive
// at once. A capacity of 40 therefore makes each system run out of free particles regularly and
// puts the dropping path under measurement too.
constexpr int kCapacity = 40;
constexpr float kStep = 1.0f / 60.0f;

SpiralEmitterData MakeSettings() {
  SpiralEmitterData data;
  data.mfLifespan = 1.0f;
  data.mfEmitScale = 2.0f;
  data.mfEmissionRate = 45.0f; // a little more than the pool holds: some emissions drop
  data.mfEmissionUp = 3.0f;
  data.mfEmissionOut = 1.0f;
  data.mfSpinRate = 0.3f;
  return data;
}

// Both particle benchmarks call this, so ageing costs them the same code. With a count of zero the
// pointer is never read, which is why a null one may be passed for an empty pool.
void AgeParticles(BasicParticle* const* active, size_t count, float dt) {
  for (size_t i = 0; i < count; ++i)
    active[i]->mfAge += dt;
}

// Pools and emitters live outside the timed loop, so each iteration is one frame that continues
// from the last. The emitters are built from the address of the settings, which are declared first
// and so outlive them.
void BM_EmitAndReap(benchmark::State& state) {
  SpiralEmitterData data = MakeSettings();
  std::vector<Pool> pools(kSystems);
  std::vector<SpiralEmitter<BasicParticle>> emitters(kSystems, SpiralEmitter<BasicParticle>(&data));
  for (Pool& pool : pools)
    pool.Init(kCapacity);
  for (auto _ : state) {
    for (int s = 0; s < kSystems; ++s) {
      Pool& pool = pools[size_t(s)];
      // Element 0 is only indexed when the pool has an active particle; an empty pool passes null
      // with a count of zero.
      AgeParticles(pool.mActive.size() ? &pool.mActive[0] : nullptr, pool.mActive.size(), kStep);
      emitters[size_t(s)].Emit(pool, kStep);
      emitters[size_t(s)].Reap(pool, kStep);
    }
    benchmark::ClobberMemory();
  }
  // An item is one system updated for one frame, not one particle; the plain loop counts the same
  // way, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_EmitAndReap);

// Once the free list is filled, each particle of storage is in exactly one of two lists: the first
// numActive entries of active or the first numFree entries of free. The two counts then add up to
// kCapacity, so neither array can overflow. The lists point into the system's own storage, so a
// system must not be copied or moved after that.
struct PlainSystem {
  BasicParticle storage[kCapacity];
  BasicParticle* active[kCapacity];
  BasicParticle* free[kCapacity];
  int numActive = 0;
  int numFree = 0;
  float accumulator = 0.0f;
  float angle = 0.0f;
};

void BM_EmitAndReapPlainLoop(benchmark::State& state) {
  const SpiralEmitterData data = MakeSettings();
  std::vector<PlainSystem> systems(kSystems);
  // The vector already has its final size here, so the addresses put on the free lists stay valid.
  // The list is used as a stack: storage[39] is handed out first.
  for (PlainSystem& sys : systems)
    for (int i = 0; i < kCapacity; ++i)
      sys.free[sys.numFree++] = &sys.storage[i];
  for (auto _ : state) {
    for (PlainSystem& sys : systems) {
      AgeParticles(sys.active, size_t(sys.numActive), kStep);
      // Each frame adds 45 / 60 = 0.75 of a particle, and the fraction carries over: 0.75 emits
      // nothing, 1.5 emits one and leaves 0.5, 1.25 emits one and leaves 0.25, and 1.0 emits one
      // and leaves about nothing. That is three particles in four frames.
      sys.accumulator += data.mfEmissionRate * kStep;
      while (sys.accumulator >= 1.0f) {
        // With no free particle the emission is dropped, and the angle stays where it is, so the
        // spiral resumes without a gap.
        if (sys.numFree > 0) {
          BasicParticle* p = sys.free[--sys.numFree];
          sys.active[sys.numActive++] = p;
          // At angle 0 the sine is 0 and the cosine 1, so the first particle starts at (0, 0, 2)
          // with velocity (0, 3, 1).
          float sn = std::sin(sys.angle), cs = std::cos(sys.angle);
          p->mfAge = 0.0f;
          p->mfLifespan = data.mfLifespan;
          p->mPosition = vix::TVector3<float>(sn * data.mfEmitScale, 0.0f, cs * data.mfEmitScale);
          p->mVelocity = vix::TVector3<float>(sn * data.mfEmissionOut, data.mfEmissionUp,
                                              cs * data.mfEmissionOut);
          sys.angle += data.mfSpinRate;
        }
        // This is taken off for dropped emissions as well. Otherwise a full system would never
        // leave the loop, since nothing in it frees a particle, and drops would pile up as a later
        // burst.
        sys.accumulator -= 1.0f;
      }
      // Reaping comes after emission, so a particle freed here can be reused in the next frame at
      // the earliest. The last active pointer fills the hole, which keeps the list dense without
      // shifting but does not keep its order. The test is strict: a particle whose age equals its
      // lifespan stays.
      for (int i = 0; i < sys.numActive; ++i) {
        BasicParticle* p = sys.active[i];
        if (p->mfAge > p->mfLifespan) {
          sys.free[sys.numFree++] = p;
          sys.active[i] = sys.active[--sys.numActive];
        }
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_EmitAndReapPlainLoop);

///////////////////////////////////////////////////////////////////////////////

constexpr int kEntities = 1000;
// Clusters per entity, split evenly over the two meshes of the model, so this must stay even: an
// odd value would be rounded down by kClusters / 2 and the count check after the queueing
// benchmark would fail.
constexpr int kClusters = 4;
// Each light takes one bit of a 32-bit mask, so this can't exceed 32.
constexpr int kLights = 8;

class BenchDrawScene : public vix::ent::SceneInst {
public:
  void OnStart() override {}
  void OnStop() override {}
};

// A model of two meshes, each one sub-mesh of two clusters; 1,000 entities
// on a 40 x 25 grid 10 units apart, each with a model component; 8 point
// lights of radius 60 spread over the grid, all active.
struct DrawWorld {
  DrawWorld() {
    vix::rtti::Class::InitializeClasses();
    model = enttest::MakeTestModel({{"body", {{kClusters / 2, &material}}}, {"head", {{kClusters / 2, &material}}}});
    data.SetModel(model.get());
    for (int i = 0; i < kEntities; ++i) {
      auto description = std::make_unique<vix::ent::EntData>();
      // Entity 41 lands at column 1, row 1, which is (10, 0, 10); the last one, 999, at (390, 0,
      // 240).
      description->GetDagNode().GetTransformNode().GetTransform()->SetPosition(
          vix::TVector3<float>(float(i % 40) * 10.0f, 0.0f, float(i / 40) * 10.0f));
      auto entity = std::make_unique<vix::ent::Entity>(description.get(), &scene);
      entity->GetComponents().AddComponent(data.CreateComponent(entity.get()));
      scene.ActivateEntity(entity.get());
      // Moving the owning pointers into the vectors leaves the objects where they are, so the raw
      // pointers handed out above remain valid even when a vector grows.
      descriptions.push_back(std::move(description));
      entities.push_back(std::move(entity));
    }
    scene.SetMode(2);
    lightData.SetRadius(60.0f);
    for (int i = 0; i < kLights; ++i) {
      // Light 7, for example, sits at (350, 5, 100). The lights are given the addresses of these
      // matrices and of the shared light data, so both have to stay in place as long as the lights
      // are used.
      lightMatrices[i].SetTranslation(vix::TVector3<float>(float(i) * 50.0f, 5.0f, float(i % 3) * 100.0f));
      lights.push_back(std::make_unique<vix::lev2::PointLight>(&lightMatrices[i], &lightData));
      // The eight lights get the bits 1, 2, 4 up to 128, so a mask can name any combination of
      // them.
      lights.back()->SetLightBit(1u << i);
      manager.RefActiveLights().push_back(lights.back().get());
    }
    renderer.GetFrameInfo().mpLightManager = &manager;
  }
  // Entities leave the scene here, while all members still exist; member destruction starts only
  // after this body.
  ~DrawWorld() {
    for (auto& entity : entities)
      scene.DeactivateEntity(entity.get());
  }

  // The order of the members matters, since they are destroyed in reverse: the renderer goes
  // before its target, the manager before its data, the entities before their descriptions and the
  // scene, and the model before the material it was made with.
  vixtest::PlainMaterial material;
  std::unique_ptr<vix::lev2::XgmModel> model;
  vix::ent::ModelComponentData data;
  BenchDrawScene scene;
  std::vector<std::unique_ptr<vix::ent::EntData>> descriptions;
  std::vector<std::unique_ptr<vix::ent::Entity>> entities;
  vix::lev2::PointLightData lightData;
  vix::TMatrix4<float> lightMatrices[kLights];
  std::vector<std::unique_ptr<vix::lev2::PointLight>> lights;
  vix::lev2::LightManagerData managerData;
  vix::lev2::LightManager manager{&managerData};
  vix::lev2::GfxTargetDummy target;
  vixtest::SilentRenderer renderer{&target};
};

void BM_QueueModelEntities(benchmark::State& state) {
  DrawWorld world;
  for (auto _ : state) {
    // The reset comes at the start of a frame, so the queue holds one frame at a time and the last
    // frame is still there for the count check after the loop.
    world.renderer.ResetQueue();
    world.scene.QueueDrawables(&world.renderer);
    benchmark::DoNotOptimize(world.renderer.GetQueueSize());
  }
  if (world.renderer.GetQueueSize() != kEntities * kClusters)
    state.SkipWithError("wrong renderable count");
  world.renderer.ResetQueue();
  state.SetItemsProcessed(state.iterations() * kEntities * kClusters);
}
BENCHMARK(BM_QueueModelEntities);

void BM_QueueModelEntitiesPlainLoop(benchmark::State& state) {
  DrawWorld world;
  // The pointers are looked up once, before timing, so the plain loop pays for no component
  // search.
  struct Item {
    vix::TransformNode* node;
    vix::ent::Entity* entity;
    vix::lev2::XgmModelInst* inst;
  };
  std::vector<Item> items;
  for (auto& entity : world.entities) {
    auto* component = entity->GetTypedComponent<vix::ent::ModelComponentInst>();
    items.push_back({&entity->GetDagNode().GetTransformNode(), entity.get(),
                     component->GetModelDrawable().GetModelInst()});
  }
  // Renderables store the address of a slot, not the node itself, so this vector gets its full
  // size up front and must not be resized while the records are in use.
  std::vector<vix::TransformNode*> slots(static_cast<size_t>(kEntities));
  std::vector<vix::lev2::CModelRenderable> records(size_t(kEntities * kClusters));
  const vix::lev2::XgmModel& model = *world.model;
  for (auto _ : state) {
    size_t n = 0;
    const vix::TVector4<float> modcolor = world.target.RefModColor();
    for (size_t e = 0; e < items.size(); ++e) {
      const Item& item = items[e];
      vix::TMatrix4<float> matrix;
      item.node->GetMatrix(matrix);
      const vix::TVector3<float> position = matrix.GetTranslation();
      // The mask is worked out once per entity and shared by its four records; lights 0 and 2
      // together would give 1 | 4 = 5.
      uint32_t mask = 0;
      for (const auto& light : world.lights)
        if (light->AffectsSphere(position, 100.0f))
          mask |= light->GetLightBit();
      slots[e] = item.node;
      for (int m = 0; m < model.GetNumMeshes(); ++m) {
        vix::lev2::XgmMesh* mesh = model.GetMesh(m);
        // Reading sub-mesh 0 alone is enough because the test model has one per mesh. Two meshes
        // of two clusters for 1,000 entities fill the 4,000 records exactly, so n never passes the
        // end.
        vix::lev2::XgmSubMesh* submesh = mesh->GetSubMesh(0);
        for (int c = 0; c < submesh->GetNumClusters(); ++c) {
          vix::lev2::CModelRenderable& r = records[n++];
          r.mpTransformSource = &slots[e];
          r.mDrawableData = reinterpret_cast<uintptr_t>(item.entity);
          r.mpModelInst = item.inst;
          r.mpMesh = mesh;
          r.mpSubMesh = submesh;
          r.mpCluster = &submesh->RefCluster(c);
          r.mModColor = modcolor;
          r.mLightMask = mask;
          r.mSortKey = uint32_t(world.material.GetSortingData().miSortingPass);
        }
      }
    }
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities * kClusters);
}
BENCHMARK(BM_QueueModelEntitiesPlainLoop);

} // namespace benchdraw

BENCHMARK_MAIN();
