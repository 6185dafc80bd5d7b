// Every game event class against the index: registration, properties in
// order, factory defaults (also when read from a file without properties)
// and the clone.
#include "world_testing.h"

#include "testing/chsm_testing.h"
#include "common/events/animation_events.h"
#include "common/events/collision_events.h"
#include "common/events/control_events.h"
#include "common/events/health_events.h"
#include "common/events/motion_events.h"
#include "common/events/script_events.h"
#include "common/events/sound_events.h"
#include "common/events/spawn_events.h"
#include "common/events/surface_events.h"
#include "common/events/timer_events.h"
#include "testing/ent_test_classes.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectProperty.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tolv::ent;
using namespace tolv::ent::event;

// Readable names for the last argument of Row. This one marks a class that brings its own Clone,
// which must print nothing.
constexpr bool kOwn = true;
// Marks a class left to the general clone, which announces itself with a "slowclone" line.
constexpr bool kGeneric = false;

// One event class: the values expected of it, written by hand in the table, beside what the class
// itself declares, so that tests can compare the two. The two function pointers hide the concrete
// type, which lets one loop handle all rows.
struct EventRow {
  const vix::rtti::Class* clazz;
  std::string name;
  std::vector<std::string> properties; // in registration order
  std::string defaults;                // DumpFields of a default event
  // The expectation from the table; the member after it holds the class's own kOwnClone.
  bool own_clone;
  bool declared_own_clone;
  // Gathered from VisitFields, in the order the class visits its properties.
  std::vector<std::string> declared_properties;
  // Prints the fields as "Name=value;" texts. Comparing these strings stands in for comparing
  // objects field by field.
  std::string (*dump)(const vix::Object*);
  // Changes the fields to other values; the entity is there for fields that point to one.
  void (*scramble)(vix::Object*, vix::ent::Entity*);
};

// Builds a row for class X. The caller gives the expectations; the class pointer, the clone flag
// and the declared properties are read from X itself.
template <typename X>
EventRow Row(const char* name, std::vector<std::string> properties, const char* defaults,
             bool own) {
  std::vector<std::string> declared;
  // The visitor is called for each field with a tag, the name and further arguments it ignores.
  // Only fields with the property tag are collected. KnockedbackEvent shows the difference: its
  // defaults list Position, BaseDist and ExcessDamage, yet only Position is a property.
  X::VisitFields([&](auto tag, const char* field, auto...) {
    if constexpr (std::is_same_v<decltype(tag), PropertyFieldTag>)
      declared.push_back(field);
  });
  // The values are matched to the members of EventRow by position. The two bools stand side by
  // side, so swapping them would still compile and exchange expected and declared.
  return {X::GetClassStatic(),
          name,
          std::move(properties),
          defaults,
          own,
          X::kOwnClone,
          std::move(declared),
          [](const vix::Object* object) {
            // Without captures the lambda converts to a plain function pointer. Its object must
            // really be an X, as the result of the downcast is dereferenced directly.
            return worldtest::DumpFields(*vix::rtti::downcast<const X*>(object));
          },
          [](vix::Object* object, vix::ent::Entity* entity) {
            worldtest::ScrambleFields(*vix::rtti::downcast<X*>(object), entity);
          }};
}

// The table is built on the first call and shared by all later ones. A new event class needs a row
// here, and the two counts in the first test have to follow. Defaults may name more fields than
// the property list does: CollisionEndEvent has no property but three fields. HealthStatusEvent
// expects "(null)" for its name where other classes expect an empty text.
const std::vector<EventRow>& Rows() {
  static const std::vector<EventRow> sRows = {
      Row<ActivateTriggerEvent>("ActivateTriggerEvent", {"Trigger", "Activate"},
                                "Trigger=;Activate=true;", kGeneric),
      Row<CollisionEvent>(
          "CollisionEvent",
          {"SourceEntity", "SourceCollisionPrimitiveKey", "DestCollisionPrimitiveKey"},
          "SourceEntity=null;SourceCollisionPrimitiveKey=;DestCollisionPrimitiveKey=;", kOwn),
      Row<CollisionEndEvent>(
          "CollisionEndEvent", {},
          "SourceEntity=null;SourceCollisionPrimitiveKey=;DestCollisionPrimitiveKey=;", kOwn),
      Row<RestoreHealthEvent>("RestoreHealthEvent", {}, "", kGeneric),
      Row<EnableDamageEvent>("EnableDamageEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<KnockedbackEvent>("KnockedbackEvent", {"Position"},
                            "Position=(0,0,0);BaseDist=200;ExcessDamage=0;", kOwn),
      Row<PlaySoundEvent>("PlaySoundEvent", {"SoundName"}, "SoundName=;", kOwn),
      Row<StopSoundEvent>("StopSoundEvent", {"SoundName"}, "SoundName=;", kOwn),
      Row<EnableCollisionEvent>("EnableCollisionEvent", {"Name", "Enable"}, "Name=;Enable=true;",
                                kOwn),
      Row<StartScriptEvent>("StartScriptEvent", {"Name"}, "Name=;", kGeneric),
      Row<StartScriptsEvent>("StartScriptsEvent", {"Name"}, "Name=;", kOwn),
      Row<StopScriptEvent>("StopScriptEvent", {"Name"}, "Name=;", kGeneric),
      Row<StopScriptsEvent>("StopScriptsEvent", {"Name"}, "Name=;", kGeneric),
      Row<FloorCollisionEvent>("FloorCollisionEvent", {}, "", kOwn),
      Row<WallCollisionEvent>("WallCollisionEvent", {}, "", kOwn),
      Row<PlayAnimationEvent>(
          "PlayAnimationEvent", {"MaskName", "Name", "Priority", "Speed", "InterpDuration", "Loop"},
          "MaskName=;Name=;Priority=0;Speed=1;InterpDuration=0;Loop=true;", kOwn),
      Row<ChangeAnimationSpeedEvent>("ChangeAnimationSpeedEvent", {"Speed"}, "Speed=1;", kGeneric),
      Row<AnimationPriority>("AnimationPriority", {"Name", "Priority"}, "Name=;Priority=0;", kOwn),
      Row<MaskPriority>("MaskPriority", {"MaskName", "Priority"}, "MaskName=;Priority=0;",
                        kGeneric),
      Row<PriorityEvent>("PriorityEvent", {"Priority"}, "Priority=0;", kGeneric),
      Row<AnimFinishEvent>("AnimFinishEvent", {"Name"}, "Name=;", kOwn),
      Row<SetPositionEvent>("SetPositionEvent", {"Position"}, "Position=(0,0,0);", kGeneric),
      Row<SetVelocityEvent>("SetVelocityEvent", {"Velocity"}, "Velocity=(0,0,0);", kGeneric),
      Row<AddImpulseEvent>("AddImpulseEvent", {"Impulse"}, "Impulse=(0,0,0);", kGeneric),
      Row<SetHeadingEvent>("SetHeadingEvent", {"Heading"}, "Heading=0;", kGeneric),
      Row<SetAngularVelocityEvent>("SetAngularVelocityEvent", {"AngularVelocity"},
                                   "AngularVelocity=0;", kGeneric),
      Row<AddAngularImpulseEvent>("AddAngularImpulseEvent", {"AngularImpulse"},
                                  "AngularImpulse=0;", kGeneric),
      Row<SetMotiveToHeadingEvent>("SetMotiveToHeadingEvent", {"MotiveSpeed"}, "MotiveSpeed=0;",
                                   kGeneric),
      Row<SetMotiveEvent>("SetMotiveEvent", {"Motive"}, "Motive=(0,0,0);", kGeneric),
      Row<PreserveMomentumEvent>("PreserveMomentumEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<StopMotionEvent>("StopMotionEvent", {}, "", kOwn),
      Row<EnableMotiveEvent>("EnableMotiveEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<ApplyGravityEvent>("ApplyGravityEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<EnableCineControllableEvent>("EnableCineControllableEvent", {"Enable"}, "Enable=true;",
                                       kOwn),
      Row<JumpImpulseEvent>("JumpImpulseEvent", {}, "", kGeneric),
      Row<DashEvent>("DashEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<StartTimerEvent>("StartTimerEvent", {"Name", "Time", "Restart"},
                           "Name=;Time=0;Restart=true;", kOwn),
      Row<StopTimerEvent>("StopTimerEvent", {"Name"}, "Name=;", kGeneric),
      Row<EnableInputControllableEvent>("EnableInputControllableEvent", {"Enable"},
                                        "Enable=true;", kOwn),
      Row<EnableQuestionMarkEvent>("EnableQuestionMarkEvent", {}, "", kGeneric),
      Row<EnableExclamationPointEvent>("EnableExclamationPointEvent", {}, "", kGeneric),
      Row<DisablePromptEvent>("DisablePromptEvent", {}, "", kGeneric),
      Row<RumbleEvent>("RumbleEvent", {}, "", kOwn),
      Row<GroundControlEvent>("GroundControlEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<SpawnEvent>("SpawnEvent", {"Name"}, "Name=;", kOwn),
      Row<StartParticlesEvent>("StartParticlesEvent", {"Name"}, "Name=;", kGeneric),
      Row<StopParticlesEvent>("StopParticlesEvent", {"Name"}, "Name=;", kGeneric),
      Row<FallCollisionEvent>("FallCollisionEvent", {}, "", kOwn),
      Row<HealthEvent>("HealthEvent", {"Health"}, "Health=0;", kOwn),
      Row<ClampFaceEvent>("ClampFaceEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<AirControlEvent>("AirControlEvent", {"Enable"}, "Enable=true;", kOwn),
      Row<KnockedbackImpulseEvent>("KnockedbackImpulseEvent", {}, "", kOwn),
      Row<KilledEvent>("KilledEvent", {}, "", kOwn),
      Row<HurtEvent>("HurtEvent", {}, "", kOwn),
      Row<HealedEvent>("HealedEvent", {}, "", kOwn),
      Row<HealthStatusEvent>("HealthStatusEvent", {}, "Name=(null);Status=1;", kOwn),
      Row<TimerExpiredEvent>("TimerExpiredEvent", {"Name"}, "Name=;", kOwn),
  };
  return sRows;
}

class EventClassesTest : public ::testing::Test {
protected:
  // Runs before each test, since looking a class up by name and reading XML both depend on the
  // registered classes.
  void SetUp() override {
    worldtest::InitializeOnce();
    enttest::InitializeClassesOnce();
  }
};

// Goes through the registered factory and not a constructor, so the tests see what a loader would
// get. The caller owns the result.
std::unique_ptr<vix::Object> Create(const EventRow& row) {
  return std::unique_ptr<vix::Object>(static_cast<vix::Object*>(row.clazz->CreateObject()));
}

TEST_F(EventClassesTest, TheTableListsEveryLinkedClassOnce) {
  // Sets of class pointers: insert reports a repeated class on either side, and comparing the sets
  // finds a class that one side lacks.
  std::set<const vix::rtti::Class*> linked, listed;
  for (const vix::rtti::Class* clazz : tolv::WorldEventClasses())
    EXPECT_TRUE(linked.insert(clazz).second) << clazz->Name().c_str();
  for (const EventRow& row : Rows())
    EXPECT_TRUE(listed.insert(row.clazz).second) << row.name;
  EXPECT_EQ(linked, listed);
  // The sets would still agree if a class vanished from both; the fixed number catches that.
  EXPECT_EQ(listed.size(), 57u);
  int generic = 0;
  for (const EventRow& row : Rows())
    generic += row.own_clone ? 0 : 1;
  // 23 rows use the general clone, which leaves 57 - 23 = 34 with their own.
  EXPECT_EQ(generic, 23);
}

TEST_F(EventClassesTest, EveryClassIsRegisteredWithItsPropertiesInOrder) {
  for (const EventRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(row.clazz->Name().c_str(), row.name.c_str());
    EXPECT_EQ(vix::rtti::Class::FindClass(vix::PieceString(row.name.c_str())), row.clazz);
    // Each event derives directly from Event as far as the registry goes, CollisionEndEvent
    // included, which therefore does not count as a CollisionEvent.
    EXPECT_EQ(row.clazz->Parent(), vix::event::Event::GetClassStatic());
    EXPECT_TRUE(row.clazz->HasFactory());
    EXPECT_EQ(row.declared_own_clone, row.own_clone);
    // This is where the order is checked, as the vectors must match element by element. The
    // description below is tested only for its size and for each name being found.
    EXPECT_EQ(row.declared_properties, row.properties);

    const auto& description = static_cast<const vix::object::ObjectClass*>(row.clazz)->Description();
    // Together with the lookups below this rules out a registered property that the table does not
    // know.
    EXPECT_EQ(description.Properties().size(), row.properties.size());
    for (const std::string& name : row.properties) {
      const vix::reflect::IObjectProperty* property =
          description.FindProperty(vix::ConstString(name.c_str()));
      // An ASSERT, because the property is dereferenced right after it.
      ASSERT_NE(property, nullptr) << name;
      // Only the sound events have a property of this name. It must carry exactly one annotation
      // and the others none.
      const bool annotated = name == "SoundName";
      EXPECT_EQ(property->Annotations().size(), annotated ? 1u : 0u) << name;
      if (annotated) {
        EXPECT_STREQ(property->GetAnnotation(vix::ConstString("ged.userchoice.delegate")).c_str(),
                     "AudioEventChoiceDelegate");
      }
    }
  }
}

TEST_F(EventClassesTest, TheFactoryAndAFileWithoutPropertiesGiveTheDefaults) {
  for (const EventRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<vix::Object> made = Create(row);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(row.dump(made.get()), row.defaults);

    std::string printed;
    // The smallest document that names the class, with no property inside. What is printed while
    // reading is collected as well.
    std::unique_ptr<vix::Object> read(
        enttest::ReadXml("<object type='" + row.name + "' id='0'>\n</object>\n", &printed));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetClass(), row.clazz);
    // Same text as from the factory: reading must not touch a field the file leaves out.
    EXPECT_EQ(row.dump(read.get()), row.defaults);
    // Leaving out properties is normal and must not cause a message.
    EXPECT_EQ(printed, "");
  }
}

TEST_F(EventClassesTest, AFixtureFileWithoutPropertiesGivesTheDefaults) {
  // The same rule as above, this time through LoadObject and a file on disk.
  std::unique_ptr<vix::Object> read(
      vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/events/play_animation_bare.qsx").c_str()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(worldtest::DumpFields(*vix::rtti::downcast<PlayAnimationEvent*>(read.get())),
            "MaskName=;Name=;Priority=0;Speed=1;InterpDuration=0;Loop=true;");
}

TEST_F(EventClassesTest, AFixtureFileSetsThePropertiesItGives) {
  std::unique_ptr<vix::Object> read(
      vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/events/play_animation.qsx").c_str()));
  ASSERT_NE(read, nullptr);
  // Five of the six values differ from the defaults, so they can only come from the file. Speed=1
  // equals the default and proves nothing by itself.
  EXPECT_EQ(worldtest::DumpFields(*vix::rtti::downcast<PlayAnimationEvent*>(read.get())),
            "MaskName=upper;Name=attack2;Priority=3;Speed=1;InterpDuration=0.25;Loop=false;");
}

TEST_F(EventClassesTest, AClonePrintsOnlyForGenericClassesAndEqualsTheOriginal) {
  vix::ent::SceneInst scene;
  vix::ent::EntData data;
  // Scrambling needs an entity whose address can be stored in an event. It is declared outside the
  // loop, so it outlives the events that point to it.
  vix::ent::Entity entity(&data, &scene);
  for (const EventRow& row : Rows()) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<vix::Object> original = Create(row);
    row.scramble(original.get(), &entity);
    const std::string fields = row.dump(original.get());
    // Classes without fields have nothing to change. For the rest the scrambled text must differ
    // from the defaults; otherwise a clone that copied nothing would pass too.
    if (!row.defaults.empty()) {
      EXPECT_NE(fields, row.defaults);
    }

    // The capture covers the clone call alone, so other output cannot disturb the comparison with
    // the empty string.
    testing::internal::CaptureStdout();
    std::unique_ptr<vix::Object> clone(original->Clone());
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone.get(), original.get());
    // The clone must have the full class of its original, even though it is made through the base
    // type.
    EXPECT_EQ(clone->GetClass(), row.clazz);
    EXPECT_EQ(row.dump(clone.get()), fields);
    // For StopTimerEvent, a general one, the whole output has to be "slowclone
    // class<StopTimerEvent>" and a line end; for StopSoundEvent it has to be empty.
    EXPECT_EQ(printed, row.own_clone ? "" : "slowclone class<" + row.name + ">\n");
  }
}

TEST_F(EventClassesTest, KnockedbackHiddenFieldsSurviveTheCloneButNeverAFile) {
  // 350 and 12.5 differ from the defaults 200 and 0, so a lost field shows. Both are exact as
  // floats, which allows the plain equality checks below.
  KnockedbackEvent hit(vix::TVector3<float>(1, 2, 3), 350.0f, 12.5f);
  std::unique_ptr<KnockedbackEvent> clone(vix::rtti::downcast<KnockedbackEvent*>(hit.Clone()));
  EXPECT_EQ(clone->GetPosition(), vix::TVector3<float>(1, 2, 3));
  EXPECT_EQ(clone->GetBaseDist(), 350.0f);
  EXPECT_EQ(clone->GetExcessDamage(), 12.5f);

  // Only the property is written; neither hidden field may even be mentioned.
  const std::string text = enttest::WriteXml(hit);
  EXPECT_NE(text.find("Position"), std::string::npos) << text;
  EXPECT_EQ(text.find("BaseDist"), std::string::npos) << text;
  EXPECT_EQ(text.find("ExcessDamage"), std::string::npos) << text;
  std::unique_ptr<vix::Object> read(enttest::ReadXml(text));
  ASSERT_NE(read, nullptr);
  // After the way through the file the position is kept, while 350 and 12.5 have fallen back to
  // 200 and 0.
  EXPECT_EQ(worldtest::DumpFields(*vix::rtti::downcast<KnockedbackEvent*>(read.get())),
            "Position=(1,2,3);BaseDist=200;ExcessDamage=0;");
}

TEST_F(EventClassesTest, ACollisionEndEventReadsEmptyButItsCloneCopiesAllThree) {
  std::string printed;
  // The fixture folder is a neighbour of the events folder, hence the step up in the path.
  std::unique_ptr<vix::Object> read(enttest::ReadXml(chsmtest::ReadFixture("../events/collision_end.qsx"), &printed));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(worldtest::DumpFields(*vix::rtti::downcast<CollisionEndEvent*>(read.get())),
            "SourceEntity=null;SourceCollisionPrimitiveKey=;DestCollisionPrimitiveKey=;");
  // The event has no properties, so the ones in the file are reported, not taken over, and all
  // three fields stay at their defaults.
  EXPECT_NE(printed.find("a CollisionEndEvent has no property"), std::string::npos) << printed;

  vix::ent::SceneInst scene;
  vix::ent::EntData data;
  vix::ent::Entity other(&data, &scene);
  CollisionEndEvent ended(&other, "attack", "body");
  // Writing leaves the key out just as reading ignores it, so these fields exist in memory only.
  EXPECT_EQ(enttest::WriteXml(ended).find("attack"), std::string::npos);
  std::unique_ptr<CollisionEndEvent> clone(vix::rtti::downcast<CollisionEndEvent*>(ended.Clone()));
  // The clone points to the same entity and does not make one of its own.
  EXPECT_EQ(clone->GetSourceEntity(), &other);
  EXPECT_STREQ(clone->GetSourceCollisionPrimitiveKey().c_str(), "attack");
  EXPECT_STREQ(clone->GetDestCollisionPrimitiveKey().c_str(), "body");
}

TEST_F(EventClassesTest, ValueConstructorsAndAccessorsKeepEveryField) {
  // Each argument differs from its default, so one that is dropped or put into the wrong field
  // changes the text.
  PlayAnimationEvent play("upper", "run", 3, 2.0f, 0.25f, false);
  EXPECT_EQ(worldtest::DumpFields(play),
            "MaskName=upper;Name=run;Priority=3;Speed=2;InterpDuration=0.25;Loop=false;");

  // A pooled string is kept as it is; a text is interned.
  const vix::PoolString door = vix::AddPooledString("door");
  // EXPECT_EQ on two C strings compares the pointers, not the characters. It passes only if the
  // event refers to the pooled text itself.
  EXPECT_EQ(SpawnEvent(door).GetName().c_str(), door.c_str());
  // Here a plain literal goes in, and the same address must come out, because interning "door"
  // again finds the entry that is already pooled.
  EXPECT_EQ(StartTimerEvent("door", 1.5f, false).GetName().c_str(), door.c_str());

  CollisionEvent contact;
  vix::ent::SceneInst scene;
  vix::ent::EntData data;
  vix::ent::Entity source(&data, &scene);
  // The setters are checked on an event that starts with a null entity and empty keys.
  contact.SetSourceEntity(&source);
  contact.SetSourceCollisionPrimitiveKey(vix::AddPooledString("attack1"));
  contact.SetDestCollisionPrimitiveKey(vix::AddPooledString("body"));
  EXPECT_EQ(contact.GetSourceEntity(), &source);
  EXPECT_STREQ(contact.GetSourceCollisionPrimitiveKey().c_str(), "attack1");
  EXPECT_STREQ(contact.GetDestCollisionPrimitiveKey().c_str(), "body");

  HealthStatusEvent status(vix::AddPooledString("half"), 3);
  // Both values differ from the default "(null)" and 1.
  EXPECT_EQ(worldtest::DumpFields(status), "Name=half;Status=3;");
  // False is given because true is the default and would not show that the argument arrives.
  ActivateTriggerEvent clear("/Machine/Trigger/Open", false);
  EXPECT_EQ(worldtest::DumpFields(clear), "Trigger=/Machine/Trigger/Open;Activate=false;");
}

} // namespace
