// Keyed tables of component data in the object files: every table kind the
// components use written in the XML and binary forms and read back, the
// item forms of keys and values, equal keys of multi-key tables in file
// order, damaged tables (an "ERROR: " line and a failed read, never a stop)
// and the stops of the element accessors.
#include "component_harness.h"
#include "map_roundtrip.h"

#include "common/components/animate/AnimSeqTable.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/TimerControllable.h"
#include "common/components/control/Variables.h"
#include "common/events/timer_events.h"
#include "testing/death.h"
#include "vix/asset/Asset.h"
#include "vix/file/path.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/DirectObjectMapProperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace maptest {

// Table kinds of the components that have no data class of their own here:
// float keys (health thresholds, sequence events), paths (script files) and
// owned event objects, all multi-key.
class MapKinds : public vix::rtti::RTTI<MapKinds, vix::Object> {
public:
  static void Describe();
  MapKinds()
      : mThresholds(vix::EKEYPOLICY_MULTILUT), mScripts(vix::EKEYPOLICY_MULTILUT),
        mEvents(vix::EKEYPOLICY_MULTILUT) {}
  // One event may stand under several keys, as the shared event in Kinds() does. The set reduces
  // the entries to distinct pointers, so it is deleted once; the null entry needs no test because
  // deleting null does nothing.
  ~MapKinds() override {
    std::set<vix::event::Event*> owned;
    for (auto& entry : mEvents)
      owned.insert(entry.second);
    for (vix::event::Event* event : owned)
      delete event;
  }

  vix::vixlut<float, vix::PoolString> mThresholds;
  vix::vixlut<vix::PoolString, vix::file::Path> mScripts;
  vix::vixlut<float, vix::event::Event*> mEvents;
};

// The names given here are the ones the object files use in their property tags, so the XML texts
// in the tests below depend on them.
void MapKinds::Describe() {
  using vix::reflect::DirectObjectMapPropertyType;
  auto& d = GetClassStatic()->Description();
  d.AddProperty("Thresholds", new DirectObjectMapPropertyType<decltype(mThresholds)>(&MapKinds::mThresholds));
  d.AddProperty("Scripts", new DirectObjectMapPropertyType<decltype(mScripts)>(&MapKinds::mScripts));
  d.AddProperty("Events", new DirectObjectMapPropertyType<decltype(mEvents)>(&MapKinds::mEvents));
}

} // namespace maptest

// Stands outside the namespaces and names the class in full. "TestMapKinds" is the type name in
// the object files, and the hand-written files below use it to create this class.
VIX_RTTI_IMPLEMENT(maptest::MapKinds, "TestMapKinds");

namespace {

using comptest::P;
using maptest::MapKinds;
using tolv::ent::AudioStreamComponentData;
using tolv::ent::TimerControllableData;
using tolv::ent::VariablesComponentData;
using vix::lev2::AudioStream;

// An unset string gets a text of its own, so a value that was written as "" and came back unset
// would show up as a difference.
std::string Text(const vix::PoolString& s) { return s.IsSet() ? s.c_str() : "(null)"; }
std::string Text(float f) {
  char buffer[32];
  // The shortest usual form with six significant digits: 0.125 stays "0.125", and 1e-3 becomes
  // "0.001".
  std::snprintf(buffer, sizeof(buffer), "%g", double(f));
  return buffer;
}
std::string Text(const vix::file::Path& p) { return p.c_str(); }
std::string Text(const vix::Object* object) {
  // Must come first: a dynamic_cast of null gives null, so a missing value would otherwise fall
  // through both casts and be reported as "object".
  if (object == nullptr)
    return "null";
  if (auto* expired = dynamic_cast<const tolv::ent::TimerExpiredEvent*>(object))
    return "expired(" + Text(expired->GetName()) + ")";
  if (auto* asset = dynamic_cast<const vix::asset::Asset*>(object))
    return "asset(" + Text(asset->GetName()) + ")";
  return "object";
}
// Lists the entries as "key=value;" in the table's own order, so comparing two dumps checks the
// order as well as the contents. The countdown timers, inserted as b, a, c, give
// "a=2;b=0.125;c=0.001;".
template <typename M> std::string Dump(const M& map) {
  std::string out;
  for (const auto& entry : map)
    out += Text(entry.first) + "=" + Text(entry.second) + ";";
  return out;
}

// Like Dump, but with the events of each inner table in brackets. An empty inner table shows as
// "[]" and a missing one as "null", so the two cannot be mistaken for each other. The "walk" entry
// below becomes "walk=[3=expired(first);3=expired(second);12.5=expired(late);];".
std::string DumpTables(const tolv::ent::SimpleAnimatableData::AnimSeqTableMap& tables) {
  std::string out;
  for (const auto& entry : tables)
    out += Text(entry.first) + "=" + (entry.second != nullptr ? "[" + Dump(entry.second->GetEventTable()) + "]" : "null") + ";";
  return out;
}

AudioStream* DeclaredStream(const char* name) { return vix::asset::DeclareAsset<AudioStream>(name); }

struct Kind {
  const char* name;
  std::function<vix::Object*()> make;
  // Casts the object to the class that `make` creates without checking it, so it may be given only
  // objects of that class.
  std::function<std::string(const vix::Object&)> dump;
};

// The order of the first four entries matters: ItemFormsInTheXmlForm picks them by index. A new
// kind belongs after them.
std::vector<Kind> Kinds() {
  return {
      {"VariablesComponentData",
       [] {
         auto* data = new VariablesComponentData();
         // The key and the value carry the characters that XML has to escape, so a missing escape
         // or a missing unescape changes the dump or breaks the read.
         data->GetVariableMap().insert(P("it's <a> & b"), P("say \"hi\" & <bye>"));
         data->GetVariableMap().insert(P("count"), P("7"));
         data->GetVariableMap().insert(P("empty"), P(""));
         return data;
       },
       [](const vix::Object& o) { return Dump(static_cast<const VariablesComponentData&>(o).GetVariableMap()); }},
      {"TimerControllableData",
       [] {
         auto* data = new TimerControllableData();
         data->GetCountdownTimers().insert(P("b"), 0.125f);
         data->GetCountdownTimers().insert(P("a"), 2.0f);
         data->GetCountdownTimers().insert(P("c"), 1e-3f);
         return data;
       },
       [](const vix::Object& o) { return Dump(static_cast<const TimerControllableData&>(o).GetCountdownTimers()); }},
      {"AudioStreamComponentData",
       [] {
         auto* data = new AudioStreamComponentData();
         data->GetStreamMap().insert(P("theme"), DeclaredStream("data://audio/streams/rt_theme"));
         // Two keys name the same stream, and a third has no stream at all, which has to come back
         // as null and not as a dropped entry.
         data->GetStreamMap().insert(P("again"), DeclaredStream("data://audio/streams/rt_theme"));
         data->GetStreamMap().insert(P("none"), nullptr);
         return data;
       },
       [](const vix::Object& o) { return Dump(static_cast<const AudioStreamComponentData&>(o).GetStreamMap()); }},
      {"MapKinds",
       [] {
         auto* data = new MapKinds();
         data->mThresholds.insert(50.0f, P("half"));
         data->mThresholds.insert(25.0f, P("quarter"));
         data->mThresholds.insert(50.0f, P("second half"));
         data->mThresholds.insert(-0.5f, P("below"));
         data->mScripts.insert(P("startup"), vix::file::Path("data://scripts/a.scr"));
         data->mScripts.insert(P("startup"), vix::file::Path("data://scripts/b.scr"));
         data->mScripts.insert(P("idle"), vix::file::Path("data://scripts/idle.scr"));
         // Placed under 0.5 and again under 1.0. The first meeting writes the event itself and the
         // second a reference back to it, so the reader has to return one object for both keys.
         auto* shared = new tolv::ent::TimerExpiredEvent("shared");
         data->mEvents.insert(0.5f, shared);
         data->mEvents.insert(0.5f, new tolv::ent::TimerExpiredEvent("second"));
         data->mEvents.insert(1.0f, shared);
         data->mEvents.insert(2.0f, nullptr);
         return data;
       },
       [](const vix::Object& o) {
         const auto& kinds = static_cast<const MapKinds&>(o);
         // The text of two equal events is the same, so sharing is checked on the pointers:
         // entries 0 and 2 are the shared event, entry 1 is "second". The size is tested first
         // because the round trip also dumps an empty object, which has no such entries.
         std::string out = Dump(kinds.mThresholds) + "|" + Dump(kinds.mScripts) + "|" + Dump(kinds.mEvents);
         // A value met twice is read back as one object.
         if (kinds.mEvents.size() == 4 && kinds.mEvents[0].second != kinds.mEvents[2].second)
           out += "|shared value read twice";
         return out;
       }},
      {"SimpleAnimatableData",
       [] {
         auto* data = new tolv::ent::SimpleAnimatableData();
         data->GetAnimationMap().insert(P("walk"), vix::asset::DeclareAsset<vix::lev2::XgmAnim>("data://anims/rt_walk"));
         data->GetAnimationMap().insert(P("idle"), nullptr);
         auto* table = new tolv::ent::AnimSeqTable();
         // The latest event goes in first and two events share the time 3, which tests both the
         // sorting by key and the order among equal keys inside a nested table.
         table->GetEventTable().insert(12.5f, new tolv::ent::TimerExpiredEvent("late"));
         table->GetEventTable().insert(3.0f, new tolv::ent::TimerExpiredEvent("first"));
         table->GetEventTable().insert(3.0f, new tolv::ent::TimerExpiredEvent("second"));
         data->GetAnimSeqTableMap().insert(P("walk"), table);
         // An empty table, not null: the reader has to create the object even though it has no
         // entries.
         data->GetAnimSeqTableMap().insert(P("idle"), new tolv::ent::AnimSeqTable());
         data->GetAnimMaskMap().insert(P("upper"), P("tree(chest)"));
         data->GetAnimMaskMap().insert(P("lower"), P("~upper"));
         return data;
       },
       [](const vix::Object& o) {
         const auto& data = static_cast<const tolv::ent::SimpleAnimatableData&>(o);
         return Dump(data.GetAnimationMap()) + "|" + DumpTables(data.GetAnimSeqTableMap()) + "|" +
                Dump(data.GetAnimMaskMap());
       }},
      {"ScriptControllableData",
       [] {
         auto* data = new tolv::ent::ScriptControllableData();
         // "b" is inserted before "a" under the same key, so a reader or table that sorted equal
         // keys by value would swap them.
         data->GetScriptMap().insert(P("startup"), vix::file::Path("data://script/b.qsc"));
         data->GetScriptMap().insert(P("idle"), vix::file::Path("data://script/idle.qsc"));
         data->GetScriptMap().insert(P("startup"), vix::file::Path("data://script/a.qsc"));
         return data;
       },
       [](const vix::Object& o) {
         return Dump(static_cast<const tolv::ent::ScriptControllableData&>(o).GetScriptMap());
       }},
  };
}

// The expected text is taken from the original object before anything is written, and the same
// function dumps what was read back. The two forms are tried one after the other on the same
// original, so writing must not change it.
TEST(MapRoundTrip, EveryTableKindInBothForms) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<vix::Object> original(kind.make());
    const std::string want = kind.dump(*original);
    for (bool xml : {true, false}) {
      SCOPED_TRACE(xml ? "XML" : "binary");
      const std::string bytes = xml ? maptest::WriteXml(*original) : maptest::WriteBinary(*original);
      maptest::ReadResult read = xml ? maptest::ReadXml(bytes) : maptest::ReadBinary(bytes);
      EXPECT_TRUE(read.ok) << read.printed;
      ASSERT_NE(read.object, nullptr);
      EXPECT_EQ(read.object->GetClass(), original->GetClass());
      EXPECT_EQ(kind.dump(*read.object), want);
      // An empty table writes its property and reads back empty.
      std::unique_ptr<vix::Object> empty(static_cast<vix::Object*>(original->GetClass()->CreateObject()));
      const std::string none = xml ? maptest::WriteXml(*empty) : maptest::WriteBinary(*empty);
      read = xml ? maptest::ReadXml(none) : maptest::ReadBinary(none);
      EXPECT_TRUE(read.ok) << read.printed;
      ASSERT_NE(read.object, nullptr);
      EXPECT_EQ(kind.dump(*read.object), kind.dump(*empty));
    }
  }
}

TEST(MapRoundTrip, ItemFormsInTheXmlForm) {
  std::vector<Kind> kinds = Kinds();
  // The indices follow the order in Kinds(): variables, timers, audio streams and MapKinds. The
  // objects are held here because the cases below keep bare pointers to them.
  std::unique_ptr<vix::Object> vars(kinds[0].make());
  std::unique_ptr<vix::Object> timers(kinds[1].make());
  std::unique_ptr<vix::Object> streams(kinds[2].make());
  std::unique_ptr<vix::Object> other(kinds[3].make());
  struct Case {
    const vix::Object* object;
    const char* property;
    std::vector<std::string> items; // each must appear, in this order
  } cases[] = {
      {vars.get(), "VariableMap",
       {"<item key='count'>\"7\"</item>", "<item key='empty'>\"\"</item>",
        "<item key='it&apos;s <a> &amp; b'>\"say &quot;hi&quot; &amp; &lt;bye&gt;\"</item>"}},
      {timers.get(), "CountdownTimers",
       {"<item key='a'>2</item>", "<item key='b'>0.125</item>", "<item key='c'>0.001</item>"}},
      {streams.get(), "StreamMap",
       {"<item key='again'>", "<reference category='AssetClass'>", "\"lev2::audiostream\" \"data://audio/streams/rt_theme\"",
        "<item key='none'><backreference id='-1'/></item>", "<item key='theme'>"}},
      {other.get(), "Thresholds",
       {"<item key='-0.5'>\"below\"</item>", "<item key='25'>\"quarter\"</item>", "<item key='50'>\"half\"</item>",
        "<item key='50'>\"second half\"</item>"}},
      {other.get(), "Scripts",
       {"<item key='idle'>", "idle.scr", "<item key='startup'>", "a.scr", "<item key='startup'>", "b.scr"}},
      {other.get(), "Events",
       {"<item key='0.5'>", "<object type='TimerExpiredEvent'", "\"shared\"", "<item key='0.5'>", "\"second\"",
        "<item key='1'><backreference id='", "<item key='2'><backreference id='-1'/></item>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // The search is limited to one property's text. MapKinds writes three tables, and an item of
    // another table could otherwise satisfy a case.
    const std::string text = maptest::PropertyText(maptest::WriteXml(*c.object), c.property);
    ASSERT_FALSE(text.empty());
    size_t at = 0;
    for (const std::string& item : c.items) {
      // Searching from the end of the previous match is what enforces the order, and it lets the
      // same text be asked for twice: the second "<item key='0.5'>" has to be a second item. After
      // a miss the position stays put, so the later items are still looked for.
      const size_t found = text.find(item, at);
      EXPECT_NE(found, std::string::npos) << item << "\nin\n" << text;
      if (found != std::string::npos)
        at = found + item.size();
    }
  }
}

// The values under 50 come as b, a, c, which is neither sorted nor reverse sorted, so file order
// is the one rule that gives the expected text. The 25 between them shows that the keys themselves
// are still sorted.
TEST(MapRoundTrip, EqualKeysOfAMultiKeyTableKeepTheirFileOrder) {
  const std::string file = "<object type='TestMapKinds' id='0'>\n"
                           "    <property name='Thresholds'>\n"
                           "        <item key='50'>\"b\"</item>\n"
                           "        <item key='25'>\"x\"</item>\n"
                           "        <item key='50'>\"a\"</item>\n"
                           "        <item key='50'>\"c\"</item>\n"
                           "    </property>\n"
                           "</object>\n";
  maptest::ReadResult read = maptest::ReadXml(file);
  // Fatal, because the next line dereferences the object.
  ASSERT_TRUE(read.ok) << read.printed;
  EXPECT_EQ(Dump(static_cast<MapKinds&>(*read.object).mThresholds), "25=x;50=b;50=a;50=c;");
}

// Where a damaged table would stop the program, the reader reports it with an
// "ERROR: " line and loses only the damaged item: the object still loads with
// the rest of its table. A key repeated in a single-key table keeps the first
// entry and fails the read.
TEST(MapRoundTrip, DamagedTablesLoseTheDamagedItemWithAnErrorLine) {
  struct Case {
    const char* label;
    const char* type;
    const char* items;
    const char* kept; // the table after the failed read
    // Chooses the table to compare and the class to cast to, so it has to agree with `type`.
    const char* dump;
    // The defaults describe a damaged item that is reported and skipped while the read as a whole
    // succeeds. The repeated key is the exception: it fails the read, and no line is asked for.
    bool error_line = true;
    bool read_ok = true;
  } cases[] = {
      // The reader fails the property without a line of its own here.
      {"a key repeated in a single-key table keeps the first", "VariablesComponentData",
       "<property name='VariableMap'><item key='a'>\"1\"</item><item key='a'>\"2\"</item>"
       "<item key='b'>\"3\"</item></property>",
       "a=1;b=3;", "vars", false, false},
      {"an item without its key attribute", "VariablesComponentData",
       "<property name='VariableMap'><item>\"1\"</item></property>", "", "vars"},
      {"an item under another attribute name", "VariablesComponentData",
       "<property name='VariableMap'><item name='a'>\"1\"</item></property>", "", "vars"},
      {"something else where an item begins", "VariablesComponentData",
       "<property name='VariableMap'><object type='TimerExpiredEvent' id='1'></object></property>", "", "vars"},
      {"a key that is not a number", "TimerControllableData",
       "<property name='CountdownTimers'><item key='a'>fast</item><item key='b'>1</item></property>", "b=1;",
       "timers"},
      {"an object of another class", "TestMapKinds",
       "<property name='Events'><item key='1'><reference category='ObjectClass'>"
       "<object type='VariablesComponentData' id='1'></object></reference></item></property>",
       "", "events"},
      {"an asset of another class", "AudioStreamComponentData",
       "<property name='StreamMap'><item key='x'><reference category='AssetClass'>\"lev2::audiobank\" "
       "\"data://banks/not_a_stream\"</reference></item></property>",
       "", "streams"},
  };
  // In the row with "fast", for example, the item for "a" is reported and dropped, and reading
  // goes on with the next item, which leaves "b=1;". The rows whose single item is damaged expect
  // an empty dump, from an object that still loads.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = std::string("<object type='") + c.type + "' id='0'>" + c.items + "</object>";
    maptest::ReadResult read = maptest::ReadXml(file);
    EXPECT_EQ(read.ok, c.read_ok) << read.printed;
    if (c.error_line) {
      EXPECT_NE(read.printed.find("ERROR: "), std::string::npos) << read.printed;
    }
    // The casts below dereference the object, so a row without one ends here.
    if (read.object == nullptr)
      continue;
    std::string got;
    if (std::string(c.dump) == "vars")
      got = Dump(static_cast<VariablesComponentData&>(*read.object).GetVariableMap());
    else if (std::string(c.dump) == "timers")
      got = Dump(static_cast<TimerControllableData&>(*read.object).GetCountdownTimers());
    else if (std::string(c.dump) == "events")
      got = Dump(static_cast<MapKinds&>(*read.object).mEvents);
    else
      got = Dump(static_cast<AudioStreamComponentData&>(*read.object).GetStreamMap());
    EXPECT_EQ(got, c.kept);
  }
}

using MapPropertyDeathTest = ::testing::Test;

TEST_F(MapPropertyDeathTest, GetKeyPastTheEndAndInsertWithoutAValueStop) {
  using Property = vix::reflect::IObjectMapPropertyType<vix::PoolString, vix::PoolString>;
  // The cast must name the table's exact key and value types, since nothing checks them at run
  // time. Both are pool strings for this property.
  auto* property = static_cast<const Property*>(
      VariablesComponentData::GetClassStatic()->Description().FindProperty("VariableMap"));
  ASSERT_NE(property, nullptr);
  VariablesComponentData data;
  data.GetVariableMap().insert(P("a"), P("1"));
  vix::PoolString key;
  // Index 0 is the single entry and has to work, so that the stop at index 1 is known to come from
  // the range check and not from the property or the object.
  EXPECT_TRUE(property->GetKey(&data, 0, key));
  EXPECT_EQ(Text(key), "a");
  EXPECT_DEATH(property->GetKey(&data, 1, key), vixtest::AssertCondition("idx < int(map.size())"));
  const vix::PoolString name = P("b");
  // The element is named by the address of its key, hence the local variable. The null value is
  // what stops the call. EXPECT_DEATH runs its statement in a child process, so the table here
  // keeps its one entry.
  EXPECT_DEATH(property->WriteElement(&data, &name, -1, nullptr), vixtest::AssertCondition("value"));
}

} // namespace
