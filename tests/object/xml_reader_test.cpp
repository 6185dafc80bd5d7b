// The XML object form, reader side: round trips through the writer, the
// lenient inputs the reader accepts, skipping, the object table and input
// that must fail the read.
#include "object_test_classes.h"
#include "xml_test_classes.h"

#include "vix/object/AABox.h"
#include "vix/object/ObjectClass.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using vix::reflect::Command;
using vix::reflect::serialize::XMLDeserializer;
using vixtest::ReadXml;
using vixtest::WriteXml;

// Every test of the file runs on this fixture. It holds no state of its own, so a test builds its
// own objects and shares nothing with the others but the registered classes.
class XmlReader : public ::testing::Test {
protected:
  // Runs before every test, because the reader finds classes by the name in the type attribute:
  // without the registration even a well-formed object would end as an unknown class. It has to
  // bear being called again for the next test in the same process.
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

// The object as a T, or null when it is none.
template <typename T> T* As(vix::rtti::ICastable* object) {
  // Cast does the class check at run time and gives null for another class; the static_cast only
  // puts the type back on a pointer that already passed the check.
  return static_cast<T*>(T::GetClassStatic()->Cast(object));
}

// Reads a text and hands the object over as a T that the caller owns. The unique_ptr frees the
// outer object alone: what a property such as Leaf points to has to be deleted by the test.
template <typename T> std::unique_ptr<T> ReadAs(const std::string& text, bool* result = nullptr,
                                                std::string* out = nullptr) {
  vix::Object* object = ReadXml(text, result, out);
  T* typed = As<T>(object);
  // A read that gives no object passes here, since some inputs are meant to fail. Only an object
  // of the wrong class is an error, so callers assert that the result is not null before they use
  // it.
  EXPECT_TRUE(object == nullptr || typed != nullptr);
  return std::unique_ptr<T>(typed);
}

// A plain, case-sensitive substring search: the message may stand anywhere in the output, with
// other lines around it.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Fills objects with values that are easily lost in text, writes them, reads them back and writes
// them again. Comparing the two texts covers the written properties without a comparison per
// field; pointers get their own checks below.
TEST_F(XmlReader, ObjectsReadBackAsTheyWereWritten) {
  vixtest::Scalars scalars;
  // The values sit where a careless conversion shows. 200 is above 127 and so negative in a signed
  // char, -70000 does not fit 16 bits, 0.1f has no exact binary form, and 2.5e-300 would become 0
  // on a way through float.
  scalars.c = char(200);
  scalars.s = -5;
  scalars.i = -70000;
  scalars.l = 123456;
  scalars.f = 0.1f;
  scalars.d = 2.5e-300;
  scalars.b = true;
  // Holds both kinds of quote, an ampersand and angle brackets, all of which must survive the
  // escaping inside a quoted element text.
  scalars.pooled = vix::AddPooledString("it's \"quoted\" & <tagged>");
  scalars.tag4 = vix::Char4("abcd");
  scalars.path = vix::file::Path("data://levels/menu/menu.qsx");
  scalars.v2 = vix::TVector2<float>(1, 2);
  scalars.v4 = vix::TVector4<float>(1, 2, 3, 4);
  vixtest::Leaf leaf;
  leaf.value = 3;
  // Two properties name the same leaf. Written twice as separate objects they would come back as
  // two leaves, so the check that ref equals leaf after the read proves that identity is kept.
  scalars.ref = &leaf;
  scalars.leaf = &leaf;

  vixtest::Sequences sequences;
  sequences.fixed[6] = 6;
  sequences.numbers.push_back(-1);
  sequences.numbers.push_back(2);
  sequences.names.push_back(vix::AddPooledString("one two"));
  sequences.points.push_back(vix::TVector2<float>(0.5f, -0.25f));
  sequences.objects.push_back(&leaf);
  // A null between two objects must keep its place in the list, or the entry after it would move
  // from index 2 to index 1.
  sequences.objects.push_back(nullptr);
  // The list contains its own owner. The writer has to turn this into a back reference, as
  // following the pointer again would not end.
  sequences.objects.push_back(&sequences);
  sequences.floats = {1.5f, 2.5f};

  vixtest::Maps maps;
  maps.ordered = {{1, 10}, {2, 20}};
  // Two entries under one key: the multimap has to come back with both, and the apostrophe in the
  // key has to survive inside the key's own quotes.
  maps.multi.emplace(vix::AddPooledString("k'ey"), vix::AddPooledString("a"));
  maps.multi.emplace(vix::AddPooledString("k'ey"), vix::AddPooledString("b"));
  maps.colours.insert(3, vixtest::Colour::kBlue);

  vix::AABox box;
  box.mMin = vix::TVector3<float>(-1, -2, -3);
  box.mMax = vix::TVector3<float>(1, 2, 3);

  const vix::Object* objects[] = {&scalars, &sequences, &maps, &box};
  for (const vix::Object* object : objects) {
    std::string text = WriteXml(*object);
    SCOPED_TRACE(text);
    // The flag starts as the opposite of what is expected, here and in the tests below, so a read
    // that never sets it cannot pass by chance.
    bool result = false;
    vix::Object* read = ReadXml(text, &result);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(result);
    // Asks for the same class object, which is stricter than a cast: an object of a derived class
    // would fail here.
    EXPECT_EQ(read->GetClass(), object->GetClass());
    // Writing what was read gives the same text: every value came back.
    EXPECT_EQ(WriteXml(*read), text);
    // Referenced objects belong to the test, not to what was read.
    if (auto* s = As<vixtest::Scalars>(read)) {
      // Both pointers are one object, so it is deleted once, through leaf only.
      EXPECT_EQ(s->ref, s->leaf);
      delete s->leaf;
    }
    if (auto* s = As<vixtest::Sequences>(read)) {
      // Entry 2 is the list's owner itself, which is freed below as the read object. Entry 1 is
      // null, so entry 0 is the only one to delete here.
      EXPECT_EQ(s->objects[2], s);
      delete s->objects[0];
    }
    // Comes last, because the pointers to the referenced objects are taken out of this object just
    // before.
    delete read;
  }
}

// Pins the exact text, not only the round trip, which would also pass if writer and reader changed
// the format together. Files already written depend on this form.
TEST_F(XmlReader, AnAxisAlignedBoxIsWrittenAndReadWithItsCorners) {
  vix::AABox box;
  box.mMin = vix::TVector3<float>(-1, -2, -3);
  box.mMax = vix::TVector3<float>(1, 2, 3);
  // The comparison is byte for byte: the text opens with a newline, ends without one, indents by
  // four spaces and puts Max before Min, though the code above sets them the other way round.
  const std::string text = "\n<object type='AABox' id='0'>\n"
                           "    <property name='Max'>1 2 3</property>\n"
                           "    <property name='Min'>-1 -2 -3</property>\n"
                           "</object>";
  EXPECT_EQ(WriteXml(box), text);
  auto read = ReadAs<vix::AABox>(text);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->mMin, box.mMin);
  EXPECT_EQ(read->mMax, box.mMax);
}

TEST_F(XmlReader, LenientFormsReadAlike) {
  // The forms differ in quoting (single, double, none), in white space at places inside the tags,
  // even between a bracket and its name, and in the missing id of the last one. All of them must
  // give the same box.
  const char* texts[] = {
      "<object type='XmlBox' id='0'><property name='Min'>1 2 3</property></object>",
      "<object type=\"XmlBox\" id=\"0\"><property name=\"Min\">1 2 3</property></object>",
      "<object type=XmlBox id=0><property name=Min>1 2 3</property></object>",
      ("\n <\n object\ttype = 'XmlBox'\r\n id =\n'0' >\n< property\nname\n=\n'Min'\n>\n1\n2\n3\n"
       "</\nproperty\n>\n</ object\n>"),
      "<object type='XmlBox'>\n<property name='Min'>1 2 3</property></object>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    bool result = false;
    auto box = ReadAs<vixtest::XmlBox>(text, &result);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(result);
    EXPECT_EQ(box->min, vix::TVector3<float>(1, 2, 3));
  }
}

// An element closed with a slash has no end tag and here no id either, so its place in the object
// table comes from the order of reading alone: the outer object is 0 and the leaf is 1.
TEST_F(XmlReader, AnObjectClosedAtOnceTakesTheNextPosition) {
  // The leaf has no id: it still takes position 1, which the back-reference finds.
  const std::string text = "<object type='PropScalars' id='0'>"
                           "<property name='Leaf'><reference category='ObjectClass'>"
                           "<object type='PropLeaf'/></reference></property>"
                           "<property name='Ref'><backreference id='1'/></property></object>";
  bool result = false;
  auto scalars = ReadAs<vixtest::Scalars>(text, &result);
  ASSERT_NE(scalars, nullptr);
  EXPECT_TRUE(result);
  ASSERT_NE(scalars->leaf, nullptr);
  EXPECT_EQ(scalars->ref, scalars->leaf);
  // ref points to the same leaf, and destroying the scalars frees neither, so one delete is right
  // and two would free it twice.
  delete scalars->leaf;
}

// Builds a PropScalars object with a single property. The value goes in as it is, without
// escaping, so a caller may pass markup as well as a word and has to escape special characters
// itself.
std::string ScalarsWith(const std::string& property, const std::string& value) {
  return "<object type='PropScalars' id='0'><property name='" + property + "'>" + value +
         "</property></object>";
}

// Accepted are true and false in any mix of cases, and the digits 1 and 0. The word has to match
// as a whole: "truest" starts with a true word and is still refused.
TEST_F(XmlReader, BooleanWordsInAnyCase) {
  struct Case {
    const char* word;
    bool read;
    bool value;
  } cases[] = {{"true", true, true},   {"TRUE", true, true},   {"tRuE", true, true},
               {"1", true, true},      {"false", true, false}, {"False", true, false},
               {"0", true, false},     {"yes", false, false},  {"2", false, false},
               {"truest", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    bool result = false;
    std::string out;
    auto scalars = ReadAs<vixtest::Scalars>(ScalarsWith("Bool", std::string(c.word)), &result, &out);
    // A word that is no bool costs the value only: it keeps its default.
    EXPECT_TRUE(result);
    // The printed error is the only sign of a refused word, since the read as a whole still
    // succeeds.
    EXPECT_EQ(!Contains(out, "ERROR: "), c.read) << out;
    ASSERT_NE(scalars, nullptr);
    // For a refused word the expected value is the default, false. That alone would not tell "yes"
    // from "false", which is why the output is checked too.
    EXPECT_EQ(scalars->b, c.value);
  }
}

// A number must use up its word: "12abc" is refused, not read as 12. The limits depend on the
// type: 2147483648 is one more than a 32-bit int holds and is refused, while -2147483648 is the
// smallest value that fits and is taken.
TEST_F(XmlReader, NumbersUseTheWholeWord) {
  // The small types also take the unsigned range and wrap: 65535 as a Short is 65535 - 65536 = -1,
  // and 200 as a Char is 200 - 256 = -56.
  struct Case {
    const char* property;
    const char* word;
    bool read;
    double value;
  } cases[] = {
      {"Float", "1.5e+06", true, 1.5e6}, {"Float", "1.5e+006", true, 1.5e6},
      {"Double", "-2.5E-3", true, -2.5e-3}, {"Float", "1.5x", false, 0},
      {"Int", "-12", true, -12},         {"Int", "12abc", false, 0},
      {"Int", "2147483648", false, 0},   {"Long", "-2147483648", true, -2147483648.0},
      {"Short", "65535", true, -1},      {"Char", "200", true, -56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.word);
    bool result = false;
    std::string out;
    auto scalars = ReadAs<vixtest::Scalars>(ScalarsWith(c.property, c.word), &result, &out);
    // A word that is no number of the type keeps the default value.
    EXPECT_TRUE(result);
    EXPECT_EQ(!Contains(out, "ERROR: "), c.read) << out;
    ASSERT_NE(scalars, nullptr);
    // Every type is widened to double so that one comparison serves all cases. Nothing is lost:
    // the integers used here fit a double exactly, and so does the float 1.5e6.
    double value = std::string(c.property) == "Float"    ? scalars->f
                   : std::string(c.property) == "Double" ? scalars->d
                   : std::string(c.property) == "Int"    ? scalars->i
                   : std::string(c.property) == "Long"   ? double(scalars->l)
                   : std::string(c.property) == "Short"  ? scalars->s
                                                         : scalars->c;
    EXPECT_DOUBLE_EQ(value, c.value);
  }
}

// The outer double quotes in the written form delimit the text and are not part of the value.
// Named and numeric references may be mixed: &lt; and &#60; both give a less-than sign.
TEST_F(XmlReader, EntityReferencesInTexts) {
  struct Case {
    const char* written;
    // The value expected after decoding. &nbsp; comes back as a question mark and not as a space,
    // and a newline inside the quotes is kept as it is.
    const char* read;
  } cases[] = {
      {"\"&lt;&#60;\"", "<<"},
      {"\"&amp;&gt;&apos;&quot;&nbsp;\"", "&>'\"?"},
      {"\"a&b\"", "a&b"}, // a raw '&' that starts no reference stands for itself
      {"\"two\nlines\"", "two\nlines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    bool result = false;
    auto label = ReadAs<vixtest::XmlLabel>(
        std::string("<object type='XmlLabel'><property name='label'>") + c.written +
            "</property></object>",
        &result);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(result);
    EXPECT_EQ(label->label, c.read);
  }
}

// An unknown element costs only itself. The skip has to cover its attributes, its nested elements
// and its text, or the reader would take the inner element or the word for the next property of
// the box.
TEST_F(XmlReader, UnknownElementsAreReportedWithTheirLineAndSkipped) {
  const std::string text = "<object type='XmlBox' id='0'>\n"
                           "\n"
                           "<prop name='x'><inner/>text</prop>\n"
                           "<note/>\n"
                           "<property name='Min'>1 2 3</property></object>";
  bool result = false;
  std::string out;
  auto box = ReadAs<vixtest::XmlBox>(text, &result, &out);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(result) << out;
  EXPECT_TRUE(Contains(out, "XMLDeserializer::BeginCommand::[3] unknown tag prop\n")) << out;
  // For an element closed at once the reported name keeps its slash, so the message says "note/".
  EXPECT_TRUE(Contains(out, "XMLDeserializer::BeginCommand::[4] unknown tag note/\n")) << out;
  EXPECT_EQ(box->min, vix::TVector3<float>(1, 2, 3));
}

// The declaration has to pass without a message, unlike an unknown element, which is reported when
// it is skipped.
TEST_F(XmlReader, AFileWithADeclarationIsRead) {
  bool result = false;
  std::string out;
  auto box = ReadAs<vixtest::XmlBox>("<?xml version='1.0'?>\n<object type='XmlBox' id='0'/>",
                                     &result, &out);
  EXPECT_NE(box, nullptr);
  EXPECT_TRUE(result);
  EXPECT_EQ(out, "");
}

// Objects inside skipped properties are not created but still use up a position. Here the root is
// 0, the two skipped leaves are 1 and 2, and the leaf that is kept is 3. If skipping did not count
// them, id 3 would be met at position 1 and the read would fail.
TEST_F(XmlReader, SkippedObjectsKeepNullTableEntries) {
  const std::string text =
      "<object type='PropScalars' id='0'>\n"
      "  <property name='Int'>7</property>\n"
      "  <property name='Gone'><object type='PropLeaf' id='1'>"
      "<property name='Value'>5</property></object></property>\n"
      "  <property name='AlsoGone'><reference category='ObjectClass'>"
      "<object type='PropLeaf' id='2'/></reference></property>\n"
      "  <property name='Leaf'><reference category='ObjectClass'>"
      "<object type='PropLeaf' id='3'><property name='Value'>8</property></object>"
      "</reference></property>\n"
      "  <property name='Ref'><backreference id='1'/></property>\n"
      "  <property name='Short'>4</property>\n"
      "</object>";
  bool result = false;
  std::string out;
  auto scalars = ReadAs<vixtest::Scalars>(text, &result, &out);
  ASSERT_NE(scalars, nullptr);
  EXPECT_TRUE(result) << out;
  EXPECT_TRUE(Contains(out, "no property \"Gone\"; it is skipped\n")) << out;
  EXPECT_TRUE(Contains(out, "no property \"AlsoGone\"; it is skipped\n")) << out;
  // Int stands before the skipped properties and Short after them, so the two together show that
  // the reader was back in step after each skip.
  EXPECT_EQ(scalars->i, 7);
  EXPECT_EQ(scalars->s, 4);
  // Position 1 exists but is empty, so the back reference to it gives null and is no error.
  EXPECT_EQ(scalars->ref, nullptr);
  ASSERT_NE(scalars->leaf, nullptr);
  EXPECT_EQ(scalars->leaf->value, 8);
  delete scalars->leaf;
}

// The object of the unknown class cannot be made, yet it takes position 1, so the leaf after it
// still matches its id 2. Its own property x is passed over with it.
TEST_F(XmlReader, AnUnknownClassGivesANullReferenceAndItsPosition) {
  const std::string text = "<object type='PropScalars' id='0'>"
                           "<property name='Ref'><reference category='ObjectClass'>"
                           "<object type='NoSuchXmlClass' id='1'><property name='x'>1</property>"
                           "</object></reference></property>"
                           "<property name='Leaf'><reference category='ObjectClass'>"
                           "<object type='PropLeaf' id='2'/></reference></property></object>";
  bool result = false;
  std::string out;
  auto scalars = ReadAs<vixtest::Scalars>(text, &result, &out);
  ASSERT_NE(scalars, nullptr);
  EXPECT_TRUE(result) << out;
  EXPECT_TRUE(Contains(out, "ERROR: could not find class<NoSuchXmlClass>\n")) << out;
  EXPECT_EQ(scalars->ref, nullptr);
  ASSERT_NE(scalars->leaf, nullptr);
  delete scalars->leaf;
}

// An id is a position in the object table, and -1 stands for null. An id that names no position
// read so far fails the whole read, where a bad plain value would cost its property only.
TEST_F(XmlReader, BackReferenceIds) {
  const std::string head = "<object type='PropScalars' id='0'><property name='Ref'>";
  const std::string tail = "</property></object>";
  // The id 4294967296 is 2 to the power of 32: cut down to 32 bits it would become 0 and silently
  // name the root. In the same way "0x" must not pass as the 0 it starts with.
  struct Case {
    const char* element;
    bool read;
    const char* message;
  } cases[] = {
      {"<backreference id='0'/>", true, ""},
      {"<backreference id='-1'/>", true, ""},
      {"<backreference name='x' id=\"-1\"/>", true,
       "WARNING: XMLDeserializer:: <backreference ... expected id attribute, not 'name' (line 1)\n"},
      {"<backreference id='1'/>", false,
       "ERROR: XMLDeserializer::[1] property 'Ref': backreference 1 not available!\n"},
      {"<backreference id='-2'/>", false, "property 'Ref': backreference -2 not available!\n"},
      {"<backreference id='4294967296'/>", false,
       "property 'Ref': backreference 4294967296 not available!\n"},
      {"<backreference id='0x'/>", false, "is not a number\n"},
      {"<backreference id=''/>", false, "is not a number\n"},
      {"<backreference/>", false, "without its 'id' attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    bool result = !c.read;
    std::string out;
    auto scalars = ReadAs<vixtest::Scalars>(head + c.element + tail, &result, &out);
    EXPECT_EQ(result, c.read) << out;
    EXPECT_TRUE(Contains(out, c.message)) << out;
    if (c.read) {
      ASSERT_NE(scalars, nullptr);
      // Id 0 is the object being read, so ref must point back to the scalars itself; the other ids
      // that load are -1 and give null.
      EXPECT_EQ(scalars->ref, std::string(c.element).find("'0'") != std::string::npos
                                  ? scalars.get()
                                  : nullptr);
    }
  }
}

// The id in the file is a check, not a choice: it has to equal the position the reader has
// counted. A mismatch would let later back references name the wrong object, so the read fails.
TEST_F(XmlReader, ObjectIdsMustBeTheirPositions) {
  // The first text gives id 1 to the object at position 0. In the last one the root is 0 and the
  // object in the skipped property should be 1 but says 2, which shows that ids are checked while
  // skipping too.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"<object type='PropLeaf' id='1'/>", "(assigned_id == object_id)"},
      {"<object type='PropLeaf' id='zero'/>", "(result)"},
      {"<object type='PropLeaf' value='1'/>", "referenceAttributeCommand.Name() == \"id\""},
      {"<object type='PropScalars' id='0'><property name='Gone'>"
       "<object type='PropLeaf' id='2'/></property></object>",
       "(assigned_id == object_id)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool result = true;
    std::string out;
    // A failed read returns null, so there is nothing for the test to free.
    EXPECT_EQ(ReadXml(c.text, &result, &out), nullptr);
    EXPECT_FALSE(result);
    EXPECT_TRUE(Contains(out, c.message)) << out;
  }
}

// A value or property name too long for the reader costs its property; a
// name the structure depends on (a tag, an attribute, a class) fails the read.
TEST_F(XmlReader, OverlongWordsNamesAndValues) {
  const std::string big(300, 'x');
  // One byte over the limit of 64 for names, yet short enough to be accepted as an attribute
  // value. The name of 300 bytes is stopped earlier, by the limit on attribute values, and so
  // gives another message.
  const std::string name65(65, 'n');
  const char* box = "<object type='XmlBox' id='0'>";
  // Follows the refused property and closes the object. Reading 4 5 6 from it proves that the
  // reader found its way past the overlong word.
  const std::string max = "<property name='Max'>4 5 6</property></object>";
  struct Case {
    std::string text;
    const char* message;
    bool loads;
  } cases[] = {
      {box + std::string("<property name='Min'>") + big + " 2 3</property>" + max,
       "a word of 300 bytes", true},
      {box + std::string("<property name='") + big + "'>1 2 3</property>" + max,
       "an attribute value of 300 bytes, longer than", true},
      {box + std::string("<property name='") + name65 + "'>1</property>" + max,
       "a property name of 65 bytes, longer than 64", true},
      {box + std::string("<property ") + big + "='Min'>1 2 3</property></object>",
       "a name of 300 bytes", false},
      {box + std::string("<") + big + "/></object>", "longer than 127", false},
      {"<object type='" + name65 + "'/>", "a class name longer than 64", false},
      // A start tag whose only attribute is refused for its length ends
      // without the attribute it needs (once, not in a loop).
      {box + std::string("<property size='") + big + "'>1 2 3</property>" + max,
       "<property> without its 'name' attribute", false},
      {box + std::string("<property size=") + big + ">1 2 3</property>" + max,
       "<property> without its 'name' attribute", false},
      {"<object type='PropScalars'><property name='Ref'><reference category='" + big +
           "'/></property></object>",
       "an attribute value of 300 bytes, longer than", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    bool result = !c.loads;
    std::string out;
    std::unique_ptr<vix::Object> object(ReadXml(c.text, &result, &out));
    EXPECT_EQ(object != nullptr, c.loads) << out;
    EXPECT_EQ(result, c.loads);
    // An error is printed in every case, also in those that load: the flag tells whether the read
    // went on, the output tells what was lost.
    EXPECT_TRUE(Contains(out, std::string("ERROR: XMLDeserializer::"))) << out;
    EXPECT_TRUE(Contains(out, c.message)) << out;
    if (c.loads) {
      auto* read = As<vixtest::XmlBox>(object.get());
      ASSERT_NE(read, nullptr);
      // Min keeps its default of zero. In the first case the words 2 and 3 after the overlong one
      // are dropped as well, so the vector is not filled in part.
      EXPECT_EQ(read->min, vix::TVector3<float>(0, 0, 0));
      EXPECT_EQ(read->max, vix::TVector3<float>(4, 5, 6));
    }
  }
}

// Opens 2000 elements and closes none of them, far past the limit of 256. The message has to name
// the depth, which shows that the reader stopped at the limit and did not run on to the end of the
// input.
TEST_F(XmlReader, NestingBeyondTheLimitFailsTheRead) {
  std::string text = "<object type='XmlBox' id='0'>";
  for (int i = 0; i < 2000; ++i)
    text += "<a>";
  bool result = true;
  std::string out;
  EXPECT_EQ(ReadXml(text, &result, &out), nullptr);
  EXPECT_FALSE(result);
  EXPECT_TRUE(Contains(out, "ERROR: XMLDeserializer::[1] ")) << out;
  EXPECT_TRUE(Contains(out, ": elements nested deeper than 256\n")) << out;
}

// Reads the object body of the text into an existing object.
bool ReadInto(vix::Object& object, const std::string& text) {
  // Here the caller supplies the object, which may live on the stack or hold values already. The
  // reading tests with ReadXml start from a new object instead.
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  XMLDeserializer reader(input);
  Command command;
  if (!reader.BeginCommand(command))
    return false;
  bool read = object.Read(reader);
  // EndCommand stands first because && stops at the first false: the other way round a failed read
  // would skip it and leave the element open.
  return reader.EndCommand(command) && read;
}

TEST_F(XmlReader, ARejectedReferenceIsDestroyedAndItsPositionEmptied) {
  // "Leaf" takes only leaves: the object of another class is rejected and
  // destroyed (the leak checker sees it), and a back reference to it finds
  // nothing instead of the freed object.
  const std::string text = "<object type='PropScalars' id='0'>"
                           "<property name='Leaf'><reference category='ObjectClass'>"
                           "<object type='PropScalars' id='1'><property name='Int'>3</property>"
                           "</object></reference></property>"
                           "<property name='Ref'><backreference id='1'/></property></object>";
  vixtest::Scalars scalars;
  // The reader reports on standard output. The capture has to be ended before another one starts,
  // and its text is added to the checks below to explain a failure.
  testing::internal::CaptureStdout();
  // The rejected reference costs its property only: the read goes on.
  EXPECT_TRUE(ReadInto(scalars, text));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(scalars.leaf, nullptr) << out;
  // The position of the destroyed object is still there but empty, so the lookup gives null and
  // the read goes on. A position not reached yet fails the read instead, as in BackReferenceIds.
  EXPECT_EQ(scalars.ref, nullptr) << out;
}

// A back reference that its property refuses (an object of another class)
// holds nothing: the object stays its maker's to give up. An object whose own
// property named it so, and a damaged file, once leaked it.
TEST_F(XmlReader, ARefusedBackReferenceLeavesTheObjectItsMakers) {
  // Reads the text into scalars: what it holds.
  struct Case {
    const char* name;
    const char* properties;
    // Whether each pointer is set after the read. Only the second case keeps its back reference,
    // since Ref takes a Scalars and Leaf does not.
    bool leaf, ref;
  };
  for (const Case& c : {
           Case{"refused", "<property name='Leaf'><backreference id='0'/></property>", false, false},
           Case{"kept", "<property name='Ref'><backreference id='0'/></property>", false, true},
           // Held by an object that is itself refused and destroyed.
           Case{"held by a refused object",
                "<property name='Leaf'><reference category='ObjectClass'><object type='PropScalars' id='1'>"
                "<property name='Ref'><backreference id='0'/></property></object></reference></property>",
                false, false},
       }) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("<object type='PropScalars' id='0'>") + c.properties + "</object>";
    vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
    XMLDeserializer reader(input);
    Command command;
    ASSERT_TRUE(reader.BeginCommand(command));
    // Position 0 is this object on the stack, so a reader that destroyed a refused back reference
    // would free memory that was never allocated.
    vixtest::Scalars scalars;
    testing::internal::CaptureStdout();
    // The result is left unchecked, as the cases are about what the two pointers hold afterwards.
    scalars.Read(reader);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(scalars.leaf != nullptr, c.leaf) << out;
    EXPECT_EQ(scalars.ref != nullptr, c.ref) << out;
    // Read whole and cut off after such a reference, the object is destroyed
    // (the leak checker sees it) and the read fails.
    bool result = true;
    std::string printed;
    // Cuts off the last nine characters, the closing tag of the root. The object has been filled
    // by then and, in the second case, even refers to itself; it still has to be destroyed once
    // and null returned.
    EXPECT_EQ(ReadXml(text.substr(0, text.size() - std::string("</object>").size()), &result, &printed), nullptr);
    EXPECT_FALSE(result) << printed;
  }
}

// A back reference kept by its property, followed by an object read in place
// and refused: the refused object leaves the table with what was read inside
// it, and only that; the object named before it stays where it is, alive and
// found by later back references.
TEST_F(XmlReader, AKeptBackReferenceOutlivesARefusedObjectReadAfterIt) {
  // The positions are 0 for the list's owner, 1 for the Scalars that is kept and 2 for the one
  // Leaves refuses. Objects is then read a second time with back references to 1 and 2, to ask the
  // table what is left of both.
  const std::string text =
      "<object type='PropSequences' id='0'>"
      "<property name='Objects' size='2'><item><reference category='ObjectClass'>"
      "<object type='PropScalars' id='1'><property name='Int'>5</property></object></reference></item>"
      "<item><backreference id='1'/></item></property>"
      // A leaf list refuses the object of another class, made in place here.
      "<property name='Leaves' size='1'><item><reference category='ObjectClass'>"
      "<object type='PropScalars' id='2'><property name='Int'>6</property></object></reference></item>"
      "</property>"
      "<property name='Objects' size='2'><item><backreference id='1'/></item>"
      "<item><backreference id='2'/></item></property></object>";
  vixtest::Sequences sequences;
  testing::internal::CaptureStdout();
  // Only the contents are checked below, so the result is not used.
  ReadInto(sequences, text);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(sequences.objects.size(), 2u) << out;
  auto* kept = dynamic_cast<vixtest::Scalars*>(sequences.objects[0]);
  ASSERT_NE(kept, nullptr) << out;
  // Reading the 5 back needs a live object: a pointer left over from a destroyed one would show
  // here or in the leak checker's memory checks.
  EXPECT_EQ(kept->i, 5);
  EXPECT_EQ(sequences.objects[1], nullptr) << "the refused object, destroyed: " << out;
  // The refused entry leaves a null in its place; the list keeps the stored size of 1.
  ASSERT_EQ(sequences.leaves.size(), 1u);
  EXPECT_EQ(sequences.leaves[0], nullptr);
  // The first reading of Objects held this object twice and the second holds it once, but it is
  // one object and gets one delete.
  delete kept;
}

// An array is replaced: the numbers 1 2 3 4 become 7 8, with the size taken from the attribute. A
// map is not emptied first: the entry 1 stays and the keys 2 and 3 are added to it.
TEST_F(XmlReader, ArraysTakeTheStoredSizeAndMapsAddToWhatIsThere) {
  vixtest::Sequences sequences;
  for (int i = 1; i <= 4; ++i)
    sequences.numbers.push_back(i);
  vixtest::Maps maps;
  maps.ordered = {{1, 10}};
  EXPECT_TRUE(ReadInto(sequences, "<object type='PropSequences' id='0'>"
                                  "<property name='Numbers' size='2'><item>7</item><item>8</item>"
                                  "</property></object>"));
  EXPECT_EQ(sequences.numbers.size(), 2u);
  EXPECT_EQ(sequences.numbers[0], 7);
  EXPECT_EQ(sequences.numbers[1], 8);
  EXPECT_TRUE(ReadInto(maps, "<object type='PropMaps' id='0'>"
                             "<property name='Ordered'><item key='2'>20</item>"
                             "<item key=\"3\">30</item></property></object>"));
  EXPECT_EQ(maps.ordered, (std::map<int, int>{{1, 10}, {2, 20}, {3, 30}}));
}

// Two objects written one after the other have no common root. The table belongs to the reader and
// not to one call, so the holder can name the object read by the call before.
TEST_F(XmlReader, ObjectsInARowShareOneTable) {
  vixtest::Leaf a;
  vixtest::Holder holder;
  holder.target = &a;
  const std::string text = WriteXml({&a, &holder});
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  XMLDeserializer reader(input);
  vix::rtti::ICastable* first = nullptr;
  vix::rtti::ICastable* second = nullptr;
  auto* category = vix::object::ObjectClass::GetClassStatic();
  ASSERT_TRUE(category->DeserializeReference(reader, first));
  ASSERT_TRUE(category->DeserializeReference(reader, second));
  // Taken before the third call below, which gets second as its output again; the clean-up relies
  // on this pointer and not on second.
  auto* read_holder = As<vixtest::Holder>(second);
  ASSERT_NE(read_holder, nullptr);
  EXPECT_EQ(read_holder->target, first);
  // The first object has position 0, the holder 1. FindObject goes from the pointer back to the
  // position.
  EXPECT_EQ(reader.FindObject(second), 1);
  // The input is used up, so a further read fails instead of giving an object.
  EXPECT_FALSE(category->DeserializeReference(reader, second));
  delete first;
  delete read_holder;
}

TEST_F(XmlReader, LinesFollowTheNewlines) {
  const std::string text = "\n\n<object type='XmlBox' id='0'>\n<property name='Min'>\n1 2 3";
  vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
  XMLDeserializer reader(input);
  Command object;
  Command property;
  ASSERT_TRUE(reader.BeginCommand(object));
  EXPECT_EQ(reader.Line(), 3);
  // The object takes its place in the table between its start tag and its first property. Null
  // will do, as nothing here refers back to it.
  ASSERT_TRUE(reader.ReferenceObject(nullptr));
  ASSERT_TRUE(reader.BeginCommand(property));
  EXPECT_EQ(reader.Line(), 5);
  testing::internal::CaptureStdout();
  // The input ends before the closing tag. The message names the property by its name attribute,
  // Min, and not by its tag.
  EXPECT_FALSE(reader.EndCommand(property));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Contains(out, "XMLDeserializer::EndCommand::[5] failed to match end for tag 'Min'\n"))
      << out;
}

} // namespace

namespace {

// White space between the pairs is optional, newlines included, and both cases of the letters
// count. A character that is no hexadecimal digit, such as the g, refuses the whole value.
TEST_F(XmlReader, RawBytesAreHexadecimalPairs) {
  struct Case {
    const char* content;
    bool read;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"0a 0B\nff", true, {0x0a, 0x0b, 0xff}},
      {"0a0bff", true, {0x0a, 0x0b, 0xff}},
      {"0a 0g ff", false, {}},
      {"0a", true, {0x0a, 0, 0}}, // the end of the input ends the bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::string text = std::string("<property name='p'>") + c.content + "</property>";
    // This case drops the closing tag, so that the input itself ends after one byte of the three
    // asked for.
    if (std::string(c.content) == "0a")
      text = "<property name='p'>0a";
    vix::stream::StringInputStream input(vix::PieceString(text.data(), text.size()));
    XMLDeserializer reader(input);
    Command property;
    ASSERT_TRUE(reader.BeginCommand(property));
    // Zeroed first, so the two bytes the short input does not supply compare as 0.
    unsigned char bytes[3] = {};
    EXPECT_EQ(reader.DeserializeData(bytes, sizeof(bytes)), c.read);
    // After a refused value the buffer may be filled in part, so its content is not compared.
    if (c.read) {
      EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 3), c.bytes);
    }
    testing::internal::CaptureStdout();
    // Succeeds only if the value was accepted and a closing tag follows. The short input ends in
    // the letter a, not in a bracket, so it fails here although its bytes were read.
    bool ended = reader.EndCommand(property);
    testing::internal::GetCapturedStdout();
    // What the read left of the content is skipped; a refused value fails
    // the property too.
    EXPECT_EQ(ended, text.back() == '>' && c.read);
  }
}

// A value a property replaces goes with what the reader owns inside it: an
// owned holder read again takes the label written in place for its "Named"
// (which never deletes what it names) along, and a "Named" read again lets
// go of the label it held, unless a back reference names that label too.
// After the read the reader owns only what something still names (the
// caller frees it), so nothing is left over.
TEST_F(XmlReader, AReplacedValueTakesTheReadersOwnObjectsWithIt) {
  // Writes an object in place. The ids are given by hand and must follow the order of the start
  // tags, since the reader compares them with its own count.
  const auto in_place = [](const char* type, int id, const std::string& properties = "") {
    return "<reference category='ObjectClass'><object type='" + std::string(type) + "' id='" +
           std::to_string(id) + "'>" + properties + "</object></reference>";
  };
  const auto property = [](const char* name, const std::string& value) {
    return "<property name='" + std::string(name) + "'>" + value + "</property>";
  };
  const auto holder = [&](const std::string& properties) {
    return "<object type='XmlHolder' id='0'>" + properties + "</object>";
  };
  // In the first case holder 3 replaces holder 1, which takes label 2 along: 0 are left. In the
  // second label 3 replaces label 2: 1 is left. In the third holder 3 still names label 2 when
  // label 4 replaces it, so both labels stay: 2.
  const struct {
    const char* name;
    std::string text;
    size_t readers_own; // left after the read
  } cases[] = {
      {"an owned holder read again",
       holder(property("Owned", in_place("XmlHolder", 1, property("Named", in_place("XmlLabel", 2)))) +
              property("Owned", in_place("XmlHolder", 3))),
       0},
      {"a name read again",
       holder(property("Owned", in_place("XmlHolder", 1,
                                         property("Named", in_place("XmlLabel", 2)) +
                                             property("Named", in_place("XmlLabel", 3))))),
       1},
      {"a name read again whose label a back reference names",
       holder(property("Owned", in_place("XmlHolder", 1,
                                         property("Named", in_place("XmlLabel", 2)) +
                                             property("Owned", in_place("XmlHolder", 3,
                                                                        property("Named", "<backreference id='2'/>"))) +
                                             property("Named", in_place("XmlLabel", 4))))),
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vix::stream::StringInputStream input(vix::PieceString(c.text.data(), c.text.size()));
    XMLDeserializer reader(input);
    vix::rtti::ICastable* instance = nullptr;
    testing::internal::CaptureStdout();
    const bool read = vix::object::ObjectClass::GetClassStatic()->DeserializeReference(reader, instance);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(read) << out;
    std::unique_ptr<vixtest::XmlHolder> root(As<vixtest::XmlHolder>(instance));
    ASSERT_NE(root, nullptr) << out;
    ASSERT_NE(root->owned, nullptr);
    const vix::Object* named = root->owned->named;
    size_t readers_own = 0;
    // In the first case the remaining holder names nothing, so the condition is met from the
    // start; otherwise the loop has to find the label among the reader's own objects.
    bool named_is_readers = named == nullptr;
    for (size_t position = 0; position < reader.Objects().size(); ++position)
      if (reader.Objects().IsReaders(position)) {
        ++readers_own;
        named_is_readers = named_is_readers || reader.Objects()[position] == named;
      }
    EXPECT_EQ(readers_own, c.readers_own);
    EXPECT_TRUE(named_is_readers) << "the label the holder names stays";
    // The holders go first, while the labels they name are still alive. Their positions remain in
    // the table, and the IsReaders test keeps the loop below from deleting them a second time.
    root.reset();
    for (size_t position = 0; position < reader.Objects().size(); ++position)
      if (reader.Objects().IsReaders(position))
        delete reader.Objects()[position];
  }
}

} // namespace
