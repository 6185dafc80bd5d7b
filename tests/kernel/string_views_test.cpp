/*
 * Checks text views that hold a pointer and a length, and a writable view over a fixed buffer
 * whose length lives outside the view. Reading tests compare positions and pieces with literal
 * values, with npos as the answer for no match. Writing tests go through the view and then look at
 * the underlying bytes and length, so both must be kept in step. What happens at the limits
 * matters most: positions past the end, empty views and texts longer than the buffer.
 */
#include "vix/kernel/string_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vix::ConstString;
using vix::PieceString;
using vix::WritableString;
constexpr size_t npos = PieceString::npos;

// A default view has null data, so an empty literal takes its place before std::string sees the
// pointer. The length bounds the copy, so the piece needs no terminator.
std::string Str(const PieceString& p) { return std::string(p.data() ? p.data() : "", p.length()); }

TEST(PieceString, ConstructionAndEmptiness) {
  PieceString empty;
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(empty.length(), 0u);
  PieceString fromNull(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNull.data(), "");
  EXPECT_TRUE(fromNull.empty());
  PieceString part("abcdef", 3);
  EXPECT_EQ(Str(part), "abc");
  EXPECT_EQ(part.size(), 3u);
  EXPECT_EQ(part.end() - part.begin(), 3);
  ConstString c;
  EXPECT_STREQ(c.c_str(), "");
  EXPECT_EQ(ConstString(nullptr).length(), 0u);
  EXPECT_EQ(ConstString("abc").length(), 3u);
}

// The order is by unsigned byte: "\xff" counts as 255 and sorts above "a" at 97. If one text is a
// prefix of the other, the shorter comes first. A view of two characters over "abX" equals "ab",
// because the X lies outside its length.
TEST(PieceString, ComparesBytesThenLength) {
  struct Case {
    PieceString a, b;
    int expected;
  } cases[] = {
      {"abc", "abc", 0},       {"abc", "abd", -1},   {"abd", "abc", 1},
      {"ab", "abc", -1},       {"abc", "ab", 1},     {PieceString(), "", 0},
      {"", "a", -1},           {"\xff", "a", 1},     {PieceString("abX", 2), "ab", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.compare(c.b), c.expected) << Str(c.a) << " vs " << Str(c.b);
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a != c.b, c.expected != 0);
    EXPECT_EQ(c.a < c.b, c.expected < 0);
    EXPECT_EQ(c.a <= c.b, c.expected <= 0);
    EXPECT_EQ(c.a > c.b, c.expected > 0);
    EXPECT_EQ(c.a >= c.b, c.expected >= 0);
  }
  EXPECT_TRUE(ConstString("abc") == PieceString("abc"));
  EXPECT_TRUE(ConstString("abc") < PieceString("abd"));
}

// A start past the end gives an empty piece instead of an error, and a count past the end is cut
// to what remains: from 2 in five characters, 100 becomes 3.
TEST(PieceString, SubstrClampsPositions) {
  PieceString s("abcde");
  EXPECT_EQ(Str(s.substr(3, npos)), "de");
  EXPECT_EQ(Str(s.substr(1, 2)), "bc");
  EXPECT_TRUE(s.substr(9, 2).empty());
  EXPECT_TRUE(s.substr(npos).empty());
  EXPECT_EQ(Str(s.substr(2, 100)), "cde");
  EXPECT_TRUE(PieceString().substr(0, 5).empty());
}

TEST(PieceString, ForwardSearches) {
  PieceString s("abcabc");
  EXPECT_EQ(s.find('b'), 1u);
  EXPECT_EQ(s.find('b', 2), 4u);
  EXPECT_EQ(s.find('x'), npos);
  EXPECT_EQ(s.find('a', 6), npos);
  EXPECT_EQ(s.find('a', npos), npos);
  EXPECT_EQ(s.find("ca", 0), 2u);
  EXPECT_EQ(s.find("bc", 2), 4u);
  // The last argument limits how much of the searched text counts: with 2, "bcx" is searched as
  // "bc".
  EXPECT_EQ(s.find("bcx", 0, 2), 1u);
  EXPECT_EQ(s.find(PieceString("abc"), 1), 3u);
  EXPECT_EQ(s.find("abcabcd", 0), npos);
  EXPECT_EQ(s.find("c", npos), npos);
  EXPECT_EQ(s.count('a', 0, 6), 2u);
  // The two numbers are a half-open range, not a start and a count: 1 to 3 covers "bc", while
  // three characters from 1 would include the a at 3. A reversed range counts nothing.
  EXPECT_EQ(s.count('a', 1, 3), 0u);
  EXPECT_EQ(s.count('a', 4, 2), 0u);
  EXPECT_EQ(s.count('c', 0, 100), 2u);
  EXPECT_EQ(s.find_first_of(",c", 0), 2u);
  EXPECT_EQ(s.find_first_of("xy", 0), npos);
  // A piece that is not terminated is never read past its end.
  PieceString part("abXabc", 2);
  EXPECT_EQ(part.find('X'), npos);
  EXPECT_EQ(part.find("bX", 0), npos);
}

TEST(PieceString, BackwardSearches) {
  EXPECT_EQ(PieceString("abca").rfind('a'), 3u);
  EXPECT_EQ(PieceString("abc").rfind('a'), 0u);
  EXPECT_EQ(PieceString().rfind('a'), npos);
  // The downward search has to end after index 0; an unsigned index would wrap round there instead
  // of going negative.
  EXPECT_EQ(PieceString("abc").rfind('x', 0), npos);
  // The position is the highest index at which a match may begin. From 2, the a at 3 is out of
  // reach and the one at 0 is found; a position beyond the text means its last character.
  EXPECT_EQ(PieceString("abca").rfind('a', 2), 0u);
  EXPECT_EQ(PieceString("abca").rfind('a', 100), 3u);
  EXPECT_EQ(PieceString("abcabc").rfind("bc", npos), 4u);
  EXPECT_EQ(PieceString("abcabc").rfind("bc", 3), 1u);
  EXPECT_EQ(PieceString("abcabc").rfind(PieceString("ab")), 3u);
  EXPECT_EQ(PieceString("abc").rfind("abcd", npos), npos);
  EXPECT_EQ(PieceString().rfind("a", npos), npos);

  const char slashes[] = {'/', '\\', 0};
  EXPECT_EQ(PieceString("a/b\\c").find_last_of(ConstString(slashes)), 3u);
  EXPECT_EQ(PieceString("a/b\\c").find_last_of(ConstString(slashes), 2), 1u);
  EXPECT_EQ(PieceString("abc").find_last_of(ConstString(slashes)), npos);
  EXPECT_EQ(PieceString().find_last_of(ConstString(slashes)), npos);
  EXPECT_EQ(PieceString("a/b/c").find_last_of('/'), 3u);
}

TEST(ConstString, OffersThePieceSearches) {
  ConstString s("a/b/c");
  EXPECT_EQ(s.find('/'), 1u);
  EXPECT_EQ(s.rfind('/'), 3u);
  EXPECT_EQ(Str(s.substr(2)), "b/c");
  EXPECT_EQ(s.find_last_of("/"), 3u);
  PieceString p = s;
  EXPECT_EQ(p.length(), 5u);
}

// Storage for a WritableString: five bytes hold four characters and the terminator. The view keeps
// pointers to both members, so the buffer must outlive it.
struct Buffer {
  char text[5];
  uint32_t length = 0;
  WritableString View() { return WritableString(text, sizeof(text), &length); }
};

TEST(WritableString, AssignmentAndAppendStopAtCapacity) {
  Buffer b;
  WritableString w = b.View();
  EXPECT_EQ(w.capacity(), 4u);
  w = PieceString("abcdef");
  EXPECT_STREQ(b.text, "abcd");
  EXPECT_EQ(b.length, 4u);
  w += "x";
  EXPECT_STREQ(b.text, "abcd");
  w = PieceString("ab");
  w += 'c';
  w += "de";
  EXPECT_STREQ(w.c_str(), "abcd");
  EXPECT_EQ(w.length(), 4u);
  EXPECT_TRUE(w == PieceString("abcd"));
  EXPECT_EQ(w.find('c'), 2u);

  Buffer other;
  WritableString w2 = other.View();
  w2 = w;
  EXPECT_STREQ(other.text, "abcd");
  EXPECT_EQ(w.c_str(), b.text); // the view was not rebound
}

TEST(WritableString, ReplaceCutsWhatDoesNotFit) {
  struct Case {
    const char* start;
    size_t pos, n;
    const char* with;
    const char* expected;
  } cases[] = {
      {"abcdef", 1, 2, "XY", "aXYdef"},   {"abcdef", 1, 2, "", "adef"},
      {"abcdef", 0, 6, "Z", "Z"},         {"abcdef", 3, 0, "123", "abc123de"},
      {"abcdef", 6, 0, "gh", "abcdefgh"}, {"abcdef", 5, 2, "Q", "abcdef"},
      {"abc", 1, 1, "0123456789", "a0123456"}, {"", 0, 0, "x", "x"},
  };
  // Nine bytes hold eight characters. Inserting 123 at 3 in "abcdef" would make nine, so the f is
  // dropped. A range that runs past the text, such as two characters from 5 in a text of six,
  // changes nothing instead of being shortened.
  for (const Case& c : cases) {
    char text[9];
    uint32_t length = 0;
    WritableString w(text, sizeof(text), &length);
    w = PieceString(c.start);
    w.replace(c.pos, c.n, PieceString(c.with));
    EXPECT_STREQ(text, c.expected) << c.start << " " << c.pos << " " << c.n << " " << c.with;
    EXPECT_EQ(length, std::strlen(c.expected));
  }
}

TEST(WritableString, FormatKeepsWholeTextsOrNothing) {
  Buffer b;
  WritableString w = b.View();
  w.format("%d", 1234);
  EXPECT_STREQ(b.text, "1234");
  EXPECT_EQ(b.length, 4u);
  // Five digits exceed the capacity of four, so the result is empty and the earlier 1234 is gone
  // too; assignment would have kept the first four.
  w.format("%d", 12345);
  EXPECT_STREQ(b.text, "");
  EXPECT_EQ(b.length, 0u);
  w.format("%s", "");
  EXPECT_EQ(b.length, 0u);
}

} // namespace
