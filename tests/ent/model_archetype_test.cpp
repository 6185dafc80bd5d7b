// The model and sky-screen archetypes: what the model archetype adds to its
// table, what a sky-screen entity gets, and whole scenes read from object
// files queueing their drawables.
#include "ent_draw_testing.h"
#include "ent_gfx_testing.h"
#include "testing/ent_test_classes.h"
#include "pkg/ent/modelarchetype.h"
#include "pkg/ent/modelcomponent.h"
#include "testing/death.h"
#include "testing/silent_renderer.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::CallbackDrawable;
using vix::ent::EditorPropMapData;
using vix::ent::EntData;
using vix::ent::Entity;
using vix::ent::ModelArchetype;
using vix::ent::ModelComponentData;
using vix::ent::ModelComponentInst;
using vix::ent::SceneData;
using vix::ent::SceneInst;
using vix::ent::SkyScreenArchetype;
using vix::ent::SkyScreenUserData;
using vix::lev2::CallbackRenderable;
using vix::lev2::CModelRenderable;
using vix::lev2::IRenderable;

// A value of length zero becomes an empty string without its data pointer being read. Otherwise
// the length is passed along, so the text need not end in a zero byte.
std::string ArchetypeAnnotation(vix::object::ObjectClass* clazz, const char* property, const char* key) {
  vix::ConstString value = clazz->Description().GetPropertyAnnotation(property, key);
  return value.length() == 0 ? std::string() : std::string(value.data(), value.length());
}

// Compares the class itself, so a component of a derived class is not counted. Null entries are
// skipped before their class is asked for, and each match adds one.
template <typename T> int CountExactly(const vix::ent::ComponentDataTable& table) {
  int count = 0;
  for (const auto& item : table.GetComponentsConst())
    count += item.second != nullptr && item.second->GetClass() == T::GetClassStatic();
  return count;
}

class ModelArchetypeTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeClassesOnce(); }
};

// Only the annotations listed in a row are checked, so a further one on the property would pass
// unnoticed.
TEST_F(ModelArchetypeTest, TheArchetypesAreReflectedWithTheirAnnotations) {
  struct Case {
    vix::object::ObjectClass* clazz;
    const char* name;
    const char* property;
    std::vector<std::pair<const char*, const char*>> annotations;
  };
  const Case cases[] = {
      {ModelArchetype::GetClassStatic(),
       "ModelArchetype",
       "Model",
       {{"editor.class", "ged.factory.oldassetlist"}, {"editor.assettype", "xgmodel"}, {"editor.visible", "false"}}},
      {SkyScreenArchetype::GetClassStatic(),
       "SkyScreenArchetype",
       "SkyTexture",
       {{"editor.class", "ged.factory.oldassetlist"}, {"editor.assettype", "lev2tex"}}},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.clazz->Name().c_str(), c.name);
    EXPECT_TRUE(c.clazz->HasFactory()) << c.name;
    EXPECT_TRUE(c.clazz->IsSubclassOf(vix::ent::Archetype::GetClassStatic())) << c.name;
    EXPECT_NE(c.clazz->Description().FindProperty(c.property), nullptr) << c.name;
    for (auto [key, value] : c.annotations)
      EXPECT_EQ(ArchetypeAnnotation(c.clazz, c.property, key), value) << c.name << " " << key;
  }
}

// Composing fills gaps and replaces nothing. Whatever the table held before, it ends with exactly
// one property map and one model component.
TEST_F(ModelArchetypeTest, ComposingAddsWhatTheTableLacks) {
  struct Case {
    bool prop_map;   // the table holds an editor property map before
    bool model_data; // the table holds a model component before (its own model)
    bool archetype_model;
  };
  const Case cases[] = {{false, false, true}, {false, false, false}, {true, false, true},
                        {false, true, true},  {true, true, false}};
  // The archetypes and components get raw pointers to these models, so both are made outside the
  // loop and outlive them.
  auto own_model = MakeTestModel({{"own", {{1, nullptr}}}});
  auto archetype_model = MakeTestModel({{"kind", {{1, nullptr}}}});
  for (const Case& c : cases) {
    // Names the row in failure messages by its three flags: false, true, true reads "011".
    const std::string label = std::to_string(c.prop_map) + std::to_string(c.model_data) + std::to_string(c.archetype_model);
    ModelArchetype archetype;
    // The model has to be set before DoCompose, which passes it on to the model component it adds.
    archetype.SetModel(c.archetype_model ? archetype_model.get() : nullptr);
    auto& table = archetype.GetComponentDataTable();
    if (c.prop_map)
      table.AddComponent(new EditorPropMapData());
    if (c.model_data) {
      auto* own = new ModelComponentData();
      own->SetModel(own_model.get());
      table.AddComponent(own);
    }
    archetype.DoCompose();
    EXPECT_EQ(CountExactly<EditorPropMapData>(table), 1) << label;
    EXPECT_EQ(CountExactly<ModelComponentData>(table), 1) << label;
    const ModelComponentData* data = table.GetTypedData<ModelComponentData>();
    ASSERT_NE(data, nullptr) << label;
    // A component that was there before keeps its own model even when the archetype has one, as in
    // row "011". One that composing added gets the archetype's model, or null if there is none, as
    // in row "000".
    const vix::lev2::XgmModel* expected =
        c.model_data ? own_model.get() : (c.archetype_model ? archetype_model.get() : nullptr);
    EXPECT_EQ(data->GetModel(), expected) << label;
  }
}

// The accessors work on a general object pointer, so the compiler cannot stop a texture being
// given as a model. The check happens at run time and ends the program.
TEST_F(ModelArchetypeTest, TheAccessorsTakeOnlyTheirAssetClass) {
  ModelArchetype model_kind;
  SkyScreenArchetype sky_kind;
  auto model = MakeTestModel({{"m", {{1, nullptr}}}});
  vix::lev2::CTexture texture;
  model_kind.SetModelAccessor(model.get());
  EXPECT_EQ(model_kind.GetModel(), model.get());
  // Null passes the class check and clears the model.
  model_kind.SetModelAccessor(nullptr);
  EXPECT_EQ(model_kind.GetModel(), nullptr);
  sky_kind.SetSkyTextureAccessor(&texture);
  EXPECT_EQ(sky_kind.GetSkyTexture(), &texture);
  vix::rtti::ICastable* read = nullptr;
  sky_kind.GetSkyTextureAccessor(read);
  EXPECT_EQ(read, &texture);
  // Both setters convert through the same template, so one assertion text serves for both deaths.
  const std::string stop = vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)");
  EXPECT_DEATH(model_kind.SetModelAccessor(&texture), stop);
  EXPECT_DEATH(sky_kind.SetSkyTextureAccessor(model.get()), stop);
}

// One archetype serves two entities here, and each must get a drawable of its own that the
// archetype can find again by entity. The entities have no scene, so composing must not need one.
TEST_F(ModelArchetypeTest, ASkyScreenEntityGetsOneCallbackDrawableAndNoComponent) {
  SkyScreenArchetype archetype;
  EntData description_a, description_b;
  Entity a(&description_a, nullptr), b(&description_b, nullptr);
  archetype.ComposeEntity(&a);
  archetype.ComposeEntity(&b);
  for (Entity* entity : {&a, &b}) {
    EXPECT_TRUE(entity->GetComponents().GetComponentsConst().empty());
    ASSERT_EQ(entity->GetDrawables().size(), 1u);
    auto* drawable = dynamic_cast<CallbackDrawable*>(entity->GetDrawables()[0]);
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable, archetype.FindSkyDrawable(entity));
    EXPECT_EQ(drawable->GetEntity(), entity);
    EXPECT_EQ(drawable->GetRenderCallback(), &vix::ent::SkyScreenDrawCallback);
    // The owner is the description and not the entity. The scene test at the end recognises the
    // queued sky by this same pointer.
    EXPECT_EQ(drawable->GetOwner(), entity->GetEntData());
    EXPECT_EQ(drawable->GetSortKey(), 0u);
    // The drawable keeps its user data untyped, so this cast is right only for drawables that the
    // sky-screen archetype made.
    const auto* data = reinterpret_cast<const SkyScreenUserData*>(drawable->GetUserData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mpArchetype, &archetype);
    EXPECT_EQ(data->mpEntity, entity);
  }
  EXPECT_NE(a.GetDrawables()[0], b.GetDrawables()[0]);
  EXPECT_EQ(archetype.GetSkyMaterial(), nullptr); // made by the first draw
}

// The archetype keeps one drawable per entity, so the second call makes no new one. The entity's
// list does not look for duplicates and takes the same pointer again.
TEST_F(ModelArchetypeTest, AnEntityComposedTwiceListsItsOneDrawableTwice) {
  SkyScreenArchetype archetype;
  EntData description;
  Entity entity(&description, nullptr);
  archetype.ComposeEntity(&entity);
  archetype.ComposeEntity(&entity);
  ASSERT_EQ(entity.GetDrawables().size(), 2u);
  EXPECT_EQ(entity.GetDrawables()[0], entity.GetDrawables()[1]);
}

// The scene of tests/data/ent/model_scene.qsx: "statue" of a model archetype
// (model "quad"), "ghost" of one without a model, "twin" of one whose data
// hold a model component of their own (model "pair"), "sky" of a sky-screen
// archetype.
class ModelSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    EntDxWindow();
    ServeEntModels();
    mData = LoadTyped<SceneData>(DataPath("model_scene.qsx"));
    // Stops here on a failed read, since the next line would build a scene from null. A fatal
    // failure in SetUp also keeps the test body from running.
    ASSERT_NE(mData, nullptr);
    mScene = std::make_unique<SceneInst>(mData.get());
  }

  Entity* Find(const char* name) const { return mScene->FindEntity(AddPooledString(name)); }
  // Gives null when the object is of another class, so the callers assert on the result.
  template <typename T> T* Object(const char* name) const {
    return dynamic_cast<T*>(mData->FindSceneObject(AddPooledString(name)));
  }

  // The scene instance is built on a raw pointer to this data. Members are destroyed in reverse
  // order, so the data must stay declared first.
  std::unique_ptr<SceneData> mData;
  std::unique_ptr<SceneInst> mScene;
};

TEST_F(ModelSceneTest, TheArchetypesAreComposedAsRead) {
  auto* statue_kind = Object<ModelArchetype>("statue_kind");
  auto* own_kind = Object<ModelArchetype>("own_kind");
  auto* empty_kind = Object<ModelArchetype>("empty_kind");
  ASSERT_NE(statue_kind, nullptr);
  ASSERT_NE(own_kind, nullptr);
  ASSERT_NE(empty_kind, nullptr);
  ASSERT_NE(statue_kind->GetModel(), nullptr);
  EXPECT_EQ(statue_kind->GetModel()->GetNumMeshes(), 1);
  EXPECT_EQ(empty_kind->GetModel(), nullptr);
  struct Case {
    ModelArchetype* archetype;
    const vix::lev2::XgmModel* model;
    int meshes;
    bool always_visible;
  };
  // The mesh counts follow from the models: "quad" has one mesh, "pair" has two and no model
  // counts as zero.
  const Case cases[] = {{statue_kind, statue_kind->GetModel(), 1, false},
                        {empty_kind, nullptr, 0, false},
                        {own_kind, nullptr, 2, true}};
  for (const Case& c : cases) {
    const auto& table = c.archetype->GetComponentDataTable();
    EXPECT_EQ(CountExactly<EditorPropMapData>(table), 1);
    EXPECT_EQ(CountExactly<ModelComponentData>(table), 1);
    const ModelComponentData* data = table.GetTypedData<ModelComponentData>();
    ASSERT_NE(data, nullptr);
    // A null model in a row means that the pointer is not compared. For those rows the mesh count
    // tells whether the right model is there, and own_kind is checked once more after the loop.
    if (c.model != nullptr) {
      EXPECT_EQ(data->GetModel(), c.model);
    }
    EXPECT_EQ(data->GetModel() != nullptr ? data->GetModel()->GetNumMeshes() : 0, c.meshes);
    EXPECT_EQ(data->IsAlwaysVisible(), c.always_visible);
  }
  // The twin's own component keeps its own model.
  EXPECT_NE(own_kind->GetComponentDataTable().GetTypedData<ModelComponentData>()->GetModel(), own_kind->GetModel());
}

TEST_F(ModelSceneTest, TheRunningSceneQueuesEachEntitysDrawables) {
  mScene->SetMode(2);
  vixtest::SilentRenderer renderer(EntDxWindow().target);
  mScene->QueueDrawables(&renderer);
  struct Case {
    const char* entity;
    int models;    // model renderables whose data word is the entity
    int callbacks; // callback renderables whose data word is its description
    int components;
  };
  // The statue's single mesh has one cluster and gives one renderable, and the twin's two meshes
  // give two. The ghost has its component but no model and queues nothing. The sky has no
  // component and queues one callback, so four renderables are expected in all.
  const Case cases[] = {{"statue", 1, 0, 1}, {"ghost", 0, 0, 1}, {"twin", 2, 0, 1}, {"sky", 0, 1, 0}};
  size_t total = 0;
  for (const Case& c : cases) {
    Entity* entity = Find(c.entity);
    ASSERT_NE(entity, nullptr) << c.entity;
    int models = 0, callbacks = 0;
    for (IRenderable* renderable : QueuedInOrder(renderer)) {
      if (auto* model = dynamic_cast<CModelRenderable*>(renderable)) {
        if (model->mDrawableData == reinterpret_cast<uintptr_t>(entity)) {
          ++models;
          // The renderable refers to the entity's own transform node and not to the description's,
          // so it is drawn where the entity is now.
          EXPECT_EQ(*model->mpTransformSource, &entity->GetDagNode().GetTransformNode());
        }
      } else if (auto* callback = dynamic_cast<CallbackRenderable*>(renderable)) {
        callbacks += callback->mDrawableData == reinterpret_cast<uintptr_t>(entity->GetEntData());
      }
    }
    EXPECT_EQ(models, c.models) << c.entity;
    EXPECT_EQ(callbacks, c.callbacks) << c.entity;
    EXPECT_EQ(int(entity->GetComponents().GetComponentsConst().size()), c.components) << c.entity;
    total += size_t(models + callbacks);
  }
  // The loop counts only what belongs to the four entities. Equal totals show that nothing else
  // was queued.
  EXPECT_EQ(QueuedInOrder(renderer).size(), total);
  auto* statue = Find("statue")->GetTypedComponent<ModelComponentInst>();
  ASSERT_NE(statue, nullptr);
  // The instance points at the archetype's model itself, with no copy made for the entity.
  EXPECT_EQ(statue->GetModelDrawable().GetModelInst()->GetXgmModel(),
            Object<ModelArchetype>("statue_kind")->GetModel());
  // The queued renderables point into the scene's entities, so the queue is emptied while those
  // still exist.
  renderer.ResetQueue();
}

} // namespace
