// The built-in particle system: pre-charge, start time, two steps per frame,
// emission until the duration, the force step's random draws, reset, and the
// sort key of its drawable.
#include "particle_fixtures.h"

#include "vix/kernel/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace particletest;
using tolv::ent::ParticleItem;
using tolv::ent::TestSystem;

std::unique_ptr<TestSystem> Build(const ParticleItem& item, EntityFixture& fixture) {
  return std::unique_ptr<TestSystem>(static_cast<TestSystem*>(item.CreateSystem(fixture.entity.get())));
}

size_t Active(const TestSystem& system) { return system.GetPool().mActive.size(); }

TEST(ParticleSystem, CreateSystemBuildsAnEmptyPoolOf40AndAttachesItsDrawable) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->mfSort = 1.5f;
  auto system = Build(*item, fixture);
  EXPECT_EQ(system->GetPool().GetCapacity(), 40);
  EXPECT_EQ(system->GetPool().mFree.size(), 40u);
  EXPECT_EQ(Active(*system), 0u);
  EXPECT_EQ(system->GetTime(), 0.0f);
  ASSERT_EQ(fixture.entity->GetDrawables().size(), 1u);
  auto* drawable = vix::rtti::downcast<vix::ent::CallbackDrawable*>(fixture.entity->GetDrawables()[0]);
  ASSERT_EQ(drawable, &system->RefDrawable());
  EXPECT_EQ(drawable->GetSortKey(), 0x7F000000u + 150u);
  EXPECT_EQ(drawable->GetRenderCallback(), &tolv::ent::ParticleDrawCallback);
  EXPECT_EQ(drawable->GetOwner(), &fixture.description);
  const auto* record = reinterpret_cast<const tolv::ent::ParticleDrawRecord*>(drawable->GetUserData());
  EXPECT_EQ(record->mpEntity, fixture.entity.get());
  EXPECT_EQ(record->mpItem, item.get());
  EXPECT_EQ(record->mpSystem, system.get());
  EXPECT_EQ(record->mpMaterial, nullptr);
}

// Values beyond the integer range (and not-a-number) saturate rather than
// convert without a defined result.
TEST(ParticleSystem, SortKeysAreTruncatedHundredthsAboveTheBase) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float sort;
    int64_t offset;
  } cases[] = {{0.0f, 0},   {1.5f, 150},  {-0.5f, -50},     {2.0f, 200},         {0.009f, 0},
               {-0.009f, 0}, {0.0199f, 1}, {-0.0199f, -1},  {nan, 0},            {1e30f, int64_t(0x80000000)},
               {-1e30f, -int64_t(0x7FFFFFFF)}};
  for (const auto& c : cases)
    EXPECT_EQ(ParticleItem::SortKey(c.sort), uint32_t(int64_t(0x7F000000) + c.offset)) << c.sort;
}

// One particle per pre-charge step (rate 16 at 1/16 s), none stepped after:
// the start time is far off.
TEST(ParticleSystem, PreChargeRunsOneSixteenthSecondStepsOnTheFirstUpdateOnly) {
  const struct {
    float precharge;
    size_t steps;
  } cases[] = {{-1.0f, 0}, {0.0f, 1}, {0.06f, 1}, {0.0625f, 2}, {0.5f, 9}, {1.0f, 17}, {2.4f, 39}, {5.0f, 40}};
  for (const auto& c : cases) {
    EntityFixture fixture;
    auto item = MakeItem();
    item->RefEmitter().mfEmissionRate = 16.0f;
    item->RefEmitter().mfLifespan = 100.0f;
    item->mfPreCharge = c.precharge;
    item->mfStartTime = 1000.0f;
    auto system = Build(*item, fixture);
    system->Update(0.1f);
    EXPECT_EQ(Active(*system), c.steps) << c.precharge;
    EXPECT_EQ(system->GetSimulationTime(), 0.0f) << "pre-charge leaves the simulation time";
    system->Update(0.1f);
    EXPECT_EQ(Active(*system), c.steps) << "a second update does not pre-charge again";
    EXPECT_FLOAT_EQ(system->GetTime(), 0.2f);
  }
}

TEST(ParticleSystem, PreChargedParticlesHaveAgedAndMoved) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->RefEmitter().mfEmissionRate = 16.0f;
  item->RefEmitter().mfLifespan = 100.0f;
  item->mfPreCharge = 0.25f; // five steps
  item->mfStartTime = 1000.0f;
  auto system = Build(*item, fixture);
  system->Update(0.1f);
  ASSERT_EQ(Active(*system), 5u);
  // The first one born has aged five steps and risen 10 per second.
  float oldest = 0.0f;
  for (const auto* p : system->GetPool().mActive)
    oldest = std::max(oldest, p->mfAge);
  EXPECT_FLOAT_EQ(oldest, 5 * 0.0625f);
  for (const auto* p : system->GetPool().mActive)
    EXPECT_FLOAT_EQ(p->mPosition.y, 10.0f * p->mfAge) << "velocity kept without forces";
}

// Nothing is stepped before the start time; from then on each frame is two
// steps of the frame time.
TEST(ParticleSystem, StartTimeHoldsTheSimulationThenTwoStepsPerFrame) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->mfStartTime = 1.0f;
  auto system = Build(*item, fixture);
  const float dt = 0.125f;
  const struct {
    int frame;
    float time;
    float simulation;
  } rows[] = {{1, 0.125f, 0.0f}, {8, 1.0f, 0.0f}, {9, 1.125f, 0.25f}, {10, 1.25f, 0.5f}, {12, 1.5f, 1.0f}};
  int frame = 0;
  for (const auto& row : rows) {
    while (frame < row.frame) {
      system->Update(dt);
      ++frame;
    }
    EXPECT_EQ(system->GetTime(), row.time) << "frame " << row.frame;
    EXPECT_EQ(system->GetSimulationTime(), row.simulation) << "frame " << row.frame;
  }
}

// Rate 8 at 1/16-second frames: half a particle per step, so one per frame;
// each frame ages a particle by 1/8 second and lifts it by 1.25; a particle
// lives until its age passes 1.
TEST(ParticleSystem, SteadyEmissionAgesMovesAndReapsAtTwoStepsPerFrame) {
  EntityFixture fixture;
  auto item = MakeItem();
  auto system = Build(*item, fixture);
  const struct {
    int frame;
    size_t active;
    float oldest_age;
  } rows[] = {{1, 1, 0.125f}, {2, 2, 0.25f}, {4, 4, 0.5f}, {8, 8, 1.0f}, {9, 8, 1.0f}, {20, 8, 1.0f}};
  int frame = 0;
  for (const auto& row : rows) {
    while (frame < row.frame) {
      system->Update(0.0625f);
      ++frame;
    }
    EXPECT_EQ(Active(*system), row.active) << "frame " << row.frame;
    float oldest = 0.0f;
    for (const auto* p : system->GetPool().mActive) {
      oldest = std::max(oldest, p->mfAge);
      EXPECT_FLOAT_EQ(p->mPosition.y, 10.0f * p->mfAge) << "frame " << row.frame;
      EXPECT_EQ(p->mVelocity.y, 10.0f);
    }
    EXPECT_FLOAT_EQ(oldest, row.oldest_age) << "frame " << row.frame;
  }
}

// Emission stops once the simulation time reaches the duration: at two
// steps per frame, after a quarter of a second of frames for a duration of
// one half.
TEST(ParticleSystem, DurationEndsEmissionInSimulationTime) {
  const struct {
    float duration;
    size_t emitted;
  } cases[] = {{0.0f, 40}, {0.5f, 9}, {0.25f, 5}, {0.0625f, 2}};
  for (const auto& c : cases) {
    EntityFixture fixture;
    auto item = MakeItem();
    item->RefEmitter().mfEmissionRate = 16.0f; // one per step
    item->RefEmitter().mfLifespan = 100.0f;
    item->mfDuration = c.duration;
    auto system = Build(*item, fixture);
    for (int frame = 0; frame < 30; ++frame)
      system->Update(0.0625f);
    // The pre-charge step emits one whatever the duration.
    EXPECT_EQ(Active(*system), c.emitted) << c.duration;
  }
}

TEST(ParticleSystem, AFullPoolDropsEmissionsUntilParticlesAreReaped) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->RefEmitter().mfEmissionRate = 160.0f; // ten per step
  item->RefEmitter().mfLifespan = 0.5f;
  auto system = Build(*item, fixture);
  system->Update(0.0625f); // 10 pre-charged, then 20 more
  EXPECT_EQ(Active(*system), 30u);
  system->Update(0.0625f);
  EXPECT_EQ(Active(*system), 40u);
  EXPECT_EQ(system->GetPool().mFree.size(), 0u);
  EXPECT_EQ(system->GetEmitter().GetAccumulator(), 0.0f) << "owed emissions are dropped, not kept";
  // Ages pass 0.5 and the oldest are reaped; emission refills the pool.
  for (int i = 0; i < 4; ++i)
    system->Update(0.0625f);
  EXPECT_EQ(Active(*system) + system->GetPool().mFree.size(), 40u);
  for (const auto* p : system->GetPool().mActive)
    EXPECT_LE(p->mfAge, 0.5f);
}

TEST(ParticleSystem, ALifespanOfZeroReapsEveryParticleAtItsFirstReap) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->RefEmitter().mfLifespan = 0.0f;
  item->RefEmitter().mfEmissionRate = 16.0f;
  auto system = Build(*item, fixture);
  for (int i = 0; i < 5; ++i) {
    system->Update(0.0625f);
    EXPECT_EQ(Active(*system), 0u);
  }
}

// Two draws per particle in active-list order: (r1, r2) of the engine's
// generator, acceleration (T(r1/256 - 0.5), G, T(r2/256 - 0.5)); velocity
// first, then position from the new velocity.
TEST(ParticleSystem, ForceStepDrawsTwoBytesPerParticleAndMovesWithTheNewVelocity) {
  tolv::ent::TestFieldData data;
  data.mfTurbulence = 4.0f;
  data.mfGravity = 2.0f;
  tolv::ent::TestField<tolv::ent::BasicParticle> field(&data);
  tolv::ent::ParticlePool pool;
  pool.Init(3);
  for (int i = 0; i < 2; ++i) {
    auto* p = pool.mFree.back();
    pool.mFree.pop_back();
    p->mPosition = Vec3(float(i), 0.0f, 0.0f);
    p->mVelocity = Vec3(1.0f, 0.0f, -1.0f);
    pool.mActive.push_back(p);
  }
  vix::SRand(1234);
  int draws[4];
  for (int& d : draws)
    d = vix::Rand() % 256;
  vix::SRand(1234);
  const float dt = 0.5f;
  field.Apply(pool, dt);
  for (int i = 0; i < 2; ++i) {
    const auto* p = pool.mActive[size_t(i)];
    const float ax = 4.0f * (float(draws[2 * i]) / 256.0f - 0.5f);
    const float az = 4.0f * (float(draws[2 * i + 1]) / 256.0f - 0.5f);
    const Vec3 v(1.0f + ax * dt, 2.0f * dt, -1.0f + az * dt);
    EXPECT_EQ(p->mVelocity.x, v.x) << i;
    EXPECT_EQ(p->mVelocity.y, v.y) << i;
    EXPECT_EQ(p->mVelocity.z, v.z) << i;
    EXPECT_EQ(p->mPosition.x, float(i) + v.x * dt) << i;
    EXPECT_EQ(p->mPosition.y, v.y * dt) << i;
    EXPECT_EQ(p->mPosition.z, v.z * dt) << i;
  }
  const int next = vix::Rand();
  vix::SRand(1234);
  for (int i = 0; i < 4; ++i)
    vix::Rand();
  EXPECT_EQ(next, vix::Rand()) << "exactly four draws for two particles";
}

TEST(ParticleSystem, TheControllerStepsForcesThenAges) {
  tolv::ent::TestControllerData data;
  data.mForceFields.mfGravity = -3.0f;
  tolv::ent::TestController controller(&data);
  tolv::ent::ParticlePool pool;
  pool.Init(1);
  auto* p = pool.mFree.back();
  pool.mFree.pop_back();
  pool.mActive.push_back(p);
  controller.Update(pool, 0.25f);
  EXPECT_EQ(p->mfAge, 0.25f);
  EXPECT_EQ(p->mVelocity.y, -0.75f);
  EXPECT_EQ(p->mPosition.y, -0.1875f);
}

TEST(ParticleSystem, ResetEmptiesThePoolRestartsTheClocksAndPreChargesAgain) {
  EntityFixture fixture;
  auto item = MakeItem();
  item->RefEmitter().mfEmissionRate = 12.0f;
  item->RefEmitter().mfSpinRate = 0.5f;
  auto system = Build(*item, fixture);
  for (int i = 0; i < 5; ++i)
    system->Update(0.0625f);
  ASSERT_GT(Active(*system), 0u);
  const float accumulator = system->GetEmitter().GetAccumulator();
  const float spin = system->GetEmitter().GetSpinAngle();
  system->Reset();
  EXPECT_EQ(system->GetTime(), 0.0f);
  EXPECT_EQ(system->GetSimulationTime(), 0.0f);
  EXPECT_EQ(Active(*system), 0u);
  EXPECT_EQ(system->GetPool().mFree.size(), 40u);
  EXPECT_EQ(system->GetEmitter().GetAccumulator(), accumulator) << "the emitter carries over";
  EXPECT_EQ(system->GetEmitter().GetSpinAngle(), spin);
  system->Update(0.0f);
  EXPECT_EQ(system->GetTime(), 0.0f);
  system->Update(0.0625f); // still at time 0: pre-charges once more
  EXPECT_EQ(system->GetSimulationTime(), 0.125f);
}

} // namespace
