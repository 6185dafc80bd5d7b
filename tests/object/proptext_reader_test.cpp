// Reading values from plain text, and call arguments from strings.
#include "object_test_classes.h"
#include "reflect_test_support.h"

#include "vix/kernel/fixed_string.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/IObjectFunctor.h"
#include "vix/reflect/serialize/TextDeserializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/resizable_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vix::reflect::serialize::TextDeserializer;

// A reader over a text the fixture keeps alive.
class TextReaderTest : public ::testing::Test {
protected:
  // Points the fixture at a new text and returns a reader for it. The text is copied into mText
  // before the stream is built on its characters, so a temporary argument may die after the call.
  // Each call replaces the stream and the reader, so a reference from an earlier call must not be
  // used again.
  TextDeserializer& Over(const std::string& text) {
    mText = text;
    mStream = std::make_unique<vix::stream::StringInputStream>(vix::PieceString(mText.c_str()));
    mReader = std::make_unique<TextDeserializer>(*mStream);
    return *mReader;
  }
  // Reads one string into a growing buffer. An empty result still has to count as a successful
  // read.
  std::string Word(TextDeserializer& reader) {
    vix::ResizableString text;
    EXPECT_TRUE(reader.Deserialize(text));
    return text.c_str();
  }

private:
  // The order of these members matters: they are destroyed from the last to the first, so the
  // reader goes before the stream it reads, and the stream before its text.
  std::string mText;
  std::unique_ptr<vix::stream::StringInputStream> mStream;
  std::unique_ptr<TextDeserializer> mReader;
};

TEST_F(TextReaderTest, NumbersAreWhitespaceSeparatedTokens) {
  TextDeserializer& reader = Over(" 12 34\n\t-5 2.5 1e3 junk 70000 65");
  int a = 0, b = 0;
  long c = 0;
  float d = 0;
  double e = 0;
  int f = -1;
  short g = 0;
  char h = 0;
  EXPECT_TRUE(reader.Deserialize(a));
  EXPECT_TRUE(reader.Deserialize(b));
  EXPECT_TRUE(reader.Deserialize(c));
  EXPECT_TRUE(reader.Deserialize(d));
  EXPECT_TRUE(reader.Deserialize(e));
  EXPECT_TRUE(reader.Deserialize(f)); // not a number: 0, still read
  EXPECT_TRUE(reader.Deserialize(g));
  EXPECT_TRUE(reader.Deserialize(h));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(c, -5);
  EXPECT_FLOAT_EQ(d, 2.5f);
  EXPECT_DOUBLE_EQ(e, 1000.0);
  EXPECT_EQ(f, 0);
  // A number too large for a short keeps its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(g, short(70000 - 65536));
  // A char is read as a number too, so the token 65 gives the character with code 65, not '6'.
  EXPECT_EQ(h, 'A');
  // Nothing left: no token, no value.
  int none = 9;
  EXPECT_FALSE(reader.Deserialize(none));
  EXPECT_EQ(none, 9);
}

TEST_F(TextReaderTest, BooleanWords) {
  TextDeserializer& reader = Over("TRUE 1 False 0 true yes");
  bool expected[] = {true, true, false, false, true};
  for (bool want : expected) {
    // Starting from the opposite value exposes a read that returns true without storing anything.
    bool value = !want;
    EXPECT_TRUE(reader.Deserialize(value));
    EXPECT_EQ(value, want);
  }
  bool value = true;
  // "yes" is no boolean word and is refused, whereas a number read turns an unknown word into 0.
  EXPECT_FALSE(reader.Deserialize(value));
  EXPECT_FALSE(Over("").Deserialize(value));
  // The whole token has to match; starting with "true" is not enough.
  EXPECT_FALSE(Over("truee").Deserialize(value));
}

TEST_F(TextReaderTest, ATokenStopsBeforeADelimiterWhichStaysUnread) {
  struct Case {
    const char* text;
    int number;
    const char* rest;
  } cases[] = {
      {"12=5", 12, "=5"}, {"7<x", 7, "<x"}, {"3>", 3, ">"}, {"4\"q\"", 4, "\"q\""}, {"8'", 8, "'"},
  };
  // The string read after the number shows what is left over: "12=5" gives 12 and then "=5", since
  // '=' ends a number token but not a string.
  for (const Case& c : cases) {
    TextDeserializer& reader = Over(c.text);
    int number = 0;
    EXPECT_TRUE(reader.Deserialize(number)) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(Word(reader), c.rest) << c.text;
  }
}

TEST_F(TextReaderTest, StringsRunToTheNextWhiteSpace) {
  TextDeserializer& reader = Over("name=value rest");
  EXPECT_EQ(Word(reader), "name=value");
  // White space in front of a string is not skipped.
  EXPECT_EQ(Word(reader), "");
  // The blank that stopped the string is still unread. The number read skips it and takes "rest"
  // as its token.
  int rest = -1;
  EXPECT_TRUE(reader.Deserialize(rest)); // a token, though not a number
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(Word(Over("  x")), "");

  // A string of fixed capacity keeps what fits; the rest is consumed.
  TextDeserializer& fixed = Over("abcdefgh 5");
  vix::InlineString<4> text;
  // The writer works on the storage of text, so the result is checked there. Had "efgh" stayed
  // unread, the next number would be 0 instead of 5.
  vix::WritableString writer = text;
  EXPECT_TRUE(fixed.Deserialize(writer));
  EXPECT_STREQ(text.c_str(), "abcd");
  int five = 0;
  EXPECT_TRUE(fixed.Deserialize(five));
  EXPECT_EQ(five, 5);
}

TEST_F(TextReaderTest, LongTokensAreCutAndSkippedWhole) {
  // 300 digits exceed the range of a long, so only the sign of the result is checked. The 6 behind
  // them proves that no digits of the long token are left over.
  std::string digits(300, '1');
  TextDeserializer& reader = Over(digits + " 6");
  long big = 0;
  EXPECT_TRUE(reader.Deserialize(big));
  EXPECT_GT(big, 0);
  int six = 0;
  EXPECT_TRUE(reader.Deserialize(six));
  EXPECT_EQ(six, 6);
}

TEST_F(TextReaderTest, ReferencesCommandsAndDataAreRefused) {
  testing::internal::CaptureStdout();
  TextDeserializer& reader = Over("0041A2B0 7");
  vix::rtti::ICastable* reference = nullptr;
  EXPECT_FALSE(reader.Deserialize(reference));
  EXPECT_EQ(reference, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
  // The refused reference has still used up its token, so the next read gets the 7.
  int seven = 0;
  EXPECT_TRUE(reader.Deserialize(seven));
  EXPECT_EQ(seven, 7);

  vix::reflect::Command command;
  unsigned char data[4] = {};
  vixtest::Point point;
  EXPECT_FALSE(reader.BeginCommand(command));
  EXPECT_FALSE(reader.EndCommand(command));
  EXPECT_FALSE(reader.ReferenceObject(&point));
  EXPECT_FALSE(reader.DeserializeData(data, sizeof(data)));
}

TEST(CallArgumentsTest, AnArgumentIsReadFromAString) {
  vixtest::InitializeClassesOnce();
  const vix::reflect::IObjectFunctor* bump =
      vixtest::Signalling::GetClassStatic()->Description().FindFunctor("Bump");
  ASSERT_NE(bump, nullptr);
  std::unique_ptr<vix::reflect::IInvokation> call(bump->CreateInvokation());

  // Blanks around the number are accepted.
  EXPECT_TRUE(vix::reflect::SetParameterFromString(*call, 0, " 42 "));
  vixtest::Signalling target;
  bump->Invoke(&target, call.get());
  EXPECT_EQ(target.before, 42);

  // Bump takes one parameter, so 0 is the only valid index.
  for (int index : {1, -1})
    EXPECT_FALSE(vix::reflect::SetParameterFromString(*call, index, "5")) << index;
  // Empty and null texts hold no token and are refused rather than read as 0.
  EXPECT_FALSE(vix::reflect::SetParameterFromString(*call, 0, ""));
  EXPECT_FALSE(vix::reflect::SetParameterFromString(*call, 0, nullptr));
}

} // namespace
