// Particle systems on entities: 1,000, 10,000 and 100,000 entities (the
// benchmark's argument), each with a particle
// controllable of one 40-particle system in steady emission (the pool stays
// full, a few emissions dropping). A frame runs every controllable's update
// through the scene's walk over a family's list (which fetches ahead), then
// every system's draw callback on the null target.
//
// Baselines, in the same run: a plain loop doing the same emission, force
// (two random bytes per particle), ageing and reaping on plain arrays, twice
// per frame as the systems do; and a plain loop drawing the same particles:
// per system, the same six vertices per particle (billboard corners, size,
// grey and spin interpolated, texture coordinates on the circle) written into
// the target's batch buffer after the ones before (emptied when full, as the
// draws do), and one draw of the range with the system's world matrix, under
// the systems' material bound once for the frame.
// Every benchmark reports "per_entity", so that the sizes show its growth.
#include "per_entity.h"

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include "../tests/testing/silent_renderer.h"

#include "common/components/particle/ParticleItem.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "pkg/ent/updatelist.h"
#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/random.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/rtti/Class.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using tolv::ent::ParticleControllableData;
using tolv::ent::ParticleControllableInst;
using tolv::ent::ParticleItem;
using tolv::ent::TestSystem;
using vix::lev2::SVtxV12C4T8;
using V3 = vix::TVector3<float>;

constexpr int kCapacity = 40;
constexpr float kFrame = 1.0f / 60.0f;

// Lifespan 1 s of simulation time and 45 emissions a second: at two steps a
// frame the pool fills and stays full.
void Configure(ParticleItem& item) {
  auto& e = item.RefEmitter();
  e.mfLifespan = 1.0f;
  e.mfEmitScale = 2.0f;
  e.mfEmissionRate = 45.0f;
  e.mfEmissionUp = 3.0f;
  e.mfEmissionOut = 1.0f;
  e.mfSpinRate = 0.3f;
  auto& c = item.RefController();
  c.mForceFields.mfTurbulence = 4.0f;
  c.mForceFields.mfGravity = -1.0f;
  c.mfPointSizeStart = 2.0f;
  c.mfPointSizeEnd = 6.0f;
  c.mfColorScaleStart = 1.0f;
  c.mfColorScaleEnd = 0.0f;
  c.mfSpinRate = 1.5f;
  c.mfSpinBase = 0.25f;
  c.mePrimType = vix::lev2::EPRIM_TRIANGLES;
}

// The drawing environment: a null target that also loads the engine's
// null-target shader files.
class NullBuffer : public vix::lev2::GfxBuffer {
public:
  NullBuffer() : GfxBuffer(nullptr, 0, 0, 64, 48, vix::lev2::EBufferFormat(0), vix::lev2::ETGTTYPE_MRT0, "particles") {}
  void CreateContext() override {
    mpContext = new vix::lev2::GfxTargetDummy;
    mpContext->InitializeContext(this);
  }
};

vix::lev2::GfxTarget* NullTarget() {
  static NullBuffer* sBuffer = [] {
    vix::rtti::Class::InitializeClasses();
    auto* buffer = new NullBuffer;
    vix::SFileDevContext lev2;
    lev2.SetFilesystemBase(std::string(VIX_SOURCE_DIR) + "/data/");
    lev2.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
    vix::lev2::RegisterShaderUrlBase("shaders\\dummy\\", "");
    vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(buffer);
    return buffer;
  }();
  if (sBuffer->GetContextIfAny() == nullptr)
    sBuffer->CreateContext();
  return sBuffer->GetContextIfAny();
}

// The entities of one scene, each with its controllable, run for two
// seconds so that every pool is full.
struct World {
  explicit World(int count) {
    NullTarget();
    Configure(*item);
    data.AddItem(vix::AddPooledString("sparks"), item.release());
    scene.SetMode(2);
    scene.mfDeltaTime = kFrame;
    for (int i = 0; i < count; ++i) {
      descriptions.push_back(std::make_unique<vix::ent::EntData>());
      entities.push_back(std::make_unique<vix::ent::Entity>(descriptions.back().get(), &scene));
      vix::TMatrix4<float> world;
      world.SetTranslation(float(i % 25) * 50.0f, 0.0f, float(i / 25) * 50.0f);
      entities.back()->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(world);
      controllables.emplace_back(
          static_cast<ParticleControllableInst*>(data.CreateComponent(entities.back().get())));
      list.push_back(controllables.back().get());
    }
    for (int frame = 0; frame < 120; ++frame)
      Update();
  }
  void Update() { vix::ent::UpdateEach(&scene, list); }
  size_t ActiveParticles() const {
    size_t n = 0;
    for (const auto& c : controllables)
      n += static_cast<const TestSystem*>(c->GetSystems()[0])->GetPool().mActive.size();
    return n;
  }

  std::unique_ptr<ParticleItem> item = std::make_unique<ParticleItem>();
  ParticleControllableData data;
  vix::ent::SceneInst scene;
  std::vector<std::unique_ptr<vix::ent::EntData>> descriptions;
  std::vector<std::unique_ptr<vix::ent::Entity>> entities;
  std::vector<std::unique_ptr<ParticleControllableInst>> controllables;
  std::vector<vix::ent::ComponentInst*> list; // the family's list
};

// One world per size, made when first asked for and kept.
World& TheWorld(int entities) {
  static std::map<int, World*> sWorlds;
  World*& world = sWorlds[entities];
  if (world == nullptr)
    world = new World(entities);
  return *world;
}

void BM_ParticleUpdate(benchmark::State& state) {
  const int entities = int(state.range(0));
  World& world = TheWorld(entities);
  vix::SRand(1);
  for (auto _ : state) {
    world.Update();
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = double(world.ActiveParticles());
  vixbench::ReportPerEntity(state, entities);
}
BENCHMARK(BM_ParticleUpdate)->Apply(vixbench::EntitySizes);

// The same work on plain arrays.
struct PlainSystem {
  vix::lev2::particle::BasicParticle storage[kCapacity];
  vix::lev2::particle::BasicParticle* active[kCapacity];
  vix::lev2::particle::BasicParticle* free[kCapacity];
  int num_active = 0;
  int num_free = 0;
  float accumulator = 0.0f;
  float spin = 0.0f;
};

struct PlainSettings {
  float lifespan = 1.0f, scale = 2.0f, rate = 45.0f, up = 3.0f, out = 1.0f, spin_rate = 0.3f;
  float turbulence = 4.0f, gravity = -1.0f;
};

void PlainStep(PlainSystem& s, const PlainSettings& k, float dt) {
  s.accumulator += k.rate * dt;
  while (s.accumulator >= 1.0f) {
    if (s.num_free != 0) {
      auto* p = s.free[--s.num_free];
      s.active[s.num_active++] = p;
      const float sn = std::sin(s.spin), cs = std::cos(s.spin);
      p->mfAge = 0.0f;
      p->mfLifespan = k.lifespan;
      p->mPosition = V3(sn * k.scale, 0.0f, cs * k.scale);
      p->mVelocity = V3(sn * k.out, k.up, cs * k.out);
      s.spin += k.spin_rate;
    }
    s.accumulator -= 1.0f;
  }
  for (int i = 0; i < s.num_active; ++i) {
    auto* p = s.active[i];
    const int r1 = vix::Rand() % 256;
    const int r2 = vix::Rand() % 256;
    const V3 a(float(double(k.turbulence) * (double(r1) * 0.00390625 - 0.5)), k.gravity,
               float(double(k.turbulence) * (double(r2) * 0.00390625 - 0.5)));
    p->mVelocity = p->mVelocity + a * dt;
    p->mPosition = p->mPosition + p->mVelocity * dt;
  }
  for (int i = 0; i < s.num_active; ++i)
    s.active[i]->mfAge += dt;
  for (int i = 0; i < s.num_active; ++i) {
    auto* p = s.active[i];
    if (p->mfAge > p->mfLifespan) {
      s.free[s.num_free++] = p;
      s.active[i] = s.active[--s.num_active];
    }
  }
}

void BM_ParticleUpdateBaseline(benchmark::State& state) {
  const int entities = int(state.range(0));
  std::vector<PlainSystem> systems(static_cast<size_t>(entities));
  for (PlainSystem& s : systems) {
    for (int i = 0; i < kCapacity; ++i)
      s.free[i] = &s.storage[i];
    s.num_free = kCapacity;
  }
  const PlainSettings settings;
  vix::SRand(1);
  for (int frame = 0; frame < 120; ++frame)
    for (PlainSystem& s : systems) {
      PlainStep(s, settings, kFrame);
      PlainStep(s, settings, kFrame);
    }
  for (auto _ : state) {
    for (PlainSystem& s : systems) {
      PlainStep(s, settings, kFrame);
      PlainStep(s, settings, kFrame);
    }
    benchmark::ClobberMemory();
  }
  size_t particles = 0;
  for (const PlainSystem& s : systems)
    particles += size_t(s.num_active);
  state.counters["particles"] = double(particles);
  vixbench::ReportPerEntity(state, entities);
}
BENCHMARK(BM_ParticleUpdateBaseline)->Apply(vixbench::EntitySizes);

// Every system's draw callback, as the renderer makes it, with a camera for
// the billboards.
void BM_ParticleDraw(benchmark::State& state) {
  const int entities = int(state.range(0));
  World& world = TheWorld(entities);
  vix::lev2::GfxTarget* target = NullTarget();
  vixtest::SilentRenderer renderer(target);
  vix::lev2::CameraData camera;
  camera.SetView(V3(0, 500, -800), V3(600, 0, 600), V3(0, 1, 0), 1.0f, 5000.0f, 45.0f);
  camera.CalcMatrices();
  renderer.SetCameraData(&camera);
  std::vector<vix::lev2::CallbackRenderable> renderables(static_cast<size_t>(entities));
  for (int i = 0; i < entities; ++i) {
    auto* system = static_cast<TestSystem*>(world.controllables[size_t(i)]->GetSystems()[0]);
    renderables[size_t(i)].mUserData = reinterpret_cast<uintptr_t>(&system->RefDrawRecord());
    renderables[size_t(i)].mRenderCallback = &tolv::ent::ParticleDrawCallback;
  }
  vix::lev2::RenderDrawContext context;
  context.mpRenderer = &renderer;
  for (auto _ : state) {
    target->RefUIBatchBuffer().Reset();
    for (const auto& r : renderables)
      r.mRenderCallback(context, target, &r);
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = double(world.ActiveParticles());
  vixbench::ReportPerEntity(state, entities);
}
BENCHMARK(BM_ParticleDraw)->Apply(vixbench::EntitySizes);

// The same particles drawn by a plain loop into the same batch buffer.
void BM_ParticleVertexBaseline(benchmark::State& state) {
  const int entities = int(state.range(0));
  World& world = TheWorld(entities);
  vix::lev2::GfxTarget* target = NullTarget();
  vix::lev2::CameraData camera;
  camera.SetView(V3(0, 500, -800), V3(600, 0, 600), V3(0, 1, 0), 1.0f, 5000.0f, 45.0f);
  camera.CalcMatrices();
  struct Plain {
    std::vector<vix::lev2::particle::BasicParticle> particles;
    vix::TMatrix4<float> world;
  };
  std::vector<Plain> systems(static_cast<size_t>(entities));
  for (int i = 0; i < entities; ++i) {
    auto* system = static_cast<const TestSystem*>(world.controllables[size_t(i)]->GetSystems()[0]);
    for (const auto* p : system->GetPool().mActive)
      systems[size_t(i)].particles.push_back(*p);
    world.entities[size_t(i)]->GetDagNode().GetTransformNode().GetMatrix(systems[size_t(i)].world);
  }
  // The systems' material, made by one draw of the first system.
  auto* first = static_cast<TestSystem*>(world.controllables[0]->GetSystems()[0]);
  {
    vixtest::SilentRenderer renderer(target);
    renderer.SetCameraData(&camera);
    vix::lev2::CallbackRenderable renderable;
    renderable.mUserData = reinterpret_cast<uintptr_t>(&first->RefDrawRecord());
    renderable.mRenderCallback = &tolv::ent::ParticleDrawCallback;
    vix::lev2::RenderDrawContext context;
    context.mpRenderer = &renderer;
    renderable.mRenderCallback(context, target, &renderable);
  }
  vix::lev2::GfxMaterial* material = first->RefDrawRecord().mpMaterial;
  auto& buffer = target->RefUIBatchBuffer();
  const float lifespan = 1.0f, size0 = 2.0f, size1 = 6.0f, grey0 = 1.0f, grey1 = 0.0f, spin_rate = 1.5f,
              spin_base = 0.25f;
  auto uv = [](float angle) {
    return vix::TVector2<float>(float(0.5 + double(0.707f * std::sin(angle))),
                                float(0.5 - double(0.707f * std::cos(angle))));
  };
  for (auto _ : state) {
    buffer.Reset();
    target->BindMaterial(material);
    for (const Plain& s : systems) {
      vix::TMatrix4<float> r = s.world;
      r.SetTranslation(0.0f, 0.0f, 0.0f);
      r.Transpose();
      const vix::TVector4<float> tx = camera.GetXNormal().Transform(r);
      const vix::TVector4<float> ty = camera.GetYNormal().Transform(r);
      const V3 x(tx.x, tx.y, tx.z), y(ty.x, ty.y, ty.z);
      const V3 c0 = V3() - x - y, c1 = x - y, c2 = x + y, c3 = V3() - x + y;
      const float inverse = 1.0f / lifespan;
      const int vertex_count = 6 * int(s.particles.size());
      int start = buffer.GetNumVertices();
      if (start + vertex_count > buffer.GetMax()) {
        start = 0;
        buffer.Reset();
      }
      auto* out = static_cast<SVtxV12C4T8*>(target->VtxBuf_Lock(buffer, start, vertex_count));
      for (const auto& p : s.particles) {
        float t = p.mfAge * inverse;
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        const float u = 1.0f - t;
        const float size = t * size1 + u * size0;
        double level = double(t * grey1 + u * grey0) * 255.0;
        level = level > 0.0 ? (level < 255.0 ? level : 255.0) : 0.0;
        const uint32_t c = uint32_t(int(level));
        const uint32_t color = c | (c << 8) | (c << 16) | (c << 24);
        const float angle = p.mfAge * spin_rate + spin_base;
        const V3 p0 = p.mPosition + c0 * size, p1 = p.mPosition + c1 * size, p2 = p.mPosition + c2 * size,
                 p3 = p.mPosition + c3 * size;
        const vix::TVector2<float> uv0 = uv(angle - 3.1415927f), uv1 = uv(angle - 1.5707964f), uv2 = uv(angle),
                                   uv3 = uv(angle + 1.5707964f);
        *out++ = SVtxV12C4T8(p0, uv0, color);
        *out++ = SVtxV12C4T8(p3, uv3, color);
        *out++ = SVtxV12C4T8(p1, uv1, color);
        *out++ = SVtxV12C4T8(p3, uv3, color);
        *out++ = SVtxV12C4T8(p2, uv2, color);
        *out++ = SVtxV12C4T8(p1, uv1, color);
      }
      buffer.miWriteIndex += vertex_count;
      buffer.SetNumVertices(buffer.GetNumVertices() + vertex_count);
      target->VtxBuf_UnLock(buffer);
      target->PushMMatrix(s.world);
      target->DrawPrimitive(buffer, vix::lev2::EPRIM_TRIANGLES, start, vertex_count);
      target->PopMMatrix();
    }
    target->BindMaterial(nullptr);
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = double(world.ActiveParticles());
  vixbench::ReportPerEntity(state, entities);
}
BENCHMARK(BM_ParticleVertexBaseline)->Apply(vixbench::EntitySizes);

} // namespace

// The 100,000-entity size needs a block of 2 GiB.
VIXBENCH_MAIN_WITH_MEMORY(2048)
