// Where a scene's component instances live: each family's instances side by
// side in the order the scene composes them, freed records handed to the next
// instance of their size, and every block given back when the family empties
// or the scene ends.
#include "testing/ent_test_classes.h"
#include "vix/kernel/sanitizer.h"

#include "pkg/ent/componentarena.h"
#include "pkg/ent/scene.h"
#include "pkg/ent/updatelist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::ComponentArena;
using vix::ent::ComponentInst;
using vix::ent::EntData;
using vix::ent::Entity;
using vix::ent::SceneInst;

// Entities "e000".. of one archetype with a "motion" and an "audio"
// component, composed and activated in name order, as a scene starts.
class ArenaTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    Log().clear();
    mArchetype.GetComponentDataTable().AddComponent(new MotionData);
    mArchetype.GetComponentDataTable().AddComponent(new AudioData);
  }
  void TearDown() override {
    for (Entity* entity : mEntities)
      delete entity;
  }

  Entity* Add(SceneInst& scene) {
    char name[16];
    std::snprintf(name, sizeof name, "e%03zu", mDescriptions.size());
    mDescriptions.push_back(std::make_unique<EntData>());
    mDescriptions.back()->SetName(name);
    mDescriptions.back()->SetArchetype(&mArchetype);
    auto* entity = new Entity(mDescriptions.back().get(), &scene);
    mArchetype.ComposeEntity(entity);
    scene.ActivateEntity(entity);
    mEntities.push_back(entity);
    return entity;
  }
  void Remove(SceneInst& scene, size_t index) {
    scene.DeactivateEntity(mEntities[index]);
    delete mEntities[index];
    mEntities.erase(mEntities.begin() + std::ptrdiff_t(index));
  }

  static std::string Names(const SceneInst::ComponentList& list) {
    std::string out;
    for (ComponentInst* component : list)
      out += std::string(component->GetEntityName().c_str()) + ";";
    return out;
  }

  TestArchetype mArchetype;
  std::vector<std::unique_ptr<EntData>> mDescriptions;
  std::vector<Entity*> mEntities;
};

TEST_F(ArenaTest, AFamilysInstancesLieSideBySideInListOrder) {
  SceneInst scene;
  constexpr size_t kCount = 200; // several blocks
  for (size_t i = 0; i < kCount; ++i)
    Add(scene);
  const auto& motion = scene.GetFamilyComponents(AddPooledString("motion"));
  const auto& audio = scene.GetFamilyComponents(AddPooledString("audio"));
  ASSERT_EQ(motion.size(), kCount);
  ASSERT_EQ(audio.size(), kCount);
  EXPECT_EQ(scene.GetComponentArena()->GetFamily(AddPooledString("motion")).GetLive(), kCount);
  EXPECT_EQ(scene.GetComponentArena()->GetLive(), 2 * kCount);

  // Within a block one record follows the other at a fixed step; the
  // family's records are apart from the other family's.
  for (const auto* list : {&motion, &audio}) {
    size_t adjacent = 0;
    const ptrdiff_t step = reinterpret_cast<const char*>((*list)[1]) - reinterpret_cast<const char*>((*list)[0]);
    EXPECT_GE(step, ptrdiff_t(sizeof(RecordingInst)));
    EXPECT_LE(step, ptrdiff_t(sizeof(RecordingInst) + 32));
    for (size_t i = 1; i < list->size(); ++i)
      if (reinterpret_cast<const char*>((*list)[i]) - reinterpret_cast<const char*>((*list)[i - 1]) == step)
        ++adjacent;
    EXPECT_GE(adjacent, kCount - 8) << "blocks double from a page: a few steps between blocks";
  }
  for (ComponentInst* a : audio)
    for (ComponentInst* m : {motion[0], motion[motion.size() - 1]})
      EXPECT_NE(a, m);

  // The walk updates in list order, which is the order of composition.
  Log().clear();
  vix::ent::UpdateEach(&scene, motion);
  std::string expected;
  for (size_t i = 0; i < kCount; ++i)
    expected += "update:;";
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(Names(motion).substr(0, 15), "e000;e001;e002;");
}

TEST_F(ArenaTest, DeactivationAndActivationMidLevelKeepTheOrderAndReuseRecords) {
  SceneInst scene;
  for (int i = 0; i < 5; ++i)
    Add(scene);
  // Off and on again: to the end of the list, as the scene always did.
  scene.QueueDeactivateEntity(mEntities[1]);
  scene.ProcessQueuedDeactivations();
  scene.QueueActivateEntity(mEntities[1]);
  scene.ProcessQueuedActivations();
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "e000;e002;e003;e004;e001;");

  // An entity deleted mid-level leaves its records to the next of their size.
  const ComponentInst* freed = mEntities[2]->GetComponents().GetComponents().begin()->second;
  Remove(scene, 2);
  EXPECT_EQ(scene.GetComponentArena()->GetLive(), 8u);
  Entity* added = Add(scene);
  bool reused = false;
  for (auto& item : added->GetComponents().GetComponents())
    reused = reused || item.second == freed;
  EXPECT_TRUE(reused);
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "e000;e003;e004;e001;e005;");
  EXPECT_FALSE(added->GetComponents().GetComponents().begin()->second->IsStarted());
}

TEST_F(ArenaTest, ALevelsEndFreesEveryRecordAndRecompositionStartsAfresh) {
  auto scene = std::make_unique<SceneInst>();
  for (int i = 0; i < 300; ++i)
    Add(*scene);
  ComponentArena::Family& motion = scene->GetComponentArena()->GetFamily(AddPooledString("motion"));
  const ComponentInst* first = scene->GetFamilyComponents(AddPooledString("motion"))[0];
  const size_t reserved = motion.GetReserved();
  EXPECT_GT(reserved, size_t(4096));
  const int living = RecordingInst::sLiving;
  EXPECT_GE(living, 600);

  // Every entity gone (as when the scene composes again): the family keeps
  // only its first block and lays the next entities out from its start.
  while (!mEntities.empty())
    Remove(*scene, mEntities.size() - 1);
  EXPECT_EQ(motion.GetLive(), 0u);
  EXPECT_EQ(motion.GetReserved(), size_t(4096));
  EXPECT_EQ(RecordingInst::sLiving, living - 600);
  Add(*scene);
  EXPECT_EQ(scene->GetFamilyComponents(AddPooledString("motion"))[0], first);

  // An entity that outlives its scene can still be deleted safely (the
  // sanitizer build checks the memory).
  scene.reset();
  for (Entity* entity : mEntities)
    delete entity;
  mEntities.clear();
  EXPECT_EQ(RecordingInst::sLiving, living - 600);
}

TEST(ComponentArenaFamily, BlocksGrowFreedRecordsComeBackZeroed) {
  ComponentArena::Family family;
  std::vector<char*> records;
  for (int i = 0; i < 1000; ++i) {
    records.push_back(static_cast<char*>(family.Allocate(100)));
    std::memset(records.back(), 0xab, 100);
  }
  EXPECT_EQ(family.GetLive(), 1000u);
  // 112 bytes a record (16-byte steps), blocks from 4 KiB doubling.
  EXPECT_GE(family.GetReserved(), size_t(1000 * 112));
  EXPECT_LE(family.GetReserved(), size_t(4 * 1000 * 112));
  for (char* record : records)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 16, 0u);
  // A released record goes to the next request of its size, zero-filled; a
  // request of another size takes fresh memory.
  family.Release(records[500], 100);
  char* other = static_cast<char*>(family.Allocate(200));
  EXPECT_NE(other, records[500]);
  char* again = static_cast<char*>(family.Allocate(100));
  EXPECT_EQ(again, records[500]);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(again[i], 0) << i;
  // A record bigger than a block gets a block of its own.
  char* big = static_cast<char*>(family.Allocate(1 << 20));
  std::memset(big, 1, 1 << 20);
  family.Release(big, 1 << 20);
  family.Release(other, 200);
  for (char* record : records)
    family.Release(record, 100);
  EXPECT_EQ(family.GetLive(), 0u);
}

TEST(ComponentArenaScope, InstancesOutsideAScopeUseTheGeneralAllocator) {
  InitializeClassesOnce();
  EXPECT_EQ(ComponentArena::Current(), nullptr);
  ComponentArena arena;
  {
    ComponentArena::Scope outer(&arena, AddPooledString("motion"));
    EXPECT_EQ(ComponentArena::Current(), &arena.GetFamily(AddPooledString("motion")));
    {
      // A scope without an arena (an entity of no scene) inside another.
      ComponentArena::Scope inner(nullptr, AddPooledString("audio"));
      EXPECT_EQ(ComponentArena::Current(), nullptr);
      std::unique_ptr<ComponentInst> loose(MotionData().CreateComponent(nullptr));
      EXPECT_EQ(arena.GetLive(), 0u);
    }
    std::unique_ptr<ComponentInst> kept(MotionData().CreateComponent(nullptr));
    EXPECT_EQ(arena.GetLive(), 1u);
  }
  EXPECT_EQ(ComponentArena::Current(), nullptr);
  EXPECT_EQ(arena.GetLive(), 0u);
}

#if defined(VIX_ADDRESS_SANITIZER)
// Under the address sanitizer a released record and the unused rest of a block
// cannot be read: a component used after its delete is caught.
TEST(ComponentArenaDeathTest, AReleasedRecordAndTheUnusedRestOfABlockCannotBeRead) {
  ComponentArena arena;
  ComponentArena::Family& family = arena.GetFamily(AddPooledString("poisoned"));
  void* kept = family.Allocate(64);
  void* released = family.Allocate(64);
  static_cast<char*>(kept)[63] = 1;
  family.Release(released, 64);
  EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(released)), "use-after-poison");
  EXPECT_DEATH(static_cast<void>(static_cast<volatile char*>(kept)[200]), "use-after-poison");
  // Given out again, the record reads as new.
  EXPECT_EQ(family.Allocate(64), released);
  EXPECT_EQ(*static_cast<volatile char*>(released), 0);
  family.Release(released, 64);
  family.Release(kept, 64);
}
#endif

} // namespace
