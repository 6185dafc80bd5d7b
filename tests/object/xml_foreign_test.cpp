// Object files in the styles other tools write them (XML writers of scripting
// languages, editors that add a byte-order mark, hand edits): each reads with
// its values, or fails with an error that names the line, the property and
// why. Nothing is dropped without a word.
#include "object_test_classes.h"
#include "xml_test_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using vixtest::ReadXml;

class XmlForeignFiles : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

template <typename T> T* As(vix::Object* object) {
  return static_cast<T*>(T::GetClassStatic()->Cast(object));
}

std::string Label(const std::string& content) {
  return "<object type=\"XmlLabel\" id=\"0\">\n  <property name=\"label\">" + content +
         "</property>\n</object>";
}

std::string Scalar(const std::string& property, const std::string& content) {
  return "<object type='PropScalars' id='0'>\n<property name='" + property + "'>" + content +
         "</property>\n</object>";
}

std::function<void(vix::Object*)> LabelIs(const std::string& expected) {
  return [expected](vix::Object* object) {
    auto* label = As<vixtest::XmlLabel>(object);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label, expected);
  };
}

struct Case {
  const char* what;
  std::string text;
  // Expected on success; null when the read must fail.
  std::function<void(vix::Object*)> check;
  // A line the reader must print ("" for none in particular).
  std::string message;
};

TEST_F(XmlForeignFiles, ReadOrRefusedWithThePlace) {
  const Case cases[] = {
      {"a byte-order mark is not content", "\xEF\xBB\xBF" + Label("\"hi\""), LabelIs("hi"), ""},
      {"a double quote written as an entity", Label("\"say &quot;hi&quot;\""),
       LabelIs("say \"hi\""), ""},
      {"a raw double quote cuts the text", Label("\"say \"hi\" now\""), nullptr,
       "ERROR: XMLDeserializer::[2] property 'label': 'hi\" now\"' follows what was read and "
       "would be lost (a double quote inside a text is written &quot;)\n"},
      {"numeric character references", Label("\"&#65;&#x42;&#xe9;&#X20AC;&#128512;\""),
       LabelIs("AB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), ""},
      {"a reference to character zero", Label("\"a&#0;b\""), nullptr,
       "ERROR: XMLDeserializer::[2] property 'label': the character reference '&#0;' names no "
       "character\n"},
      {"a reference to a surrogate", Label("\"&#xD800;\""), nullptr,
       "the character reference '&#xD800;' names no character\n"},
      {"a reference beyond the last character", Label("\"&#x110000;\""), nullptr,
       "the character reference '&#x110000;' names no character\n"},
      {"a reference that is no number", Label("\"&#12a;\""), nullptr,
       "the character reference '&#12a;' names no character\n"},
      {"a reference without its ';'", Label("\"&#65\""), nullptr,
       "property 'label': the character reference '&#65' lacks its ';'\n"},
      {"an unknown entity reads as '?' with a warning", Label("\"a&nbsp;b\""), LabelIs("a?b"),
       "WARNING: XMLDeserializer::[2] property 'label': '&nbsp;' is not an entity this reader "
       "knows: it reads as '?'\n"},
      {"a text without its quotes", Label("hi"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'label': expected a text in double quotes, found "
       "'hi'\n"},
      {"a pooled text longer than it holds", Scalar("Pooled", "\"" + std::string(3000, 'x') + "\""),
       nullptr, "property 'Pooled': a text longer than the 2048 bytes this value holds\n"},
      {"more items than the stored size",
       "<object type='XmlNode' id='0'><property name='list' size='1'>"
       "<item>1</item><item>2</item><item>3</item></property></object>",
       [](vix::Object* object) {
         auto* node = As<vixtest::XmlNode>(object);
         ASSERT_NE(node, nullptr);
         ASSERT_EQ(node->list.size(), 3u);
         EXPECT_EQ(node->list[2], 3.0f);
       },
       ""},
      {"more items than a fixed array holds",
       "<object type='PropSequences' id='0'>\n<property name='Fixed' size='8'>"
       "<item>1</item><item>2</item><item>3</item><item>4</item><item>5</item><item>6</item>"
       "<item>7</item><item>8</item></property></object>",
       nullptr,
       "ERROR: XMLDeserializer::[2] property 'Fixed': more items than the 7 the array holds: the "
       "read fails rather than drop them\n"},
      {"an array without its size", "<object type='XmlNode' id='0'>\n<property name='list'>"
                                    "<item>1</item></property></object>",
       nullptr, "ERROR: XMLDeserializer::[2] property 'list': an array without its \"size\" "
                "attribute\n"},
      {"a map item without its key",
       "<object type='PropMaps' id='0'>\n<property name='Ordered'><item>20</item></property>"
       "</object>",
       nullptr,
       "ERROR: XMLDeserializer::[2] an item of property 'Ordered': map property: an item without "
       "its \"key\" attribute\n"},
      {"a tag text too long for its tag", Scalar("Tag4", "\"abcde\""), nullptr,
       "ERROR: XMLDeserializer::[2] property 'Tag4': result.length()<=4 failed for the tag text "
       "<abcde>\n"},
      {"a short of 70000", Scalar("Short", "70000"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'Short': 70000 does not fit a short (-32768 to "
       "65535)\n"},
      {"a short of 65535 is the unsigned spelling",
       Scalar("Short", "65535"), [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->s, -1); },
       ""},
      {"a char of 300", Scalar("Char", "300"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'Char': 300 does not fit a char (-128 to 255)\n"},
      {"a char of -129", Scalar("Char", "-129"), nullptr, "-129 does not fit a char"},
      {"a char of 200 is the unsigned spelling", Scalar("Char", "200"),
       [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->c, char(200)); }, ""},
      {"an int beyond 32 bits", Scalar("Int", "2147483648"), nullptr,
       "property 'Int': 2147483648 does not fit a int"},
      {"an int with letters", Scalar("Int", "12abc"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'Int': '12abc' is not a whole decimal number (read "
       "as int)\n"},
      {"a float with letters", Scalar("Float", "1.5x"), nullptr,
       "property 'Float': '1.5x' is not a number (read as float)\n"},
      {"a bool that is a word", Scalar("Bool", "yes"), nullptr,
       "property 'Bool': 'yes' is not a bool (true, false, 1 or 0)\n"},
      {"a number that is missing", Scalar("Int", ""), nullptr,
       "property 'Int': expected a int value, found '</property>'\n"},
      {"a vector with a value too many", Scalar("V3", "1 2 3 4"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'V3': '4' follows what was read and would be lost\n"},
      {"an attribute the form does not have",
       "<object type='PropScalars' id='0'>\n<property name='Int' unit='cm'>5</property></object>",
       nullptr, "ERROR: XMLDeserializer::[2] property 'Int': unexpected attribute 'unit' where the "
                "int value belongs\n"},
      {"an attribute after an object's id",
       "<object type='PropScalars' id='0' version='2'>\n<property name='Int'>5</property></object>",
       nullptr, "ERROR: XMLDeserializer::[1] object 'PropScalars': unexpected attribute 'version'\n"},
      {"a float beyond its range", Scalar("Float", "1e39"), nullptr,
       "ERROR: XMLDeserializer::[2] property 'Float': 1e39 does not fit a float\n"},
      {"a double beyond its range", Scalar("Double", "1e999"), nullptr,
       "property 'Double': 1e999 does not fit a double\n"},
      {"infinity as the writer prints it", Scalar("Float", "-inf"),
       [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->f, -HUGE_VALF); }, ""},
      {"attributes in sorted order: the id before the type",
       "<object id=\"0\" type=\"XmlBox\"><property name=\"Min\">1 2 3</property></object>",
       [](vix::Object* o) {
         EXPECT_EQ(As<vixtest::XmlBox>(o)->min, vix::TVector3<float>(1, 2, 3));
       },
       ""},
      {"an id before the type is still checked", "<object id='4' type='XmlBox'/>", nullptr,
       "object id 4 at table position 0 (assigned_id == object_id)\n"},
      {"a value where a reference belongs", Scalar("Ref", "5"), nullptr,
       "property 'Ref': expected a <reference> or <backreference>, found '5'\n"},
      {"an object without its end tag",
       "<object type='XmlBox' id='0'>\n<property name='Min'>1 2 3</property>\n", nullptr,
       "ERROR: XMLDeserializer::EndCommand::[3] failed to match end for tag 'XmlBox'\n"},
      {"an empty file", "", nullptr,
       "ERROR: XMLDeserializer::[1] the top level: expected an <object> element, found 'the end "
       "of the input'\n"},
      {"text instead of an object", "\n\nhello", nullptr,
       "ERROR: XMLDeserializer::[3] the top level: expected an <object> element, found 'hello'\n"},
      {"a property where the object belongs", "<property name='Int'>5</property>", nullptr,
       "ERROR: XMLDeserializer::[1] the top level: expected an object, found EPROPERTY 'Int'\n"},
      {"a comment is not part of the form",
       "<object type='XmlBox' id='0'>\n<!-- the lower corner -->\n"
       "<property name='Min'>1 2 3</property></object>",
       nullptr,
       "ERROR: XMLDeserializer::[2] object 'XmlBox': <!-- ...> is a comment or declaration, which "
       "the object form does not have\n"},
      {"an XML declaration is not part of the form",
       "<?xml version='1.0' encoding='us-ascii'?>\n<object type='XmlBox' id='0'/>", nullptr,
       "ERROR: XMLDeserializer::[1] the top level: <?xml ...> is a declaration or processing "
       "instruction, which the object form does not have\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool result = !c.check;
    std::string out;
    vix::Object* object = ReadXml(c.text, &result, &out);
    EXPECT_EQ(result, c.check != nullptr) << out;
    if (c.check) {
      ASSERT_NE(object, nullptr) << out;
      c.check(object);
    } else {
      EXPECT_EQ(object, nullptr);
      // Every refusal says why in an "ERROR: " line.
      EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
    }
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    delete object;
  }
}

} // namespace
