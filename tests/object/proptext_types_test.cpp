// Text forms, names and codes of the scalar, text and reference value types.
#include "object_test_classes.h"
#include "reflect_test_support.h"

#include "vix/file/path.h"
#include "vix/object/Event.h"
#include "vix/reflect/PropTypes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

using vix::FixedString;
using vix::PropType;

// Converts a value through its PropType. The buffer starts with "stale", so a conversion that
// appends, or writes nothing for an empty value, shows up as a mismatch. Its 1024 characters
// include the terminator, which leaves 1023 for text. Callers name T themselves where deduction
// would pick another type, as for a literal or nullptr.
template <typename T> std::string Text(const T& value) {
  FixedString<1024> text("stale");
  PropType<T>::ToString(value, text);
  return text.c_str();
}

TEST(PropTextTest, ValuesToText) {
  vix::PoolString pooled = vix::AddPooledString("pooled");
  // The texts are made while the table is filled. A float is written in short form (1.5), a double
  // with six decimals (0.250000), and a null or default string becomes an empty text. The value
  // 5000000000L needs a 64-bit long.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {Text(true), "true"},
      {Text(false), "false"},
      {Text('x'), "x"},
      {Text(short(-1234)), "-1234"},
      {Text(-7), "-7"},
      {Text(-9000000000000LL), "-9000000000000"},
      {Text(5000000000L), "5000000000"},
      {Text(static_cast<unsigned short>(65535)), "65535"},
      {Text(4294967295u), "4294967295"},
      {Text(1.5f), "1.5"},
      {Text(0.25), "0.250000"},
      {Text(std::string("some text")), "some text"},
      {Text<const char*>("chars"), "chars"},
      {Text<const char*>(nullptr), ""},
      {Text(vix::Char4("ab")), "ab"},
      {Text(vix::Char4("abcd")), "abcd"},
      {Text(vix::Char8("abcdefgh")), "abcdefgh"},
      {Text(pooled), "pooled"},
      {Text(vix::PoolString()), ""},
      {Text(vix::file::Path("data://a/b.txt")), "data://a/b.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, c.expected);
}

TEST(PropTextTest, ValuesFromText) {
  // Only the exact lower-case word counts as true here. TextDeserializer is more lenient and takes
  // "TRUE" and "1" as well.
  EXPECT_TRUE(PropType<bool>::FromString("true"));
  for (const char* text : {"false", "TRUE", "1", "", "true "})
    EXPECT_FALSE(PropType<bool>::FromString(text)) << text;
  // A char is the first character of the text, not a number as in TextDeserializer; an empty text
  // gives 0.
  EXPECT_EQ(PropType<char>::FromString("xyz"), 'x');
  EXPECT_EQ(PropType<char>::FromString(""), 0);
  EXPECT_EQ(PropType<short>::FromString("-1234"), -1234);
  // Out of range values wrap here too: 70000 becomes 4464.
  EXPECT_EQ(PropType<short>::FromString("70000"), short(70000 - 65536));
  // Parsing skips leading blanks and stops at the first character that is no digit. Junk and null
  // both give 0, so a caller cannot tell them from a real "0".
  EXPECT_EQ(PropType<int>::FromString(" 42 and more"), 42);
  EXPECT_EQ(PropType<int>::FromString("junk"), 0);
  EXPECT_EQ(PropType<int>::FromString(nullptr), 0);
  EXPECT_EQ(PropType<long long>::FromString("-9000000000000"), -9000000000000LL);
  EXPECT_EQ(PropType<long>::FromString("5000000000"), 5000000000L);
  EXPECT_EQ(PropType<unsigned short>::FromString("65535"), 65535);
  EXPECT_EQ(PropType<unsigned int>::FromString("4294967295"), 4294967295u);
  EXPECT_FLOAT_EQ(PropType<float>::FromString("-2.5e2"), -250.0f);
  EXPECT_DOUBLE_EQ(PropType<double>::FromString("0.125"), 0.125);
  EXPECT_EQ(PropType<std::string>::FromString("with spaces"), "with spaces");
  EXPECT_STREQ(PropType<const char*>::FromString("chars"), "chars");
  EXPECT_EQ(PropType<vix::Char4>::FromString("abc"), vix::Char4("abc"));
  EXPECT_EQ(PropType<vix::Char8>::FromString("abcdefg"), vix::Char8("abcdefg"));
  vix::PoolString pooled = PropType<vix::PoolString>::FromString("interned text");
  // Comparing the two const char* compares addresses, which proves that the text was put in the
  // pool and not merely copied.
  EXPECT_EQ(pooled.c_str(), vix::FindPooledString("interned text").c_str());
  // Backslashes are turned into forward slashes on the way in.
  EXPECT_STREQ(PropType<vix::file::Path>::FromString("data:\\a\\b.txt").c_str(), "data:/a/b.txt");
}

TEST(PropTextTest, ValuesSurviveTheRoundTrip) {
  for (int value : {INT_MIN, -1, 0, 1, INT_MAX})
    EXPECT_EQ(PropType<int>::FromString(Text(value).c_str()), value);
  // 2147483648 is one more than INT_MAX, so a conversion that went through a signed int would
  // show.
  for (unsigned value : {0u, 2147483648u, UINT_MAX})
    EXPECT_EQ(PropType<unsigned>::FromString(Text(value).c_str()), value);
  // The comparison allows a few units in the last place, so the text need not be exact to the bit.
  // Six fixed decimals would not do, though: they keep only two digits of 3.25e-5.
  for (float value : {-1.0f, 0.1f, 3.25e-5f, 1.0e30f})
    EXPECT_FLOAT_EQ(PropType<float>::FromString(Text(value).c_str()), value);
  // The size of LLONG_MIN is one more than LLONG_MAX, so reading the digits as a positive number
  // and negating it later would overflow.
  EXPECT_EQ(PropType<long long>::FromString(Text(LLONG_MIN).c_str()), LLONG_MIN);
}

TEST(PropTextTest, TextsAreCutAtTheCapacityOfTheirBuffers) {
  std::string longText(3000, 'q');
  // 1023 is the 1024 of the buffer in Text() less its terminator.
  EXPECT_EQ(Text(longText), std::string(1023, 'q'));
  EXPECT_EQ(Text<const char*>(longText.c_str()), std::string(1023, 'q'));

  // The pointer leads to a buffer owned by the conversion, with the same limit of 1023 characters.
  // A caller that needs the text longer has to copy it before the next conversion.
  const char* first = PropType<const char*>::FromString(longText.c_str());
  EXPECT_EQ(std::string(first), std::string(1023, 'q'));
  // One buffer for every conversion: the next one overwrites it.
  const char* second = PropType<const char*>::FromString("short");
  // This compares addresses, not texts: both results are the same buffer, so first now reads
  // "short".
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "short");

  // The tags keep the first 4 or 8 characters and drop the rest without failing.
  EXPECT_EQ(PropType<vix::Char4>::FromString("abcdefgh"), vix::Char4("abcd"));
  EXPECT_EQ(PropType<vix::Char8>::FromString("abcdefghijk"), vix::Char8("abcdefgh"));
  // Grows to 750 times "abc/", exactly 3000 characters. Its parts are short, so only the total
  // length can make it fail; the 64 letters without a slash test the length of a single part.
  std::string folders;
  while (folders.size() < 3000)
    folders += "abc/";
  // A path is never cut: a text longer than a path, or with a part too long
  // for its field, makes no path.
  for (const std::string& text : {folders, folders.substr(0, 255), std::string(64, 'n')}) {
    SCOPED_TRACE(text.size());
    testing::internal::CaptureStdout();
    vix::file::Path path = PropType<vix::file::Path>::FromString(text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path.length(), 0u);
    // Searching backwards from position 0 matches only at the start, so the output must begin with
    // the error.
    EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
  }
  // 254 characters is the longest path that fits; the 255 tried above are one too many.
  EXPECT_EQ(std::string(PropType<vix::file::Path>::FromString(folders.substr(0, 254).c_str()).c_str()),
            folders.substr(0, 254));
}

TEST(PropTextTest, NamesAndCodes) {
  // Several C++ types share a name, such as int and long (S32) or float and double (REAL). The
  // name is compared with the expected text, and the codes are checked in the loops below.
  struct Case {
    const char* name;
    int code;
    const char* expected;
  } cases[] = {
      {PropType<bool>::GetTypeName(), PropType<bool>::GetTypeCode(), "BOOL"},
      {PropType<char>::GetTypeName(), PropType<char>::GetTypeCode(), "S8"},
      {PropType<short>::GetTypeName(), PropType<short>::GetTypeCode(), "S16"},
      {PropType<int>::GetTypeName(), PropType<int>::GetTypeCode(), "S32"},
      {PropType<long>::GetTypeName(), PropType<long>::GetTypeCode(), "S32"},
      {PropType<long long>::GetTypeName(), PropType<long long>::GetTypeCode(), "S64"},
      {PropType<unsigned short>::GetTypeName(), PropType<unsigned short>::GetTypeCode(), "U16"},
      {PropType<unsigned>::GetTypeName(), PropType<unsigned>::GetTypeCode(), "U32"},
      {PropType<float>::GetTypeName(), PropType<float>::GetTypeCode(), "REAL"},
      {PropType<double>::GetTypeName(), PropType<double>::GetTypeCode(), "REAL"},
      {PropType<std::string>::GetTypeName(), PropType<std::string>::GetTypeCode(), "STRING"},
      {PropType<const char*>::GetTypeName(), PropType<const char*>::GetTypeCode(), "STRING"},
      {PropType<vix::Char4>::GetTypeName(), PropType<vix::Char4>::GetTypeCode(), "STRING"},
      {PropType<vix::Char8>::GetTypeName(), PropType<vix::Char8>::GetTypeCode(), "STRING"},
      {PropType<vix::PoolString>::GetTypeName(), PropType<vix::PoolString>::GetTypeCode(), "STRING"},
      {PropType<vix::file::Path>::GetTypeName(), PropType<vix::file::Path>::GetTypeCode(), "STRING"},
      {PropType<vix::Object*>::GetTypeName(), PropType<vix::Object*>::GetTypeCode(), "OBJECTPTR"},
      {PropType<const vix::event::Event*>::GetTypeName(),
       PropType<const vix::event::Event*>::GetTypeCode(), "OBJECTPTR"},
      {PropType<vix::rtti::Class*>::GetTypeName(), PropType<vix::rtti::Class*>::GetTypeCode(),
       "CLASSPTR"},
      {PropType<vix::TVector3<float>>::GetTypeName(),
       PropType<vix::TVector3<float>>::GetTypeCode(), "VEC3FLOAT"},
      {PropType<vix::TMatrix4<float>>::GetTypeName(),
       PropType<vix::TMatrix4<float>>::GetTypeCode(), "MAT44REAL"},
      {PropType<vix::TransformNode>::GetTypeName(), PropType<vix::TransformNode>::GetTypeCode(),
       "TRANSFORMNODE3D"},
  };
  // These codes are pinned to exact numbers. The other names only need a code that is consistent
  // and not shared.
  std::map<std::string, int> fixed = {{"BOOL", 0},   {"S32", 3},    {"U16", 6},
                                      {"U32", 7},    {"STRING", 9}, {"OBJECTPTR", 17}};
  std::map<std::string, int> codes;
  for (const Case& c : cases) {
    EXPECT_STREQ(c.name, c.expected);
    // The count is checked first because operator[] would add a missing name with code 0, and that
    // row would then be compared with 0.
    if (fixed.count(c.name)) {
      EXPECT_EQ(c.code, fixed[c.name]) << c.name;
    }
    // One code per name, and no two names share a code.
    auto [it, inserted] = codes.emplace(c.name, c.code);
    // emplace keeps the first code stored for a name, so a later row is compared with the first
    // one: int stores the code for S32 and long has to match it.
    EXPECT_EQ(it->second, c.code) << c.name;
  }
  // codes now holds one entry per name, so an insertion that fails here means two names have the
  // same code.
  std::set<int> distinct;
  for (const auto& [name, code] : codes)
    EXPECT_TRUE(distinct.insert(code).second) << name;

  // Both start with values that cannot pass, so GetValueSet has to write them. The made-up pointer
  // is only compared, never followed.
  const int* list = reinterpret_cast<const int*>(1);
  int count = 5;
  PropType<int>::GetValueSet(list, count);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
}

TEST(PropTextTest, ObjectReferencesAreWrittenButNeverReadFromText) {
  vixtest::Point point;
  vix::Object* object = &point;
  // The text is the address in upper-case hex, padded with zeros to at least 8 digits. A longer
  // address takes more digits, and 32 characters leave room for the 16 of a 64-bit one.
  char expected[32];
  std::snprintf(expected, sizeof(expected), "%08lX",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object)));
  EXPECT_EQ(Text(object), expected);
  EXPECT_EQ(Text<vix::Object*>(nullptr), "00000000");

  testing::internal::CaptureStdout();
  vix::Object* out = object;
  // Even the text just written for a live object is refused, and the output argument keeps its old
  // value.
  EXPECT_FALSE(PropType<vix::Object*>::FromString(expected, out));
  EXPECT_EQ(out, object);
  const vix::rtti::ICastable* castable = nullptr;
  // The text of a null reference is refused as well, though it could be read without following an
  // address.
  EXPECT_FALSE(PropType<const vix::rtti::ICastable*>::FromString("00000000", castable));
  EXPECT_EQ(castable, nullptr);
  vix::event::Event* event = nullptr;
  EXPECT_FALSE(PropType<vix::event::Event*>::FromString(expected, event));
  EXPECT_EQ(event, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
}

TEST(PropTextTest, ClassPointersTravelAsRegisteredNames) {
  // Classes are found by their registered names, so registration has to come first.
  vixtest::InitializeClassesOnce();
  vix::rtti::Class* pointClass = vixtest::Point::GetClassStatic();
  EXPECT_EQ(Text(pointClass), "Point");
  EXPECT_EQ(Text<const vix::rtti::Class*>(nullptr), "");

  vix::rtti::Class* out = nullptr;
  EXPECT_TRUE(PropType<vix::rtti::Class*>::FromString("Point", out));
  EXPECT_EQ(out, pointClass);
  // Starts out non-null so that the null stored for an empty name can be seen. An empty name is a
  // valid read, the counterpart of null being written as "".
  const vix::rtti::Class* constOut = pointClass;
  EXPECT_TRUE(PropType<const vix::rtti::Class*>::FromString("", constOut));
  EXPECT_EQ(constOut, nullptr);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(PropType<vix::rtti::Class*>::FromString("NoSuchClass", out));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
  // The unknown name leaves out with the class from the earlier successful read.
  EXPECT_EQ(out, pointClass);
}

} // namespace
