// Model drawables, the model component and their events, read back from a
// renderer's queue: one model renderable per cluster of every enabled mesh,
// with the transform, owner, colour, light mask and sort key of the call.
#include "ent_draw_testing.h"
#include "testing/ent_test_classes.h"
#include "pkg/ent/event.h"
#include "pkg/ent/modelcomponent.h"
#include "testing/death.h"
#include "testing/silent_renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/math/transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::EntData;
using vix::ent::Entity;
using vix::ent::ModelComponentData;
using vix::ent::ModelComponentInst;
using vix::ent::ModelDrawable;
using vix::ent::event::DrawableEvent;
using vix::ent::event::MeshEnableEvent;
using vix::lev2::CModelRenderable;
using vix::lev2::XgmModel;
using vix::lev2::XgmModelInst;

// Both hooks are empty, so the tests can move this scene through its modes with SetMode and no
// start or stop code runs. It is built without scene data; the fixture makes its description and
// entity itself.
class ModelBareScene : public vix::ent::SceneInst {
public:
  void OnStart() override {}
  void OnStop() override {}
};

// Looks the class up by its registered name and reads one annotation of one property. A value of
// length zero comes back as an empty string, so its data pointer is not read. The downcast is
// unchecked: clazz must name a class whose descriptor is an ObjectClass.
std::string ModelAnnotation(const char* clazz, const char* property, const char* key) {
  const auto* found = vix::rtti::Class::FindClass(clazz);
  EXPECT_NE(found, nullptr) << clazz;
  const auto* object_class = static_cast<const vix::object::ObjectClass*>(found);
  vix::ConstString value = object_class->Description().GetPropertyAnnotation(property, key);
  return value.length() == 0 ? std::string() : std::string(value.data(), value.length());
}

// The mesh name, sub-mesh index, cluster index and sort key of a renderable.
struct Visit {
  std::string mesh;
  int submesh;
  int cluster;
  uint32_t key;
  // Compares all four fields, so comparing two vectors of visits checks the order of the queue as
  // well as its contents.
  bool operator==(const Visit&) const = default;
};

// Lets gtest print a visit when a comparison fails: cluster 2 of sub-mesh 1 of "a" with key 5
// reads a/1/2@5.
std::ostream& operator<<(std::ostream& out, const Visit& v) {
  return out << v.mesh << "/" << v.submesh << "/" << v.cluster << "@" << v.key;
}

// Holds one entity with a model drawable and the renderer it queues into. Most tests call
// UseThreeMeshModel first, then QueueOnce, and inspect the renderables that come back.
class ModelDrawableTest : public ::testing::Test {
protected:
  ModelDrawableTest() {
    InitializeClassesOnce();
    mDescription.SetName("statue");
    // The description and the entity stand at different places, so a test can tell which of the
    // two a position came from.
    Position(mDescription.GetDagNode().GetTransformNode(), 1, 2, 3);
    Position(mEntity.GetDagNode().GetTransformNode(), 7, 8, 9);
  }

  static void Position(vix::TransformNode& node, float x, float y, float z) {
    node.GetTransform()->SetPosition(vix::TVector3<float>(x, y, z));
  }

  // "b": one sub-mesh of 2 clusters (pass 6); "a": sub-meshes of 1 (pass 3)
  // and 3 (pass 5) clusters; "c": 1 cluster (pass 3). Added out of name order.
  void UseThreeMeshModel() {
    // The model has 2 + (1 + 3) + 1 = 7 clusters, the count later tests expect when every mesh is
    // enabled. The materials are passed by address, so they have to outlive the model.
    mModel = MakeTestModel({{"b", {{2, &mPass6}}}, {"a", {{1, &mPass3}, {3, &mPass5}}}, {"c", {{1, &mPass3}}}});
    mInst = std::make_unique<XgmModelInst>(mModel.get());
    // The drawable gets a plain pointer while mInst keeps ownership, which lets a test take the
    // instance away from the drawable and give it back.
    mDrawable.SetModelInst(mInst.get());
    mDrawable.SetOwner(&mEntity);
  }

  // Empties the queue first, so the result holds the renderables of this one call and sizes can be
  // compared between calls. Use up one result before calling again.
  std::vector<CModelRenderable*> QueueOnce() {
    mRenderer.ResetQueue();
    mDrawable.QueueToRenderer(&mRenderer);
    return QueuedOfKind<CModelRenderable>(mRenderer);
  }

  // Turns each renderable into indices that can be compared, keeping the queue's order. Sub-mesh
  // and cluster are found by address, not by content; one that is not found stays -1, which
  // matches no expected visit.
  std::vector<Visit> Visits(const std::vector<CModelRenderable*>& queued) const {
    std::vector<Visit> out;
    for (const CModelRenderable* r : queued) {
      Visit v{r->mpMesh->GetMeshName().c_str(), -1, -1, r->GetSortKey(mRenderer)};
      for (int s = 0; s < r->mpMesh->GetNumSubMeshes(); ++s)
        if (r->mpMesh->GetSubMesh(s) == r->mpSubMesh) {
          v.submesh = s;
          for (int c = 0; c < r->mpSubMesh->GetNumClusters(); ++c)
            if (&r->mpSubMesh->RefCluster(c) == r->mpCluster)
              v.cluster = c;
        }
      out.push_back(v);
    }
    return out;
  }

  // Appends to the manager's active lights without clearing them, so a test that calls this
  // repeatedly empties the list itself. The list holds plain pointers: the caller keeps the lights
  // alive while it queues.
  void UseLights(const std::vector<vix::lev2::Light*>& lights) {
    for (vix::lev2::Light* light : lights)
      mManager.RefActiveLights().push_back(light);
    // The drawable reaches the lights through the renderer's frame info; tests that skip this call
    // expect a mask of zero.
    mRenderer.GetFrameInfo().mpLightManager = &mManager;
  }

  // Members are built in this order and destroyed in reverse, so each one that takes another's
  // address follows it: the entity after its description and scene, the drawable after the entity,
  // the renderer after its target.
  ModelBareScene mScene;
  EntData mDescription;
  Entity mEntity{&mDescription, &mScene};
  ModelDrawable mDrawable{&mEntity};
  // The number given to each material is the sort key expected of the clusters that use it.
  SortPassMaterial mPass3{3}, mPass5{5}, mPass6{6};
  std::unique_ptr<XgmModel> mModel;
  std::unique_ptr<XgmModelInst> mInst;
  vix::lev2::GfxTargetDummy mTarget;
  vixtest::SilentRenderer mRenderer{&mTarget};
  vix::lev2::LightManagerData mManagerData;
  vix::lev2::LightManager mManager{&mManagerData};
};

TEST_F(ModelDrawableTest, OneRenderablePerClusterInMeshTableSubMeshAndClusterOrder) {
  UseThreeMeshModel();
  EXPECT_STREQ(mDrawable.GetClass()->Name().c_str(), "ModelDrawable");
  const vix::TVector4<float> tint(0.25f, 0.5f, 0.75f, 1.0f);
  // The colour is pushed only around the queueing and popped before the checks, so a renderable
  // must have kept its own copy to match.
  mTarget.PushModColor(tint);
  std::vector<CModelRenderable*> queued = QueueOnce();
  mTarget.PopModColor();
  // The meshes were added as b, a, c but are visited by name. The keys run 3, 5, 5, 5, 6, 6, 3,
  // which shows that queueing alone does not sort by key.
  const std::vector<Visit> expected = {{"a", 0, 0, 3}, {"a", 1, 0, 5}, {"a", 1, 1, 5}, {"a", 1, 2, 5},
                                       {"b", 0, 0, 6}, {"b", 0, 1, 6}, {"c", 0, 0, 3}};
  EXPECT_EQ(Visits(queued), expected);
  for (const CModelRenderable* r : queued) {
    // The source is a pointer to a node pointer. It is asserted because the next check
    // dereferences it.
    ASSERT_NE(r->mpTransformSource, nullptr);
    // Not running: the description's node.
    EXPECT_EQ(*r->mpTransformSource, &mDescription.GetDagNode().GetTransformNode());
    EXPECT_EQ(r->mDrawableData, reinterpret_cast<uintptr_t>(&mEntity));
    EXPECT_EQ(r->mpModelInst, mInst.get());
    // The colour of the target when queued, not when drawn.
    EXPECT_EQ(r->mModColor, tint);
    EXPECT_EQ(r->mLightMask, 0u);
  }
}

// Disabling a mesh removes the renderables of all its clusters: without "b" and "c", the 1 + 3
// clusters of "a" remain.
TEST_F(ModelDrawableTest, DisabledMeshesQueueNothing) {
  struct Case {
    std::vector<const char*> disabled;
    std::vector<std::string> meshes; // of the queued renderables
  };
  const Case cases[] = {
      {{}, {"a", "a", "a", "a", "b", "b", "c"}},
      {{"a"}, {"b", "b", "c"}},
      {{"b", "c"}, {"a", "a", "a", "a"}},
      {{"a", "b", "c"}, {}},
  };
  UseThreeMeshModel();
  for (const Case& c : cases) {
    // The instance is shared by all cases, so each starts from every mesh enabled.
    mInst->EnableAllMeshes();
    for (const char* name : c.disabled)
      mInst->DisableMeshByName(AddPooledString(name));
    std::vector<std::string> meshes;
    for (const Visit& v : Visits(QueueOnce()))
      meshes.push_back(v.mesh);
    EXPECT_EQ(meshes, c.meshes) << c.disabled.size();
  }
}

TEST_F(ModelDrawableTest, TheTransformFollowsTheDescriptionUntilTheSceneRuns) {
  UseThreeMeshModel();
  // Of the modes tried, only 2 selects the entity's node. The same drawable is used throughout, so
  // the node has to be chosen anew at each queueing.
  for (int mode : {0, 1, 2, 4}) {
    mScene.SetMode(mode);
    std::vector<CModelRenderable*> queued = QueueOnce();
    ASSERT_FALSE(queued.empty());
    const vix::TransformNode* expected = mode == 2 ? &mEntity.GetDagNode().GetTransformNode()
                                                   : &mDescription.GetDagNode().GetTransformNode();
    EXPECT_EQ(*queued[0]->mpTransformSource, expected) << mode;
  }
}

TEST_F(ModelDrawableTest, TheLightMaskHoldsTheActiveLightsThatReachTheEntity) {
  struct Case {
    // The second value is the light's mask bit itself, not its index. The mask is the OR of the
    // bits that reach: lights 1 and 4 give 5, and the eight bits from 1 to 128 give 255.
    std::vector<std::pair<bool, uint32_t>> lights; // reaches, bit
    uint32_t mask;
  };
  const Case cases[] = {
      {{}, 0u},
      {{{false, 1u}, {false, 2u}}, 0u},
      {{{true, 1u}, {false, 2u}, {true, 4u}}, 5u},
      {{{true, 1u}, {true, 2u}, {true, 4u}, {true, 8u}, {true, 16u}, {true, 32u}, {true, 64u}, {true, 128u}},
       255u},
  };
  UseThreeMeshModel();
  // Running mode makes the entity's node the source of the position, hence the centre (7, 8, 9)
  // below instead of the description's (1, 2, 3).
  mScene.SetMode(2);
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ProbeLight>> lights;
    std::vector<vix::lev2::Light*> active;
    for (auto [reaches, bit] : c.lights) {
      lights.push_back(std::make_unique<ProbeLight>(reaches, bit));
      active.push_back(lights.back().get());
    }
    // The list still points to the previous case's lights, which are gone by now, and UseLights
    // only appends.
    mManager.RefActiveLights().clear();
    UseLights(active);
    std::vector<CModelRenderable*> queued = QueueOnce();
    ASSERT_EQ(queued.size(), 7u);
    for (const CModelRenderable* r : queued)
      EXPECT_EQ(r->mLightMask, c.mask) << c.lights.size();
    for (const auto& light : lights) {
      // Once per call, about the sphere of radius 100 around the running
      // entity's world position.
      EXPECT_EQ(light->miAsked, 1);
      // Seven renderables share the result of a single question to each light, so the mask is
      // worked out once per queueing and not per cluster.
      EXPECT_EQ(light->mLastCenter, vix::TVector3<float>(7, 8, 9));
      EXPECT_EQ(light->mfLastRadius, 100.0f);
    }
  }
}

TEST_F(ModelDrawableTest, WithoutALightManagerTheMaskIsZero) {
  UseThreeMeshModel();
  mRenderer.GetFrameInfo().mpLightManager = nullptr;
  for (const CModelRenderable* r : QueueOnce())
    EXPECT_EQ(r->mLightMask, 0u);
}

TEST_F(ModelDrawableTest, ANullActiveLightStops) {
  UseThreeMeshModel();
  ProbeLight light(true, 1u);
  // A valid light comes first, so the null entry is met in the middle of the list.
  UseLights({&light, nullptr});
  // The statement runs in a child process, so the fixture's own queue is left untouched.
  EXPECT_DEATH(mDrawable.QueueToRenderer(&mRenderer), vixtest::AssertCondition("plight"));
}

TEST_F(ModelDrawableTest, MeshEnableEventsSwitchMeshesWheneverThereIsAnInstance) {
  struct Case {
    bool instance;
    const char* event; // "mesh", "ping" or "null"
    const char* name;
    bool enable;
    bool handled;
    // Left empty for the case without an instance, so the loop that checks the flags does not run
    // there.
    std::vector<bool> enabled; // a, b, c afterwards (with an instance)
  };
  // A mesh event counts as handled even when no mesh has its name. Other events, a null event, and
  // a mesh event without an instance return false.
  const Case cases[] = {
      {true, "mesh", "b", false, true, {true, false, true}},
      {true, "mesh", "b", true, true, {true, true, true}},
      {true, "mesh", "nothing", false, true, {true, true, true}},
      {true, "ping", "", false, false, {true, true, true}},
      {true, "null", "", false, false, {true, true, true}},
      {false, "mesh", "b", false, false, {}},
  };
  UseThreeMeshModel();
  for (const Case& c : cases) {
    mInst->EnableAllMeshes();
    // Only the drawable loses the instance; mInst still owns it, and the next case can set it
    // again.
    mDrawable.SetModelInst(c.instance ? mInst.get() : nullptr);
    MeshEnableEvent mesh(c.name, c.enable);
    PingEvent ping;
    const vix::event::Event* event = std::string(c.event) == "mesh"   ? static_cast<vix::event::Event*>(&mesh)
                                     : std::string(c.event) == "ping" ? &ping
                                                                      : nullptr;
    EXPECT_EQ(mDrawable.Notify(event), c.handled) << c.event << " " << c.name;
    for (size_t i = 0; i < c.enabled.size(); ++i)
      EXPECT_EQ(mInst->IsMeshEnabled(int(i)), c.enabled[i]) << c.name << " " << i;
  }
}

TEST_F(ModelDrawableTest, ThroughTheEntityTheEventArrivesInsideADrawableEvent) {
  UseThreeMeshModel();
  mEntity.AddDrawable(&mDrawable);
  // The wrapper owns the event it carries.
  DrawableEvent wrapped_off(new MeshEnableEvent("a", false));
  EXPECT_TRUE(mEntity.Notify(&wrapped_off));
  // The four clusters of "a" are gone, 7 - 4 = 3. The count stays at 3 after the unwrapped event
  // and returns to 7 with the wrapped one.
  EXPECT_EQ(QueueOnce().size(), 3u);
  // Unwrapped, the event goes to the components (there are none).
  MeshEnableEvent on("a", true);
  EXPECT_FALSE(mEntity.Notify(&on));
  EXPECT_EQ(QueueOnce().size(), 3u);
  DrawableEvent wrapped_on(new MeshEnableEvent("a", true));
  EXPECT_TRUE(mEntity.Notify(&wrapped_on));
  EXPECT_EQ(QueueOnce().size(), 7u);
}

TEST_F(ModelDrawableTest, ModelComponentDataIsReflectedWithItsAnnotations) {
  vix::rtti::Class* clazz = ModelComponentData::GetClassStatic();
  EXPECT_STREQ(clazz->Name().c_str(), "ModelComponentData");
  // The data class can be made by its factory, while the instance class checked below has none: an
  // instance comes from its data's CreateComponent.
  EXPECT_TRUE(clazz->HasFactory());
  EXPECT_TRUE(clazz->IsSubclassOf(vix::ent::ComponentData::GetClassStatic()));
  ModelComponentData data;
  EXPECT_STREQ(data.GetFamily().c_str(), "drawable");
  EXPECT_EQ(data.GetModel(), nullptr);
  EXPECT_FALSE(data.IsAlwaysVisible());
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {{"editor.class", "ged.factory.assetlist"},
                        {"editor.assettype", "xgmodel"},
                        {"editor.assetclass", "xgmodel"}};
  for (const Case& c : cases)
    EXPECT_EQ(ModelAnnotation("ModelComponentData", "Model", c.key), c.value) << c.key;
  EXPECT_NE(ModelComponentData::GetClassStatic()->Description().FindProperty("AlwaysVisible"), nullptr);
  EXPECT_STREQ(ModelComponentInst::GetClassStatic()->Name().c_str(), "ModelComponentInst");
  EXPECT_FALSE(ModelComponentInst::GetClassStatic()->HasFactory());
}

TEST_F(ModelDrawableTest, TheComponentRegistersItsDrawableOnlyWithAModel) {
  UseThreeMeshModel();
  for (bool with_model : {true, false}) {
    // Each pass gets a fresh description, entity and data, declared before the component so that
    // the component is destroyed first.
    EntData description;
    Entity entity(&description, &mScene);
    ModelComponentData data;
    data.SetModel(with_model ? mModel.get() : nullptr);
    // The test owns the component it gets back and deletes it at the end of the pass.
    std::unique_ptr<vix::ent::ComponentInst> made(data.CreateComponent(&entity));
    auto* inst = dynamic_cast<ModelComponentInst*>(made.get());
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetModelData(), &data);
    EXPECT_EQ(inst->GetData(), &data);
    EXPECT_EQ(inst->GetModelDrawable().GetEntity(), &entity);
    mRenderer.ResetQueue();
    // Queues through the entity's own list, so a drawable that exists but was not registered would
    // add nothing to the count.
    for (vix::ent::Drawable* drawable : entity.GetDrawables())
      drawable->QueueToRenderer(&mRenderer);
    if (with_model) {
      ASSERT_EQ(entity.GetDrawables().size(), 1u);
      EXPECT_EQ(entity.GetDrawables()[0], &inst->GetModelDrawable());
      EXPECT_EQ(inst->GetModelDrawable().GetOwner(), &entity);
      ASSERT_NE(inst->GetModelDrawable().GetModelInst(), nullptr);
      EXPECT_EQ(inst->GetModelDrawable().GetModelInst()->GetXgmModel(), mModel.get());
      EXPECT_EQ(mRenderer.GetQueueSize(), 7);
    } else {
      // Without a model the component still exists and its drawable still names the entity, but
      // the drawable is not registered and has no model instance.
      EXPECT_TRUE(entity.GetDrawables().empty());
      EXPECT_EQ(inst->GetModelDrawable().GetModelInst(), nullptr);
      EXPECT_EQ(mRenderer.GetQueueSize(), 0);
    }
  }
}

} // namespace
