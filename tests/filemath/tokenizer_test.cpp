/*
 * Checks the scanner on texts in memory: how characters become tokens, how the window over them
 * moves, how live parsers keep their string memory apart, and which misuse stops the process. A
 * parser is built on a text, given its break characters if it needs them, scanned once, and then
 * read as a whole list or through the window. Stops are tried in a child process, so the parsers
 * of the test itself go on unchanged.
 */
#include "vix/file/tokenizer.h"

#include "testing/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vix::CScannerParser;

// Copies the tokens into strings of their own, so the result stays valid after the parser and its
// string memory are gone, as Scan below needs.
std::vector<std::string> Tokens(const CScannerParser& parser) {
  return std::vector<std::string>(parser.GetTokens().begin(), parser.GetTokens().end());
}

std::vector<std::string> Scan(const std::string& text) {
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  return Tokens(parser);
}

// The tokens seen through the window, one Advance at a time.
std::vector<std::string> Walk(CScannerParser& parser) {
  std::vector<std::string> seen;
  // An empty text in slot 0 does not by itself mean the end, since a quoted empty text is a token
  // too; hence the separate end check.
  while (!parser.IsEndOfTokens()) {
    seen.push_back(parser.GetToken(0));
    parser.Advance(1);
  }
  return seen;
}

using List = std::vector<std::string>;

TEST(Tokenizer, ScansTokensQuotedTextsAndSkipsComments) {
  const std::string text = "a {b \"c d\" } // line comment\ne /* block\ncomment */ f";
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  // No break characters are set, so a brace is an ordinary character: {b stays one token, and }
  // stands alone only because of the blanks around it.
  EXPECT_EQ(Walk(parser), (List{"a", "{b", "c d", "}", "e", "f"}));
  EXPECT_FALSE(parser.HasInvalidChar());

  // Quoted texts are not listed with their line.
  const auto& lines = parser.GetLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].miLineNumber, 0);
  EXPECT_EQ(std::vector<std::string>(lines[0].mTokens.begin(), lines[0].mTokens.end()), (List{"a", "{b", "}"}));
  EXPECT_EQ(std::vector<std::string>(lines[1].mTokens.begin(), lines[1].mTokens.end()), (List{"e"}));
  EXPECT_EQ(lines[2].miLineNumber, 2);
  EXPECT_EQ(std::vector<std::string>(lines[2].mTokens.begin(), lines[2].mTokens.end()), (List{"f"}));
}

TEST(Tokenizer, TableOfScans) {
  struct Case {
    std::string text;
    List tokens;
  };
  // A backslash before a quote gives the quote, but before another character it stays. An unclosed
  // quote or comment ends with the text and is no error. Two slashes inside a word start no
  // comment, so a//b survives. A zero byte separates tokens; its row gives the length 3 because
  // the string would otherwise end at that byte.
  const Case cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"\"say \\\"hi\\\"\"", {"say \"hi\""}},
      {"\"back\\slash\"", {"back\\slash"}},
      {"\"\" x", {"", "x"}},
      {"\"unterminated text", {"unterminated text"}},
      {"a//b c", {"a//b", "c"}},
      {"a\r\nb // to the carriage return\rc", {"a", "b", "c"}},
      {std::string("a\0b", 3), {"a", "b"}},
      {"x /* never closed", {"x"}},
      {"\\_{}()#.*:/+-,`!$[]<>;=|", {"\\_{}()#.*:/+-,`!$[]<>;=|"}},
      {"Name_1 = 2.5;", {"Name_1", "=", "2.5;"}},
      {"\"@ % ~ are fine here\"", {"@ % ~ are fine here"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

TEST(Tokenizer, BreakCharactersAreTokensByThemselves) {
  const std::string text = "a{b}c";
  CScannerParser parser(text.data(), int(text.size()));
  parser.AddBreakText("{");
  parser.AddBreakText("}x"); // only the first character counts
  parser.Scan();
  EXPECT_EQ(Tokens(parser), (List{"a", "{", "b", "}", "c"}));
}

TEST(Tokenizer, WindowShowsTheNextFourTokens) {
  const std::string text = "one two three four five";
  CScannerParser parser(text.data(), int(text.size()));
  EXPECT_TRUE(parser.IsEndOfTokens());
  // Before the scan this is false even though GetToken gives an empty text; after it, an emptied
  // slot does equal one, as the last check shows.
  EXPECT_FALSE(parser.TokenEquals(0, ""));
  EXPECT_STREQ(parser.GetToken(0), "");
  parser.Scan();
  EXPECT_FALSE(parser.IsEndOfTokens());
  EXPECT_TRUE(parser.TokenEquals(0, "one"));
  EXPECT_TRUE(parser.TokenEquals(3, "four"));

  // A step of four over five tokens leaves the last in slot 0 with nothing behind it. The end is
  // reported only when that one has been passed too.
  parser.Advance(4);
  EXPECT_STREQ(parser.GetToken(0), "five");
  for (int slot = 1; slot < vix::TOKEN_CONTEXT_LENGTH; ++slot)
    EXPECT_STREQ(parser.GetToken(slot), "") << slot;
  EXPECT_FALSE(parser.IsEndOfTokens());
  parser.Advance(1);
  EXPECT_TRUE(parser.IsEndOfTokens());

  parser.SetToken(2, "set");
  EXPECT_TRUE(parser.TokenEquals(2, "set"));
  parser.ClearWindow();
  EXPECT_TRUE(parser.TokenEquals(2, ""));
}

TEST(Tokenizer, SkipBlockPassesNestedBraces) {
  const std::string text = "x { a { b } c } y { } z";
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  parser.SkipBlock(); // not at a brace: stays
  EXPECT_TRUE(parser.TokenEquals(0, "x"));
  parser.Advance(1);
  // Nesting is counted from the brace in slot 0: the first } closes only the inner block, and the
  // window lands on y, just after the matching one.
  parser.SkipBlock();
  EXPECT_TRUE(parser.TokenEquals(0, "y"));
  parser.Advance(1);
  parser.SkipBlock();
  EXPECT_TRUE(parser.TokenEquals(0, "z"));

  const std::string open = "{ a { b }";
  CScannerParser unclosed(open.data(), int(open.size()));
  unclosed.Scan();
  unclosed.SkipBlock();
  EXPECT_TRUE(unclosed.IsEndOfTokens());
}

TEST(Tokenizer, SkipUntilMovesPastTheText) {
  const std::string text = "a b c d";
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  parser.SkipUntil("b");
  EXPECT_TRUE(parser.TokenEquals(0, "c"));
  // A text that does not occur uses up all the remaining tokens.
  parser.SkipUntil("missing");
  EXPECT_TRUE(parser.IsEndOfTokens());
}

TEST(Tokenizer, LiveParsersNeverShareStringMemory) {
  auto first = std::make_unique<CScannerParser>();
  const std::string text = "second parser";
  CScannerParser second(text.data(), int(text.size()));
  second.Scan();
  EXPECT_NE(first->GetInstance(), second.GetInstance());

  // With the first gone, a new parser takes its level, not the second's.
  first.reset();
  // Had the third parser been given the second's level, this long run would be stored over the
  // second's tokens and the last check would fail.
  const std::string other = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
  CScannerParser third(other.data(), int(other.size()));
  third.Scan();
  EXPECT_NE(third.GetInstance(), second.GetInstance());
  EXPECT_EQ(Tokens(second), (List{"second", "parser"}));

}

TEST(Tokenizer, LaterParserOfALevelReusesItsMemoryFromTheStart) {
  const char* stored = nullptr;
  int level = -1;
  {
    CScannerParser parser;
    level = parser.GetInstance();
    stored = parser.StoreString("first");
    // "first" takes five characters and a closing zero, so the next string starts 6 bytes on.
    EXPECT_EQ(parser.StoreString("next"), stored + 6);
  }
  CScannerParser again;
  EXPECT_EQ(again.GetInstance(), level);
  // Only the address is compared. A stored string must not be used after its parser is gone, since
  // the next parser of that level writes over it.
  EXPECT_EQ(again.StoreString("x"), stored);
}

TEST(TokenizerDeathTest, InvalidCharactersStopTheScan) {
  for (const char* text : {"a@b", "%", "ok ~"}) {
    // The index of the first bad character, 1 for "a@b", picks the one whose code the message must
    // carry, here 64.
    const char bad = text[std::strcspn(text, "@%~")];
    VIXTEST_EXPECT_DEATH_WITH_OUTPUT(Scan(text), "invalid char " + std::to_string(int(bad)) + "\n" +
                                 vixtest::AssertCondition("0"))
        << text;
  }
  // This byte is negative where char is signed, yet the message has to give it as 233.
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(Scan("\xe9"), "invalid char 233\n");
}

TEST(TokenizerDeathTest, TokenLongerThanItsBufferStops) {
  const std::string longest(255, 'a');
  EXPECT_EQ(Scan(longest), (List{longest}));
  // The quotes do not count towards the length: 255 characters between them still fit.
  EXPECT_EQ(Scan("\"" + longest + "\""), (List{longest}));
  const std::string toolong(256, 'a');
  EXPECT_DEATH(Scan(toolong), vixtest::AssertCondition("length < miTokenBufferSize - 1"));
  EXPECT_DEATH(Scan("\"" + toolong + "\""), vixtest::AssertCondition("length < miTokenBufferSize - 1"));
}

TEST(TokenizerDeathTest, MisuseStops) {
  CScannerParser parser;
  EXPECT_DEATH(parser.GetToken(4), vixtest::AssertCondition("idx < TOKEN_CONTEXT_LENGTH"));
  EXPECT_DEATH(parser.TokenEquals(vix::TOKEN_CONTEXT_LENGTH, "x"),
               vixtest::AssertCondition("idx < TOKEN_CONTEXT_LENGTH"));
  // This scan must run in the test's own process, not in a child: the second Scan below stops only
  // because the first has left a cursor behind.
  parser.Scan();
  EXPECT_DEATH(parser.SetToken(0, std::string(256, 's').c_str()),
               vixtest::AssertCondition("std::strlen(text) < SScannerCursor::kiSlotSize"));
  EXPECT_DEATH(parser.Scan(), vixtest::AssertCondition("mpCursor == nullptr"));
}

TEST(TokenizerDeathTest, StringMemoryAndLevelsAreBounded) {
  CScannerParser parser;
  // The first two calls fill the memory to its last byte, so the third asks for one byte too many.
  parser.AllocString(CScannerParser::miMemoryBufferSize - 1);
  parser.AllocString(1);
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(parser.AllocString(1), "Increase miMemoryBufferSize!!\n" + vixtest::AssertCondition("false"));

  // The loop asks for one parser more than the maximum while the one above is still alive, so the
  // limit is sure to be passed.
  EXPECT_DEATH(
      {
        std::vector<std::unique_ptr<CScannerParser>> live;
        for (int i = 0; i <= CScannerParser::kiMaxParsers; ++i)
          live.push_back(std::make_unique<CScannerParser>());
      },
      vixtest::AssertCondition("level < CScannerParser::kiMaxParsers"));
}

} // namespace
