/*
 * Checks text formatting, splitting and small byte helpers against literal expected values. One
 * table of texts drives three splitting calls, so the view form, the std::string form and the
 * token list have to agree on the pieces. Texts copies the views into owning strings, which can be
 * compared with the table directly.
 */
#include "vix/kernel/string_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const vix::vector<vix::PieceString>& pieces) {
  std::vector<std::string> out;
  for (const vix::PieceString& p : pieces)
    out.emplace_back(p.data(), p.length());
  return out;
}

TEST(StringUtils, FormattedStringIsCutAt255) {
  EXPECT_EQ(vix::CreateFormattedString("%s=%d", "x", 5), "x=5");
  // The text is 45 characters over the limit, and its first 255 survive; WritableString::format,
  // in contrast, leaves nothing of a text that does not fit.
  std::string longText(300, 'q');
  EXPECT_EQ(vix::CreateFormattedString("%s", longText.c_str()), std::string(255, 'q'));
}

TEST(StringUtils, SplitSkipsEmptyPieces) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> expected;
  } cases[] = {
      {",a,,b,", ",", {"a", "b"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"one two\tthree", " \t", {"one", "two", "three"}},
      {"whole", ",", {"whole"}},
  };
  for (const Case& c : cases) {
    // The view form returns pieces of the input itself.
    vix::vector<vix::PieceString> pieces;
    vix::PieceString text(c.text);
    vix::SplitString(text, pieces, vix::ConstString(c.delimiters));
    EXPECT_EQ(Texts(pieces), c.expected) << c.text;
    for (const vix::PieceString& p : pieces)
      EXPECT_TRUE(p.data() >= c.text && p.data() < c.text + text.length());

    // This form appends, so the element already there must survive: ",a,,b," gives kept, a, b.
    std::vector<std::string> strings{"kept"};
    vix::SplitString(std::string(c.text), strings, c.delimiters);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(strings, expected) << c.text;

    EXPECT_EQ(vix::CreateTokenList(text, vix::ConstString(c.delimiters)), c.expected) << c.text;
  }
}

TEST(StringUtils, MemoryEqualAndSlashes) {
  const char a[] = "abcdefgh";
  const char b[] = "abcdefgX";
  EXPECT_TRUE(vix::MemoryEqual(a, b, 7));
  EXPECT_FALSE(vix::MemoryEqual(a, b, 8));
  // The mismatch lies at index 2 of 4, inside the range rather than at its end.
  EXPECT_FALSE(vix::MemoryEqual("abXd", "abcd", 4));
  EXPECT_TRUE(vix::MemoryEqual(a, b, 0));
  EXPECT_EQ(vix::SlashToBackslash('/'), '\\');
  EXPECT_EQ(vix::SlashToBackslash('a'), 'a');
  EXPECT_EQ(vix::BackslashToSlash('\\'), '/');
  EXPECT_EQ(vix::BackslashToSlash('/'), '/');
}

} // namespace
