/*
 * Checks the strings that live in fixed storage and the substring replacement that writes into a
 * caller's buffer. FixedString stops the program when a text does not fit, whereas InlineString
 * and the writable views cut it silently. The capacities also count differently: FixedString<N>
 * holds up to N-1 characters, its writable view N-2, and InlineString<N> holds N.
 */
#include "vix/kernel/fixed_string.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vixtest::AssertCondition;

// Builds the pattern for an overflow: the notice, escaped so that it matches literally, followed
// by the failed assertion. The length is the one being stored, which can differ from that of the
// quoted text.
std::string Uhoh(const std::string& text, int length, int capacity) {
  return vixtest::EscapeRegex("uhoh, <" + text + ">\n, a string " + std::to_string(length) +
                              " chars in length is being put into a FixedString<" +
                              std::to_string(capacity) + ">\n") +
         AssertCondition("false");
}

TEST(FixedString, SetKeepsTextsThatFit) {
  // Fifteen characters and the terminator fill the sixteen slots exactly.
  vix::FixedString<16> s("abcdefghijklmno");
  EXPECT_STREQ(s.c_str(), "abcdefghijklmno");
  EXPECT_EQ(s.length(), 15u);

  s.set("abcdef", 3);
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.length(), 3u);

  // A null text is accepted and leaves the string empty.
  s.set(nullptr);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(vix::FixedString<16>::kmaxlen, 16);
}

TEST(FixedStringDeathTest, SetOverflowPrintsUhohAndStops) {
  vix::FixedString<16> s;
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(s.set("abcdefghijklmnop"), Uhoh("abcdefghijklmnop", 16, 16));
  // The count limits the text to 16, which is what the notice reports, yet it quotes all 17
  // characters of the source.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(s.set("abcdefghijklmnopq", 16), Uhoh("abcdefghijklmnopq", 16, 16));
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(vix::FixedString<4>("abcd"), Uhoh("abcd", 4, 4));
}

TEST(FixedString, AppendUpToTheLastSlot) {
  vix::FixedString<16> s("abcdefghijklmn");
  // 14+1 is 15, below the limit of 16; the death test below appends two and reaches 16, which
  // fails the strict comparison.
  s.append("xy", 1);
  EXPECT_STREQ(s.c_str(), "abcdefghijklmnx");
}

TEST(FixedStringDeathTest, AppendOverflowStops) {
  vix::FixedString<16> s("abcdefghijklmn");
  EXPECT_DEATH(s.append("xy", 2), AssertCondition("icurlen+ilen < kmaxlen"));
}

TEST(FixedString, SetReplacingChar) {
  vix::FixedString<16> s;
  s.SetReplacingChar("a\\b\\c", '\\', '/');
  EXPECT_STREQ(s.c_str(), "a/b/c");
  EXPECT_DEATH(s.SetReplacingChar("0123456789abcdef", 'a', 'b'), AssertCondition("ilen<kmaxlen"));
}

TEST(FixedString, ComparesInStrcmpOrder) {
  vix::FixedString<16> a("abc"), b("abd"), c("abc");
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a < "b");
  // The result is exactly -1, 0 or 1, not an arbitrary signed difference.
  EXPECT_EQ(a.compare(b), -1);
  EXPECT_EQ(b.compare(a), 1);
  EXPECT_EQ(a.compare(c), 0);
}

TEST(FixedString, FormatConcatenateAndAssign) {
  vix::FixedString<32> s;
  s.format("%s-%d", "id", 42);
  EXPECT_STREQ(s.c_str(), "id-42");
  vix::FixedString<32> t("tail");
  vix::FixedString<32> joined = s + t;
  EXPECT_STREQ(joined.c_str(), "id-42tail");
  s += "!";
  EXPECT_STREQ(s.c_str(), "id-42!");
  s = t;
  EXPECT_STREQ(s.c_str(), "tail");
  EXPECT_EQ(s.length(), 4u);
}

TEST(FixedStringDeathTest, FormatOverflowStops) {
  vix::FixedString<8> s("abcd");
  // The quoted text is already cut to the seven characters that fit, while the length is the eight
  // that were needed.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(s.format("%s", "abcdefgh"), Uhoh("abcdefg", 8, 8));
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(s += "efgh", Uhoh("abcdefg", 8, 8));
}

TEST(FixedString, WritableViewHasCapacityNMinus2) {
  vix::FixedString<8> s("abcdefg");
  // Creating the view is enough to shorten the string: seven characters exceed its capacity of
  // six, so the "g" goes before anything is written.
  vix::WritableString w = s;
  EXPECT_EQ(w.capacity(), 6u);
  EXPECT_STREQ(s.c_str(), "abcdef");
  // The view keeps its length inside its capacity: appending stays in bounds.
  w += "xyz";
  EXPECT_STREQ(s.c_str(), "abcdef");
  // Assigning to the view replaces the text of the string behind it, and the string's length
  // follows.
  w = vix::PieceString("12");
  w += 'z';
  EXPECT_STREQ(s.c_str(), "12z");
  EXPECT_EQ(s.length(), 3u);
}

TEST(ReplaceSubstrings, ReplacesEveryOccurrence) {
  char dest[16];
  EXPECT_TRUE(vix::ReplaceSubstrings("a.b.c", ".", "/", dest, sizeof(dest)));
  EXPECT_STREQ(dest, "a/b/c");

  struct Case {
    const char* source;
    const char* pattern;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"data://x/y", "://", "/", "data/x/y"},
      {"aaaa", "aa", "b", "bb"},
      {"xyz", "q", "r", "xyz"},
      {"", "q", "r", ""},
      {"ab", "ab", "", ""},
      {"..", ".", "<>", "<><>"},
  };
  // Matches are taken from left to right without overlapping, so "aaaa" holds two of "aa" and
  // gives "bb". An empty source and an empty replacement both work.
  for (const Case& c : cases) {
    char out[16];
    vix::ReplaceSubstrings(c.source, c.pattern, c.replacement, out, sizeof(out));
    EXPECT_STREQ(out, c.expected) << c.source;
  }
}

TEST(ReplaceSubstrings, FilterDecidesEachOccurrence) {
  char dest[16];
  vix::ReplaceSubstrings("a.b.c", ".", "/", dest, sizeof(dest),
                         [](const char*, size_t, size_t) { return false; });
  EXPECT_STREQ(dest, "a.b.c");
  vix::ReplaceSubstrings("a.b.c", ".", "/", dest, sizeof(dest),
                         [](const char* src, size_t pos, size_t len) {
                           // The filter gets the source, the position of the match in it and the
                           // source's length. Position 3 is the second dot, so the first one
                           // stays.
                           return len == 5 && src[pos] == '.' && pos == 3;
                         });
  EXPECT_STREQ(dest, "a.b/c");
}

TEST(ReplaceSubstringsDeathTest, StopsBeforeOverrunningTheDestination) {
  // Larger than the sizes passed below, so the limit under test is the size argument and not the
  // array itself.
  char dest[32];
  // The final check keeps the last byte unused: 5 characters do not fit in 6.
  EXPECT_DEATH(vix::ReplaceSubstrings("a.b.c", ".", "/", dest, 6), AssertCondition("inewlen<ilen"));
  // Text that would run past the end stops before it is written.
  EXPECT_DEATH(vix::ReplaceSubstrings("abcdefgh", ".", "/", dest, 4),
               AssertCondition("(dst_marker+ilen) <= (dest+ilen)"));
  // One character is copied, then five more are due: six exceed the four bytes allowed.
  EXPECT_DEATH(vix::ReplaceSubstrings("a.b", ".", "/////", dest, 4),
               AssertCondition("(dst_marker+itolen) <= (dest+ilen)"));
  EXPECT_DEATH(vix::ReplaceSubstrings("abc.", ".", "/", dest, 2,
                                      [](const char*, size_t, size_t) { return false; }),
               AssertCondition("(dst_marker+ilen) <= (dest+ilen)"));
  // The "a" uses up the single byte, so the dot that the filter keeps has no slot left.
  EXPECT_DEATH(vix::ReplaceSubstrings("a.", ".", "/", dest, 1,
                                      [](const char*, size_t, size_t) { return false; }),
               AssertCondition("dst_marker<(dest+ilen)"));
}

TEST(FixedString, ReplaceUsesTheSubstitution) {
  vix::FixedString<16> s;
  s.replace("a.b.c", ".", "/");
  EXPECT_STREQ(s.c_str(), "a/b/c");
  // The source is the string's own buffer, so the result must not overwrite text that is still to
  // be read. It also grows, from five characters to seven.
  s.replace(s.c_str(), "/", "::");
  EXPECT_STREQ(s.c_str(), "a::b::c");
  EXPECT_EQ(s.length(), 7u);
}

TEST(InlineString, CutsLongTextsSilently) {
  std::string hundred;
  for (int i = 0; i < 100; ++i)
    hundred += char('a' + i % 26);
  // All 64 characters are text; the remaining 36 are dropped without a stop.
  vix::InlineString<64> fromPiece(vix::PieceString(hundred.data(), hundred.size()));
  EXPECT_EQ(fromPiece.length(), 64u);
  EXPECT_EQ(std::string(fromPiece.c_str()), hundred.substr(0, 64));

  vix::InlineString<64> fromText(hundred.c_str());
  EXPECT_EQ(std::string(fromText.c_str()), hundred.substr(0, 64));
  vix::PieceString piece = fromText;
  EXPECT_EQ(piece.length(), 64u);

  vix::InlineString<8> small("abc");
  vix::WritableString w = small;
  // Three characters plus eight make eleven, which the view cuts to the capacity of eight.
  w += "defghijk";
  EXPECT_STREQ(small.c_str(), "abcdefgh");
  EXPECT_EQ(small.length(), 8u);
  vix::InlineString<8> empty;
  EXPECT_EQ(empty.length(), 0u);
  EXPECT_STREQ(empty.c_str(), "");
}

} // namespace
