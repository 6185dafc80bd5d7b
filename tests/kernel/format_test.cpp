/*
 * Runs a printf-style formatter against its narrow, wide, shared-string and console outputs.
 * Conversion rules are rows of one table, produced through a variadic helper that hands its
 * va_list to the formatter; the other tests cover truncation, returned counts and UTF-8 decoding.
 * The string functions hand back shared storage, so a result has to be used before the next such
 * call overwrites it.
 */
#include "vix/kernel/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returning the local array builds a std::string from it, so each result owns its text after the
// buffer is gone.
std::string Narrow(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vix::FormatToBufferV(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

struct Case {
  std::string got;
  const char* expected;
};

TEST(FormatEngine, ConversionsTable) {
  // Several rows differ from the C library. '#' takes the next character as the prefix choice and
  // the conversion letter follows it: "%#xd" with 255 gives 0x and then decimal 255. Precision
  // counts the sign, so -7 under "%.3d" is -07. An unknown "%f" prints nothing and uses up no
  // argument, which leaves 3 for the "%d" after it.
  const Case cases[] = {
      {Narrow("%5d", -42), "  -42"},
      {Narrow("%-5d|", 42), "42   |"},
      {Narrow("%05d", -42), "-0042"},
      {Narrow("%+d", 7), "+7"},
      {Narrow("%.3d", 7), "007"},
      {Narrow("%.3d", -7), "-07"},
      {Narrow("%d", 0), "0"},
      {Narrow("[%.0d]", 0), "[]"},
      {Narrow("% d", 0), " 0"},
      {Narrow("%x", -1), "ffffffff"},
      {Narrow("%X", 255), "FF"},
      {Narrow("%#xd", 255), "0x255"},
      {Narrow("%#Xx", 255), "0Xff"},
      {Narrow("%#0o", 8), "010"},
      {Narrow("%u", -1), "-1"},
      {Narrow("%i|%n", 12, 34), "12|34"},
      {Narrow("%p", 255), "#ff"},
      {Narrow("%b", 5), "101"},
      {Narrow("%o", 8), "10"},
      {Narrow("%c%c", 'h', 0x169), "hi"},
      {Narrow("%s", static_cast<const char*>(nullptr)), "(null)"},
      {Narrow("%.2s", "abc"), "ab"},
      {Narrow("%5s", "ab"), "   ab"},
      {Narrow("%-5s|", "ab"), "ab   |"},
      {Narrow("%05s", "ab"), "   ab"},
      {Narrow("%*d", 4, 1), "   1"},
      {Narrow("%.*d", 3, 1), "001"},
      {Narrow("%ld %hd %Ld", 1, 2, 3), "1 2 3"},
      {Narrow("100%%"), "100%"},
      {Narrow("%f%d", 3, 4), "3"},
      {Narrow("ab%"), "ab"},
      {Narrow("ab%#"), "ab"},
      {Narrow("ab%#x"), "ab"},
      {Narrow("ab%5"), "ab"},
      {Narrow("%d", -2147483647 - 1), "-2147483648"},
      {Narrow("%08x", 0xbeef), "0000beef"},
      {Narrow("%-+4d|", 3), "+3  |"},
  };
  int row = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.expected) << "row " << row;
    ++row;
  }
}

TEST(FormatEngine, NullFormatPrintsNullText) {
  char buffer[16];
  EXPECT_EQ(vix::FormatToBuffer(buffer, sizeof(buffer), nullptr), 6);
  EXPECT_STREQ(buffer, "(null)");
}

TEST(FormatEngine, NarrowBufferTruncatesAndCounts) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  // Eight bytes hold seven characters and the terminator. The count is what was stored, not the
  // ten characters that snprintf would report.
  EXPECT_EQ(vix::FormatToBuffer(buffer, 8, "%s", "abcdefghij"), 7);
  EXPECT_STREQ(buffer, "abcdefg");

  char one[1] = {'x'};
  EXPECT_EQ(vix::FormatToBuffer(one, 1, "abc"), 0);
  EXPECT_EQ(one[0], 0);
}

TEST(FormatEngine, WideStringDecodesUtf8) {
  const char16_t* w = vix::FormatWideString("%s", "\xC3\xA9");
  EXPECT_EQ(vix::WideStringLength(w), 1);
  EXPECT_EQ(w[0], 0x00E9);

  // The literal is split because a hex escape takes in every hex digit after it, and 'b' is one.
  w = vix::FormatWideString("a\xE2\x82\xAC" "b");
  ASSERT_EQ(vix::WideStringLength(w), 3);
  EXPECT_EQ(w[0], u'a');
  EXPECT_EQ(w[1], 0x20AC);
  EXPECT_EQ(w[2], u'b');
}

TEST(FormatEngine, WideSinkReplacesInvalidBytesAndResynchronises) {
  struct WideCase {
    const char* input;
    std::u16string expected;
  };
  // A broken sequence gives one U+FFFD, and the byte that broke it is decoded afresh: C3 C3 A9
  // becomes U+FFFD and then U+00E9.
  const WideCase cases[] = {
      {"a\x80" "b", u"a\uFFFD" "b"},             // lone continuation byte
      {"\xC3" "b", u"\uFFFD" "b"},               // lead byte cut by an ASCII byte
      {"\xE2\x82" "c", u"\uFFFD" "c"},           // three-byte sequence cut short
      {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},         // lead byte cut by another lead byte
      {"\xF0\x9F\x98\x80" "z", u"\uFFFD" "z"},   // four-byte sequence does not fit
      {"\xFF" "a", u"\uFFFD" "a"},               // never valid
      {"ab\xC3", u"ab\uFFFD"},                   // cut by the end of output
  };
  for (const WideCase& c : cases) {
    char16_t buffer[32];
    vix::FormatToWideBuffer(buffer, sizeof(buffer), "%s", c.input);
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.input;
  }
}

TEST(FormatEngine, WideBufferTruncatesAtCapacity) {
  char16_t buffer[4];
  // The size is in bytes: 8 here, which is four units, or three characters and the terminator.
  vix::FormatToWideBuffer(buffer, sizeof(buffer), "%s", "abcdef");
  EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST(FormatEngine, NarrowStringSharesStaticBuffer) {
  const char* a = vix::FormatNarrowString("%d-%s", 12, "x");
  EXPECT_STREQ(a, "12-x");
  const char* b = vix::FormatNarrowString("%d", 3);
  // This compares addresses, not text; the second call has overwritten what a points to.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "3");
  EXPECT_EQ(static_cast<const void*>(a), static_cast<const void*>(vix::FormatWideString("")));
}

TEST(FormatEngine, ConsoleSinkPrintsEveryByte) {
  testing::internal::CaptureStdout();
  int32_t n = vix::FormatToConsole("v=%d", 42);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "v=42");
  EXPECT_EQ(n, 4);
}

} // namespace
