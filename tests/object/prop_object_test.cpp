// Enumerations written by name, and sub-objects embedded in their owner and
// written as a nested object.
#include "prop_test_classes.h"

#include "vix/reflect/ObjectPropertyObject.h"
#include "vix/reflect/serialize/BinarySerializer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vix;
using namespace vix::reflect;
using vixtest::Begin;
using vixtest::Colour;
using vixtest::Composite;
using vixtest::End;
using vixtest::Int32;
using vixtest::NewString;
using vixtest::Number;
using vixtest::Text;
using vixtest::Token;

// Every test here works on Composite, whose properties come from Composite::Describe. SetUp runs
// before each test, because a property can only be looked up once its class has been described.
class PropObjectTest : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }

  // The name is the one given to AddProperty in Composite::Describe, such as "Colour" or
  // "Embedded", and not the C++ member's name.
  static const IObjectProperty* Prop(const char* name) {
    return vixtest::FindProperty(Composite::GetClassStatic(), name);
  }
};

TEST_F(PropObjectTest, EnumerationsAreWrittenByName) {
  // The table knows only the values 1, 2 and 7, so 5 stands for a member holding a number that no
  // entry names.
  struct Case {
    Colour value;
    const char* text;
    bool result;
  } cases[] = {
      {Colour::kRed, "COLOUR_RED", true},
      {Colour::kBlue, "COLOUR_BLUE", true},
      {Colour(5), "<<BAD_ENUM>>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Composite object;
    object.colour = c.value;
    vixtest::HintRecorder recorder;
    // An unnamed value still produces a token. Colour(5) sends the placeholder text to the
    // recorder and returns false, so a caller has to look at the result and not only at what was
    // written.
    EXPECT_EQ(Prop("Colour")->Serialize(recorder, &object), c.result);
    EXPECT_EQ(recorder.tokens, (std::vector<Token>{Text(c.text)}));
    // The writer is told which table named the value.
    ASSERT_EQ(recorder.hints.size(), 1u);
    EXPECT_EQ(recorder.hints[0].first, "EnumMap");
    // The hint is compared as an address: it has to be this very table, not another one with equal
    // entries.
    EXPECT_EQ(recorder.hints[0].second, reinterpret_cast<intptr_t>(vixtest::kColourNames));
  }
  // In the binary form the name is a string entry.
  Composite object;
  object.colour = Colour::kBlue;
  EXPECT_EQ(vixtest::WriteProperty(Prop("Colour"), object), NewString("COLOUR_BLUE"));
}

TEST_F(PropObjectTest, EnumerationsAreReadByTheirExactName) {
  struct Case {
    const char* text;
    bool result;
    // A failed read must leave the member as the constructor set it, which is why the failing rows
    // expect kRed. Matching is case-sensitive, and the placeholder used for writing is not
    // accepted as a name.
    Colour value; // the member after reading
  } cases[] = {
      {"COLOUR_GREEN", true, Colour::kGreen},
      {"COLOUR_BLUE", true, Colour::kBlue},
      {"<<BAD_ENUM>>", false, Colour::kRed},
      {"colour_green", false, Colour::kRed},
      {"", false, Colour::kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Composite object;
    vixtest::TokenDeserializer reader({Text(c.text)});
    EXPECT_EQ(Prop("Colour")->Deserialize(reader, &object), c.result);
    EXPECT_EQ(object.colour, c.value);
  }

  // The table lookups themselves.
  vixtest::TokenDeserializer unused({});
  BidirectionalSerializer reading(unused);
  // FromName reports an unknown name twice, by returning -1 and by turning Succeeded() false on
  // the serializer it was given.
  EXPECT_EQ(EnumMap::FromName("<<BAD_ENUM>>", vixtest::kColourNames, reading), -1);
  EXPECT_FALSE(reading.Succeeded());
  vixtest::RecordingSerializer sink;
  BidirectionalSerializer writing(sink);
  // The good lookup has to come first, since both lookups share one wrapper and the bad one turns
  // its Succeeded() false. Value 3 lies in the table's gap between 2 and 7.
  EXPECT_STREQ(EnumMap::ToName(7, vixtest::kColourNames, writing), "COLOUR_BLUE");
  EXPECT_TRUE(writing.Succeeded());
  EXPECT_STREQ(EnumMap::ToName(3, vixtest::kColourNames, writing), "<<BAD_ENUM>>");
  EXPECT_FALSE(writing.Succeeded());
}

TEST_F(PropObjectTest, ASubObjectIsWrittenAsANestedObject) {
  Composite source;
  source.colour = Colour::kGreen;
  source.embedded.value = 9;
  // The object opens with O and its class name, the property with P and its own name, then come
  // the four bytes of 9. The lower-case p and o close them in reverse order.
  EXPECT_EQ(vixtest::WriteProperty(Prop("Embedded"), source),
            "O" + NewString("PropLeaf") + "P" + NewString("Value") + Int32(9) + "po");

  std::unique_ptr<Object> read(vixtest::ReadBinary(vixtest::WriteBinary(source)));
  ASSERT_NE(read, nullptr);
  Composite* copy = static_cast<Composite*>(read.get());
  EXPECT_EQ(copy->embedded.value, 9);
  EXPECT_EQ(copy->colour, Colour::kGreen);

  const auto* embedded = static_cast<const IObjectPropertyObject*>(Prop("Embedded"));
  EXPECT_EQ(embedded->GetClass(), IObjectPropertyObject::GetClassStatic());
  // Access hands out the address of the member inside its owner, not a copy, so whatever is read
  // through it lands in the Composite directly.
  EXPECT_EQ(embedded->Access(copy), &copy->embedded);
}

TEST_F(PropObjectTest, ASubObjectWriteReportsTheWritersResult) {
  Composite object;
  // One failure is injected per kind of call, each into a fresh recorder, to show that no step of
  // writing a sub-object drops the writer's false result.
  for (const char* kind : {"begin", "end", "int", "refobj"}) {
    SCOPED_TRACE(kind);
    vixtest::RecordingSerializer recorder;
    recorder.failKind = kind;
    recorder.failCount = 1;
    EXPECT_FALSE(Prop("Embedded")->Serialize(recorder, &object));
  }
  // With no failure set the same write succeeds, so the false results above come from the injected
  // failures.
  vixtest::RecordingSerializer recorder;
  EXPECT_TRUE(Prop("Embedded")->Serialize(recorder, &object));
}

TEST_F(PropObjectTest, ASubObjectReadReportsTheReadersResult) {
  struct Case {
    const char* what;
    std::vector<Token> input;
    bool result;
    int value; // the sub-object's value after reading
    const char* message;
  } cases[] = {
      {"its own class",
       {Begin(Command::EOBJECT, "PropLeaf"), Begin(Command::EPROPERTY, "Value"),
        Number("int", 5), End(), End()},
       true, 5, ""},
      {"another class: what the sub-object knows is read, the rest reported",
       {Begin(Command::EOBJECT, "PropScalars"), Begin(Command::EPROPERTY, "Int"),
        Number("int", 3), End(), Begin(Command::EPROPERTY, "Value"), Number("int", 6), End(),
        End()},
       true, 6, "a PropLeaf has no property \"Int\""},
      {"not an object",
       {Begin(Command::EPROPERTY, "Value"), Number("int", 5), End()},
       false, 1, "AccessorObjectPropertyObject::Deserialize::Expected an Object command!"},
      {"nothing", {}, false, 1,
       "AccessorObjectPropertyObject::Deserialize::Expected an Object command!"},
      {"a body that cannot be read",
       {Begin(Command::EOBJECT, "PropLeaf"), Begin(Command::EPROPERTY, "Value"), Text("five"),
        End(), End()},
       false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Composite object;
    // Starting from 1 tells an untouched member from one that was read. Rows that fail before a
    // number arrives still expect 1.
    object.embedded.value = 1;
    vixtest::TokenDeserializer reader(c.input);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Prop("Embedded")->Deserialize(reader, &object), c.result);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(object.embedded.value, c.value);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }

  // An object command whose end is missing fails the read too.
  Composite object;
  // The final p closes the property, but the o that would close the object is left out. By then 2
  // has been stored, and the failed read does not put the old value back.
  std::string bytes = "O" + NewString("PropLeaf") + "P" + NewString("Value") + Int32(2) + "p";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(vixtest::ReadProperty(Prop("Embedded"), object, bytes));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(object.embedded.value, 2);
}

} // namespace
