// Animation sequence tables: which events a span of frames delivers, in
// which order, and the tables read from an object file.
#include "anim_fixtures.h"
#include "vix/object/LoadObject.h"

#include "common/events/animation_events.h"
#include "common/events/timer_events.h"
#include "vix/object/Event.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tolv::ent::AnimSeqTable;

// Keeps the names of the events it is told about.
class NameListener : public vix::event::EventListener {
public:
  bool Notify(const vix::event::Event* event) override {
    std::string name = "?";
    if (auto* finish = dynamic_cast<const tolv::ent::event::AnimFinishEvent*>(event))
      name = finish->GetName().c_str();
    if (auto* timer = dynamic_cast<const tolv::ent::TimerExpiredEvent*>(event))
      name = timer->GetName().c_str();
    names += (names.empty() ? "" : " ") + name;
    return true;
  }
  std::string names;
};

std::string Fire(const AnimSeqTable& table, float from, float to) {
  NameListener listener;
  table.FireEvents(from, to, &listener);
  return listener.names;
}

TEST(AnimSeqTable, SpansDeliverTheKeysCrossedLeavingTheDepartureOut) {
  std::unique_ptr<AnimSeqTable> table(animfix::MakeTable(
      {{5.0f, "five"}, {10.0f, "ten"}, {15.0f, "fifteen"}, {7.0f, "a"}, {7.0f, "b"}, {0.0f, "zero"}}));
  struct Case {
    float from, to;
    const char* want;
  } cases[] = {
      {4.0f, 10.0f, "five a b ten"},
      {5.0f, 9.0f, "a b"},
      {9.0f, 10.0f, "ten"},
      {6.0f, 8.0f, "a b"},
      {8.0f, 6.0f, "b a"},
      {12.0f, 3.0f, "ten b a five"},
      {12.0f, -1.0f, "ten b a five zero"},
      {3.0f, 3.0f, ""},
      {7.0f, 7.0f, ""},
      {15.0f, 30.0f, ""},
      {0.0f, 0.5f, ""},
      {-1.0f, 0.0f, "zero"},
      {15.0f, 14.0f, ""},
      {16.0f, 15.0f, "fifteen"},
      {0.0f, -5.0f, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fire(*table, c.from, c.to), c.want) << c.from << " -> " << c.to;
}

TEST(AnimSeqTable, AnEmptyTableOrNoListenerDeliversNothing) {
  AnimSeqTable empty;
  EXPECT_EQ(Fire(empty, 0.0f, 100.0f), "");
  EXPECT_EQ(Fire(empty, 100.0f, 0.0f), "");
  std::unique_ptr<AnimSeqTable> table(animfix::MakeTable({{1.0f, "one"}}));
  table->FireEvents(0.0f, 2.0f, nullptr);
}

// The data's tables come from the file, keep equal keys in file order, and
// belong to the data (the sanitizer build sees them freed with it).
TEST(AnimSeqTable, TablesReadFromAnObjectFileKeepTheFileOrder) {
  comptest::InitializeOnce();
  std::unique_ptr<vix::Object> loaded;
  comptest::CaptureOutput([&] {
    loaded.reset(vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/animatable.qsx").c_str()));
  });
  auto* data = dynamic_cast<tolv::ent::SimpleAnimatableData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  const auto& tables = data->GetAnimSeqTableMap();
  auto walk = tables.find(comptest::P("walk"));
  ASSERT_NE(walk, tables.end());
  EXPECT_EQ(Fire(*walk->second, 0.0f, 60.0f), "step_left land step_right");
  EXPECT_EQ(Fire(*walk->second, 60.0f, 0.0f), "step_right land step_left");
  EXPECT_EQ(data->GetAnimMaskMap().size(), 2u);
  EXPECT_EQ(data->GetAnimationMap().size(), 3u);
}

// A table owns its events: an entry may name by back reference an event the
// same table holds (one event at two times), but not another table's, which
// is left out with a line. Held by both, the event was deleted twice; held by
// a table the reader gave up (its file damaged further on), it was deleted
// while the other table still sent it.
TEST(AnimSeqTable, ABackReferenceToAnotherTablesEventIsLeftOut) {
  comptest::InitializeOnce();
  auto event = [](int id, const char* name) {
    return std::string("<reference category='ObjectClass'><object type='AnimFinishEvent' id='") +
           std::to_string(id) + "'><property name='Name'>\"" + name + "\"</property></object></reference>";
  };
  const std::string walk = "<object type='SimpleAnimatableData' id='0'><property name='AnimSeqTableMap'>"
                           "<item key='walk'><reference category='ObjectClass'><object type='AnimSeqTable' id='1'>"
                           "<property name='EventTable'><item key='10'>" +
                           event(2, "step") +
                           "</item><item key='20'><backreference id='2'/></item></property></object></reference>"
                           "</item>";
  const std::string attack = "<reference category='ObjectClass'><object type='AnimSeqTable' id='3'>"
                             "<property name='EventTable'><item key='5'><backreference id='2'/></item>"
                             "<item key='8'>" +
                             event(4, "swing") + "</item></property></object></reference></item></property></object>";
  // Under the walk's key again, the second table is refused by the map, which
  // fails the file: the reader gives up the table, then the data with the
  // first table.
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  const Case cases[] = {{"two tables", walk + "<item key='attack'>" + attack, true},
                        {"second table refused", walk + "<item key='walk'>" + attack, false}};
  const std::string leftOut = "the \"EventTable\" of a AnimSeqTable owns what it holds: a back reference to an "
                              "object held elsewhere is refused, and it keeps what it had\n";
  for (const Case& c : cases) {
    vix::rtti::ICastable* instance = nullptr;
    bool read = false;
    const std::string printed = comptest::CaptureOutput([&] {
      vix::stream::StringInputStream input(vix::PieceString(c.text.data(), c.text.size()));
      vix::reflect::serialize::XMLDeserializer reader(input);
      read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    });
    std::unique_ptr<vix::Object> loaded(dynamic_cast<vix::Object*>(instance));
    EXPECT_EQ(read, c.read) << c.name << ": " << printed;
    const size_t end = printed.find('\n');
    ASSERT_NE(end, std::string::npos) << c.name;
    EXPECT_EQ(printed.compare(0, 7, "ERROR: "), 0) << printed;
    EXPECT_TRUE(printed.substr(0, end + 1).ends_with(leftOut)) << c.name << ": " << printed;
    auto* data = dynamic_cast<tolv::ent::SimpleAnimatableData*>(loaded.get());
    ASSERT_EQ(data != nullptr, c.read) << c.name;
    if (data == nullptr)
      continue; // (the sanitizer build sees each event deleted once)
    const auto& tables = data->GetAnimSeqTableMap();
    auto walkTable = tables.find(comptest::P("walk"));
    auto attackTable = tables.find(comptest::P("attack"));
    ASSERT_NE(walkTable, tables.end());
    ASSERT_NE(attackTable, tables.end());
    EXPECT_EQ(Fire(*walkTable->second, 0.0f, 30.0f), "step step");
    EXPECT_EQ(attackTable->second->GetEventTable().size(), 1u);
    EXPECT_EQ(Fire(*attackTable->second, 0.0f, 30.0f), "swing");
  }
}

} // namespace
