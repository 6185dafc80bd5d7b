// The XML object form, writer side: exact text of objects, values, references
// and layout.
#include "xml_test_classes.h"

#include "../testing/death.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/output_stream.h"

#include <gtest/gtest.h>

namespace {

using vix::reflect::Command;
using vix::reflect::serialize::XMLSerializer;
using vixtest::WriteXml;

class XmlWriter : public ::testing::Test {
protected:
  // Runs before each test, since the reflected classes must be set up before any object of theirs
  // is written.
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

TEST_F(XmlWriter, ABoxIsWrittenByteForByte) {
  vixtest::XmlBox box;
  box.min = vix::TVector3<float>(-1, -2, -3);
  box.max = vix::TVector3<float>(1, 2, 3);
  // Properties come out in name order, not in the order Describe adds them: Min is added first,
  // yet Max is written first.
  EXPECT_EQ(WriteXml(box), "\n<object type='XmlBox' id='0'>\n"
                           "    <property name='Max'>1 2 3</property>\n"
                           "    <property name='Min'>-1 -2 -3</property>\n"
                           "</object>");
}

TEST_F(XmlWriter, ArraysAndReferencesAreLaidOutOnePerLine) {
  vixtest::XmlLabel label;
  label.label = "a<b";
  vixtest::XmlNode node;
  node.count = 2;
  node.list.push_back(0.5f);
  node.list.push_back(1.0f);
  node.other = &label;
  // The node is numbered 0 before its properties are written, so the label met inside it gets 1.
  // Each nesting level indents by four spaces. A plain value stays on the line of its tags, while
  // an array and a reference open a level of their own.
  EXPECT_EQ(WriteXml(node), "\n<object type='XmlNode' id='0'>\n"
                            "    <property name='count'>2</property>\n"
                            "    <property name='list' size='2'>\n"
                            "        <item>0.5</item>\n"
                            "        <item>1</item>\n"
                            "    </property>\n"
                            "    <property name='other'>\n"
                            "        <reference category='ObjectClass'>\n"
                            "            <object type='XmlLabel' id='1'>\n"
                            "                <property name='label'>\"a&lt;b\"</property>\n"
                            "            </object>\n"
                            "        </reference>\n"
                            "    </property>\n"
                            "</object>");
}

TEST_F(XmlWriter, AnObjectWithoutPropertiesIsItsTwoTags) {
  vix::Object bare;
  // No property means no content, but the closing tag still goes on its own line.
  EXPECT_EQ(WriteXml(bare), "\n<object type='Object' id='0'>\n</object>");
}

TEST_F(XmlWriter, ObjectsInARowAreNumberedOnFromOneWriter) {
  vixtest::Leaf a, b, c;
  a.value = 1;
  b.value = 2;
  c.value = 3;
  // One writer serves all three objects, so the ids run 0, 1, 2. Three separate WriteXml calls
  // would each start a new writer, and so start again at 0.
  EXPECT_EQ(WriteXml({&a, &b, &c}), "\n<object type='PropLeaf' id='0'>\n"
                                    "    <property name='Value'>1</property>\n"
                                    "</object>\n"
                                    "<object type='PropLeaf' id='1'>\n"
                                    "    <property name='Value'>2</property>\n"
                                    "</object>\n"
                                    "<object type='PropLeaf' id='2'>\n"
                                    "    <property name='Value'>3</property>\n"
                                    "</object>");
}

TEST_F(XmlWriter, ASecondReferenceIsABackReferenceAndNullIsMinusOne) {
  vixtest::Leaf leaf;
  leaf.value = 4;
  vixtest::Sequences sequences;
  sequences.objects.push_back(&leaf);
  sequences.objects.push_back(&leaf);
  sequences.objects.push_back(nullptr);
  sequences.objects.push_back(&sequences);
  // sequences itself takes id 0 and leaf takes 1 at its first mention, where it is written in
  // full. The four items therefore give the full object, then 1, -1 for null, and 0 for the object
  // still being written. Numbering an object before its content is what lets a cycle like this
  // last one end.
  std::string text = WriteXml(sequences);
  EXPECT_NE(text.find("    <property name='Objects' size='4'>\n"
                      "        <item>\n"
                      "            <reference category='ObjectClass'>\n"
                      "                <object type='PropLeaf' id='1'>\n"
                      "                    <property name='Value'>4</property>\n"
                      "                </object>\n"
                      "            </reference>\n"
                      "        </item>\n"
                      "        <item><backreference id='1'/></item>\n"
                      "        <item><backreference id='-1'/></item>\n"
                      "        <item><backreference id='0'/></item>\n"
                      "    </property>\n"),
            std::string::npos)
      << text;
}

TEST_F(XmlWriter, TextsAreEscapedForWhereTheyStand) {
  vixtest::Maps maps;
  maps.multi.emplace(vix::AddPooledString("it's & <x>"), vix::AddPooledString("it's & \"<x>\""));
  std::string text = WriteXml(maps);
  // The key stands in a single-quoted attribute, so its apostrophe and ampersand are escaped and
  // the angle brackets stay. The value stands as double-quoted text in the element, so there the
  // double quotes, ampersand and angle brackets are escaped and the apostrophe stays.
  EXPECT_NE(text.find("<item key='it&apos;s &amp; <x>'>\"it's &amp; &quot;&lt;x&gt;&quot;\"</item>"),
            std::string::npos)
      << text;
}

// Writes one value as the content of a property and returns the text.
template <typename T> std::string ValueText(T value) {
  // The text is read while writer and output are still alive, so the callers rely on everything
  // having reached the string once EndCommand returns.
  vix::ResizableString text;
  vix::stream::ResizableStringOutputStream output(text);
  XMLSerializer writer(output);
  Command property(Command::EPROPERTY, "p");
  writer.BeginCommand(property);
  EXPECT_TRUE(writer.Serialize(value));
  writer.EndCommand(property);
  return std::string(text.c_str(), text.length());
}

// Floats are written with six significant digits: 1234567 becomes 1.23457e+06, and 0.1f shows none
// of its rounding error. A char is written as an unsigned number, so char(200) gives 200 even
// where plain char is signed and holds -56.
TEST_F(XmlWriter, ValuesHaveTheirTexts) {
  struct Case {
    std::string written;
    const char* expected;
  } cases[] = {
      {ValueText(0.1f), "0.1"},
      {ValueText(1234567.0f), "1.23457e+06"},
      {ValueText(-2.5), "-2.5"},
      {ValueText(char(200)), "200"},
      {ValueText(short(-5)), "-5"},
      {ValueText(-7), "-7"},
      {ValueText(123456L), "123456"},
      {ValueText(true), "true"},
      {ValueText(false), "false"},
  };
  // A command at the outermost level starts on a new line without indentation, hence the leading
  // line break in the expected text.
  for (const Case& c : cases)
    EXPECT_EQ(c.written, std::string("\n<property name='p'>") + c.expected + "</property>");
}

TEST_F(XmlWriter, RawBytesAndLateAttributesAreRefused) {
  vix::ResizableString text;
  vix::stream::ResizableStringOutputStream output(text);
  XMLSerializer writer(output);
  Command property(Command::EPROPERTY, "p");
  writer.BeginCommand(property);
  const unsigned char bytes[] = {1, 2};
  // XML text has no form for raw bytes here: the call reports false and adds nothing to the
  // property.
  EXPECT_FALSE(writer.SerializeData(bytes, sizeof(bytes)));
  Command attribute(Command::EATTRIBUTE, "late");
  EXPECT_FALSE(writer.BeginCommand(attribute));
  // A refused BeginCommand is still paired with its EndCommand, in nesting order, before the
  // property around it is ended.
  writer.EndCommand(attribute);
  writer.EndCommand(property);
  // Neither refusal leaves a trace in the text, and the property still closes properly.
  EXPECT_EQ(std::string(text.c_str(), text.length()), "\n<property name='p'></property>");
}

TEST_F(XmlWriter, WritingAnObjectTwiceStopsTheProgram) {
  vixtest::Leaf leaf;
  // Write always means "in full", so the writer insists that the object has no id yet. The first
  // call gives leaf its id and the second trips the assertion. A repeated mention through a
  // reference property becomes a back reference instead.
  EXPECT_DEATH(
      {
        vix::ResizableString text;
        vix::stream::ResizableStringOutputStream output(text);
        XMLSerializer writer(output);
        leaf.Write(writer);
        leaf.Write(writer);
      },
      vixtest::AssertCondition("FindObject(object) == -1"));
}

TEST_F(XmlWriter, EndingAnotherCommandThanTheCurrentStopsTheProgram) {
  // The inner item is the current command when outer is ended. An item has no name, so the message
  // shows nothing between "expected:" and "got:", which leaves two spaces there.
  EXPECT_DEATH(
      {
        vix::ResizableString text;
        vix::stream::ResizableStringOutputStream output(text);
        XMLSerializer writer(output);
        Command outer(Command::EPROPERTY, "outer");
        Command inner(Command::EITEM);
        writer.BeginCommand(outer);
        writer.BeginCommand(inner);
        writer.EndCommand(outer);
      },
      vixtest::AssertMessage("Mismatched Serializer commands! expected:  got: outer\n"));
}

} // namespace
