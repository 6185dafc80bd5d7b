// The properties of the engine and the game that own the objects they hold
// (they delete them with their holder) refuse a back reference to an object
// held elsewhere: here the holder itself, which a holder keeping itself
// would delete in its own destructor. One line names the file, the holder's
// class and the property; the holder keeps what it had and the file reads.
#include "component_harness.h"

#include "vix/object/Object.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Case {
  const char* holder;
  const char* property;
  bool map;
};

constexpr Case kOwningProperties[] = {
    {"CameraSector", "Box", false},
    {"CameraSector", "XCurve", false},
    {"CameraSector", "ZCurve", false},
    {"CameraSector", "ICurve", false},
    {"LightingComponentData", "LightData", false},
    {"DrawableEvent", "Event", false},
    {"Ent3dSceneData", "SceneObjects", true},
    {"PropArchetype", "Components", true},
    {"AnimSeqTable", "EventTable", true},
    {"SimpleAnimatableData", "AnimSeqTableMap", true},
    {"ParticleControllableData", "Systems", true},
    {"AudioEffectComponentData", "SoundMap", true},
    {"AudioMultiEffectPlayData", "Items", true},
    {"DynamicCollisionData", "CollisionPrimitives", true},
    {"SpawnerComponentData", "SpawnerMap", true},
};

TEST(OwningProperties, ABackReferenceToAnObjectHeldElsewhereIsRefused) {
  comptest::InitializeOnce();
  // A scene's read loads every asset still pending in the process: one read
  // first, so that what earlier tests declared and left (files that are not
  // there) is not reported inside the cases below.
  comptest::CaptureOutput([] {
    const std::string scene = "<object type='Ent3dSceneData' id='0'></object>";
    vix::stream::StringInputStream input(vix::PieceString(scene.data(), scene.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    vix::rtti::ICastable* instance = nullptr;
    vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    delete dynamic_cast<vix::Object*>(instance);
  });
  for (const Case& c : kOwningProperties) {
    SCOPED_TRACE(std::string(c.holder) + "." + c.property);
    const std::string reference = "<backreference id='0'/>";
    const std::string text = std::string("<object type='") + c.holder + "' id='0'><property name='" +
                             c.property + "'>" +
                             (c.map ? "<item key='1'>" + reference + "</item>" : reference) +
                             "</property></object>";
    vix::rtti::ICastable* instance = nullptr;
    bool read = false;
    const std::string printed = comptest::CaptureOutput([&] {
      vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
      vix::reflect::serialize::XMLDeserializer reader(input);
      reader.SetSourceName("owners.qsx");
      read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    });
    std::unique_ptr<vix::Object> holder(dynamic_cast<vix::Object*>(instance));
    EXPECT_TRUE(read) << printed;
    ASSERT_NE(holder, nullptr) << printed;
    const std::string line = std::string("owners.qsx: the \"") + c.property + "\" of a " + c.holder +
                             " owns what it holds: a back reference to an object held elsewhere is "
                             "refused, and it keeps what it had\n";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_EQ(printed.find("ERROR: "), printed.rfind("ERROR: ")) << "one line: " << printed;
    // (Kept, the holder would be deleted from its own destructor.)
  }
}

// A property that names an archetype and never deletes it leaves one written
// in place, inside an owning property, to the reader until an owner takes it:
// when the read around it fails, the reader frees it (the sanitizer build's
// leak check sees one left behind), and only once though a second holder
// names it.
TEST(OwningProperties, AnArchetypeNamedInPlaceGoesWithAFailedRead) {
  comptest::InitializeOnce();
  const std::string spawn = "<object type='SpawnerComponentData' id='0'><property name='SpawnerMap'>"
                            "<item key='a'><reference category='ObjectClass'><object type='SpawnInfo' id='1'>"
                            "<property name='Archetype'><reference category='ObjectClass'>"
                            "<object type='PropArchetype' id='2'/></reference></property></object></reference>"
                            "</item>";
  const std::string again = "<item key='b'><reference category='ObjectClass'><object type='SpawnInfo' id='3'>"
                            "<property name='Archetype'><backreference id='2'/></property></object>"
                            "</reference></item>";
  const std::string broken = "<item key='x'><reference category='Nowhere'/></item></property></object>";
  for (const std::string& text : {spawn + broken, spawn + again + broken}) {
    SCOPED_TRACE(text);
    vix::rtti::ICastable* instance = nullptr;
    bool read = true;
    const std::string printed = comptest::CaptureOutput([&] {
      vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
      vix::reflect::serialize::XMLDeserializer reader(input);
      read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    });
    EXPECT_FALSE(read) << printed;
    EXPECT_EQ(instance, nullptr) << printed;
  }
}

} // namespace

namespace {

// A property that names its archetype holds one: an archetype it read again
// (in place, or by a back reference) replaces the one it held, and the
// reader frees the one replaced when it was the reader's own (written in
// place there and named by nothing else). After a whole read the reader owns
// only what a holder still names: nothing in a scene, which takes the
// archetypes its entities name, and a spawner map's archetype written in
// place, which the caller frees.
TEST(OwningProperties, AnArchetypeReplacedInItsPropertyIsFreed) {
  comptest::InitializeOnce();
  const std::string in_place_a = "<reference category='ObjectClass'><object type='PropArchetype' id='2'/></reference>";
  const std::string in_place_b = "<reference category='ObjectClass'><object type='PropArchetype' id='3'/></reference>";
  const auto scene = [](const std::string& items) {
    return "<object type='Ent3dSceneData' id='0'><property name='SceneObjects'>" + items + "</property></object>";
  };
  const auto description = [](int id, const std::string& archetypes) {
    return "<item key='thing'><reference category='ObjectClass'><object type='Ent3dEntData' id='" +
           std::to_string(id) + "'>" + archetypes + "</object></reference></item>";
  };
  const auto archetype = [](const std::string& value) {
    return "<property name='Archetype'>" + value + "</property>";
  };
  const struct {
    const char* name;
    std::string text;
    size_t readers_own; // left after the read
  } cases[] = {
      {"a description's archetype written twice in place",
       scene(description(1, archetype(in_place_a) + archetype(in_place_b))), 0},
      {"a description's archetype written in place, then named",
       scene("<item key='kind'><reference category='ObjectClass'><object type='PropArchetype' id='1'/>"
             "</reference></item>" +
             description(2, archetype("<reference category='ObjectClass'><object type='PropArchetype' "
                                      "id='3'/></reference>") +
                                archetype("<backreference id='1'/>"))),
       0},
      {"a spawn description's archetype written twice in place",
       "<object type='SpawnerComponentData' id='0'><property name='SpawnerMap'><item key='a'>"
       "<reference category='ObjectClass'><object type='SpawnInfo' id='1'>" +
           archetype(in_place_a) + archetype(in_place_b) + "</object></reference></item></property></object>",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vix::stream::StringInputStream input(vix::PieceString(c.text.data(), c.text.size()));
    vix::reflect::serialize::XMLDeserializer reader(input);
    vix::rtti::ICastable* instance = nullptr;
    bool read = false;
    const std::string printed = comptest::CaptureOutput(
        [&] { read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance); });
    EXPECT_TRUE(read) << printed;
    delete dynamic_cast<vix::Object*>(instance);
    size_t readers_own = 0;
    for (size_t position = 0; position < reader.Objects().size(); ++position)
      if (reader.Objects().IsReaders(position)) {
        ++readers_own;
        delete reader.Objects()[position];
      }
    EXPECT_EQ(readers_own, c.readers_own) << printed;
  }
}

} // namespace
