// Kept look-ups: an entity's component and a named scene entity's component
// found once and found again only when the answer may have changed; the
// scene's composition count and activation stamp they rest on.
#include "testing/ent_test_classes.h"

#include "pkg/ent/componentref.h"
#include "pkg/ent/scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::Entity;
using vix::ent::EntityComponentRef;
using vix::ent::SceneComponentRef;

class ComponentRefTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    UseDataFolder();
  }

  std::unique_ptr<vix::ent::SceneData> LoadLevel() {
    testing::internal::CaptureStdout();
    auto level = LoadTyped<vix::ent::SceneData>(DataPath("level.qsx"));
    testing::internal::GetCapturedStdout();
    return level;
  }
  static void Start(vix::ent::SceneInst& scene) {
    testing::internal::CaptureStdout();
    scene.SetMode(2);
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(ComponentRefTest, AnEntitysComponentIsFoundAgainWhenTheTableGrowsOrTheEntityChanges) {
  vix::ent::SceneInst scene;
  vix::ent::EntData description;
  Entity a(&description, &scene), b(&description, &scene);
  MotionData motion;
  EntityComponentRef<RecordingInst> ref;
  EXPECT_EQ(ref.Get(nullptr), nullptr);
  EXPECT_EQ(ref.Get(&a), nullptr);
  auto* first = new RecordingInst(&motion, &a, false, vix::PoolString());
  a.GetComponents().AddComponent(first);
  EXPECT_EQ(ref.Get(&a), first); // the table grew: asked again
  auto* derived = new DerivedRecordingInst(&motion, &a, false, vix::PoolString());
  a.GetComponents().AddComponent(derived);
  EXPECT_EQ(ref.Get(&a), first); // exact class only, as GetTypedComponent
  auto* last = new RecordingInst(&motion, &a, false, vix::PoolString());
  a.GetComponents().AddComponent(last);
  EXPECT_EQ(ref.Get(&a), last); // the last one, as GetTypedComponent
  EXPECT_EQ(ref.Get(&b), nullptr);
  EXPECT_EQ(ref.Get(&a), last);
}

TEST_F(ComponentRefTest, ASceneEntitysComponentIsFoundAgainAfterEveryComposition) {
  auto level = LoadLevel();
  TestScene scene(level.get());
  EXPECT_EQ(scene.GetCompositionCount(), 0u);
  SceneComponentRef<RecordingInst> ref("box1"), nobody("nobody");
  EXPECT_EQ(ref.Find(&scene), nullptr); // nothing composed yet
  Start(scene);
  EXPECT_EQ(scene.GetCompositionCount(), 1u);
  RecordingInst* before = scene.FindTypedEntityComponent<RecordingInst>("box1");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ref.Find(&scene), before);
  EXPECT_EQ(ref.FindEntity(&scene), scene.FindEntity(AddPooledString("box1")));
  EXPECT_EQ(ref.Find(&scene), before);
  // Composed anew: the old entity is gone, the new one is found.
  Start(scene);
  EXPECT_EQ(scene.GetCompositionCount(), 2u);
  RecordingInst* after = scene.FindTypedEntityComponent<RecordingInst>("box1");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(ref.Find(&scene), after);
  // Another scene, or none.
  TestScene other(level.get());
  Start(other);
  EXPECT_EQ(ref.Find(&other), other.FindTypedEntityComponent<RecordingInst>("box1"));
  EXPECT_EQ(ref.Find(nullptr), nullptr);
  EXPECT_EQ(nobody.Find(&scene), nullptr);
  EXPECT_EQ(ref.Find(&scene), after);
}

TEST_F(ComponentRefTest, TheActivationStampChangesWithEveryChangeOfTheActiveEntities) {
  auto level = LoadLevel();
  vix::ent::SceneInst scene(level.get()), other(level.get());
  EXPECT_NE(scene.GetActivationStamp(), other.GetActivationStamp());
  Start(scene);
  Entity* box1 = scene.FindEntity(AddPooledString("box1"));
  uint32_t stamp = scene.GetActivationStamp();
  scene.ActivateEntity(box1); // already active: no change
  EXPECT_EQ(scene.GetActivationStamp(), stamp);
  const std::function<void()> changes[] = {
      [&] { scene.DeactivateEntity(box1); },
      [&] { scene.ActivateEntity(box1); },
      [&] {
        scene.QueueDeactivateEntity(box1);
        scene.ProcessQueuedDeactivations();
      },
      [&] { Start(scene); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_NE(scene.GetActivationStamp(), stamp) << i;
    stamp = scene.GetActivationStamp();
  }
  // A deactivation of an inactive entity changes nothing (composed anew:
  // box1 is another entity now).
  box1 = scene.FindEntity(AddPooledString("box1"));
  scene.DeactivateEntity(box1);
  stamp = scene.GetActivationStamp();
  testing::internal::CaptureStdout();
  scene.DeactivateEntity(box1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scene.GetActivationStamp(), stamp);
}

} // namespace
