// The audio effect data: defaults, annotations and factories, the sound
// map's owner link, the object files' two forms (the fixture scene's
// component data read, written and read back) and damaged sound maps.
#include "map_roundtrip.h"
#include "sound_fixtures.h"
#include "sound_fixtures.h"

#include "testing/death.h"
#include "vix/object/LoadObject.h"
#include "vix/object/ObjectClass.h"

#include <gtest/gtest.h>

#include <string>

namespace soundtest {
namespace {

using comptest::P;
using tolv::ent::AudioEffectComponentData;
using tolv::ent::AudioEffectPlayData;
using tolv::ent::AudioEffectPlayDataBase;
using tolv::ent::AudioMultiEffectPlayData;
using tolv::ent::AudioMultiEffectPlayDataItem;

// The class is cast to ObjectClass because the annotations hang on its Description. An unknown
// name records a failure and gives an empty string; no expected value in the table below is empty,
// so that row fails too while the loop goes on. The text is copied into the returned std::string
// before any temporary of the call chain ends.
std::string Annotation(const char* clazz, const char* property, const char* key) {
  auto* c = static_cast<vix::object::ObjectClass*>(vix::rtti::Class::FindClass(clazz));
  EXPECT_NE(c, nullptr) << clazz;
  return c == nullptr ? "" : c->Description().GetPropertyAnnotation(property, key).c_str();
}

TEST(SoundData, ClassesFactoriesAndAnnotations) {
  comptest::InitializeOnce();
  // DamagedSoundMapsNeverStop names the first four of these in its object tags, so the reader has
  // to be able to create them from the class name alone.
  for (const char* name : {"AudioEffectComponentData", "AudioEffectPlayData", "AudioMultiEffectPlayData",
                           "AudioMultiEffectPlayDataItem", "AudioManagerComponentData"})
    EXPECT_TRUE(vix::rtti::Class::FindClass(name)->HasFactory()) << name;
  // The shared base and the Inst classes are registered by name, but nothing may create them by
  // name.
  for (const char* name : {"AudioEffectPlayDataBase", "AudioEffectPlayInstBase", "AudioEffectPlayInst",
                           "AudioMultiEffectPlayInst", "AudioEffectComponentInst", "AudioManagerComponentInst"}) {
    // HasFactory is called through the found pointer, so a class that isn't registered must end
    // the test here.
    ASSERT_NE(vix::rtti::Class::FindClass(name), nullptr) << name;
    EXPECT_FALSE(vix::rtti::Class::FindClass(name)->HasFactory()) << name;
  }
  EXPECT_STREQ(AudioEffectComponentData().GetFamily().c_str(), "audio");
  EXPECT_STREQ(tolv::ent::AudioManagerComponentData().GetFamily().c_str(), "audio");
  // One annotation per row. Values are compared as text, not as numbers: "500" would not match
  // "500.0".
  struct Row {
    const char *clazz, *property, *key, *value;
  } rows[] = {
      {"AudioEffectComponentData", "BankMap", "editor.assettype", "lev2::audiobank"},
      {"AudioEffectComponentData", "BankMap", "editor.assetclass", "lev2::audiobank"},
      {"AudioEffectComponentData", "SoundMap", "editor.factorylistbase", "AudioEffectPlayDataBase"},
      {"AudioEffectComponentData", "MaxEmitterRange", "editor.range.min", "500.0"},
      {"AudioEffectComponentData", "MaxEmitterRange", "editor.range.max", "15000.0"},
      {"AudioEffectComponentData", "MaxEmitterRange", "editor.range.log", "true"},
      {"AudioEffectPlayDataBase", "MutexGroup", "ged.userchoice.delegate", "AudioMutexGroupChoiceDelegate"},
      {"AudioEffectPlayDataBase", "MutexPriority", "editor.range.max", "15"},
      {"AudioEffectPlayDataBase", "SubMixGroup", "ged.userchoice.delegate", "AudioSubMixChoiceDelegate"},
      {"AudioEffectPlayData", "BankName", "ged.userchoice.delegate", "AudioBankChoiceDelegate"},
      {"AudioEffectPlayData", "ProgramName", "ged.userchoice.delegate", "AudioProgramChoiceDelegate"},
      {"AudioEffectPlayData", "Note", "ged.userchoice.delegate", "AudioNoteChoiceDelegate"},
      {"AudioEffectPlayData", "Note", "editor.range.min", "-1"},
      {"AudioMultiEffectPlayDataItem", "Velocity", "editor.range.max", "127"},
      {"AudioMultiEffectPlayData", "Items", "editor.factorylistbase", "AudioMultiEffectPlayDataItem"},
      {"AudioMultiEffectPlayData", "SelectMode", "editor.class", "ged.factory.enum"},
      {"AudioManagerComponentData", "DistanceScale", "editor.range.min", "0.001"},
      {"AudioManagerComponentData", "DistanceAttenPower", "editor.range.log", "true"},
      {"AudioManagerComponentData", "MixNone", "editor.range.max", "2.0"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Annotation(r.clazz, r.property, r.key), r.value) << r.clazz << "." << r.property << " " << r.key;
}

TEST(SoundData, DefaultsAsWritten) {
  comptest::InitializeOnce();
  // The object pointer is borrowed. The unique_ptrs below own the objects and are declared before
  // the cases, so they outlive them.
  struct Case {
    vix::Object* object;
    std::vector<std::pair<const char*, const char*>> properties;
  };
  auto component = std::make_unique<AudioEffectComponentData>();
  auto single = std::make_unique<AudioEffectPlayData>();
  auto multi = std::make_unique<AudioMultiEffectPlayData>();
  auto item = std::make_unique<AudioMultiEffectPlayDataItem>();
  auto manager = std::make_unique<tolv::ent::AudioManagerComponentData>();
  // The values are spelled as the XML form writes them: numbers and booleans bare, strings and
  // enum names inside double quotes. An empty string is therefore a pair of quotes, not an empty
  // element.
  const Case cases[] = {
      {component.get(), {{"MaxEmitterRange", "2000"}, {"MutexGroups", "\"\""}}},
      {single.get(),
       {{"Note", "60"}, {"Velocity", "127"}, {"Enable3D", "true"}, {"SubMixGroup", "\"none\""},
        {"MutexGroup", "\"none\""}, {"MutexPriority", "8"}, {"BankName", "\"\""}, {"ProgramName", "\"\""}}},
      {multi.get(), {{"SelectMode", "\"EMS_RANDOM\""}, {"Enable3D", "true"}, {"SubMixGroup", "\"none\""}}},
      {item.get(), {{"Note", "60"}, {"Velocity", "127"}}},
      {manager.get(),
       {{"DistanceScale", "0.003"}, {"DistanceMin", "1"}, {"DistanceMax", "10000"}, {"DistanceAttenPower", "1"},
        {"MixAttacks", "1"}, {"DecayTime", "1.49"}, {"Reflections", "-2602"}, {"Room", "-1000"}}},
  };
  for (const Case& c : cases) {
    const std::string xml = maptest::WriteXml(*c.object);
    // The search text is the whole element with its closing tag, as in <property
    // name='Note'>60</property>, so a written 600 can't pass for 60.
    for (const auto& [name, value] : c.properties)
      EXPECT_NE(xml.find(std::string("<property name='") + name + "'>" + value + "</property>"), std::string::npos)
          << name << " in\n"
          << xml;
  }
  // The containers and the owner link are checked on the objects themselves. An entry has no owner
  // until it is stored in a sound map.
  EXPECT_EQ(component->GetSoundMap().size(), 0u);
  EXPECT_EQ(component->GetBankMap().size(), 0u);
  EXPECT_EQ(multi->GetItems().size(), 0u);
  EXPECT_EQ(single->mpOwner, nullptr);
}

TEST(SoundData, StoringAnEntrySetsItsOwner) {
  comptest::InitializeOnce();
  AudioEffectComponentData data;
  auto* entry = new AudioEffectPlayData();
  // AddSound takes over the entry and points its mpOwner at the component data, which lives on the
  // stack here and so must not be deleted by the entry.
  EXPECT_TRUE(data.AddSound("a", entry));
  EXPECT_EQ(entry->mpOwner, &data);
  // A null entry is accepted and takes up its name, giving a size of 2. Code that walks the map
  // has to test each value for null before using it.
  EXPECT_TRUE(data.AddSound("nothing", nullptr));
  EXPECT_EQ(data.GetSoundMap().size(), 2u);
  // A taken name refuses the entry, which is freed.
  EXPECT_FALSE(data.AddSound("a", new AudioMultiEffectPlayData()));
  // Replacing the entry frees the one replaced (the sanitizer build sees a leak).
  const auto* property = static_cast<const tolv::ent::SoundMapPropertyType*>(
      AudioEffectComponentData::GetClassStatic()->Description().FindProperty("SoundMap"));
  // Held as a base pointer because WriteElement is handed the address of this variable, not the
  // object's own address.
  AudioEffectPlayDataBase* replacement = new AudioMultiEffectPlayData();
  const vix::PoolString key = P("a");
  // Index 0 writes to the entry already stored under the key, whereas the death test below passes
  // -1 to write without one. The write has to set the owner just as AddSound does.
  EXPECT_TRUE(property->WriteElement(&data, &key, 0, &replacement));
  EXPECT_EQ(replacement->mpOwner, &data);
  EXPECT_EQ(data.GetSoundMap().find(key)->second, replacement);
  // A null value argument removes the entry, which differs from storing a null entry as AddSound
  // did above. The size drops from 2 to 1 and the name "nothing" stays.
  EXPECT_TRUE(property->WriteElement(&data, &key, 0, nullptr));
  EXPECT_EQ(data.GetSoundMap().size(), 1u);
}

// A vix::Object that is not an AudioEffectComponentData, so that the sound map property can be
// given an object without a sound map. It has no properties, hence the empty Describe.
class TestNotAudioData : public vix::rtti::RTTI<TestNotAudioData, vix::Object> {
public:
  static void Describe() {}
};

TEST(SoundDataDeathTest, ASoundMapOnAnotherObjectStops) {
  comptest::InitializeOnce();
  const auto* property = static_cast<const tolv::ent::SoundMapPropertyType*>(
      AudioEffectComponentData::GetClassStatic()->Description().FindProperty("SoundMap"));
  // The statement runs in a child process, so the object and entry made in it never exist in the
  // parent. The test passes when the child dies with output that matches the "aecd" condition;
  // dying for another reason fails it.
  EXPECT_DEATH(
      {
        TestNotAudioData other;
        AudioEffectPlayDataBase* entry = new AudioEffectPlayData();
        const vix::PoolString key = P("a");
        property->WriteElement(&other, &key, -1, &entry);
      },
      vixtest::AssertCondition("aecd"));
}

// The fixture scene's sound data.
std::unique_ptr<vix::Object> ReadFixture() { return std::unique_ptr<vix::Object>(soundtest::ReadSoundSceneFile()); }

// Goes from the scene to its "hut_kind" archetype and on to the audio data in that archetype's
// component table. A dynamic_cast of null gives null, so a failed read, a missing archetype or an
// object of another class all end in a null result, which the caller must test. The scene has to
// stay alive while the result is used.
const AudioEffectComponentData* HutData(vix::Object* scene) {
  auto* data = dynamic_cast<vix::ent::SceneData*>(scene);
  if (data == nullptr)
    return nullptr;
  auto* kind = dynamic_cast<vix::ent::Archetype*>(data->FindSceneObject(P("hut_kind")));
  return kind == nullptr ? nullptr : kind->GetComponentDataTable().GetTypedData<AudioEffectComponentData>();
}

// Run on the data as first read and again after each form is read back, so the same values are
// demanded three times. An ASSERT in here leaves only this function; the calling test carries on.
void ExpectFixtureSounds(const AudioEffectComponentData& data) {
  EXPECT_EQ(data.GetMaxEmitterRange(), 2000.0f);
  EXPECT_STREQ(data.GetMutexGroups().c_str(), "doors");
  ASSERT_EQ(data.GetBankMap().size(), 1u);
  EXPECT_STREQ(data.GetBankMap()[0].second->GetName().c_str(), "data://audio/banks/sound_fx");
  ASSERT_EQ(data.GetSoundMap().size(), 4u);
  // The owner is compared with the address of the object passed in. After a read back, the entries
  // must point to the new object, not to the one they were written from.
  for (const auto& entry : data.GetSoundMap())
    EXPECT_EQ(entry.second->mpOwner, &data) << entry.first.c_str();
  auto* chime = dynamic_cast<const AudioMultiEffectPlayData*>(data.GetSoundMap().find(P("chime"))->second);
  ASSERT_NE(chime, nullptr);
  EXPECT_EQ(chime->meSelectMode, tolv::ent::EMS_CYCLE);
  EXPECT_FALSE(chime->mbEnable3D);
  EXPECT_EQ(chime->GetMutexPriority(), 3);
  ASSERT_EQ(chime->GetItems().size(), 3u);
  // Items are held in order and two of them share the key 2: index 1 must be chime_b and index 2
  // chime_c. Swapping these equal keys on the way through a file would fail here, though the keys
  // alone would still match.
  const char* order[] = {"chime_a", "chime_b", "chime_c"};
  const int weights[] = {1, 2, 2};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(chime->GetItems()[i].first, weights[i]);
    EXPECT_STREQ(chime->GetItems()[i].second->mProgramName.c_str(), order[i]);
  }
  auto* step = dynamic_cast<const AudioEffectPlayData*>(data.GetSoundMap().find(P("step"))->second);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->miNote, 64);
  EXPECT_EQ(step->miVelocity, 110);
  EXPECT_STREQ(step->GetSubMixGroup().c_str(), "movement");
}

TEST(SoundData, TheFixtureReadsWritesAndReadsBackInBothForms) {
  comptest::InitializeOnce();
  auto scene = ReadFixture();
  const AudioEffectComponentData* data = HutData(scene.get());
  ASSERT_NE(data, nullptr);
  ExpectFixtureSounds(*data);
  const std::string xml = maptest::WriteXml(*data);
  // Adds the written XML to the message of each failure from here to the end of the test.
  SCOPED_TRACE(xml);
  // The mode must be written by its enum name, not as a number.
  EXPECT_NE(xml.find("\"EMS_CYCLE\""), std::string::npos);
  maptest::ReadResult text = maptest::ReadXml(xml);
  ASSERT_TRUE(text.ok) << text.printed;
  ExpectFixtureSounds(*dynamic_cast<AudioEffectComponentData*>(text.object.get()));
  // Written from the fixture's data, not from the object read back from XML, so each form is
  // judged by itself.
  maptest::ReadResult binary = maptest::ReadBinary(maptest::WriteBinary(*data));
  ASSERT_TRUE(binary.ok) << binary.printed;
  ExpectFixtureSounds(*dynamic_cast<AudioEffectComponentData*>(binary.object.get()));
}

// A damaged sound map never stops the program. An entry whose value is of
// another class loses only that entry (an "ERROR: " line; the rest of the
// object loads); a name given twice, a damaged multi entry or a cut item fail
// the read.
TEST(SoundData, DamagedSoundMapsNeverStop) {
  comptest::InitializeOnce();
  // Each case puts its items between head and tail, which open and close the object and its
  // SoundMap property.
  const std::string head = "<object type='AudioEffectComponentData' id='0'>\n<property name='SoundMap'>\n";
  const std::string tail = "</property>\n</object>\n";
  const std::string entry =
      "<item key='a'><reference category='ObjectClass'><object type='AudioEffectPlayData' id='1'>"
      "</object></reference></item>\n";
  // ok is the expected result of the whole read. It is true for the first case although its one
  // entry is lost.
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      // An item whose value is of another class.
      {head + "<item key='a'><reference category='ObjectClass'><object type='AudioMultiEffectPlayDataItem' "
             "id='1'></object></reference></item>\n" + tail, true},
      // A name given twice: the first entry stays.
      {head + entry + "<item key='a'><reference category='ObjectClass'><object type='AudioMultiEffectPlayData' "
                     "id='2'></object></reference></item>\n" + tail, false},
      // A multi entry with an item of the wrong class and an unknown mode.
      {head + "<item key='m'><reference category='ObjectClass'><object type='AudioMultiEffectPlayData' id='1'>"
             "<property name='Items'><item key='3'><reference category='ObjectClass'>"
             "<object type='AudioEffectPlayData' id='2'></object></reference></item></property>"
             "<property name='SelectMode'>\"EMS_SOMETIMES\"</property>"
             "</object></reference></item>\n" + tail, false},
      // An item cut short.
      {head + "<item key='a'><reference category='ObjectClass'><object type='AudioEffectPlayData' id='1'>" + tail,
       false},
  };
  for (const Case& c : cases) {
    maptest::ReadResult result = maptest::ReadXml(c.text);
    EXPECT_EQ(result.ok, c.ok) << c.text;
    // With a successful read, the printed line is what tells that an entry was dropped.
    if (c.ok) {
      EXPECT_NE(result.printed.find("ERROR: "), std::string::npos) << c.text;
    }
    // A failed read may leave no object, and the cast then gives null and skips the check. Where
    // there is one, the entries that did load must already have their owner, even if the read
    // broke off later.
    if (auto* data = dynamic_cast<AudioEffectComponentData*>(result.object.get())) {
      for (const auto& e : data->GetSoundMap()) {
        if (e.second != nullptr) {
          EXPECT_EQ(e.second->mpOwner, data);
        }
      }
    }
  }
}

} // namespace
} // namespace soundtest

// Placed at global scope, where soundtest:: still reaches the class in the unnamed namespace
// because both are in the same translation unit.
VIX_RTTI_IMPLEMENT(soundtest::TestNotAudioData, "TestNotAudioData");
