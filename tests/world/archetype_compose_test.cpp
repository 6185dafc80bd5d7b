// The game archetypes' composition of their default component datas, their
// "Model" reference and their registration.
#include "world_scene.h"

#include "common/archetypes/ActorArchetype.h"
#include "common/archetypes/GameArchetypes.h"
#include "common/archetypes/PlayerArchetype.h"
#include "common/archetypes/PropArchetype.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Variables.h"

#include "pkg/ent/modelcomponent.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/object/LoadObject.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/Description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace worldtest {
namespace {

// A subclass of a default data class: it does not count as that class.
class DerivedVariablesData
    : public vix::rtti::RTTI<DerivedVariablesData, tolv::ent::VariablesComponentData> {};

// Goes by the object's own class as GetClass reports it, not by the type of the pointer, so an
// entry of a subclass shows up under the subclass's name. The text is copied into a std::string so
// that whole lists can be compared with ==.
std::string ClassName(const vix::Object* data) { return data->GetClass()->Name().c_str(); }

// The table's classes in table order.
std::vector<std::string> TableClasses(const vix::ent::Archetype& archetype) {
  std::vector<std::string> out;
  for (const auto& item : archetype.GetComponentDataTable().GetComponentsConst())
    out.push_back(ClassName(item.second));
  return out;
}

// The classes of the list in the order the table keeps them: by family
// text, in list order within a family.
std::vector<std::string> ExpectedOrder(const std::vector<std::string>& list) {
  // Each pair holds the family text first and the class name second.
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& name : list) {
    // The family is read from an instance, so one is created for each name and deleted again at
    // the end of the pass. The name must belong to a registered class by now, since the result of
    // FindClass is used at once.
    vix::rtti::ICastable* object = vix::rtti::Class::FindClass(P(name.c_str()))->CreateObject();
    auto* data = static_cast<vix::ent::ComponentData*>(vix::ent::ComponentData::GetClassStatic()->Cast(object));
    keyed.emplace_back(data->GetFamily().c_str(), name);
    delete data;
  }
  // The comparison looks at the family alone, and the sort has to be stable: two names of one
  // family compare as equal and must keep the order of the list. With std::sort they could change
  // places and the expectation would no longer be fixed.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& item : keyed)
    out.push_back(item.second);
  return out;
}

// One archetype with the defaults it should get. The name serves twice: as the expected class name
// and as the suffix of the test's name.
struct ComposeCase {
  const char* name;
  // Returns a new object that the caller owns; the test puts it into a unique_ptr at once.
  std::function<vix::ent::Archetype*()> make;
  // Written in list order, not table order. ExpectedOrder sorts by family before the comparison,
  // so moving a name here matters only relative to others of the same family.
  std::vector<std::string> defaults;
};

// The registry must be filled before a body runs, because both the expected order and the factory
// check look classes up by name.
class ArchetypeDefaults : public ::testing::TestWithParam<ComposeCase> {
protected:
  void SetUp() override { InitializeArchetypesOnce(); }
};

// Composes the same object twice. The first run starts from an empty table and must give the list
// exactly; the second finds each class present and must leave the count alone.
TEST_P(ArchetypeDefaults, AnEmptyArchetypeGetsItsListOnceInListOrder) {
  std::unique_ptr<vix::ent::Archetype> archetype(GetParam().make());
  EXPECT_STREQ(archetype->GetClass()->Name().c_str(), GetParam().name);
  archetype->DoCompose();
  // Comparing whole vectors catches a missing class, an extra one and a wrong order within a
  // family together.
  EXPECT_EQ(TableClasses(*archetype), ExpectedOrder(GetParam().defaults));
  archetype->DoCompose();
  EXPECT_EQ(TableClasses(*archetype).size(), GetParam().defaults.size()) << "a second run adds nothing";
  // The lookup by name must lead to the very class object the instance reports, not just to one
  // with an equal name.
  EXPECT_EQ(vix::rtti::Class::FindClass(P(GetParam().name)), archetype->GetClass());
  std::unique_ptr<vix::rtti::ICastable> made(archetype->GetClass()->CreateObject());
  EXPECT_NE(made, nullptr) << "registered with a factory";
}

// 18 classes. The file test further down relies on this size too, so a default added to the
// archetype has to be added here for both.
const std::vector<std::string> kPlayer = {
    "SimpleAnimatableData", "ChsmControllableData",      "ScriptControllableData", "HealthControllableData",
    "TimerControllableData", "InputControllableData",    "SimpleMovableData",      "DynamicCollisionData",
    "FollowControllableData", "GroundControllableData",  "AirControllableData",    "NavigatableData",
    "CineControllableData",  "SpawnerComponentData",     "VariablesComponentData", "ModelComponentData",
    "AudioEffectComponentData", "PlayerFollowVishackComponentData"};
// 10 classes, with ChsmControllableData after NavigatableData, whereas the player's and the
// actor's lists have it second.
const std::vector<std::string> kProp = {
    "SimpleAnimatableData", "ScriptControllableData", "SimpleMovableData",      "DynamicCollisionData",
    "NavigatableData",      "ChsmControllableData",   "SpawnerComponentData",   "VariablesComponentData",
    "ModelComponentData",   "AudioEffectComponentData"};
// 15 classes: the player's 18 without InputControllableData, FollowControllableData and
// PlayerFollowVishackComponentData. AirControllableData comes before GroundControllableData here,
// the reverse of the player's list.
const std::vector<std::string> kActor = {
    "SimpleAnimatableData", "ChsmControllableData",  "ScriptControllableData", "HealthControllableData",
    "TimerControllableData", "SimpleMovableData",    "DynamicCollisionData",   "AirControllableData",
    "GroundControllableData", "NavigatableData",     "CineControllableData",   "SpawnerComponentData",
    "VariablesComponentData", "ModelComponentData",  "AudioEffectComponentData"};

// The last argument names each instance after its class in place of a running number. GoogleTest
// needs these names to be unique and free of punctuation, which plain class names are.
INSTANTIATE_TEST_SUITE_P(
    Game, ArchetypeDefaults,
    ::testing::Values(
        ComposeCase{"PlayerArchetype", [] { return new tolv::PlayerArchetype(); }, kPlayer},
        ComposeCase{"PropArchetype", [] { return new tolv::PropArchetype(); }, kProp},
        ComposeCase{"ActorArchetype", [] { return new tolv::ActorArchetype(); }, kActor},
        ComposeCase{"FollowCameraArchetype", [] { return new tolv::FollowCameraArchetype(); },
                    {"CameraComponentData", "CameraMovableData"}},
        ComposeCase{"ParticleArchetype", [] { return new tolv::ParticleArchetype(); }, {"ParticleControllableData"}},
        ComposeCase{"LightArchetype", [] { return new tolv::LightArchetype(); }, {"LightingComponentData"}},
        ComposeCase{"AudioArchetype", [] { return new tolv::AudioArchetype(); }, {"AudioEffectComponentData"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchetypeCompose, TheFilesDatasStayAndOnlyExactClassesCount) {
  InitializeArchetypesOnce();
  tolv::PropArchetype archetype;
  auto* movable = new tolv::ent::SimpleMovableData();
  // The flag marks this object, so a default put in its place or written over it would be noticed.
  movable->mbDefaultPushOut = true;
  auto* derived = new DerivedVariablesData();
  archetype.GetComponentDataTable().AddComponent(movable);
  archetype.GetComponentDataTable().AddComponent(derived);
  archetype.DoCompose();
  // Compares addresses: the object itself must stay, an equal copy would not do.
  EXPECT_EQ(archetype.GetComponentDataTable().GetTypedData<tolv::ent::SimpleMovableData>(), movable);
  EXPECT_TRUE(movable->mbDefaultPushOut);
  auto* variables = archetype.GetComponentDataTable().GetTypedData<tolv::ent::VariablesComponentData>();
  ASSERT_NE(variables, nullptr) << "a subclass does not stand for its base";
  // Both pointers are brought to the common base so that the two objects are compared by address.
  EXPECT_NE(static_cast<vix::ent::ComponentData*>(variables), static_cast<vix::ent::ComponentData*>(derived));
  // The list has 10 names. One of them, SimpleMovableData, is there already, so 9 are added to the
  // 2 put in by hand: 11, or the list's size plus one for the subclass.
  EXPECT_EQ(TableClasses(archetype).size(), kProp.size() + 1);
  // Within a family the file's data comes first.
  std::vector<std::string> classes = TableClasses(archetype);
  const auto first = std::find(classes.begin(), classes.end(), "DerivedVariablesData");
  const auto added = std::find(classes.begin(), classes.end(), "VariablesComponentData");
  // If the subclass were missing, first would be the end position and the check would fail. The
  // other name is known to be present from the ASSERT above.
  EXPECT_LT(first, added);
  // No NavigatableData was put in, so this is the one DoCompose added, and it must have the flag
  // set.
  EXPECT_TRUE(archetype.GetComponentDataTable().GetTypedData<tolv::ent::NavigatableData>()->mbDefaultClampFace);
}

TEST(ArchetypeCompose, ANewModelDataTakesTheArchetypesModelAFilesOwnKeepsItsModel) {
  InitializeArchetypesOnce();
  // Declared before the archetypes that point to them, so the models are destroyed after them.
  vix::lev2::XgmModel named, own;
  tolv::ActorArchetype fresh;
  fresh.SetModel(&named);
  fresh.DoCompose();
  EXPECT_EQ(fresh.GetComponentDataTable().GetTypedData<vix::ent::ModelComponentData>()->GetModel(), &named);

  tolv::PlayerArchetype supplied;
  supplied.SetModel(&named);
  auto* data = new vix::ent::ModelComponentData();
  // The data's model differs from the archetype's, which shows whether composing overwrites it.
  data->SetModel(&own);
  supplied.GetComponentDataTable().AddComponent(data);
  supplied.DoCompose();
  EXPECT_EQ(supplied.GetComponentDataTable().GetTypedData<vix::ent::ModelComponentData>(), data);
  EXPECT_EQ(data->GetModel(), &own);

  // No model is set, so the new data has only a null to take, and composing must cope with that.
  tolv::PropArchetype none;
  none.DoCompose();
  EXPECT_EQ(none.GetComponentDataTable().GetTypedData<vix::ent::ModelComponentData>()->GetModel(), nullptr);
}

TEST(ArchetypeModel, TheAccessorPropertyCarriesItsAnnotations) {
  InitializeArchetypesOnce();
  for (const char* name : {"PlayerArchetype", "PropArchetype", "ActorArchetype"}) {
    // FindClass returns the general class type; the property description belongs to ObjectClass,
    // hence the cast.
    const vix::reflect::Description& d = static_cast<vix::object::ObjectClass*>(vix::rtti::Class::FindClass(P(name)))->Description();
    ASSERT_NE(d.FindProperty("Model"), nullptr) << name;
    EXPECT_STREQ(d.GetPropertyAnnotation("Model", "editor.class").c_str(), "ged.factory.oldassetlist") << name;
    EXPECT_STREQ(d.GetPropertyAnnotation("Model", "editor.assettype").c_str(), "xgmodel") << name;
    // Annotations are texts, so the value is the word "false" and not a bool.
    EXPECT_STREQ(d.GetPropertyAnnotation("Model", "editor.visible").c_str(), "false") << name;
  }
  for (const char* name : {"FollowCameraArchetype", "ParticleArchetype", "LightArchetype", "AudioArchetype"})
    EXPECT_EQ(static_cast<vix::object::ObjectClass*>(vix::rtti::Class::FindClass(P(name)))->Description().FindProperty("Model"), nullptr) << name;
}

TEST(ArchetypeModel, AModelReadsBackAnotherObjectReadsAsNullWithAnError) {
  InitializeArchetypesOnce();
  vix::lev2::XgmModel model;
  tolv::PlayerArchetype archetype;
  archetype.SetName("arch_model");
  archetype.SetModelAccessor(&model);
  EXPECT_EQ(archetype.GetModel(), &model);
  // Starts as null, so the check below can only pass if the accessor wrote to it.
  vix::rtti::ICastable* out = nullptr;
  archetype.GetModelAccessor(out);
  EXPECT_EQ(out, &model);

  tolv::PropArchetype notAModel;
  testing::internal::CaptureStdout();
  // A valid model is set at this point, so the null read afterwards shows that a wrong object
  // clears the reference and does not keep the old one.
  archetype.SetModelAccessor(&notAModel);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(archetype.GetModel(), nullptr);
  // The message gives the archetype's own name, set above with SetName, and the class of the
  // rejected object.
  EXPECT_EQ(printed, "ERROR: archetype \"arch_model\": \"Model\" names an object of class \"PropArchetype\", not a "
                     "model\n");
  archetype.SetModelAccessor(nullptr);
  EXPECT_EQ(archetype.GetModel(), nullptr);
}

TEST(ArchetypeFiles, AnArchetypeReadFromItsFileIsComposed) {
  InitializeArchetypesOnce();
  const std::string path = std::string(vixtest::TestDataDir()) + "/world/player_archetype.qsx";
  std::unique_ptr<vix::Object> object(vix::LoadObject(path.c_str()));
  // The cast gives null both when nothing was loaded and when the object is of another class, so
  // one ASSERT covers the two.
  auto* archetype = dynamic_cast<tolv::PlayerArchetype*>(object.get());
  ASSERT_NE(archetype, nullptr) << path;
  // The test never calls DoCompose, so a full table of 18 means that loading did it, without
  // doubling a data the file brings along.
  EXPECT_EQ(TableClasses(*archetype).size(), kPlayer.size());
  const auto* movable = archetype->GetComponentDataTable().GetTypedData<tolv::ent::SimpleMovableData>();
  ASSERT_NE(movable, nullptr);
  EXPECT_TRUE(movable->mbDefaultPushOut) << "the file's setting";
}

TEST(ArchetypeFiles, AFilesModelThatIsNoModelReadsAsNull) {
  InitializeArchetypesOnce();
  const std::string path = std::string(vixtest::TestDataDir()) + "/world/prop_wrong_model.qsx";
  testing::internal::CaptureStdout();
  std::unique_ptr<vix::Object> object(vix::LoadObject(path.c_str()));
  // Fetched before the first ASSERT, which would otherwise leave the test with the capture still
  // running.
  const std::string printed = testing::internal::GetCapturedStdout();
  auto* archetype = dynamic_cast<tolv::PropArchetype*>(object.get());
  ASSERT_NE(archetype, nullptr) << path << printed;
  EXPECT_EQ(archetype->GetModel(), nullptr);
  EXPECT_NE(printed.find("ERROR: archetype"), std::string::npos) << printed;
  // The wrong reference must not reach the composed component data either.
  EXPECT_EQ(archetype->GetComponentDataTable().GetTypedData<vix::ent::ModelComponentData>()->GetModel(), nullptr);
}

} // namespace
} // namespace worldtest

// Stands outside the namespaces and so uses the qualified name. The text is the one the
// composition test searches for in the table.
VIX_RTTI_IMPLEMENT(worldtest::DerivedVariablesData, "DerivedVariablesData");
