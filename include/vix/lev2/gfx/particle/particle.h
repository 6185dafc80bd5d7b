// Particle pools and emitters: a particle system owns a fixed-capacity pool
// whose particles cycle between a free list and an active list; an emitter
// takes particles from the free list (Emit) and returns expired ones (Reap).
// Ageing and moving particles is the owning system's controller's work.
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <cmath>
#include <cstdint>

namespace vix::lev2::particle {

struct BasicParticle {
  TVector3<float> mPosition;
  TVector3<float> mVelocity;
  float mfAge = 0.0f;
  float mfLifespan = 0.0f;
};

template <class ParticleType> class ParticlePool {
public:
  // Every particle of the storage becomes free, particle 0 first on the free
  // list (so the last one of the storage is the first taken).
  void Init(int32_t capacity) {
    miCapacity = capacity;
    mStorage.clear();
    mActive.clear();
    mFree.clear();
    mStorage.resize(size_t(capacity));
    mActive.reserve(size_t(capacity));
    mFree.reserve(size_t(capacity));
    for (int32_t i = 0; i < capacity; ++i)
      mFree.push_back(&mStorage[size_t(i)]);
  }

  int32_t GetCapacity() const { return miCapacity; }

  vix::vector<ParticleType*> mActive;
  vix::vector<ParticleType*> mFree;
  vix::vector<ParticleType> mStorage;

private:
  int32_t miCapacity = 0;
};

template <class ParticleType> class Emitter {
public:
  virtual ~Emitter() = default;
  virtual void Emit(ParticlePool<ParticleType>& pool, float dt) = 0;
  virtual void Reap(ParticlePool<ParticleType>& pool, float dt) = 0;
  virtual void Reserved() {}
};

template <class ParticleType> class BasicEmitter : public Emitter<ParticleType> {
public:
  // Frees every active particle strictly older than its lifespan, swapping the
  // last active entry into its slot; the entry moved in is looked at on the
  // next Reap only.
  void Reap(ParticlePool<ParticleType>& pool, float) override {
    auto& active = pool.mActive;
    for (size_t i = 0; i < active.size(); ++i) {
      ParticleType* p = active[i];
      if (p->mfAge > p->mfLifespan) {
        pool.mFree.push_back(p);
        active[i] = active.back();
        active.pop_back();
      }
    }
  }
};

template <class ParticleType> class Controller {
public:
  virtual ~Controller() = default;
  virtual void Update(ParticlePool<ParticleType>& pool, float dt) = 0;
  virtual void Reserved() {}
};

template <class ParticleType> class ForceField {
public:
  virtual ~ForceField() = default;
  virtual void Apply(ParticlePool<ParticleType>&, float) {}
};

// Settings of a spiral emitter; every value 0 when made.
class SpiralEmitterData : public rtti::RTTI<SpiralEmitterData, Object> {
public:
  static void Describe();

  float mfLifespan = 0.0f;
  float mfEmitScale = 0.0f;
  float mfEmissionUp = 0.0f;
  float mfEmissionOut = 0.0f;
  float mfEmissionRate = 0.0f;
  float mfSpinRate = 0.0f;
};

// Emits around the vertical axis: consecutive particles lie SpinRate radians
// apart on the circle of radius EmitScale in the XZ plane. The data is not
// owned.
template <class ParticleType> class SpiralEmitter : public BasicEmitter<ParticleType> {
public:
  explicit SpiralEmitter(const SpiralEmitterData* data) : mpData(data) {}

  // Emissions owed while the pool is full are dropped; a remainder below one
  // carries over to the next frame. Once the pool is full the owed count is
  // dropped at once (the remainder is exact), so no rate, however large, makes
  // the loop run past the pool's size; a rate that is not finite owes nothing.
  void Emit(ParticlePool<ParticleType>& pool, float dt) override {
    const SpiralEmitterData& d = *mpData;
    mfAccumulator += d.mfEmissionRate * dt;
    if (!std::isfinite(mfAccumulator))
      mfAccumulator = 0.0f;
    while (mfAccumulator >= 1.0f) {
      if (pool.mFree.size() == 0) {
        mfAccumulator = std::fmod(mfAccumulator, 1.0f);
        break;
      }
      ParticleType* p = pool.mFree.back();
      pool.mFree.pop_back();
      pool.mActive.push_back(p);
      float s = std::sin(mfSpinAngle);
      float c = std::cos(mfSpinAngle);
      p->mfAge = 0.0f;
      p->mfLifespan = d.mfLifespan;
      p->mPosition = TVector3<float>(s * d.mfEmitScale, 0.0f, c * d.mfEmitScale);
      p->mVelocity = TVector3<float>(s * d.mfEmissionOut, d.mfEmissionUp, c * d.mfEmissionOut);
      mfSpinAngle += d.mfSpinRate;
      mfAccumulator -= 1.0f;
    }
  }

  float GetAccumulator() const { return mfAccumulator; }
  float GetSpinAngle() const { return mfSpinAngle; }

private:
  const SpiralEmitterData* mpData;
  float mfAccumulator = 0.0f;
  int32_t miReserved = 0;
  float mfSpinAngle = 0.0f;
};

extern template class ParticlePool<BasicParticle>;
extern template class BasicEmitter<BasicParticle>;
extern template class SpiralEmitter<BasicParticle>;

} // namespace vix::lev2::particle
