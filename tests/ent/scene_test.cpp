// Scene descriptions read from level files and the running scene built on
// them: composition, start, activation, family lists and queues.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/scene.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace enttest;
using vix::AddPooledString;
using vix::ent::EntData;
using vix::ent::Entity;
using vix::ent::SceneData;
using vix::ent::SceneGroup;

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    UseDataFolder();
    Log().clear();
  }

  std::unique_ptr<SceneData> LoadLevel() {
    testing::internal::CaptureStdout();
    auto level = LoadTyped<SceneData>(DataPath("level.qsx"));
    mPrinted = testing::internal::GetCapturedStdout();
    return level;
  }

  template <typename T> static T* Find(SceneData& data, const char* name) {
    return dynamic_cast<T*>(data.FindSceneObject(AddPooledString(name)));
  }

  // Runs SetMode and keeps what it printed.
  void Start(vix::ent::SceneInst& scene, int mode = 2) {
    testing::internal::CaptureStdout();
    scene.SetMode(mode);
    mPrinted = testing::internal::GetCapturedStdout();
  }

  static std::string Names(const vix::ent::SceneInst::ComponentList& list) {
    std::string out;
    for (auto* component : list)
      out += std::string(component->GetEntityName().c_str()) + ";";
    return out;
  }

  std::string mPrinted;
};

TEST_F(SceneTest, ALevelResolvesInOrder) {
  auto level = LoadLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetState(), 2);
  auto& objects = level->GetSceneObjects();
  EXPECT_EQ(objects.count(AddPooledString("ghost")), 0u); // the unknown class left a null entry
  for (auto& item : objects)
    EXPECT_EQ(item.second->GetName(), item.first) << item.first.c_str();
  auto* crate = Find<TestArchetype>(*level, "crate");
  ASSERT_NE(crate, nullptr);
  // Joined to its group; a parent that is no group, or nothing, is ignored.
  auto* hall = Find<SceneGroup>(*level, "hall");
  auto* box1 = Find<EntData>(*level, "box1");
  ASSERT_EQ(hall->GetChildren().size(), 1u);
  EXPECT_EQ(hall->GetChildren()[0], box1);
  EXPECT_EQ(box1->GetDagNode().GetTransformNode().GetParent(), &hall->GetDagNode().GetTransformNode());
  for (const char* name : {"lamp", "box2"})
    EXPECT_EQ(Find<EntData>(*level, name)->GetDagNode().GetTransformNode().GetParent(), nullptr);
  // The embedded archetype became a scene object of its own, composed.
  auto* inside = Find<EntData>(*level, "box2")->GetArchetype();
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(level->FindSceneObject(inside->GetName()), inside);
  EXPECT_EQ(std::string(inside->GetName().c_str()).rfind("SceneObj", 0), 0u);
  EXPECT_NE(inside->GetComponentDataTable().GetTypedData<MotionData>(), nullptr);
  EXPECT_STREQ(crate->GetComponentDataTable().GetTypedData<MotionData>()->tag.c_str(), "crate");
  EXPECT_EQ(crate->GetComponentDataTable().GetComponents().size(), 2u);
  // The reference found its asset.
  auto* shared = Find<vix::ent::ReferenceArchetype>(*level, "shared");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(shared->GetAsset(), nullptr);
  ASSERT_NE(shared->GetReferenced(), nullptr);
  EXPECT_STREQ(shared->GetReferenced()->GetName().c_str(), "ReferencedArchetype");
  level->SetSceneArchetypesPrepared();
  EXPECT_EQ(level->GetState(), 3);
}

TEST_F(SceneTest, AddRemoveAndRenameKeepKeysAndParentNames) {
  auto level = LoadLevel();
  auto* hall = Find<SceneGroup>(*level, "hall");
  EXPECT_TRUE(level->RenameSceneObject(hall, "lobby"));
  EXPECT_EQ(level->FindSceneObject(AddPooledString("hall")), nullptr);
  EXPECT_EQ(level->FindSceneObject(AddPooledString("lobby")), hall);
  EXPECT_STREQ(Find<EntData>(*level, "box1")->GetParentName().c_str(), "lobby");
  EXPECT_FALSE(level->RenameSceneObject(hall, "crate"));
  EXPECT_STREQ(hall->GetName().c_str(), "lobby");

  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {{"fresh", "fresh"}, {"box1", "box4"}, {"crate", "crate1"}, {"crate", "crate2"}};
  for (const Case& c : cases) {
    auto* object = new EntData;
    object->SetName(c.name);
    level->AddSceneObject(object);
    EXPECT_STREQ(object->GetName().c_str(), c.stored) << c.name;
    EXPECT_EQ(level->FindSceneObject(object->GetName()), object);
  }
  auto* lamp = Find<EntData>(*level, "lamp");
  level->RemoveSceneObject(lamp);
  EXPECT_EQ(level->FindSceneObject(AddPooledString("lamp")), nullptr);
  EXPECT_DEATH(level->RemoveSceneObject(lamp), vixtest::AssertCondition("it != mSceneObjects.end()"));
  delete lamp;
  EntData stranger;
  stranger.SetName("fresh");
  EXPECT_DEATH(level->RemoveSceneObject(&stranger), vixtest::AssertCondition("it->second == object"));
  EXPECT_DEATH(level->RenameSceneObject(&stranger, "x"),
               vixtest::AssertCondition("itold->second == pobj"));
}

TEST_F(SceneTest, NewObjectNamesSkipPooledTexts) {
  vix::PoolString first = SceneData::NewObjectName();
  vix::PoolString second = SceneData::NewObjectName();
  EXPECT_NE(first, second);
  EXPECT_EQ(std::string(second.c_str()).rfind("SceneObj", 0), 0u);
}

TEST_F(SceneTest, StartingComposesLinksStartsAndActivates) {
  auto level = LoadLevel();
  TestScene scene(level.get());
  Start(scene);
  EXPECT_EQ(scene.GetMode(), 2);
  EXPECT_NE(mPrinted.find("Compose Entities..\nCompose Entities Pools\n"), std::string::npos);
  EXPECT_NE(mPrinted.find("Num Archetype Pools<1>\n"), std::string::npos) << mPrinted;
  EXPECT_EQ(Log().rfind("OnBeginStart;", 0), 0u);
  for (const char* name : {"box1", "box2", "box3", "lamp"}) {
    Entity* entity = scene.FindEntity(AddPooledString(name));
    ASSERT_NE(entity, nullptr) << name;
    EXPECT_TRUE(scene.IsEntityActive(entity)) << name;
  }
  EXPECT_EQ(scene.FindEntity(AddPooledString("hall")), nullptr);
  // The description's own matrix, not its world matrix under the group.
  auto* box1 = scene.FindEntity(AddPooledString("box1"))->GetTypedComponent<RecordingInst>();
  EXPECT_EQ(box1->started_with.GetTranslation(), vix::TVector3<float>(1, 2, 3));
  EXPECT_TRUE(box1->IsStarted());
  // Started through the reference: each component once.
  Entity* box3 = scene.FindEntity(AddPooledString("box3"));
  ASSERT_EQ(box3->GetComponents().GetComponents().size(), 2u); // the file's and the composed one
  for (auto& item : box3->GetComponents().GetComponents())
    EXPECT_TRUE(item.second->IsStarted());
  size_t shared_starts = 0;
  for (size_t at = Log().find("start:shared;"); at != std::string::npos;
       at = Log().find("start:shared;", at + 1))
    ++shared_starts;
  EXPECT_EQ(shared_starts, 1u);
  // The lamp has no archetype: activated, never started.
  Entity* lamp = scene.FindEntity(AddPooledString("lamp"));
  EXPECT_TRUE(lamp->GetComponents().GetComponents().empty());
  // Family lists in name order of the entities.
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "box1;box2;box3;");
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("audio"))), "box1;box3;");
  EXPECT_TRUE(scene.GetFamilyComponents(AddPooledString("never")).empty());
}

TEST_F(SceneTest, ActivationQueuesDeactivationsFirstAndActivatesOnce) {
  auto level = LoadLevel();
  vix::ent::SceneInst scene(level.get());
  Start(scene);
  Entity* box1 = scene.FindEntity(AddPooledString("box1"));
  Entity* box2 = scene.FindEntity(AddPooledString("box2"));
  scene.ActivateEntity(box1);
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "box1;box2;box3;");
  scene.QueueActivateEntity(box1);
  scene.QueueDeactivateEntity(box1);
  scene.QueueDeactivateEntity(box2);
  scene.ProcessQueuedDeactivations();
  EXPECT_FALSE(scene.IsEntityActive(box1));
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "box3;");
  scene.ProcessQueuedActivations();
  EXPECT_TRUE(scene.IsEntityActive(box1));
  EXPECT_EQ(Names(scene.GetFamilyComponents(AddPooledString("motion"))), "box3;box1;");
  testing::internal::CaptureStdout();
  scene.DeactivateEntity(box2);
  scene.DeactivateEntity(scene.FindEntity(AddPooledString("lamp")));
  scene.DeactivateEntity(scene.FindEntity(AddPooledString("lamp")));
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("::box2> of arch<SceneObj"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("::lamp> of arch<none> that is not active!!!\n"), std::string::npos);
}

// A description of the given name whose archetype has the one component.
struct OneKind {
  OneKind(const char* name, vix::ent::ComponentData* data) {
    description.SetName(name);
    archetype.GetComponentDataTable().AddComponent(data);
    description.SetArchetype(&archetype);
  }
  EntData description;
  TestArchetype archetype;
};

TEST_F(SceneTest, AnInstanceThatAsksToStayOutIsNeverListed) {
  OneKind quiet("quiet", new HiddenData);
  vix::ent::SceneInst scene;
  Entity entity(&quiet.description, &scene);
  quiet.archetype.ComposeEntity(&entity);
  scene.ActivateEntity(&entity);
  EXPECT_TRUE(scene.GetFamilyComponents(AddPooledString("hidden")).empty());
  scene.DeactivateEntity(&entity);
  EXPECT_FALSE(scene.IsEntityActive(&entity));
}

TEST_F(SceneTest, AFamilyListIsMadeOnceWithRoomForTheScenesInstances) {
  OneKind walker("walker", new MotionData);
  vix::ent::SceneInst scene;
  std::vector<std::unique_ptr<Entity>> walkers;
  for (int i = 0; i < 5; ++i) {
    walkers.push_back(std::make_unique<Entity>(&walker.description, &scene));
    walker.archetype.ComposeEntity(walkers.back().get());
  }
  const vix::PoolString motion = AddPooledString("motion");
  scene.ActivateEntity(walkers[0].get());
  const vix::ent::SceneInst::ComponentList& list = scene.GetFamilyComponents(motion);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.capacity(), 5u) << "room for the five instances the scene made";
  const auto* first = &list[0];
  for (size_t i = 1; i < walkers.size(); ++i)
    scene.ActivateEntity(walkers[i].get());
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(&list[0], first) << "the list did not move as the others joined";
  for (size_t i = 0; i < walkers.size(); ++i)
    EXPECT_EQ(list[i]->GetEntity(), walkers[i].get()) << "in the order of activation";
  for (auto& walker : walkers)
    scene.DeactivateEntity(walker.get());
  EXPECT_TRUE(scene.GetFamilyComponents(motion).empty());
}

TEST_F(SceneTest, ModesRunTheirHooks) {
  struct Case {
    int mode;
    const char* log;
  } cases[] = {{1, "OnCompose;"}, {4, "OnStop;"}, {7, ""}};
  for (const Case& c : cases) {
    Log().clear();
    TestScene scene;
    int dummy = 0;
    scene.SetNamedObject(AddPooledString("override"), &dummy);
    scene.SetMode(c.mode);
    EXPECT_EQ(scene.GetMode(), c.mode);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(scene.FindNamedObject(AddPooledString("override")) == nullptr, c.mode == 1);
  }
}

static int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Composing again deactivates the old entities and empties the queues before
// it deletes them, and runs no component's or archetype's stop code.
TEST_F(SceneTest, ComposingAgainRetiresTheOldEntitiesWithoutStoppingThem) {
  auto level = LoadLevel();
  TestScene scene(level.get());
  Start(scene);
  Entity* pooled = scene.Spawn(Find<TestArchetype>(*level, "crate"));
  Find<TestArchetype>(*level, "crate")->StartEntity(&scene, vix::TMatrix4<float>(), pooled);
  scene.ActivateEntity(pooled);
  scene.QueueActivateEntity(scene.FindEntity(AddPooledString("box1")));
  scene.QueueDeactivateEntity(pooled);
  int living = RecordingInst::sLiving;
  Log().clear();
  testing::internal::CaptureStdout();
  scene.SlotSceneDataChanged();
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Log().find("stop"), std::string::npos) << Log();
  EXPECT_NE(printed.find("deleting ent<"), std::string::npos);
  EXPECT_TRUE(scene.GetActiveEntities().empty());
  for (auto& family : scene.GetActiveComponents())
    EXPECT_TRUE(family.second.empty()) << family.first.c_str();
  scene.ProcessQueuedDeactivations(); // nothing freed is left in the queues
  scene.ProcessQueuedActivations();
  EXPECT_TRUE(scene.GetActiveEntities().empty());
  EXPECT_EQ(RecordingInst::sLiving, living); // as many made as deleted

  // Once more through SetMode(2) over started entities: the only stops are
  // the first step of each new entity's start.
  Log().clear();
  Start(scene);
  EXPECT_EQ(scene.GetActiveEntities().size(), 4u);
  EXPECT_EQ(Log().find("stop:"), std::string::npos) << Log();
  EXPECT_EQ(Count(Log(), "stopentity;"), Count(Log(), "startentity;")) << Log();
  EXPECT_GT(Count(Log(), "startentity;"), 0) << Log();
}

// Clearing the pools deletes started, active and queued pool entities the
// same way.
TEST_F(SceneTest, ClearingThePoolsStopsNothing) {
  auto level = LoadLevel();
  TestScene scene(level.get());
  Start(scene);
  auto* crate = Find<TestArchetype>(*level, "crate");
  Entity* pooled = scene.Spawn(crate);
  ASSERT_NE(pooled, nullptr);
  crate->StartEntity(&scene, vix::TMatrix4<float>(), pooled);
  scene.ActivateEntity(pooled);
  scene.QueueDeactivateEntity(pooled);
  scene.QueueActivateEntity(pooled);
  size_t active = scene.GetActiveEntities().size();
  Log().clear();
  testing::internal::CaptureStdout();
  scene.ClearSpawnPools();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(scene.GetActiveEntities().size(), active - 1);
  EXPECT_TRUE(scene.GetSpawnerPools().empty());
  scene.ProcessQueuedDeactivations(); // the deleted entity left both queues
  scene.ProcessQueuedActivations();
  EXPECT_EQ(scene.GetActiveEntities().size(), active - 1);
}

// An archetype written in full where an entity first named it is the scene's
// by the back reference that follows; a second key naming an object the scene
// already holds is refused with a line, so the object is held (and deleted,
// and made an entity) once.
TEST_F(SceneTest, AnObjectIsHeldUnderOneKeyOnly) {
  testing::internal::CaptureStdout();
  auto level = LoadTyped<SceneData>(DataPath("shared_scene_object_level.qsx"));
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(level, nullptr) << printed;
  std::string keys;
  for (const auto& item : level->GetSceneObjects())
    keys += std::string(item.first.c_str()) + ";";
  EXPECT_EQ(keys, "box;crate;lid;");
  auto* crate = Find<vix::ent::Archetype>(*level, "crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(Find<EntData>(*level, "box")->GetArchetype(), crate);
  EXPECT_EQ(Find<EntData>(*level, "lid")->GetArchetype(), crate);
  const std::string refused = "shared_scene_object_level.qsx: the \"SceneObjects\" of a Ent3dSceneData owns what it "
                              "holds: a back reference to an object it holds already is refused";
  size_t first = printed.find(refused);
  EXPECT_NE(first, std::string::npos) << printed;
  EXPECT_NE(printed.find(refused, first + 1), std::string::npos) << "crate_again and lid_again: " << printed;
}

// An archetype written in place inside an entity description is the
// reader's until the scene lists it: a scene whose read fails before it took
// the archetype has the reader free it, once, however many entities name it
// (the sanitizer build's leak check sees one left behind); one the scene took
// (listed after the entity, or taken as the scene finished) goes with the
// scene; and a scene read whole holds it with the entity.
TEST_F(SceneTest, AnArchetypeReadInPlaceGoesWithAFailedScene) {
  const std::string entity = "<object type='Ent3dSceneData' id='0'><property name='SceneObjects'>"
                             "<item key='box'><reference category='ObjectClass'>"
                             "<object type='Ent3dEntData' id='1'><property name='Archetype'>"
                             "<reference category='ObjectClass'><object type='TestArchetype' id='2'>"
                             "<property name='Name'>\"crate\"</property></object></reference>"
                             "</property></object></reference></item>";
  const std::string second = "<item key='lid'><reference category='ObjectClass'>"
                             "<object type='Ent3dEntData' id='3'><property name='Archetype'>"
                             "<backreference id='2'/></property></object></reference></item>";
  const std::string broken = "<item key='x'><reference category='Nowhere'/></item></property></object>";
  struct Case {
    const char* name;
    std::string text;
    bool read;
    size_t objects; // the scene's objects when it reads
  };
  const Case cases[] = {
      {"read whole", entity + "</property></object>", true, 2},
      {"two entities name it, read whole", entity + second + "</property></object>", true, 3},
      // The scene's properties fail: it never took the archetype.
      {"broken inside the scene", entity + broken, false, 0},
      {"two entities name it, broken inside the scene", entity + second + broken, false, 0},
      // The scene's list took it by a back reference: it is the scene's.
      {"listed by the scene, then broken",
       entity + "<item key='crate'><backreference id='2'/></item>" + broken, false, 0},
      // The scene took the archetype as it finished, then its end is missing.
      {"cut after the scene's properties", entity + "</property>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vix::rtti::ICastable* instance = nullptr;
    bool read = false;
    testing::internal::CaptureStdout();
    {
      vix::stream::StringInputStream input(vix::PieceString(c.text.data(), c.text.size()));
      vix::reflect::serialize::XMLDeserializer reader(input);
      read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    std::unique_ptr<vix::Object> scene(dynamic_cast<vix::Object*>(instance));
    EXPECT_EQ(read, c.read) << printed;
    EXPECT_EQ(scene != nullptr, c.read) << printed;
    if (auto* data = dynamic_cast<SceneData*>(scene.get())) {
      EXPECT_EQ(data->GetSceneObjects().size(), c.objects) << "the entities and their archetype";
    }
  }
}

TEST_F(SceneTest, DamagedAndMissingLevelsFailToLoad) {
  testing::internal::CaptureStdout();
  vix::Object* damaged = vix::LoadObject(DataPath("damaged_level.qsx").c_str());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(damaged, nullptr);
  EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
}

} // namespace
