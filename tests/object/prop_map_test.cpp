// Map properties: std::map, std::multimap, single- and multi-key lookup
// tables, accessor maps and maps of objects, written as items holding a "key"
// attribute and a value.
#include "prop_test_classes.h"

#include "vix/reflect/DirectObjectMapProperty.h"
#include "vix/reflect/serialize/BinarySerializer.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using namespace vix;
using namespace vix::reflect;
using vixtest::Begin;
using vixtest::Composite;
using vixtest::End;
using vixtest::Int32;
using vixtest::Maps;
using vixtest::NewString;
using vixtest::Number;
using vixtest::Text;
using vixtest::Token;

class PropMapTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }

  // The cast is unchecked, so the name must belong to a property that Maps registers as a map
  // property.
  static const IObjectMapProperty* Prop(const char* name) {
    return static_cast<const IObjectMapProperty*>(
        vixtest::FindProperty(Maps::GetClassStatic(), name));
  }
  // The map of objects belongs to Composite, so Prop, which searches Maps, would not find it.
  static const IObjectMapPropertyObject* LeavesProp() {
    return static_cast<const IObjectMapPropertyObject*>(
        vixtest::FindProperty(Composite::GetClassStatic(), "Leaves"));
  }
};

// One item in the recording serializer's tokens.
std::vector<Token> Item(const Token& key, const Token& value) {
  // The key attribute is closed before the value starts, and the value stands directly in the item
  // with no attribute of its own. An item with a one-token value is therefore six tokens, the last
  // End closing the item.
  return {Begin(Command::EITEM, ""), Begin(Command::EATTRIBUTE, "key"), key, End(), value, End()};
}
// Joins the items end to end with nothing around them, because a map property writes no size and
// no enclosing command. An empty list gives no tokens.
std::vector<Token> Items(std::initializer_list<std::vector<Token>> items) {
  std::vector<Token> out;
  for (const auto& item : items)
    out.insert(out.end(), item.begin(), item.end());
  return out;
}

template <typename M> std::vector<std::pair<typename M::key_type, typename M::mapped_type>>
Pairs(const M& map) {
  // Copies the elements in iteration order into a plain vector, so that a std::map and a lookup
  // table can be compared in the same way. The order is part of the comparison, which is how the
  // tests check where equal keys end up.
  std::vector<std::pair<typename M::key_type, typename M::mapped_type>> out;
  for (const auto& item : map)
    out.emplace_back(item.first, item.second);
  return out;
}

PoolString P(const char* text) { return AddPooledString(text); }

TEST_F(PropMapTest, EveryContainerRoundTripsThroughTheBinaryForm) {
  Maps source;
  source.ordered = {{2, 20}, {1, 10}};
  // The two values of "a" are inserted with "b" between them, so the copy must bring back x before
  // y under "a".
  source.multi.insert({P("a"), P("x")});
  source.multi.insert({P("b"), P("z")});
  source.multi.insert({P("a"), P("y")});
  source.single_lut.insert(5, 50);
  source.single_lut.insert(3, 30);
  source.multi_lut.insert(50.f, P("q"));
  source.multi_lut.insert(25.f, P("p"));
  source.multi_lut.insert(50.f, P("r"));
  vixtest::Leaf* leaf = new vixtest::Leaf;
  leaf->value = 6;
  // Both keys refer to the same leaf, so the copy must hold one object under two keys and not two
  // equal objects.
  source.objects = {{P("one"), leaf}, {P("two"), leaf}};
  source.colours.insert(2, vixtest::Colour::kGreen);
  source.colours.insert(1, vixtest::Colour::kBlue);
  source.letters = {{4, 'd'}, {1, 'a'}};
  std::string bytes = vixtest::WriteBinary(source);
  // The bytes hold all that is needed from here on. The pointers in source.objects now dangle,
  // which is why that map is left out of the comparisons below.
  delete leaf;

  std::unique_ptr<Object> read(vixtest::ReadBinary(bytes));
  ASSERT_NE(read, nullptr);
  Maps* copy = static_cast<Maps*>(read.get());
  EXPECT_EQ(Pairs(copy->ordered), Pairs(source.ordered));
  EXPECT_EQ(Pairs(copy->multi), Pairs(source.multi)); // equal keys in their order
  EXPECT_EQ(Pairs(copy->single_lut), Pairs(source.single_lut));
  EXPECT_EQ(Pairs(copy->multi_lut), Pairs(source.multi_lut));
  EXPECT_EQ(Pairs(copy->colours), Pairs(source.colours));
  EXPECT_EQ(Pairs(copy->letters), Pairs(source.letters));
  ASSERT_EQ(copy->objects.size(), 2u);
  Object* one = copy->objects[P("one")];
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(static_cast<vixtest::Leaf*>(one)->value, 6);
  EXPECT_EQ(copy->objects[P("two")], one);
  // Both entries share this object, so it is deleted once and not once per entry.
  delete one;
}

TEST_F(PropMapTest, ExactBytesOfAMapAndOfAMapOfObjects) {
  Maps maps;
  maps.ordered = {{1, 10}, {2, 20}};
  // "key" is a new string in the first item and a table index afterwards.
  EXPECT_EQ(vixtest::WriteProperty(Prop("Ordered"), maps),
            "IA" + NewString("key") + Int32(1) + "a" + Int32(10) + "i" + "IA" + Int32(0) +
                Int32(2) + "a" + Int32(20) + "i");
  // An empty collection writes no item.
  EXPECT_EQ(vixtest::WriteProperty(Prop("SingleLut"), maps), "");

  // Each element of a map of objects is its key and the whole object.
  Composite composite;
  // The composite starts empty, so this call makes the leaf for key 3.
  static_cast<vixtest::Leaf*>(composite.AccessLeaf(3, -1))->value = 9;
  // The object block from "O" to "o" stands where a plain value would, inside the item and after
  // the key attribute. "key" is spelled out again although the map above wrote it too, so string
  // indexes do not carry over from one WriteProperty call to the next.
  EXPECT_EQ(vixtest::WriteProperty(LeavesProp(), composite),
            "IA" + NewString("key") + Int32(3) + "a" + "O" + NewString("PropLeaf") + "P" +
                NewString("Value") + Int32(9) + "po" + "i");
}

TEST_F(PropMapTest, EqualKeysAreWrittenWithTheirMultiIndexAsAHint) {
  Maps maps;
  maps.multi.insert({P("a"), P("1")});
  maps.multi.insert({P("a"), P("2")});
  maps.multi.insert({P("b"), P("3")});
  maps.multi_lut.insert(25.f, P("x"));
  maps.multi_lut.insert(50.f, P("y"));
  maps.multi_lut.insert(50.f, P("z"));
  struct Case {
    const char* name;
    // The expected multi index of each element: its place among the elements with the same key,
    // starting again at 0 for each new key. Keys a, a, b give 0, 1, 0, and keys 25, 50, 50 give 0,
    // 0, 1.
    std::vector<intptr_t> indices;
    std::vector<Token> tokens;
  } cases[] = {
      {"Multi",
       {0, 1, 0},
       Items({Item(Text("a"), Text("1")), Item(Text("a"), Text("2")), Item(Text("b"), Text("3"))})},
      {"MultiLut",
       {0, 0, 1},
       Items({Item(Number("float", 25), Text("x")), Item(Number("float", 50), Text("y")),
              Item(Number("float", 50), Text("z"))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vixtest::HintRecorder recorder;
    EXPECT_TRUE(Prop(c.name)->Serialize(recorder, &maps));
    EXPECT_EQ(recorder.MultiIndices(), c.indices);
    EXPECT_EQ(recorder.tokens, c.tokens);
    // Each item's key and value are announced by name.
    ASSERT_EQ(recorder.hints.size(), 9u);
    // Three items with three hints each make the nine above, so positions 1 and 2 are the key and
    // value hints of the first item.
    EXPECT_EQ(recorder.hints[1].first, "map_key");
    EXPECT_EQ(recorder.hints[2].first, "map_value");
  }
}

TEST_F(PropMapTest, AFailedWriteIsReportedAndEveryElementIsStillWritten) {
  Maps maps;
  maps.ordered = {{1, 10}, {2, 20}};
  vixtest::RecordingSerializer recorder;
  recorder.failKind = "begin";
  // The recorder keeps a token even when it reports failure for it, so the expected list below is
  // complete. Serialize has to remember the failure and go on, not return at the first false.
  recorder.failCount = 1; // the first item command
  EXPECT_FALSE(Prop("Ordered")->Serialize(recorder, &maps));
  EXPECT_EQ(recorder.tokens, Items({Item(Number("int", 1), Number("int", 10)),
                                    Item(Number("int", 2), Number("int", 20))}));
}

TEST_F(PropMapTest, ReadingAddsToWhatTheCollectionHolds) {
  const std::vector<Token> repeated =
      Items({Item(Number("int", 1), Number("int", 7)), Item(Number("int", 1), Number("int", 8)),
             Item(Number("int", 2), Number("int", 9))});
  {
    // std::map keeps its element for a key it holds and refuses the item, as
    // a single-key table does: the property fails (the reader gives up the
    // value it read, so an object read for it is not left without an owner).
    Maps maps;
    maps.ordered = {{1, 5}};
    vixtest::TokenDeserializer reader(repeated);
    // Both items with key 1 are refused, so neither 7 nor 8 replaces the 5. Reading still goes on
    // to key 2, and the refusals show only in the result.
    EXPECT_FALSE(Prop("Ordered")->Deserialize(reader, &maps));
    EXPECT_EQ(Pairs(maps.ordered), (std::vector<std::pair<int, int>>{{1, 5}, {2, 9}}));
  }
  {
    // A single-key table keeps its entry too, and the property fails; the
    // program goes on.
    Maps maps;
    maps.single_lut.insert(1, 5);
    vixtest::TokenDeserializer reader(repeated);
    EXPECT_FALSE(Prop("SingleLut")->Deserialize(reader, &maps));
    EXPECT_EQ(Pairs(maps.single_lut), (std::vector<std::pair<int, int>>{{1, 5}, {2, 9}}));
  }
  {
    // Multi-key containers add after the equal keys they hold.
    Maps maps;
    maps.multi.insert({P("a"), P("old")});
    maps.multi_lut.insert(50.f, P("old"));
    vixtest::TokenDeserializer strings(
        Items({Item(Text("a"), Text("new")), Item(Text("0"), Text("first"))}));
    // A key that is already held is no failure here, unlike in the two cases above. "new" goes
    // behind "old", while "0" comes last in the input and first in the container.
    EXPECT_TRUE(Prop("Multi")->Deserialize(strings, &maps));
    EXPECT_EQ(Pairs(maps.multi), (std::vector<std::pair<PoolString, PoolString>>{
                                     {P("0"), P("first")}, {P("a"), P("old")}, {P("a"), P("new")}}));
    vixtest::TokenDeserializer floats(Items(
        {Item(Number("float", 50), Text("new")), Item(Number("float", 25), Text("first"))}));
    // The table sorts as it takes items: 25 is read after 50 but ends up before it.
    EXPECT_TRUE(Prop("MultiLut")->Deserialize(floats, &maps));
    EXPECT_EQ(Pairs(maps.multi_lut), (std::vector<std::pair<float, PoolString>>{
                                         {25.f, P("first")}, {50.f, P("old")}, {50.f, P("new")}}));
  }
  {
    // No items: nothing is cleared.
    Maps maps;
    maps.ordered = {{4, 40}};
    vixtest::TokenDeserializer reader({});
    // Input that ends where an item could start is a normal end, so the result is true.
    EXPECT_TRUE(Prop("Ordered")->Deserialize(reader, &maps));
    EXPECT_EQ(maps.ordered.size(), 1u);
  }
}

TEST_F(PropMapTest, AnItemThatCannotBeReadIsSkippedAndFailsTheProperty) {
  struct Case {
    const char* what;
    // Each bad item is well formed as tokens and fails only on its content: text where the int key
    // or value should be, or a string that names no enumeration value.
    std::vector<Token> bad;
  } cases[] = {
      {"key", Item(Text("one"), Number("int", 7))},
      {"value", Item(Number("int", 1), Text("seven"))},
      {"enumeration name", Item(Number("int", 1), Text("COLOUR_PINK"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* name = std::string(c.what) == "enumeration name" ? "Colours" : "Ordered";
    // The value has to suit the property under test: a name for Colours, a number for Ordered. Key
    // 2 keeps this item apart from the bad ones.
    std::vector<Token> good = Items({Item(Number("int", 2), std::string(name) == "Colours"
                                                               ? Text("COLOUR_RED")
                                                               : Number("int", 9))});
    // The bad item goes first, so the good one is reached only if the reader finds the end of the
    // item that failed.
    std::vector<Token> input = c.bad;
    input.insert(input.end(), good.begin(), good.end());
    Maps maps;
    vixtest::TokenDeserializer reader(input);
    EXPECT_FALSE(Prop(name)->Deserialize(reader, &maps));
    EXPECT_EQ(reader.position, reader.tokens.size()); // the good item was read
    if (std::string(name) == "Ordered") {
      // Only key 2 is there: the failed item leaves no half-made element behind, with its own key
      // or with a default one.
      EXPECT_EQ(Pairs(maps.ordered), (std::vector<std::pair<int, int>>{{2, 9}}));
    } else {
      EXPECT_EQ(Pairs(maps.colours),
                (std::vector<std::pair<int, vixtest::Colour>>{{2, vixtest::Colour::kRed}}));
    }
  }
}

TEST_F(PropMapTest, AMalformedItemEndsTheReading) {
  const std::vector<Token> good = Item(Number("int", 1), Number("int", 10));
  struct Case {
    const char* what;
    std::vector<Token> bad;
  } cases[] = {
      {"a property instead of an item", {Begin(Command::EPROPERTY, "x"), End()}},
      {"an attribute of another name",
       {Begin(Command::EITEM, ""), Begin(Command::EATTRIBUTE, "name"), Number("int", 2), End(),
        Number("int", 20), End()}},
      {"no attribute", {Begin(Command::EITEM, ""), Number("int", 20), End()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The input is a good item, the bad one, and the good one again. The last repeats key 1 with
    // the same value, so the map's contents could not show whether it was read; the reader's
    // position checked at the end does.
    std::vector<Token> input = good;
    input.insert(input.end(), c.bad.begin(), c.bad.end());
    input.insert(input.end(), good.begin(), good.end());
    Maps maps;
    vixtest::TokenDeserializer reader(input);
    // Keeps messages printed during the read out of the test output. The capture must be ended by
    // GetCapturedStdout before the next case starts a new one.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Prop("Ordered")->Deserialize(reader, &maps));
    testing::internal::GetCapturedStdout();
    // The item before stays; nothing after is read.
    EXPECT_EQ(Pairs(maps.ordered), (std::vector<std::pair<int, int>>{{1, 10}}));
    EXPECT_LT(reader.position, reader.tokens.size());
  }
}

TEST_F(PropMapTest, AnEnumerationWithoutANameFailsTheWrite) {
  Maps maps;
  // A value with no registered name. The write puts a marker text in its place and still closes
  // the item, so the output keeps its form and only the result tells of the failure.
  maps.colours.insert(1, vixtest::Colour(5));
  vixtest::RecordingSerializer recorder;
  EXPECT_FALSE(Prop("Colours")->Serialize(recorder, &maps));
  EXPECT_EQ(recorder.tokens, Item(Number("int", 1), Text("<<BAD_ENUM>>")));
}

TEST_F(PropMapTest, SingleElementsAreReadWrittenAndRemovedByKeyAndMultiIndex) {
  Maps maps;
  maps.multi.insert({P("a"), P("x")});
  maps.multi.insert({P("a"), P("y")});
  maps.multi.insert({P("a"), P("z")});
  maps.multi.insert({P("b"), P("w")});
  const IObjectMapProperty* multi = Prop("Multi");
  // Reading a key uses up its tokens, so each call below needs a reader of its own.
  auto key = [](const char* text) { return vixtest::TokenDeserializer({Text(text)}); };

  // Writing one element's value.
  struct Write {
    const char* key;
    // Counts from 0 among the elements with the same key. "a" has three, so 2 finds z and 3 is
    // past the end. A key that is not held and the index -1 find nothing either.
    int multi_index;
    bool result;
    std::vector<Token> tokens;
  } writes[] = {
      {"a", 0, true, {Text("x")}},
      {"a", 2, true, {Text("z")}},
      {"a", 3, false, {}},
      {"c", 0, false, {}},
      {"b", -1, false, {}},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(std::string(w.key) + std::to_string(w.multi_index));
    vixtest::RecordingSerializer sink;
    auto source = key(w.key);
    // When no element is found the result is false and the sink stays empty, so a caller does not
    // get a partial value.
    EXPECT_EQ(multi->SerializeItem(sink, source, w.multi_index, &maps), w.result);
    EXPECT_EQ(sink.tokens, w.tokens);
  }

  // Removing exactly the element at the multi index.
  auto source = key("a");
  // A null value source asks for removal. Index 1 of x, y, z is y, so x and z stay and z moves up
  // to index 1.
  EXPECT_TRUE(multi->DeserializeItem(nullptr, source, 1, &maps));
  EXPECT_EQ(Pairs(maps.multi), (std::vector<std::pair<PoolString, PoolString>>{
                                   {P("a"), P("x")}, {P("a"), P("z")}, {P("b"), P("w")}}));
  // Replacing one, adding one.
  auto replace_key = key("a");
  vixtest::TokenDeserializer replace_value({Text("Z")});
  // Since y is gone, index 1 now means z. The new value Z takes its place in the order, still
  // behind x.
  EXPECT_TRUE(multi->DeserializeItem(&replace_value, replace_key, 1, &maps));
  auto add_key = key("b");
  vixtest::TokenDeserializer add_value({Text("v")});
  // Here -1 adds an element instead of choosing one, and v goes behind the w already held under
  // "b".
  EXPECT_TRUE(multi->DeserializeItem(&add_value, add_key, -1, &maps));
  EXPECT_EQ(Pairs(maps.multi),
            (std::vector<std::pair<PoolString, PoolString>>{
                {P("a"), P("x")}, {P("a"), P("Z")}, {P("b"), P("w")}, {P("b"), P("v")}}));
  // A key or value that cannot be read changes nothing.
  vixtest::TokenDeserializer bad_key({Number("int", 1)});
  // The null value source would remove an element, but the key is read first, and its failure
  // stops the call before anything is erased.
  EXPECT_FALSE(multi->DeserializeItem(nullptr, bad_key, 0, &maps));
  auto good_key = key("a");
  vixtest::TokenDeserializer bad_value({Number("int", 1)});
  // The value is read before the old element is given up; otherwise a bad value would cost the map
  // its x.
  EXPECT_FALSE(multi->DeserializeItem(&bad_value, good_key, 0, &maps));
  // The four are x, Z, w and v. The count shows that nothing was removed or added by the two
  // failed calls.
  EXPECT_EQ(maps.multi.size(), 4u);
}

TEST_F(PropMapTest, TheAccessorKindGoesThroughItsMemberFunctions) {
  Maps maps;
  maps.letters = {{1, 'a'}, {2, 'b'}};
  // ReadElement works on typed keys and values, so the cast must match the property's types
  // exactly: int keys and char values.
  const auto* letters = static_cast<const IObjectMapPropertyType<int, char>*>(Prop("Letters"));
  char value = 0;
  // This overload takes no multi index; the call for key 3 below passes 0 explicitly. An absent
  // key is answered with false.
  EXPECT_TRUE(letters->ReadElement(&maps, 2, value));
  EXPECT_EQ(value, 'b');
  EXPECT_FALSE(letters->ReadElement(&maps, 3, 0, value));

  vixtest::TokenDeserializer key1({Number("int", 1)});
  vixtest::TokenDeserializer letter({Number("char", 'q')});
  // Key 1 is already held, so the writer replaces 'a' with 'q'. The null source in the next call
  // then erases key 2, which leaves one element.
  EXPECT_TRUE(letters->DeserializeItem(&letter, key1, 0, &maps)); // the writer
  vixtest::TokenDeserializer key2({Number("int", 2)});
  EXPECT_TRUE(letters->DeserializeItem(nullptr, key2, 0, &maps)); // the eraser
  EXPECT_EQ(Pairs(maps.letters), (std::vector<std::pair<int, char>>{{1, 'q'}}));
  vixtest::RecordingSerializer sink;
  vixtest::TokenDeserializer key3({Number("int", 1)});
  EXPECT_TRUE(letters->SerializeItem(sink, key3, 0, &maps)); // the reader
  EXPECT_EQ(sink.tokens, (std::vector<Token>{Number("char", 'q')}));
}

TEST_F(PropMapTest, KindsKeysAndClassObjects) {
  Maps maps;
  maps.single_lut.insert(7, 70);
  maps.single_lut.insert(3, 30);
  struct Case {
    const char* name;
    bool multi;
  } cases[] = {{"Ordered", false}, {"Multi", true},    {"SingleLut", false},
               {"MultiLut", true}, {"Objects", false}, {"Letters", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Prop(c.name)->IsMultiMap(&maps), c.multi);
    EXPECT_TRUE(Prop(c.name)->GetClass()->IsSubclassOf(IObjectMapProperty::GetClassStatic()));
  }
  const auto* lut = static_cast<const IObjectMapPropertyType<int, int>*>(Prop("SingleLut"));
  EXPECT_EQ(lut->ItemCount(&maps), 2);
  int key = 0;
  // The index follows the table's sorted order, not the order of insertion: 7 went in first but
  // stands behind 3, at index 1.
  EXPECT_TRUE(lut->GetKey(&maps, 1, key));
  EXPECT_EQ(key, 7);
  // The class object depends on the key and value types. The extra parentheses keep the comma
  // between the template arguments from splitting the macro's arguments.
  EXPECT_EQ(Prop("Ordered")->GetClass(), (IObjectMapPropertyType<int, int>::GetClassStatic()));
  EXPECT_EQ(Prop("Letters")->GetClass(), (IObjectMapPropertyType<int, char>::GetClassStatic()));
  EXPECT_EQ((IObjectMapPropertyType<int, int>::GetClassStatic()->Parent()),
            IObjectMapProperty::GetClassStatic());
  EXPECT_EQ(IObjectMapPropertyObject::GetClassStatic()->Parent(),
            IObjectMapProperty::GetClassStatic());
  EXPECT_EQ(LeavesProp()->GetClass(), IObjectMapPropertyObject::GetClassStatic());
}

TEST_F(PropMapTest, ProgrammingErrorsStopTheProgram) {
  Maps maps;
  const auto* lut = static_cast<const IObjectMapPropertyType<int, int>*>(Prop("SingleLut"));
  int key = 1;
  // The table is empty, so index 0 is already out of range: 0 < 0 is false. The expected text is
  // the condition as written in the assertion, so rewording that assertion breaks this test. The
  // statement runs in a child process, and the test itself goes on.
  EXPECT_DEATH(lut->GetKey(&maps, 0, key), vixtest::AssertCondition("idx < int(map.size())"));
  // The element value may not be null here, although a null value source passed to DeserializeItem
  // is a valid request for removal.
  EXPECT_DEATH(lut->WriteElement(&maps, &key, -1, nullptr), vixtest::AssertCondition("value"));
}

TEST_F(PropMapTest, AMapOfObjectsReadsEachObjectIntoANewElement) {
  Composite source;
  static_cast<vixtest::Leaf*>(source.AccessLeaf(3, -1))->value = 30;
  static_cast<vixtest::Leaf*>(source.AccessLeaf(8, -1))->value = 80;
  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(source)));
  ASSERT_NE(read, nullptr);
  Composite* copy = static_cast<Composite*>(read.get());
  // The size is checked with ASSERT so that a short read stops the test before the leaves are
  // dereferenced.
  ASSERT_EQ(copy->leaves.size(), 2u);
  EXPECT_EQ(copy->leaves[3]->value, 30);
  EXPECT_EQ(copy->leaves[8]->value, 80);
}

TEST_F(PropMapTest, AMapOfObjectsFailsOnAnyBadItem) {
  // The three Ends in a row at the close belong to the object's property, the object and the item,
  // in that order. Leaving one out would make the next item look like part of this one.
  const std::vector<Token> good = {Begin(Command::EITEM, ""), Begin(Command::EATTRIBUTE, "key"),
                                   Number("int", 1), End(), Begin(Command::EOBJECT, "PropLeaf"),
                                   Begin(Command::EPROPERTY, "Value"), Number("int", 10), End(),
                                   End(), End()};
  struct Case {
    const char* what;
    // The cases break at different depths: in the key, inside the object's own property after a
    // good key, at the missing attribute, and at the item command itself.
    std::vector<Token> bad;
  } cases[] = {
      {"key", {Begin(Command::EITEM, ""), Begin(Command::EATTRIBUTE, "key"), Text("two"), End(),
               End()}},
      {"object body", {Begin(Command::EITEM, ""), Begin(Command::EATTRIBUTE, "key"),
                       Number("int", 2), End(), Begin(Command::EOBJECT, "PropLeaf"),
                       Begin(Command::EPROPERTY, "Value"), Text("x"), End(), End(), End()}},
      {"no key attribute", {Begin(Command::EITEM, ""), Number("int", 2), End()}},
      {"not an item", {Begin(Command::EPROPERTY, "x"), End()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The good item comes first, so each case also shows that a later failure does not undo it:
    // leaf 1 is still there with the value 10.
    std::vector<Token> input = good;
    input.insert(input.end(), c.bad.begin(), c.bad.end());
    Composite composite;
    vixtest::TokenDeserializer reader(input);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LeavesProp()->Deserialize(reader, &composite));
    testing::internal::GetCapturedStdout();
    ASSERT_NE(composite.leaves[1], nullptr);
    EXPECT_EQ(composite.leaves[1]->value, 10);
  }

  // A failed write of a command is reported; every element is still visited.
  Composite composite;
  composite.AccessLeaf(1, -1);
  composite.AccessLeaf(2, -1);
  vixtest::RecordingSerializer recorder;
  recorder.failKind = "begin";
  // Only the first command fails, which is the opening of the first item. Two recorded item
  // commands mean that the second leaf was visited all the same.
  recorder.failCount = 1;
  EXPECT_FALSE(LeavesProp()->Serialize(recorder, &composite));
  EXPECT_EQ(std::count(recorder.tokens.begin(), recorder.tokens.end(), Begin(Command::EITEM, "")),
            2);
}

TEST_F(PropMapTest, SingleObjectsOfAMapOfObjects) {
  Composite composite;
  static_cast<vixtest::Leaf*>(composite.AccessLeaf(4, -1))->value = 40;
  const IObjectMapPropertyObject* leaves = LeavesProp();
  // Makes a new reader for each call, because looking up an element consumes the key.
  auto key = [](int value) { return vixtest::TokenDeserializer({Number("int", value)}); };

  auto k4 = key(4);
  // The answer is the stored object itself and not a copy, so changes made through it reach the
  // composite.
  EXPECT_EQ(leaves->GetItemObject(k4, 0, &composite), composite.leaves[4]);
  auto k5 = key(5);
  EXPECT_EQ(leaves->AccessItemObject(k5, 0, &composite), nullptr); // nothing is made
  EXPECT_EQ(composite.leaves.count(5), 0u);

  vixtest::RecordingSerializer sink;
  auto k4w = key(4);
  EXPECT_TRUE(leaves->SerializeItem(sink, k4w, 0, &composite));
  // A single element is written as the bare object, with no item around it and no key attribute,
  // since the caller already has the key.
  EXPECT_EQ(sink.tokens.front(), Begin(Command::EOBJECT, "PropLeaf"));
  vixtest::RecordingSerializer nothing;
  auto k5w = key(5);
  EXPECT_FALSE(leaves->SerializeItem(nothing, k5w, 0, &composite));
  EXPECT_TRUE(nothing.tokens.empty());

  // The value source holds the object as written; it is read in place.
  vixtest::TokenDeserializer body({Begin(Command::EOBJECT, "PropLeaf"),
                                   Begin(Command::EPROPERTY, "Value"), Number("int", 44), End(),
                                   End()});
  auto k4r = key(4);
  EXPECT_TRUE(leaves->DeserializeItem(&body, k4r, 0, &composite));
  EXPECT_EQ(composite.leaves[4]->value, 44);
  auto k4e = key(4);
  // As with plain maps, a null value source removes the element. Key 4 was the only one, so the
  // map ends up empty.
  EXPECT_TRUE(leaves->DeserializeItem(nullptr, k4e, 0, &composite));
  EXPECT_TRUE(composite.leaves.empty());
}

} // namespace
