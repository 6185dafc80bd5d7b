// Particle upkeep of 1,000 systems of 40 particles each: every frame ages the
// active particles, then the spiral emitter emits and the basic emitter reaps.
// Baseline: a plain loop doing the same work on the same records, with the
// emission and reaping written inline over plain arrays.
#include "vix/lev2/gfx/particle/particle.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace benchdraw {

using vix::lev2::particle::BasicParticle;
using vix::lev2::particle::SpiralEmitter;
using vix::lev2::particle::SpiralEmitterData;
using Pool = vix::lev2::particle::ParticlePool<BasicParticle>;

constexpr int kSystems = 1000;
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

void AgeParticles(BasicParticle* const* active, size_t count, float dt) {
  for (size_t i = 0; i < count; ++i)
    active[i]->mfAge += dt;
}

void BM_EmitAndReap(benchmark::State& state) {
  SpiralEmitterData data = MakeSettings();
  std::vector<Pool> pools(kSystems);
  std::vector<SpiralEmitter<BasicParticle>> emitters(kSystems, SpiralEmitter<BasicParticle>(&data));
  for (Pool& pool : pools)
    pool.Init(kCapacity);
  for (auto _ : state) {
    for (int s = 0; s < kSystems; ++s) {
      Pool& pool = pools[size_t(s)];
      AgeParticles(pool.mActive.size() ? &pool.mActive[0] : nullptr, pool.mActive.size(), kStep);
      emitters[size_t(s)].Emit(pool, kStep);
      emitters[size_t(s)].Reap(pool, kStep);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSystems);
}
BENCHMARK(BM_EmitAndReap);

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
  for (PlainSystem& sys : systems)
    for (int i = 0; i < kCapacity; ++i)
      sys.free[sys.numFree++] = &sys.storage[i];
  for (auto _ : state) {
    for (PlainSystem& sys : systems) {
      AgeParticles(sys.active, size_t(sys.numActive), kStep);
      sys.accumulator += data.mfEmissionRate * kStep;
      while (sys.accumulator >= 1.0f) {
        if (sys.numFree > 0) {
          BasicParticle* p = sys.free[--sys.numFree];
          sys.active[sys.numActive++] = p;
          float sn = std::sin(sys.angle), cs = std::cos(sys.angle);
          p->mfAge = 0.0f;
          p->mfLifespan = data.mfLifespan;
          p->mPosition = vix::TVector3<float>(sn * data.mfEmitScale, 0.0f, cs * data.mfEmitScale);
          p->mVelocity = vix::TVector3<float>(sn * data.mfEmissionOut, data.mfEmissionUp,
                                              cs * data.mfEmissionOut);
          sys.angle += data.mfSpinRate;
        }
        sys.accumulator -= 1.0f;
      }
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

} // namespace benchdraw

BENCHMARK_MAIN();
