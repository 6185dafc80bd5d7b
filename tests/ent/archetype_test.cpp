// Archetypes read from files, composition, start and stop, and entity
// descriptions.
#include "testing/ent_test_classes.h"
#include "testing/death.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace enttest;
using vix::ent::Archetype;
using vix::ent::EntData;
using vix::ent::Entity;

// Checks how archetypes and entity descriptions are read, composed, started, stopped and linked.
// Most tests load a file or parse a short text, then compare what is left behind: the component
// table, the captured standard output, or the event text that the test classes append to a common
// log. Composing turns the archetype's data objects into instances on an entity, and starting and
// stopping then reach those instances through the entity. Ownership stays with the test for
// archetypes and descriptions, while assets belong to their asset class and must outlive the
// archetype that named them.
class ArchetypeTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeClassesOnce();
    // The log is common to all tests, so events left by an earlier one would spoil the exact
    // comparisons made later.
    Log().clear();
  }

  // The caller owns the result. Neither check ends the test: when nothing loads, the cast of null
  // gives null as well, both checks report the file's name, and the returned pointer is empty.
  template <typename T> static std::unique_ptr<T> Load(const char* name) {
    vix::Object* object = vix::LoadObject(DataPath(name).c_str());
    EXPECT_NE(object, nullptr) << name;
    T* typed = dynamic_cast<T*>(object);
    EXPECT_NE(typed, nullptr) << name;
    return std::unique_ptr<T>(typed);
  }

  // The tags of the entity's instances, in table order.
  static std::string Tags(Entity& entity) {
    std::string out;
    for (auto& item : entity.GetComponents().GetComponents()) {
      // An instance is named by the data object it was made from, which is motion data or else
      // audio data; the audio cast counts only where the motion one gave null. Instances of data
      // tagged "second" and "sound" give "second;sound;".
      auto* data = dynamic_cast<const MotionData*>(item.second->GetData());
      auto* audio = dynamic_cast<const AudioData*>(item.second->GetData());
      out += std::string(data != nullptr ? data->tag.c_str() : audio->tag.c_str()) + ";";
    }
    return out;
  }

  // Entities are given this scene's address. As a member of the fixture it outlives the entities a
  // test body makes as locals.
  vix::ent::SceneInst mScene;
  vix::TMatrix4<float> mStart;
};

// An asset named in the components map is no component data: it is left
// out with a line naming the key and its class, and the archetype's end
// leaves it to its asset set, where it is found again afterwards.
TEST_F(ArchetypeTest, AnAssetInTheComponentsIsLeftOutAndNotDeleted) {
  // The line is printed during the load, so capturing starts before it and ends before the first
  // check, which can then show the text.
  testing::internal::CaptureStdout();
  vix::Object* object = vix::LoadObject(DataPath("asset_in_components_archetype.qsx").c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  std::unique_ptr<Archetype> archetype(dynamic_cast<Archetype*>(object));
  ASSERT_NE(archetype, nullptr) << printed;
  vix::asset::AssetClass* anims = vix::rtti::downcast<vix::asset::AssetClass*>(vix::rtti::Class::FindClass("xganim"));
  ASSERT_NE(anims, nullptr);
  vix::asset::Asset* asset = anims->FindAsset("c");
  ASSERT_NE(asset, nullptr) << printed;
  // The whole output is compared, so a second line of any kind fails the test too.
  EXPECT_EQ(printed, std::string("ERROR: archetype \"crate\": component \"anim\" holds a ") +
                         asset->GetClass()->Name().c_str() + ", not component data; it is left out\n");
  const auto& table = archetype->GetComponentDataTable().GetComponentsConst();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_STREQ(table.begin()->first.c_str(), "motion");
  // The archetype has to go first: only then do the two checks below show that its end left the
  // asset in its set and its name readable.
  archetype.reset();
  EXPECT_EQ(anims->FindAsset("c"), asset);
  EXPECT_STREQ(asset->GetName().c_str(), "data://c");
}

// What a components map holds that is not component data is left out as it
// is read, whether or not the file reads to its end (one that stops part way
// is given up whole): an asset stays whole in its set, found and declared
// again, and an object written in place there is destroyed (the sanitizer
// build's leak checker sees it).
TEST_F(ArchetypeTest, ForeignComponentsAreLeftOutOfWholeAndDamagedFiles) {
  vix::asset::AssetClass* anims = vix::rtti::downcast<vix::asset::AssetClass*>(vix::rtti::Class::FindClass("xganim"));
  ASSERT_NE(anims, nullptr);
  // The property and the object are left open here, so that each case decides whether they get
  // closed. The first item refers to an asset by class and name; the second holds a complete
  // object written in place.
  const std::string items = "<object type='TestArchetype' id='0'><property name='Name'>\"crate\"</property>"
                            "<property name='Components'>"
                            "<item key='anim'><reference category='AssetClass'>\"xganim\" \"left_out\"</reference></item>"
                            "<item key='inner'><reference category='ObjectClass'>"
                            "<object type='TestArchetype' id='1'></object></reference></item>";
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  // The flag is the expected result of the read and also tells whether an archetype comes out of
  // it.
  const Case cases[] = {{"whole", items + "</property></object>", true}, {"never closed", items, false}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    vix::stream::StringInputStream input(vix::PieceString(c.text.data(), c.text.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    // Null from the start, so a read that fails without storing anything yields an empty archetype
    // pointer below.
    vix::rtti::ICastable* instance = nullptr;
    const bool read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    const std::string printed = testing::internal::GetCapturedStdout();
    std::unique_ptr<Archetype> archetype(dynamic_cast<Archetype*>(static_cast<vix::Object*>(instance)));
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(archetype != nullptr, c.read) << c.name;
    if (archetype != nullptr) {
      // The table need not be empty, since reading may compose components of its own; only the two
      // foreign keys must be missing.
      for (const auto& item : archetype->GetComponentDataTable().GetComponentsConst()) {
        EXPECT_STRNE(item.first.c_str(), "anim");
        EXPECT_STRNE(item.first.c_str(), "inner");
      }
    }
    // Found in the damaged case as well: the reference was resolved before the text broke off.
    vix::asset::Asset* asset = anims->FindAsset("left_out");
    ASSERT_NE(asset, nullptr) << c.name;
    // (The damaged file's own errors follow.)
    const std::string leftOut = std::string("ERROR: archetype \"crate\": component \"anim\" holds a ") +
                                asset->GetClass()->Name().c_str() +
                                ", not component data; it is left out\n"
                                "ERROR: archetype \"crate\": component \"inner\" holds a TestArchetype, not "
                                "component data; it is left out\n";
    // The two lines must come first and in the order of the items. Output shorter than expected
    // simply compares unequal.
    EXPECT_EQ(printed.substr(0, leftOut.size()), leftOut) << c.name;
    // Equal lengths mean nothing else was printed, which must hold for the whole file; the damaged
    // one must print more.
    EXPECT_EQ(printed.size() == leftOut.size(), c.read) << c.name << ": " << printed;
    archetype.reset();
    EXPECT_STREQ(asset->GetName().c_str(), "data://left_out");
    // Declaring the name again gives the same asset and no second one, so the second case meets
    // the asset of the first.
    EXPECT_EQ(anims->DeclareAsset("left_out"), asset) << c.name;
  }
}

TEST_F(ArchetypeTest, ANewArchetypeHasNoComponentsAndPoolSizeZero) {
  TestArchetype archetype;
  // Construction composes nothing; the motion component that an empty archetype gets appears with
  // reading.
  EXPECT_TRUE(archetype.GetComponentDataTable().GetComponents().empty());
  EXPECT_EQ(archetype.GetEntityPoolSize(), 0);
  auto& description = Archetype::GetClassStatic()->Description();
  EXPECT_STREQ(description.GetPropertyAnnotation("EntityPoolSize", "editor.range.min").c_str(), "0");
  EXPECT_STREQ(description.GetPropertyAnnotation("EntityPoolSize", "editor.range.max").c_str(),
               "100");
  EXPECT_STREQ(description.GetPropertyAnnotation("Components", "editor.map.policy.const").c_str(),
               "true");
}

TEST_F(ArchetypeTest, ReadingComposesAndKeepsTheFilesObjectsAndSettings) {
  auto archetype = Load<TestArchetype>("crate_archetype.qsx");
  EXPECT_STREQ(archetype->GetName().c_str(), "crate");
  EXPECT_EQ(archetype->GetEntityPoolSize(), 3);
  auto& table = archetype->GetComponentDataTable();
  MotionData* motion = table.GetTypedData<MotionData>();
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->speed, 5.5f);
  EXPECT_STREQ(motion->tag.c_str(), "file");
  // All four are the file's own: three make the instances seen in the composing test, and one
  // makes none.
  EXPECT_EQ(table.GetComponents().size(), 4u); // no composed one added

  // The counterpart: with no motion data in the file, reading supplies one, told apart by its tag.
  auto bare = Load<TestArchetype>("empty_archetype.qsx");
  MotionData* composed = bare->GetComponentDataTable().GetTypedData<MotionData>();
  ASSERT_NE(composed, nullptr);
  EXPECT_STREQ(composed->tag.c_str(), "composed");
}

// A pool size outside the editor's range (a damaged file: millions of
// entities composed at each start) fails the archetype's read, with one line
// naming the file, the archetype and the size.
TEST_F(ArchetypeTest, APoolSizeOutsideTheEditorsRangeFailsTheRead) {
  struct Case {
    int written;
    bool read;
  };
  // Both ends of the range are allowed, so 0 and 100 pass while -1 and 101, one step outside,
  // fail; the last is far beyond it.
  const Case cases[] = {{0, true}, {3, true}, {100, true}, {101, false}, {-1, false}, {16777217, false}};
  for (const Case& c : cases) {
    const std::string text = "<object type='TestArchetype' id='0'><property name='Name'>\"crate\"</property>"
                             "<property name='EntityPoolSize'>" +
                             std::to_string(c.written) + "</property></object>";
    testing::internal::CaptureStdout();
    vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    // A text in memory has no file name of its own, and the expected error line starts with this
    // one.
    reader.SetSourceName("data://crate.qsx");
    vix::rtti::ICastable* instance = nullptr;
    const bool read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    const std::string printed = testing::internal::GetCapturedStdout();
    std::unique_ptr<Archetype> archetype(dynamic_cast<Archetype*>(static_cast<vix::Object*>(instance)));
    EXPECT_EQ(read, c.read) << c.written;
    EXPECT_EQ(archetype != nullptr, c.read) << c.written;
    if (archetype != nullptr) {
      // An accepted size is kept exactly as written.
      EXPECT_EQ(archetype->GetEntityPoolSize(), c.written);
    }
    const std::string line = "data://crate.qsx: archetype \"crate\": \"EntityPoolSize\" " +
                             std::to_string(c.written) + " is outside 0 to 100";
    // The line may stand among others, so it is searched for; for an accepted size both it and any
    // "ERROR: " must be absent.
    EXPECT_EQ(printed.find(line) != std::string::npos, !c.read) << c.written << ": " << printed;
    EXPECT_EQ(printed.find("ERROR: ") != std::string::npos, !c.read) << c.written << ": " << printed;
  }
}

TEST_F(ArchetypeTest, ComponentsAreWrittenWithTheirMultiIndexHints) {
  class HintLog : public vix::reflect::serialize::XMLSerializer {
  public:
    using XMLSerializer::XMLSerializer;
    // Called by the archetype's writing code through the base class. The name is a piece with a
    // length, so it is copied by that length and not read as a terminated string.
    void Hint(const vix::PieceString& name, intptr_t value) override {
      hints.emplace_back(std::string(name.data(), name.length()), value);
    }
    std::vector<std::pair<std::string, intptr_t>> hints;
  };
  auto archetype = Load<TestArchetype>("crate_archetype.qsx");
  vix::ResizableString text;
  vix::stream::ResizableStringOutputStream output(text);
  HintLog writer(output);
  archetype->Write(writer);
  std::vector<intptr_t> indices;
  for (auto& hint : writer.hints)
    if (hint.first == "MultiIndex")
      indices.push_back(hint.second);
  // The index counts entries under the same key: each key begins at 0, and the second "motion"
  // gets 1.
  EXPECT_EQ(indices, (std::vector<intptr_t>{0, 0, 0, 1})); // "", audio, motion, motion
}

TEST_F(ArchetypeTest, ComposingMakesOneInstancePerDataObjectThatMakesOne) {
  // Declared first and so destroyed last, after the entity whose instances point to its data
  // objects.
  auto archetype = Load<TestArchetype>("crate_archetype.qsx");
  EntData description;
  description.SetArchetype(archetype.get());
  Entity entity(&description, &mScene);
  archetype->ComposeEntity(&entity);
  EXPECT_EQ(Tags(entity), "second;sound;file;"); // null family first, the editor map made none
  for (auto& item : entity.GetComponents().GetComponents())
    EXPECT_EQ(item.second->GetEntity(), &entity);
}

TEST_F(ArchetypeTest, StartingAgainStopsFirst) {
  auto archetype = Load<TestArchetype>("crate_archetype.qsx");
  EntData description;
  Entity entity(&description, &mScene);
  archetype->ComposeEntity(&entity);
  // A place of its own, so the matrix compared at the end is not merely a default one.
  mStart.SetTranslation(1, 2, 3);
  archetype->StartEntity(&mScene, mStart, &entity);
  // Even a first start runs the entity's stop hook, but no component is stopped, as none has been
  // started.
  EXPECT_EQ(Log(), "stopentity;start:second;start:sound;start:file;startentity;");
  Log().clear();
  archetype->StartEntity(&mScene, mStart, &entity);
  // Components stop before the entity's hook and start before it too, each time in table order.
  EXPECT_EQ(Log(), "stop:second;stop:sound;stop:file;stopentity;"
                   "start:second;start:sound;start:file;startentity;");
  Log().clear();
  // The first stop reaches the components; the second finds none started and runs the entity's
  // hook alone.
  archetype->StopEntity(&mScene, &entity);
  archetype->StopEntity(&mScene, &entity);
  EXPECT_EQ(Log(), "stop:second;stop:sound;stop:file;stopentity;stopentity;");
  auto* inst = entity.GetTypedComponent<RecordingInst>();
  EXPECT_EQ(inst->started_with, mStart);
}

TEST_F(ArchetypeTest, VisitingReachesEveryDataObject) {
  auto archetype = Load<TestArchetype>("crate_archetype.qsx");
  archetype->VisitComponentData(); // the base hook does nothing; it must not trip on any entry
  archetype->DoLinkEntity(&mScene, nullptr);
  // One event for the archetype as a whole, not one for each of its four data objects, and none
  // from the visit before it.
  EXPECT_EQ(Log(), "link;");
}

TEST_F(ArchetypeTest, DescriptionsReadTheirPlaceVariablesAndArchetype) {
  auto description = Load<EntData>("box_entdata.qsx");
  EXPECT_STREQ(description->GetName().c_str(), "box");
  EXPECT_STREQ(description->GetParentName().c_str(), "shelf");
  vix::TVector3<float> position;
  description->GetDagNode().GetTransformNode().GetTransform()->GetPosition(position);
  EXPECT_EQ(position, vix::TVector3<float>(1, 2, 3));
  EXPECT_EQ(description->GetDagNode().GetOwner(), description.get());
  auto& variables = description->GetVariableMap();
  ASSERT_EQ(variables.size(), 2u);
  // The map's keys are pooled strings, so the name is pooled for the lookup. Values stay text,
  // even a number such as "12".
  EXPECT_STREQ((*variables.find(vix::AddPooledString("weight"))).second.c_str(), "12");
  ASSERT_NE(description->GetArchetype(), nullptr);
  std::unique_ptr<Archetype> archetype(description->GetArchetype()); // descriptions do not own
  EXPECT_STREQ(archetype->GetName().c_str(), "boxes");
  EXPECT_NE(archetype->GetComponentDataTable().GetTypedData<MotionData>(), nullptr);
}

TEST_F(ArchetypeTest, TheArchetypeAccessorChecksTheClass) {
  EntData description;
  TestArchetype archetype;
  description.SetArchetypeAccessor(&archetype);
  EXPECT_EQ(description.GetArchetype(), &archetype);
  description.SetArchetypeAccessor(nullptr);
  EXPECT_EQ(description.GetArchetype(), nullptr);
  // An object of the library that is no archetype, to make the accessor's conversion fail.
  vix::ent::SceneGroup group;
  EXPECT_DEATH(description.SetArchetypeAccessor(&group),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
  // The same condition must fail when the wrong class comes from a file. The death is expected
  // inside the load; the deletion only disposes of the object should the load return.
  EXPECT_DEATH(delete vix::LoadObject(DataPath("wrong_archetype_entdata.qsx").c_str()),
               vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
  auto& d = EntData::GetClassStatic()->Description();
  EXPECT_STREQ(d.GetPropertyAnnotation("Archetype", "editor.choicelist").c_str(), "archetype");
  EXPECT_STREQ(d.GetPropertyAnnotation("Archetype", "editor.factorylistbase").c_str(),
               "Ent3dArchetype");
}

TEST_F(ArchetypeTest, TheDeletionSlotClearsOnlyItsOwnArchetype) {
  EntData description;
  TestArchetype own, other;
  description.SetArchetype(&own);
  // The slot is found by name and called through reflection, not as a method.
  const vix::reflect::IObjectFunctor* slot =
      EntData::GetClassStatic()->Description().FindFunctor("SlotArchetypeDeleted");
  ASSERT_NE(slot, nullptr);
  struct Case {
    const Archetype* deleted;
    const Archetype* after;
  } cases[] = {{&other, &own}, {nullptr, &own}, {&own, nullptr}};
  // The cases share one description, so their order counts: another archetype and null must leave
  // the pointer alone before its own clears it.
  for (const Case& c : cases) {
    // The argument block is untyped memory, so the tuple written there must match the slot's
    // parameter list, and it must be filled before the call.
    std::unique_ptr<vix::reflect::IInvokation> call(slot->CreateInvokation());
    *static_cast<std::tuple<const Archetype*>*>(call->GetParamAddress()) =
        std::tuple<const Archetype*>(c.deleted);
    slot->Invoke(&description, call.get());
    EXPECT_EQ(description.GetArchetype(), c.after);
  }
}

} // namespace
