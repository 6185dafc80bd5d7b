// Object files in the styles other tools write them (XML writers of scripting
// languages, editors that add a byte-order mark or comments, hand edits):
// each reads with its values; a value that does not read costs that value
// only, with an error that names the line, the property and why; a file
// whose structure is broken is refused whole. Nothing is dropped without a
// word.
#include "object_test_classes.h"
#include "xml_test_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using vixtest::ReadXml;

// The tests read whole files given as strings, and the classes named in them have to be set up
// before the first read. The setup is called ahead of each test, so a test can also run alone or
// in another order.
class XmlForeignFiles : public ::testing::Test {
protected:
  void SetUp() override { vixtest::InitializeClassesOnce(); }
};

// The cast goes through the runtime class of T and not through C++ type information. Checks that
// may meet an object of another class assert the result before they use it.
template <typename T> T* As(vix::Object* object) {
  return static_cast<T*>(T::GetClassStatic()->Cast(object));
}

std::string Label(const std::string& content) {
  return "<object type=\"XmlLabel\" id=\"0\">\n  <property name=\"label\">" + content +
         "</property>\n</object>";
}

// Returns a check to be run later, so the expected text is captured by copy; a reference would
// outlive the argument. The check returns nothing, as ASSERT_NE needs: on failure it leaves the
// check, not the calling test.
std::function<void(vix::Object*)> LabelIs(const std::string& expected) {
  return [expected](vix::Object* object) {
    auto* label = As<vixtest::XmlLabel>(object);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->label, expected);
  };
}

// The node's list; a count written after it read as 4 when count_read.
std::function<void(vix::Object*)> ListIs(const std::vector<float>& expected, bool count_read = false) {
  return [expected, count_read](vix::Object* object) {
    auto* node = As<vixtest::XmlNode>(object);
    ASSERT_NE(node, nullptr);
    // The node's list is copied into a standard vector, so that one comparison covers both length
    // and values and prints both sides when it fails.
    EXPECT_EQ(std::vector<float>(node->list.begin(), node->list.end()), expected);
    // The count stands after the list in the file. Reading it as 4 shows that the reader found its
    // place again after a faulty array.
    if (count_read) {
      EXPECT_EQ(node->count, 4);
    }
  };
}

// Counts the places where the part starts, overlapping ones included, as the search goes on one
// byte after each hit: "aa" is found twice in "aaa". Tests use it to require exactly one error
// line, where a plain find would accept several.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// One file that must load, with the check of its object. LoadAndCheck judges the result and the
// object; the message is left to the calling test, since one test forbids errors and another
// demands exactly one.
struct ReadCase {
  const char* what;
  std::string text;
  std::function<void(vix::Object*)> check;
  // A line the reader must print ("" for none in particular).
  std::string message;
};

// Reads the case's file, which must load, and runs its check; returns what
// the reader printed.
std::string LoadAndCheck(const ReadCase& c) {
  bool result = false;
  std::string out;
  // Held by a smart pointer, so the object is freed on return whatever the checks report.
  std::unique_ptr<vix::Object> object(ReadXml(c.text, &result, &out));
  EXPECT_TRUE(result) << out;
  EXPECT_NE(object, nullptr) << out;
  // The expectation above reports a null object but does not stop, so the check is skipped here
  // instead of being handed null.
  if (object != nullptr)
    c.check(object.get());
  return out;
}

// Styles that must read without any error. Besides the values, the test looks at the output, so a
// reader that gets the value right but complains about the style fails as well.
TEST_F(XmlForeignFiles, ReadWithTheirValues) {
  // Kept on one line and without a declaration, so that the cases can put a byte-order mark, a
  // declaration or comments in front of it.
  const std::string box = "<object type='XmlBox' id='0'><property name='Min'>1 2 3</property></object>";
  auto box_read = [](vix::Object* o) {
    ASSERT_NE(As<vixtest::XmlBox>(o), nullptr);
    EXPECT_EQ(As<vixtest::XmlBox>(o)->min, vix::TVector3<float>(1, 2, 3));
  };
  // Expected texts are UTF-8 bytes: the reference to hexadecimal e9 becomes C3 A9, and decimal
  // 128512 becomes the four bytes F0 9F 98 80. The unsigned spellings keep their bits: 65535 in a
  // 16-bit short is 65535 - 65536 = -1. The char is compared with char(200), so the row holds
  // whether char is signed or not. In the row with a stored size of 1, all three items are kept:
  // the size is no upper limit for a list that can grow.
  const ReadCase cases[] = {
      {"a byte-order mark is not content", "\xEF\xBB\xBF" + Label("\"hi\""), LabelIs("hi"), ""},
      {"a double quote inside written as an entity", Label("\"say &quot;hi&quot;\""),
       LabelIs("say \"hi\""), ""},
      // Tools that escape no double quote in element text (lxml, xmllint,
      // ElementTree), and one that escapes every one (minidom).
      {"raw double quotes inside a text", Label("\"say \"hi\" now\""), LabelIs("say \"hi\" now"), ""},
      {"one raw double quote inside a text", Label("\"5\" nails\""), LabelIs("5\" nails"), ""},
      {"a raw double quote ending a text", Label("\"say \"hi\"\""), LabelIs("say \"hi\""), ""},
      {"every double quote written as an entity", Label("&quot;say &quot;hi&quot;&quot;"),
       LabelIs("say \"hi\""), ""},
      {"the five predefined entities", Label("\"&amp;&lt;&gt;&quot;&apos;\""), LabelIs("&<>\"'"), ""},
      {"quotes written as entities, as every double quote is escaped",
       Label("&quot;hello world&quot;"), LabelIs("hello world"), ""},
      {"entities inside a text in entity quotes", Label("&quot;a &amp; b &lt;c&gt;&quot;"),
       LabelIs("a & b <c>"), ""},
      {"an empty text in entity quotes", Label("&quot;&quot;"), LabelIs(""), ""},
      {"a raw '&' that starts no reference stays", Label("\"Tom & Jerry\""), LabelIs("Tom & Jerry"),
       ""},
      {"raw '&'s in other places", Label("\"AT&T, a&&b, &;, & , 5&\""),
       LabelIs("AT&T, a&&b, &;, & , 5&"), ""},
      {"numeric character references", Label("\"&#65;&#x42;&#xe9;&#X20AC;&#128512;\""),
       LabelIs("AB\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), ""},
      {"an unknown entity reads as '?' with a warning", Label("\"a&nbsp;b\""), LabelIs("a?b"),
       "WARNING: XMLDeserializer::[2] property 'label': '&nbsp;' is not an entity this reader "
       "knows: it reads as '?'\n"},
      {"references in attribute values",
       "<object type=\"Xml&#76;abel\" id='0'><property name='l&#x61;bel'>\"x\"</property></object>",
       LabelIs("x"), ""},
      {"an XML declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + box, box_read, ""},
      {"a declaration in single quotes with more settings",
       "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>" + box, box_read, ""},
      {"a declaration of ASCII after a byte-order mark",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + box, box_read, ""},
      {"a declaration without an encoding", "<?xml version=\"1.0\"?>\n\n" + box, box_read, ""},
      {"comments before, between and inside elements",
       "<!-- made by hand -->\n<object type='XmlBox' id='0'>\n<!-- the lower\ncorner -->\n"
       "<property name='Min'><!-- x y z --> 1 2 3 </property><!----></object>\n<!-- end -->",
       box_read, ""},
      {"a comment after the declaration",
       "<?xml version='1.0'?>\n<!-- a > b -- c -->\n" + box, box_read, ""},
      {"a short of 65535 is the unsigned spelling",
       "<object type='PropScalars' id='0'><property name='Short'>65535</property></object>",
       [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->s, -1); }, ""},
      {"a char of 200 is the unsigned spelling",
       "<object type='PropScalars' id='0'><property name='Char'>200</property></object>",
       [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->c, char(200)); }, ""},
      {"infinity as the writer prints it",
       "<object type='PropScalars' id='0'><property name='Float'>-inf</property></object>",
       [](vix::Object* o) { EXPECT_EQ(As<vixtest::Scalars>(o)->f, -HUGE_VALF); }, ""},
      {"more items than the stored size",
       "<object type='XmlNode' id='0'><property name='list' size='1'>"
       "<item>1</item><item>2</item><item>3</item></property></object>",
       ListIs({1, 2, 3}), ""},
      {"an array's size before its name",
       "<object type='XmlNode' id='0'><property size=\"2\" name=\"list\">"
       "<item>1</item><item>2</item></property><property name='count'>4</property></object>",
       [](vix::Object* o) {
         // Builds the list check and runs it at once. If it fails an assertion, it returns only
         // from itself, and the count below is still compared.
         ListIs({1, 2})(o);
         EXPECT_EQ(As<vixtest::XmlNode>(o)->count, 4);
       },
       ""},
      {"attributes in sorted order: the id before the type",
       "<object id=\"0\" type=\"XmlBox\"><property name=\"Min\">1 2 3</property></object>",
       box_read, ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = LoadAndCheck(c);
    EXPECT_EQ(out.find("ERROR: "), std::string::npos) << out;
    // A row that expects no message must not print a warning either. For such a row the last
    // search looks for an empty text, which is found in any output, so it adds nothing.
    if (c.message.empty()) {
      EXPECT_EQ(out.find("WARNING: "), std::string::npos) << out;
    }
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

struct BadValueCase {
  const char* what;
  // Line 3 of the file, between an int and a float that read.
  std::string line;
  // The refused value, still at its default.
  std::function<bool(const vixtest::Scalars&)> at_default;
  // The one error line, after "ERROR: XMLDeserializer::[3] ".
  std::string message;
  // Attributes added to the object's start tag (line 1).
  std::string object_attributes = "";
};

// Name and content are not escaped, so a case can pass broken references, a missing closing quote
// or nothing at all. The name stands in single quotes and must not contain one.
std::string Property(const std::string& name, const std::string& content) {
  return "<property name='" + name + "'>" + content + "</property>";
}

// Each file loads; the refused value keeps its default, the values around it
// read, and one error line names the line, the property and why.
TEST_F(XmlForeignFiles, OneBadValueLosesThatValueOnly) {
  using S = vixtest::Scalars;
  // The limits run from the signed minimum to the unsigned maximum, so a char takes -128 to 255
  // and refuses -129 and 300. Names have two limits: 100 bytes exceed the 64 of a property name,
  // while 200 already exceed the 127 the reader takes for an attribute value, which gives another
  // message. Three rows have a check that is always true: the float of 1e39 is overwritten by the
  // good 2.5 that follows, and the two overlong names belong to no field that could be looked at.
  const BadValueCase cases[] = {
      {"a short of 70000", Property("Short", "70000"), [](const S& s) { return s.s == 0; },
       "property 'Short': 70000 does not fit a short (-32768 to 65535)\n"},
      {"a char of 300", Property("Char", "300"), [](const S& s) { return s.c == 0; },
       "property 'Char': 300 does not fit a char (-128 to 255)\n"},
      {"a char of -129", Property("Char", "-129"), [](const S& s) { return s.c == 0; },
       "property 'Char': -129 does not fit a char (-128 to 255)\n"},
      {"a long beyond 32 bits", Property("Long", "2147483648"), [](const S& s) { return s.l == 0; },
       "property 'Long': 2147483648 does not fit a long (-2147483648 to 2147483647)\n"},
      {"a number with letters", Property("Long", "12abc"), [](const S& s) { return s.l == 0; },
       "property 'Long': '12abc' is not a whole decimal number (read as long)\n"},
      {"a double with letters", Property("Double", "1.5x"), [](const S& s) { return s.d == 0; },
       "property 'Double': '1.5x' is not a number (read as double)\n"},
      {"a double beyond its range", Property("Double", "1e999"), [](const S& s) { return s.d == 0; },
       "property 'Double': 1e999 does not fit a double\n"},
      {"a bool that is a word", Property("Bool", "yes"), [](const S& s) { return !s.b; },
       "property 'Bool': 'yes' is not a bool (true, false, 1 or 0)\n"},
      {"a number that is missing", Property("Long", ""), [](const S& s) { return s.l == 0; },
       "property 'Long': expected a long value, found '</property>'\n"},
      {"a word longer than the reader takes", Property("Long", std::string(300, '1')),
       [](const S& s) { return s.l == 0; },
       "property 'Long': a word of 300 bytes, longer than the 127 this reader takes\n"},
      {"a vector with a value too many", Property("V3", "1 2 3 4"),
       [](const S& s) { return s.v3 == vix::TVector3<float>(0, 0, 0); },
       "property 'V3': '4' follows what was read and would be lost\n"},
      {"a vector with a value that is no number", Property("V3", "1 2 x"),
       [](const S& s) { return s.v3 == vix::TVector3<float>(0, 0, 0); },
       "property 'V3': 'x' is not a number (read as float)\n"},
      {"a text too long for its field", Property("Pooled", "\"" + std::string(3000, 'x') + "\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': a text of 3000 bytes, longer than the 2048 bytes this value holds\n"},
      {"a tag text too long for its tag", Property("Tag4", "\"abcde\""),
       [](const S& s) { return s.tag4 == vix::Char4(); },
       "property 'Tag4': the tag text <abcde> has 5 characters, more than the 4 a tag holds\n"},
      {"a text whose closing quote is missing", Property("Pooled", "\"say \"hi\" now"),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the text has no closing double quote before '<'\n"},
      {"a reference to no character", Property("Pooled", "\"a&#0;b\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the character reference '&#0;' names no character\n"},
      {"a character reference without its ';'", Property("Pooled", "\"&#65\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the character reference '&#65' lacks its ';'\n"},
      {"an attribute a property does not have", "<property name='Long' unit='cm'>5</property>",
       [](const S& s) { return s.l == 0; },
       "property 'Long': unexpected attribute 'unit' where the long value belongs\n"},
      {"an attribute an object does not have", Property("Long", "5"),
       [](const S& s) { return s.l == 5; }, "", " version='2'"},
      {"a reference to a surrogate", Property("Pooled", "\"&#xD800;\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the character reference '&#xD800;' names no character\n"},
      {"a reference beyond the last character", Property("Pooled", "\"&#x110000;\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the character reference '&#x110000;' names no character\n"},
      {"a reference that is no number", Property("Pooled", "\"&#12a;\""),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': the character reference '&#12a;' names no character\n"},
      {"a text without its quotes", Property("Pooled", "hi"),
       [](const S& s) { return s.pooled.empty(); },
       "property 'Pooled': expected a text in double quotes, found 'hi'\n"},
      {"a float beyond its range", Property("Float", "1e39"), [](const S&) { return true; },
       "property 'Float': 1e39 does not fit a float\n"},
      {"a value where a reference belongs", Property("Ref", "5"),
       [](const S& s) { return s.ref == nullptr; },
       "property 'Ref': expected a <reference> or <backreference>, found '5'\n"},
      {"a property name longer than a name", Property(std::string(100, 'n'), "5"),
       [](const S&) { return true; },
       "object 'PropScalars': a property name of 100 bytes, longer than 64\n"},
      {"a property name longer than the reader takes", Property(std::string(200, 'n'), "5"),
       [](const S&) { return true; },
       "object 'PropScalars': an attribute value of 200 bytes, longer than the 127 this reader "
       "takes\n"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "<object type='PropScalars' id='0'" + c.object_attributes +
                             ">\n<property name='Int'>7</property>\n" + c.line +
                             "\n<property name='Float'>2.5</property>\n</object>";
    bool result = false;
    std::string out;
    vix::Object* object = ReadXml(text, &result, &out);
    EXPECT_TRUE(result) << out;
    auto* scalars = As<vixtest::Scalars>(object);
    ASSERT_NE(scalars, nullptr) << out;
    // The int stands before the bad line and the float after it. The float is the stronger proof:
    // it reads as 2.5 only if the reader skipped exactly the refused property and went on at the
    // next one.
    EXPECT_EQ(scalars->i, 7);
    EXPECT_EQ(scalars->f, 2.5f);
    EXPECT_TRUE(c.at_default(*scalars));
    // Exactly one error, so a refused value must not set off further errors from the rest of its
    // text, such as the words after the one that failed.
    EXPECT_EQ(Count(out, "ERROR: "), 1u) << out;
    // An unexpected attribute on the object is reported at its start tag. That row leaves its
    // message empty, so only the prefix and the line number 1 are compared.
    const int line = c.object_attributes.empty() ? 3 : 1;
    EXPECT_NE(out.find("ERROR: XMLDeserializer::[" + std::to_string(line) + "] " + c.message),
              std::string::npos)
        << out;
    // The object came back as a plain pointer and belongs to the test, which frees it before the
    // next case.
    delete object;
  }
}

// Damage inside an array stays there: good items are kept, one error is printed and the property
// after the array is still read where the case has one.
TEST_F(XmlForeignFiles, ABadItemOrTooFewItemsCostTheirArrayOnly) {
  // The fixed array keeps the seven it holds; the next property is read.
  const auto keepsSevenAndTheNextProperty = [](vix::Object* o) {
    auto* sequences = As<vixtest::Sequences>(o);
    ASSERT_NE(sequences, nullptr);
    // Index 6 is the last of the seven places. It must still hold 7, so the eighth item neither
    // replaced it nor moved the others.
    EXPECT_EQ(sequences->fixed[6], 7);
    // The array after the overfull one has one item of its own. If surplus items leaked into it,
    // or the reader lost its place, its size or value would differ.
    ASSERT_EQ(sequences->numbers.size(), 1u);
    EXPECT_EQ(sequences->numbers[0], 4);
  };
  // A bad item keeps its place as 0, so 1, x, 3 reads as 1, 0, 3 and later items do not move up. A
  // stored size of 5 with two items gives just those two, not padding. The number of dropped items
  // is counted from the items present: ten items in seven places drop 3, although the stored size
  // of 9 would suggest 2. Without a size the whole list is left empty, even though an item is
  // there.
  const ReadCase cases[] = {
      {"an item that is no number",
       "<object type='XmlNode' id='0'>\n<property name='list' size='3'>\n"
       "<item>1</item><item>x</item><item>3</item></property>\n"
       "<property name='count'>4</property></object>",
       ListIs({1, 0, 3}, true),
       "ERROR: XMLDeserializer::[3] an item of property 'list': 'x' is not a number (read as "
       "float)\n"},
      {"fewer items than the stored size",
       "<object type='XmlNode' id='0'>\n<property name='list' size='5'>\n"
       "<item>1</item><item>2</item></property>\n<property name='count'>4</property></object>",
       ListIs({1, 2}, true),
       "ERROR: XMLDeserializer::[3] property 'list': an array of stored size 5 holds 2 items\n"},
      {"more items than a fixed array holds",
       "<object type='PropSequences' id='0'>\n<property name='Fixed' size='8'>"
       "<item>1</item><item>2</item><item>3</item><item>4</item><item>5</item><item>6</item>"
       "<item>7</item><item>8</item></property>\n<property name='Numbers' size='1'><item>4</item>"
       "</property></object>",
       keepsSevenAndTheNextProperty,
       "ERROR: XMLDeserializer::[2] property 'Fixed': more items than the 7 the array holds: the 1 "
       "beyond them are dropped\n"},
      {"several items more than a fixed array holds",
       "<object type='PropSequences' id='0'>\n<property name='Fixed' size='9'>"
       "<item>1</item><item>2</item><item>3</item><item>4</item><item>5</item><item>6</item>"
       "<item>7</item><item>8</item><item>9</item><item>10</item></property>\n"
       "<property name='Numbers' size='1'><item>4</item></property></object>",
       keepsSevenAndTheNextProperty,
       "ERROR: XMLDeserializer::[2] property 'Fixed': more items than the 7 the array holds: the 3 "
       "beyond them are dropped\n"},
      {"an array without its size",
       "<object type='XmlNode' id='0'>\n<property name='list'><item>1</item></property>\n"
       "<property name='count'>4</property></object>",
       ListIs({}, true),
       "ERROR: XMLDeserializer::[2] property 'list': an array without its \"size\" attribute\n"},
      {"a map item without its key",
       "<object type='PropMaps' id='0'>\n<property name='Ordered'><item>20</item></property>"
       "</object>",
       [](vix::Object*) {},
       "ERROR: XMLDeserializer::[2] an item of property 'Ordered': map property: an item without "
       "its \"key\" attribute\n"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = LoadAndCheck(c);
    // Also holds for the case that drops three items: they are summed up in one line, not reported
    // one by one.
    EXPECT_EQ(Count(out, "ERROR: "), 1u) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// A file whose structure is broken is refused whole, with the line.
TEST_F(XmlForeignFiles, BrokenStructureIsRefused) {
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"an object without its end tag",
       "<object type='XmlBox' id='0'>\n<property name='Min'>1 2 3</property>\n",
       "ERROR: XMLDeserializer::EndCommand::[3] failed to match end for tag 'XmlBox'\n"},
      {"a property without its end tag",
       "<object type='XmlBox' id='0'>\n<property name='Min'>1 2 3\n</object>",
       "failed to match end for tag"},
      {"an empty file", "",
       "ERROR: XMLDeserializer::[1] the top level: expected an <object> element, found 'the end "
       "of the input'\n"},
      {"text instead of an object", "\n\nhello",
       "ERROR: XMLDeserializer::[3] the top level: expected an <object> element, found 'hello'\n"},
      {"a property where the object belongs", "<property name='Int'>5</property>",
       "ERROR: XMLDeserializer::[1] the top level: expected an object, found EPROPERTY 'Int'\n"},
      {"a class that does not exist", "<object type='NoSuchXmlClass' id='0'/>",
       "ERROR: could not find class<NoSuchXmlClass>\n"},
      {"a back-reference that cannot resolve",
       "<object type='PropScalars' id='0'>\n<property name='Ref'><backreference id='3'/>"
       "</property></object>",
       "ERROR: XMLDeserializer::[2] property 'Ref': backreference 3 not available!\n"},
      {"a reference of an unknown category",
       "<object type='PropScalars' id='0'>\n<property name='Ref'>"
       "<reference category='NoSuchCategory'/></property></object>",
       "ERROR: XMLDeserializer::[2] property 'Ref': <reference ... unknown category='NoSuchCategory'\n"},
      {"an id before the type is still checked", "<object id='4' type='XmlBox'/>",
       "object id 4 at table position 0 (assigned_id == object_id)\n"},
      {"an encoding other than UTF-8",
       "<?xml version='1.0' encoding='ISO-8859-1'?>\n<object type='XmlBox' id='0'/>",
       "ERROR: XMLDeserializer::[1] the top level: the XML declaration names the encoding "
       "'ISO-8859-1': object files are read as UTF-8 (ASCII is a part of it)\n"},
      {"a UTF-16 file", std::string("\xFF\xFE<\0o\0b\0j\0", 10),
       "ERROR: XMLDeserializer::[1] the top level: the file is UTF-16 (it starts with a UTF-16 byte-order "
       "mark): object files are read as UTF-8\n"},
      {"a UTF-16 file of the other byte order", std::string("\xFE\xFF\0<\0o\0b\0j", 10),
       "the file is UTF-16"},
      {"a broken declaration", "<?xml version=1.0?><object type='XmlBox' id='0'/>",
       "the top level: a broken XML declaration: the value of 'version' is not in quotes\n"},
      {"a DOCTYPE", "<?xml version='1.0'?>\n<!DOCTYPE object>\n<object type='XmlBox' id='0'/>",
       "ERROR: XMLDeserializer::[2] the top level: <!DOCTYPE...> is a DOCTYPE declaration, which "
       "object files do not have\n"},
      {"a CDATA section",
       "<object type='XmlBox' id='0'>\n<![CDATA[1 2 3]]>\n</object>",
       "ERROR: XMLDeserializer::[2] object 'XmlBox': <![CDATA[1...> is a CDATA section, which "
       "object files do not have\n"},
      {"a processing instruction",
       "<object type='XmlBox' id='0'>\n<?editor fold?>\n</object>",
       "ERROR: XMLDeserializer::[2] object 'XmlBox': <?editor...> is a processing instruction, "
       "which object files do not have\n"},
      {"a declaration after the first element",
       "<object type='XmlBox' id='0'>\n<?xml version='1.0'?>\n</object>",
       "<?xml...> is an XML declaration after the first element"},
      {"a comment without its end",
       "<object type='XmlBox' id='0'>\n<!-- the lower\ncorner </object>",
       "ERROR: XMLDeserializer::[3] object 'XmlBox': a comment from line 2 without its end '-->'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    // No result flag is passed, so a refusal shows in the null object and the printed error; the
    // reader has to accept a null pointer for the flag.
    vix::Object* object = ReadXml(c.text, nullptr, &out);
    EXPECT_EQ(object, nullptr);
    // Looked for on its own, because several expected messages are fragments without this prefix
    // and would also match a line that is not marked as an error.
    EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // Does nothing for the null that is expected; it frees the object when a broken file was read
    // after all and the expectation above has failed without stopping the loop.
    delete object;
  }
}

} // namespace
