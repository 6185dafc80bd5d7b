#include "vix/kernel/string_tags.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vixtest::AssertCondition;

TEST(Char4, PacksCharactersInMemoryOrder) {
  EXPECT_EQ(vix::Char4("abcd"), vix::Char4("abcd"));
  EXPECT_NE(vix::Char4("abcd"), vix::Char4("abce"));
  EXPECT_EQ(vix::Char4("ab").mValue, 0x6261u);
  EXPECT_EQ(vix::Char4("").mValue, 0u);
  // The first character is the lowest byte: "ab" orders after "ba".
  EXPECT_TRUE(vix::Char4("ba") < vix::Char4("ab"));
  EXPECT_FALSE(vix::Char4("ab") < vix::Char4("ba"));
  EXPECT_TRUE(vix::Char4()(vix::Char4("ba"), vix::Char4("ab")));
}

TEST(Char8, ComparesAsOne64BitValue) {
  vix::Char8 a("abcdefgh"), b("abcdefgh"), c("abcdefgi"), d("bbcdefgh");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Characters 5 to 8 form the high word and decide first.
  EXPECT_TRUE(d < c);
  EXPECT_TRUE(a < c);
  EXPECT_EQ(vix::Char8("abcde").Value(), 0x6564636261ull);
  EXPECT_STREQ(vix::Char8("abc").c_str(), "abc");
  EXPECT_STREQ(a.c_str(), "abcdefgh");
  const char* first = vix::Char8("xy").c_str();
  vix::Char8("zz").c_str();
  EXPECT_STREQ(first, "zz"); // one static buffer
}

TEST(CharTagDeathTest, LongTextsStop) {
  EXPECT_DEATH(vix::Char4("abcde"), AssertCondition("islen <=4"));
  EXPECT_DEATH(vix::Char8("abcdefghi"), AssertCondition("islen <=8"));
}

} // namespace
