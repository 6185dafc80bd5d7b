/*
 * Runs the scanner on text read from files and hands its tokens on to the console's block
 * handlers. The file cases write their text into the fixture's temporary folder and open it by
 * path; the result is read from the token list, from the window or from what a handler received.
 * Handlers are registered by name, and the recording one copies its arguments into a global
 * vector, which a test empties before it routes. The routing prints what it hands over, so output
 * is captured around it.
 */
#include "vix/file/tokenizer.h"

#include "vix/file/path.h"
#include "vix/kernel/system.h"
#include "vix/kernel/system_console.h"

#include "file_fixture.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vix::CScannerParser;
using List = std::vector<std::string>;

class TokenizerFile : public vixtest::InTempFolder {};

TEST_F(TokenizerFile, ScansAFileReadThroughItsPath) {
  mTemp.Write("conf/input.cfg", "Bind { jump \"space bar\" } // keys\n");
  CScannerParser parser(vix::file::Path("data://conf/input.cfg"));
  parser.Scan();
  EXPECT_EQ(List(parser.GetTokens().begin(), parser.GetTokens().end()),
            (List{"Bind", "{", "jump", "space bar", "}"}));

  mTemp.Write("empty.cfg", "");
  CScannerParser empty(vix::file::Path("empty.cfg"));
  empty.Scan();
  EXPECT_TRUE(empty.IsEndOfTokens());
}

TEST_F(TokenizerFile, TokensOfAFileMayTake255Characters) {
  // The first word has 255 characters and the second 256, so only the second is over the limit.
  const std::string longest(255, 't');
  mTemp.Write("long.cfg", longest + " " + longest + "t");
  CScannerParser parser(vix::file::Path("long.cfg"));
  EXPECT_DEATH(parser.Scan(), vixtest::AssertCondition("length < miTokenBufferSize - 1"));
}

TEST_F(TokenizerFile, UnreadableFileStops) {
  // The constructor alone stops here: the file is read there, not in Scan.
  EXPECT_DEATH(CScannerParser(vix::file::Path("missing.cfg")), vixtest::AssertCondition("eCode==EFEC_FILE_OK"));
}

std::vector<vix::CommandArgs> gRouted;
void RecordRoute(vix::CommandArgs& args) { gRouted.push_back(args); }

TEST_F(TokenizerFile, ConfigBlocksGoToTheirHandlers) {
  vix::CConsoleManager::RegisterHandler("Video", RecordRoute);
  vix::CConsoleManager::RegisterHandler("System", vix::CSystem::ConsoleHandler);
  // Unknown has no handler and is passed over without output; the last Video block has a handler
  // but no tokens.
  mTemp.Write("game.cfg",
              "// settings\n"
              "Unknown { a b }\n"
              "Video { width 640 \"full screen\" }\n"
              "System { setstring joyconfig ps2usb }\n"
              "Video { }\n");
  // gRouted outlives a test, so records of an earlier one would spoil the count below.
  gRouted.clear();
  testing::internal::CaptureStdout();
  vix::CConsoleManager::ParseConfigFile("game.cfg");
  const std::string out = testing::internal::GetCapturedStdout();

  ASSERT_EQ(gRouted.size(), 1u); // the empty block calls nothing
  EXPECT_EQ(gRouted[0], (vix::CommandArgs{"width", "640", "full screen"}));
  EXPECT_EQ(vix::CSystem::GetGlobalStringVariable("joyconfig"), "ps2usb");
  EXPECT_EQ(out,
            "Video <- width\nVideo <- 640\nVideo <- full screen\nconfig routing [Video]\n"
            "System <- setstring\nSystem <- joyconfig\nSystem <- ps2usb\nconfig routing [System]\n");
}

TEST_F(TokenizerFile, AConfigurationNameThatCannotBeAPathIsRefused) {
  const std::string name(300, 'c');
  testing::internal::CaptureStdout();
  vix::CConsoleManager::ParseConfigFile(name.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ERROR: the configuration file name <" + name.substr(0, 48) + "...> can not be a path\n");
}

TEST_F(TokenizerFile, HandlerNameMustOpenABlock) {
  vix::CConsoleManager::RegisterHandler("Video", RecordRoute);
  const std::string text = "Video width 640";
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  // The brace is looked for in slot 0, so the name has already been passed when the check runs.
  EXPECT_DEATH(vix::CConsoleManager::RouteConfig(parser), vixtest::AssertCondition("parser.TokenEquals(0, \"{\")"));
}

TEST_F(TokenizerFile, UnclosedBlockEndsWithTheText) {
  vix::CConsoleManager::RegisterHandler("Video", RecordRoute);
  // The end of the tokens closes the block: the handler still gets both words, in one call.
  const std::string text = "Video { width 640";
  CScannerParser parser(text.data(), int(text.size()));
  parser.Scan();
  gRouted.clear();
  testing::internal::CaptureStdout();
  vix::CConsoleManager::RouteConfig(parser);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(gRouted.size(), 1u);
  EXPECT_EQ(gRouted[0], (vix::CommandArgs{"width", "640"}));
}

} // namespace
