// Callback drawables and the scene's drawable queueing, read back from a
// renderer's queue: which renderables, in which order, with which transform,
// data word and fields.
#include "ent_draw_testing.h"
#include "testing/ent_test_classes.h"
#include "testing/death.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::ent::CallbackDrawable;
using vix::ent::EntData;
using vix::ent::Entity;
using vix::lev2::CallbackRenderable;
using vix::lev2::CBoxRenderable;
using vix::lev2::IRenderable;
using vix::lev2::IRenderableDag;

// Draws nothing: the tests read the queue.
class QueueOnlyRenderer : public vix::lev2::Renderer {
public:
  // The base gets a null target, which is enough because every Render override below is empty and
  // nothing is drawn.
  QueueOnlyRenderer() : Renderer(nullptr) {}
  void RenderReserved(const IRenderable&) const override {}
  void RenderBox(const CBoxRenderable&) const override {}
  void RenderModel(const vix::lev2::CModelRenderable&) const override {}
  void RenderFrustum(const vix::lev2::FrustumRenderable&) const override {}
  void RenderSphere(const vix::lev2::SphereRenderable&) const override {}
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable&) const override {}
  void RenderCallback(const CallbackRenderable&) const override {}

  // The queued renderables, first queued first.
  std::vector<IRenderable*> Queued() const { return QueuedInOrder(*this); }
};

// A scene whose start and stop hooks do nothing, so any mode can be set.
class BareScene : public vix::ent::SceneInst {
public:
  void OnStart() override {}
  void OnStop() override {}
};

// Only its address matters: the tests compare it with the callback stored in the queued
// renderable.
void DrawTestCallback(vix::lev2::RenderDrawContext&, vix::lev2::GfxTarget*, const CallbackRenderable*) {}

// Gives the node a renderable would draw with now, or null if it has no transform or no source.
// The source is a pointer to a node pointer, so the answer can change after queueing.
vix::TransformNode* TransformOf(const IRenderable* renderable) {
  auto* dag = dynamic_cast<const IRenderableDag*>(renderable);
  if (dag == nullptr || dag->mpTransformSource == nullptr)
    return nullptr;
  return *dag->mpTransformSource;
}

class DrawableTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeClassesOnce(); }

  // Active entities are taken out of the scene before the fixture's members are destroyed. The
  // check is needed because some tests leave entities inactive.
  void TearDown() override {
    for (auto& entity : mEntities)
      if (mScene.IsEntityActive(entity.get()))
        mScene.DeactivateEntity(entity.get());
  }

  // Description and entity are heap objects held by the fixture, so the returned pointer stays
  // valid while the vectors grow.
  Entity* AddEntity(const char* name, bool active = true) {
    auto description = std::make_unique<EntData>();
    description->SetName(name);
    auto entity = std::make_unique<Entity>(description.get(), &mScene);
    if (active)
      mScene.ActivateEntity(entity.get());
    mDescriptions.push_back(std::move(description));
    mEntities.push_back(std::move(entity));
    return mEntities.back().get();
  }

  CallbackDrawable* AddCallback(Entity* entity, uint32_t key) {
    auto drawable = std::make_unique<CallbackDrawable>(entity);
    drawable->SetSortKey(key);
    // Ten times the sort key, so that a mix-up of the two fields shows: key 0x1234 is 4660 and its
    // data word 46600.
    drawable->SetUserData(key * 10u);
    drawable->SetRenderCallback(&DrawTestCallback);
    drawable->SetOwner(entity);
    // The entity is handed a plain pointer; the fixture keeps ownership through mDrawables.
    entity->AddDrawable(drawable.get());
    mDrawables.push_back(std::move(drawable));
    return mDrawables.back().get();
  }

  // Members are destroyed in reverse order, so entities go before the descriptions they point to,
  // and the scene outlives both.
  BareScene mScene;
  std::vector<std::unique_ptr<EntData>> mDescriptions;
  std::vector<std::unique_ptr<Entity>> mEntities;
  std::vector<std::unique_ptr<CallbackDrawable>> mDrawables;
  QueueOnlyRenderer mRenderer;
};

TEST_F(DrawableTest, ADrawableNeedsAnEntity) {
  EXPECT_DEATH(CallbackDrawable drawable(nullptr), vixtest::AssertCondition("mEntity"));
}

TEST_F(DrawableTest, ACallbackDrawableQueuesOneRenderableWithItsFields) {
  Entity* entity = AddEntity("sky");
  CallbackDrawable* drawable = AddCallback(entity, 0x1234u);
  EXPECT_STREQ(drawable->GetClass()->Name().c_str(), "CallbackDrawable");
  // Queued directly, without the scene, so only the drawable's own work is tested.
  drawable->QueueToRenderer(&mRenderer);
  std::vector<IRenderable*> queued = mRenderer.Queued();
  ASSERT_EQ(queued.size(), 1u);
  auto* renderable = dynamic_cast<CallbackRenderable*>(queued[0]);
  ASSERT_NE(renderable, nullptr);
  EXPECT_EQ(renderable->mRenderCallback, &DrawTestCallback);
  EXPECT_EQ(renderable->mUserData, uintptr_t(0x1234u * 10u));
  EXPECT_EQ(renderable->mSortKey, 0x1234u);
  EXPECT_EQ(renderable->GetSortKey(mRenderer), 0x1234u);
  // The owner set on the drawable travels as the data word, here the entity's address.
  EXPECT_EQ(renderable->mDrawableData, reinterpret_cast<uintptr_t>(entity));
}

TEST_F(DrawableTest, DataWordsHoldWholePointers) {
  Entity* entity = AddEntity("wide");
  CallbackDrawable* drawable = AddCallback(entity, 1);
  // Wider than 32 bits, so a data word squeezed through a 32-bit type would come back as
  // 0x12345678. The mask cuts the constant to pointer width on narrower platforms.
  const uintptr_t wide = uintptr_t(0x7ffe12345678ull & UINTPTR_MAX);
  drawable->SetUserData(wide);
  drawable->QueueToRenderer(&mRenderer);
  auto* renderable = dynamic_cast<CallbackRenderable*>(mRenderer.Queued().at(0));
  ASSERT_NE(renderable, nullptr);
  EXPECT_EQ(renderable->mUserData, wide);
}

TEST_F(DrawableTest, TheTransformFollowsTheDescriptionUntilTheSceneRuns) {
  struct Case {
    int mode;
    bool own; // the entity's own node rather than its description's
  };
  // Only mode 2 uses the entity's own node. Mode 4 comes after it to show that the drawable goes
  // back to the description's node when the scene leaves mode 2.
  const Case cases[] = {{0, false}, {1, false}, {2, true}, {4, false}};
  Entity* entity = AddEntity("mover");
  AddCallback(entity, 1);
  for (const Case& c : cases) {
    mScene.SetMode(c.mode);
    // Without the reset the renderables of earlier modes would still be queued and the count of
    // one would fail.
    mRenderer.ResetQueue();
    mScene.QueueDrawables(&mRenderer);
    std::vector<IRenderable*> queued = mRenderer.Queued();
    ASSERT_EQ(queued.size(), 1u) << c.mode;
    vix::TransformNode* expected =
        c.own ? &entity->GetDagNode().GetTransformNode()
              : const_cast<vix::TransformNode*>(&entity->GetEntData()->GetDagNode().GetTransformNode());
    EXPECT_EQ(TransformOf(queued[0]), expected) << c.mode;
  }
}

TEST_F(DrawableTest, TheQueuedTransformIsReadWhenDrawn) {
  Entity* entity = AddEntity("mover");
  AddCallback(entity, 1);
  // Mode 2 is needed for the queued transform to be the entity's own node, which is the one moved
  // below.
  mScene.SetMode(2);
  mScene.QueueDrawables(&mRenderer);
  // Moved only after queueing: the matrix read later must show (4, 5, 6), so the queue refers to
  // the node and does not hold a copy of its position.
  entity->GetDagNode().GetTransformNode().GetTransform()->SetPosition(vix::TVector3<float>(4, 5, 6));
  // at() throws on an empty queue, where plain indexing would be undefined behaviour.
  auto* renderable = dynamic_cast<IRenderableDag*>(mRenderer.Queued().at(0));
  ASSERT_NE(renderable, nullptr);
  vix::TMatrix4<float> world = renderable->GetWorldMatrix();
  EXPECT_EQ(world.GetTranslation(), vix::TVector3<float>(4, 5, 6));
}

TEST_F(DrawableTest, ActiveEntitiesQueueInActivationOrder) {
  // Entities made a, b, c, d; activated c, a, d; b stays inactive. a has two
  // drawables, c one, d none (a box outside mode 2, nothing in mode 2).
  struct Case {
    int mode;
    std::vector<uint32_t> keys; // callback sort keys; 0 marks the box
  };
  // Read as c's 30, then a's 10 and 11 in the order they were added, then 0 for d's box. The key
  // 20 of b must not appear in any mode.
  const Case cases[] = {
      {0, {30, 10, 11, 0}},
      {1, {30, 10, 11, 0}},
      {2, {30, 10, 11}},
  };
  // All four start inactive so that the order of activation can differ from the order of creation.
  Entity* a = AddEntity("a", false);
  Entity* b = AddEntity("b", false);
  Entity* c = AddEntity("c", false);
  Entity* d = AddEntity("d", false);
  AddCallback(a, 10);
  AddCallback(a, 11);
  AddCallback(b, 20);
  AddCallback(c, 30);
  for (Entity* entity : {c, a, d})
    mScene.ActivateEntity(entity);
  for (const Case& k : cases) {
    mScene.SetMode(k.mode);
    mRenderer.ResetQueue();
    mScene.QueueDrawables(&mRenderer);
    std::vector<uint32_t> keys;
    for (IRenderable* renderable : mRenderer.Queued()) {
      if (auto* callback = dynamic_cast<CallbackRenderable*>(renderable)) {
        keys.push_back(callback->mSortKey);
        continue;
      }
      // Whatever is not a callback has to be the box that stands in for an entity without
      // drawables.
      auto* box = dynamic_cast<CBoxRenderable*>(renderable);
      ASSERT_NE(box, nullptr) << k.mode;
      keys.push_back(0);
      // The box carries the entity's description as its data word, unlike the callback drawables,
      // which carry their owner.
      EXPECT_EQ(box->mDrawableData, reinterpret_cast<uintptr_t>(d->GetEntData()));
      // The box uses the entity's own node even in modes 0 and 1, where callback drawables follow
      // the description's.
      EXPECT_EQ(TransformOf(box), &d->GetDagNode().GetTransformNode());
      EXPECT_EQ(box->mColor, vix::TVector4<float>(1, 1, 1, 1));
    }
    EXPECT_EQ(keys, k.keys) << k.mode;
  }
}

TEST_F(DrawableTest, NoActiveEntityQueuesNothing) {
  AddEntity("idle", false);
  mScene.QueueDrawables(&mRenderer);
  // If active, this entity would queue a box for want of drawables, so an empty queue shows that
  // inactive entities are passed over altogether.
  EXPECT_EQ(mRenderer.GetQueueSize(), 0);
}

} // namespace
