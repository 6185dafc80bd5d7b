// The particle pool, the spiral emitter's emission and the basic emitter's
// reaping, each as a table of pool, data and steps against the lists.
#include "vix/lev2/gfx/particle/particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vix::lev2::particle::BasicParticle;
using vix::lev2::particle::SpiralEmitter;
using vix::lev2::particle::SpiralEmitterData;
using Pool = vix::lev2::particle::ParticlePool<BasicParticle>;

// Storage indices of a list's particles.
std::vector<int> ParticleIndices(const Pool& pool, const vix::vector<BasicParticle*>& list) {
  std::vector<int> out;
  // Subtracting the start of the storage turns a pointer into an index, which holds only for
  // particles of this same pool. With an empty list the loop never runs, so the first element of
  // an empty storage is never touched.
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(int(list[i] - &pool.mStorage[0]));
  return out;
}

TEST(ParticlePool, InitListsEveryParticleFreeInStorageOrder) {
  // Capacity 0 is a valid pool with both lists empty.
  for (int capacity : {0, 1, 3, 40}) {
    Pool pool;
    pool.Init(capacity);
    EXPECT_EQ(pool.GetCapacity(), capacity);
    EXPECT_EQ(pool.mActive.size(), 0u);
    ASSERT_EQ(pool.mStorage.size(), size_t(capacity));
    std::vector<int> expected;
    for (int i = 0; i < capacity; ++i)
      expected.push_back(i);
    EXPECT_EQ(ParticleIndices(pool, pool.mFree), expected) << capacity;
  }
}

TEST(ParticlePool, InitAgainStartsOver) {
  Pool pool;
  pool.Init(2);
  // Moves storage 1 from the free to the active list by hand, taking it from the back as Emit
  // does. The second Init must forget this and list all three particles as free.
  pool.mActive.push_back(pool.mFree.back());
  pool.mFree.pop_back();
  pool.Init(3);
  EXPECT_EQ(pool.mActive.size(), 0u);
  EXPECT_EQ(ParticleIndices(pool, pool.mFree), (std::vector<int>{0, 1, 2}));
}

// The vectors steps and activeAfter run in parallel, so a row needs one active count per step.
struct EmitCase {
  const char* name;
  int capacity;
  float rate;
  std::vector<float> steps;
  std::vector<size_t> activeAfter; // active count after each step
  float accumulator;               // after the last step
};

TEST(SpiralEmitter, EmitAccumulatesTheRateAndDropsWhatAFullPoolOwes) {
  // Each step adds rate times step to the accumulator, and each whole unit owes one particle. In
  // the first row 10 * 0.25 gives 2.5: two are emitted and 0.5 stays; the next step makes it 3.0,
  // so three more bring the count to 5. In the full pool row 20 * 0.25 owes 5, the pool gives 3,
  // and the other 2 are dropped instead of being kept for later.
  const EmitCase cases[] = {
      {"remainder carries over", 40, 10.0f, {0.25f, 0.25f}, {2, 5}, 0.0f},
      {"below one emits nothing", 40, 3.0f, {0.25f}, {0}, 0.75f},
      {"exactly one", 40, 4.0f, {0.25f}, {1}, 0.0f},
      {"full pool drops the owed", 3, 20.0f, {0.25f, 0.25f}, {3, 3}, 0.0f},
      {"empty pool", 0, 10.0f, {0.35f}, {0}, 0.5f},
      {"zero step", 40, 10.0f, {0.0f}, {0}, 0.0f},
  };
  for (const EmitCase& c : cases) {
    SpiralEmitterData data;
    data.mfEmissionRate = c.rate;
    Pool pool;
    pool.Init(c.capacity);
    // One emitter serves all steps of a row, because the remainder carried between them lives in
    // the emitter and not in the pool.
    SpiralEmitter<BasicParticle> emitter(&data);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      emitter.Emit(pool, c.steps[i]);
      EXPECT_EQ(pool.mActive.size(), c.activeAfter[i]) << c.name << " step " << i;
      // Emission moves particles from one list to the other, so the two sizes must add up to the
      // capacity after any step.
      EXPECT_EQ(pool.mActive.size() + pool.mFree.size(), size_t(c.capacity)) << c.name;
    }
    EXPECT_NEAR(emitter.GetAccumulator(), c.accumulator, 1e-5f) << c.name;
  }
}

TEST(SpiralEmitter, FullPoolStillDrainsTheAccumulator) {
  SpiralEmitterData data;
  data.mfEmissionRate = 100.0f;
  data.mfSpinRate = 1.0f;
  Pool pool;
  pool.Init(3);
  SpiralEmitter<BasicParticle> emitter(&data);
  emitter.Emit(pool, 0.1f); // 10 owed, 3 emitted
  EXPECT_EQ(pool.mActive.size(), 3u);
  EXPECT_LT(emitter.GetAccumulator(), 1.0f);
  // The angle moved for emitted particles only.
  EXPECT_FLOAT_EQ(emitter.GetSpinAngle(), 3.0f);
}

// Rates far beyond what a pool can take (an accumulator past 2^24, where
// subtracting one no longer changes a float) or not finite at all: the pool
// fills, the owed rest is dropped, and Emit returns.
TEST(SpiralEmitter, HugeOrNonFiniteRatesFillThePoolAndReturn) {
  // Finite rates fill all three particles; an infinite or NaN rate emits none. 3.0e7 is already
  // past 2^24, which is 16777216.
  struct Case {
    float rate;
    size_t active;
  } cases[] = {{1.0e30f, 3u}, {3.0e7f, 3u}, {INFINITY, 0u}, {NAN, 0u}};
  for (const Case& c : cases) {
    SpiralEmitterData data;
    data.mfEmissionRate = c.rate;
    data.mfSpinRate = 1.0f;
    Pool pool;
    pool.Init(3);
    SpiralEmitter<BasicParticle> emitter(&data);
    emitter.Emit(pool, 1.0f);
    EXPECT_EQ(pool.mActive.size(), c.active) << c.rate;
    // A NaN fails both this comparison and the next, so the pair also shows that a bad rate leaves
    // no NaN behind to spoil later steps.
    EXPECT_GE(emitter.GetAccumulator(), 0.0f) << c.rate;
    EXPECT_LT(emitter.GetAccumulator(), 1.0f) << c.rate;
  }
}

// A rate of 1 over 2 seconds owes two particles. The spin rate is added once per emitted particle,
// not per second: the first uses angle 0, the second 0.5 radians.
TEST(SpiralEmitter, NewParticlesLieOnTheCircleAtTheSpinAngle) {
  SpiralEmitterData data;
  data.mfEmissionRate = 1.0f;
  data.mfSpinRate = 0.5f;
  data.mfEmitScale = 2.0f;
  data.mfLifespan = 1.5f;
  data.mfEmissionUp = 3.0f;
  data.mfEmissionOut = -4.0f;
  Pool pool;
  pool.Init(3);
  SpiralEmitter<BasicParticle> emitter(&data);
  emitter.Emit(pool, 2.0f);
  ASSERT_EQ(pool.mActive.size(), 2u);
  // The first particle taken is the last of the storage.
  EXPECT_EQ(ParticleIndices(pool, pool.mActive), (std::vector<int>{2, 1}));
  struct Expect {
    float angle;
  };
  const Expect expected[] = {{0.0f}, {0.5f}};
  for (size_t i = 0; i < 2; ++i) {
    const BasicParticle& p = *pool.mActive[i];
    // Sine drives x and cosine z, so angle 0 puts the first particle at (0, 0, 2). Its velocity is
    // (0, 3, -4): the negative outward speed sends it back towards the axis.
    float s = std::sin(expected[i].angle), c = std::cos(expected[i].angle);
    EXPECT_FLOAT_EQ(p.mPosition.x, 2.0f * s) << i;
    EXPECT_FLOAT_EQ(p.mPosition.y, 0.0f) << i;
    EXPECT_FLOAT_EQ(p.mPosition.z, 2.0f * c) << i;
    EXPECT_FLOAT_EQ(p.mVelocity.x, -4.0f * s) << i;
    EXPECT_FLOAT_EQ(p.mVelocity.y, 3.0f) << i;
    EXPECT_FLOAT_EQ(p.mVelocity.z, -4.0f * c) << i;
    EXPECT_FLOAT_EQ(p.mfAge, 0.0f) << i;
    EXPECT_FLOAT_EQ(p.mfLifespan, 1.5f) << i;
  }
}

TEST(SpiralEmitter, ReusedParticleIsReset) {
  SpiralEmitterData data;
  data.mfEmissionRate = 1.0f;
  data.mfLifespan = 2.0f;
  Pool pool;
  pool.Init(1);
  SpiralEmitter<BasicParticle> emitter(&data);
  emitter.Emit(pool, 1.0f);
  // An age of 5 against the lifespan of 2 makes Reap free the particle. With a capacity of 1 the
  // next Emit must take the same one, still carrying the old age, and has to set it to 0.
  pool.mStorage[0].mfAge = 5.0f;
  emitter.Reap(pool, 0.0f);
  ASSERT_EQ(pool.mFree.size(), 1u);
  emitter.Emit(pool, 1.0f);
  ASSERT_EQ(pool.mActive.size(), 1u);
  EXPECT_FLOAT_EQ(pool.mActive[0]->mfAge, 0.0f);
}

struct ReapCase {
  const char* name;
  std::vector<float> ages;      // of the active particles, in list order
  std::vector<int> activeAfter; // storage indices still active, list order
  std::vector<int> freedAfter;  // storage indices appended to the free list
};

// Reap fills an expired slot with the last active particle and moves on without testing the
// newcomer. With ages 2, 0.5 and 2, storage 0 is freed and storage 2 takes its slot, leaving {2,
// 1} although 2 has expired too. The active order is therefore not kept.
TEST(BasicEmitter, ReapSwapsOutParticlesStrictlyOlderThanTheirLifespan) {
  // Every particle lives 1 second; the active list starts as storage 0, 1, ...
  const ReapCase cases[] = {
      {"age equal to lifespan stays", {1.0f}, {0}, {}},
      {"older is reaped", {1.001f}, {}, {0}},
      {"first and last expired", {2.0f, 0.5f, 2.0f}, {2, 1}, {0}},
      {"all expired", {2.0f, 2.0f}, {1}, {0}},
      {"middle expired", {0.5f, 2.0f, 0.5f}, {0, 2}, {1}},
      {"none", {0.0f, 0.5f}, {0, 1}, {}},
      {"empty", {}, {}, {}},
  };
  for (const ReapCase& c : cases) {
    SpiralEmitterData data;
    Pool pool;
    pool.Init(int(c.ages.size()));
    // Init listed all particles as free. Clearing that list keeps them from being on both lists
    // and leaves just the reaped ones to compare.
    pool.mFree.clear();
    for (size_t i = 0; i < c.ages.size(); ++i) {
      pool.mStorage[i].mfAge = c.ages[i];
      pool.mStorage[i].mfLifespan = 1.0f;
      pool.mActive.push_back(&pool.mStorage[i]);
    }
    SpiralEmitter<BasicParticle> emitter(&data);
    // The step is not added to the ages before the test: a particle aged exactly 1.0 stays,
    // although 0.016 is passed.
    emitter.Reap(pool, 0.016f);
    EXPECT_EQ(ParticleIndices(pool, pool.mActive), c.activeAfter) << c.name;
    EXPECT_EQ(ParticleIndices(pool, pool.mFree), c.freedAfter) << c.name;
  }
}

TEST(BasicEmitter, ParticleMovedIntoTheSlotIsReapedNextTime) {
  SpiralEmitterData data;
  Pool pool;
  pool.Init(3);
  pool.mFree.clear();
  for (int i = 0; i < 3; ++i) {
    pool.mStorage[size_t(i)].mfLifespan = 1.0f;
    pool.mActive.push_back(&pool.mStorage[size_t(i)]);
  }
  // Storage 0 and 2 have both expired, at the two ends of the list, so the particle swapped into
  // slot 0 is itself due.
  pool.mStorage[0].mfAge = 2.0f;
  pool.mStorage[2].mfAge = 2.0f;
  SpiralEmitter<BasicParticle> emitter(&data);
  emitter.Reap(pool, 0.0f);
  EXPECT_EQ(ParticleIndices(pool, pool.mActive), (std::vector<int>{2, 1}));
  // The second pass finds storage 2 in slot 0 and frees it, and storage 1 moves down. The free
  // list grows at its end, in the order of reaping.
  emitter.Reap(pool, 0.0f);
  EXPECT_EQ(ParticleIndices(pool, pool.mActive), (std::vector<int>{1}));
  EXPECT_EQ(ParticleIndices(pool, pool.mFree), (std::vector<int>{0, 2}));
}

} // namespace
