// Spawner pools: made per spawnable archetype, composed once per
// composition, linked with the scene, handed out in turn.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "pkg/ent/scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::Entity;

class PoolTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    UseDataFolder();
    Log().clear();
    testing::internal::CaptureStdout();
    mLevel = LoadTyped<vix::ent::SceneData>(DataPath("level.qsx"));
    mScene = std::make_unique<TestScene>(mLevel.get());
    mScene->SetMode(2);
    mPrinted = testing::internal::GetCapturedStdout();
    mCrate = dynamic_cast<TestArchetype*>(mLevel->FindSceneObject(AddPooledString("crate")));
    ASSERT_NE(mCrate, nullptr);
  }

  std::unique_ptr<vix::ent::SceneData> mLevel;
  std::unique_ptr<TestScene> mScene;
  TestArchetype* mCrate = nullptr;
  std::string mPrinted;
};

TEST_F(PoolTest, OnePoolPerSpawnableArchetypeComposedAndLinkedNeverStarted) {
  auto& pools = mScene->GetSpawnerPools();
  ASSERT_EQ(pools.size(), 1u);
  const vix::ent::SpawnerPool& pool = (*pools.begin()).second;
  EXPECT_EQ(pool.mArchetype, mCrate);
  EXPECT_TRUE(pool.mbComposed);
  ASSERT_EQ(pool.mEntities.size(), 2u);
  EXPECT_STREQ(pool.mDescription->GetName().c_str(), "crate/<spawn>");
  EXPECT_NE(mPrinted.find("crate/<spawn> \n"), std::string::npos) << mPrinted;
  EXPECT_NE(mPrinted.find(":crate> NumEntities<2>\n"), std::string::npos);
  for (Entity* entity : pool.mEntities) {
    EXPECT_EQ(entity->GetComponents().GetComponents().size(), 2u);
    EXPECT_FALSE(mScene->IsEntityActive(entity));
    for (auto& item : entity->GetComponents().GetComponents())
      EXPECT_FALSE(item.second->IsStarted());
  }
  EXPECT_EQ(mScene->FindEntity(AddPooledString("crate/<spawn>")), nullptr);
  // Linked: two entities that use the crate in the map, and two in the pool.
  size_t links = 0;
  for (size_t at = Log().find("link;"); at != std::string::npos; at = Log().find("link;", at + 1))
    ++links;
  EXPECT_EQ(links, 1u + 2u + 1u + 1u); // box1, pool x2, box2 (inside), box3 (through the reference)
  mScene->CreateSpawnerPool(mCrate); // a second request changes nothing
  EXPECT_EQ(mScene->GetSpawnerPools().size(), 1u);
}

TEST_F(PoolTest, SpawnHandsOutInTurnAndSpawnInactiveSkipsActiveEntities) {
  std::vector<Entity*> order;
  for (int i = 0; i < 3; ++i)
    order.push_back(mScene->SpawnRecycledEntity(mCrate));
  ASSERT_NE(order[0], nullptr);
  EXPECT_NE(order[0], order[1]);
  EXPECT_EQ(order[2], order[0]);
  // Now the list is B, A: with B active, the inactive one is A.
  mScene->ActivateEntity(order[1]);
  EXPECT_EQ(mScene->SpawnFreeEntity(mCrate), order[0]);
  mScene->ActivateEntity(order[0]);
  EXPECT_EQ(mScene->SpawnFreeEntity(mCrate), nullptr);
}

TEST_F(PoolTest, ArchetypesWithoutPoolsSpawnNothing) {
  TestArchetype unpooled;
  testing::internal::CaptureStdout();
  EXPECT_EQ(mScene->Spawn(&unpooled), nullptr);
  EXPECT_EQ(mScene->SpawnInactive(&unpooled), nullptr);
  EXPECT_EQ(mScene->Spawn(nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Cannot spawn!!! poolsize==0\nCannot spawn!!! poolsize==0\n");
  unpooled.SetEntityPoolSize(4);
  EXPECT_DEATH(mScene->Spawn(&unpooled), vixtest::AssertCondition("it != mSpawnerPools.end()"));
  EXPECT_DEATH(mScene->SpawnInactive(&unpooled),
               vixtest::AssertCondition("it != mSpawnerPools.end()"));
}

// What a composition has written to standard output's file when it returns,
// read from the file without flushing anything: its lines go out together,
// in order, by its last line.
std::string WrittenBy(const std::function<void()>& body) {
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(file), STDOUT_FILENO);
  body();
  std::string written(size_t(::lseek(STDOUT_FILENO, 0, SEEK_END)), '\0');
  const ssize_t got = ::pread(STDOUT_FILENO, written.data(), written.size(), 0);
  written.resize(got > 0 ? size_t(got) : 0);
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::fclose(file);
  return written;
}

TEST_F(PoolTest, ACompositionsLinesAreWrittenInOrderWhenItReturns) {
  const std::string written = WrittenBy([&] { mScene->ComposeEntities(); });
  size_t at = 0;
  for (const char* line : {":box1>\n", "Compose Entities..\n", "Compose Entities Pools\n", "crate/<spawn> \n",
                           ":crate> NumEntities<2>\n", "Num Archetype Pools<1>\n"}) {
    const size_t found = written.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << written;
    at = found + std::strlen(line);
  }
  EXPECT_EQ(at, written.size()) << written;
}

TEST_F(PoolTest, PoolsMadeWhileComposingAreComposedToo) {
  // A data object whose instance creates the pool of another archetype when
  // it is made, as a spawner component does.
  class SpawnerData : public MotionData {
  public:
    vix::ent::ComponentInst* CreateComponent(Entity* entity) const override {
      entity->GetSceneInst()->CreateSpawnPool(target);
      return MotionData::CreateComponent(entity);
    }
    TestArchetype* target = nullptr;
  };
  TestArchetype rockets;
  rockets.SetName("rocket");
  rockets.SetEntityPoolSize(3);
  auto* launcher = new TestArchetype;
  launcher->SetName("launcher");
  launcher->SetEntityPoolSize(1);
  auto* spawner = new SpawnerData;
  spawner->target = &rockets;
  launcher->GetComponentDataTable().AddComponent(spawner);
  mLevel->AddSceneObject(launcher);
  testing::internal::CaptureStdout();
  mScene->ComposeEntities();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(mScene->GetSpawnerPools().size(), 3u);
  EXPECT_NE(printed.find("Num Archetype Pools<3>\n"), std::string::npos) << printed;
  for (auto& pool : mScene->GetSpawnerPools())
    EXPECT_TRUE(pool.second.mbComposed);
  mScene->ClearSpawnPools(); // before rockets goes away
}

} // namespace
