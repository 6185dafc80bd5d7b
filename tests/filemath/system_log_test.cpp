#include "vix/kernel/system.h"

#include "vix/file/file.h"

#include "file_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using vix::CSystem;

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test clears the logs it opens: an open log keeps one of the three
// files that may be alive at once.
class SystemLog : public vixtest::InTempFolder {};

TEST_F(SystemLog, LinesAppendInCallOrder) {
  const int livebefore = vix::CFile::LiveFileCount();
  CSystem::Log("Memory", "zone %s: %d blocks\n", "list", 12);
  CSystem::Log("Memory", "zone %s", "frame");
  CSystem::Log("Memory", ": %d blocks\n", 3);
  EXPECT_EQ(ReadAll(mTemp / "Memory.Log"), "zone list: 12 blocks\nzone frame: 3 blocks\n");
  EXPECT_EQ(vix::CFile::LiveFileCount(), livebefore + 1); // the log stays open

  CSystem::Log("Other", "x");
  EXPECT_EQ(ReadAll(mTemp / "Other.Log"), "x");
  EXPECT_EQ(ReadAll(mTemp / "Memory.Log"), "zone list: 12 blocks\nzone frame: 3 blocks\n");

  CSystem::LogClear("Memory");
  CSystem::LogClear("Other");
  EXPECT_EQ(vix::CFile::LiveFileCount(), livebefore);
}

TEST_F(SystemLog, ExistingLogIsAppendedTo) {
  mTemp.Write("Session.Log", "earlier run\n");
  CSystem::Log("Session", "this run\n");
  EXPECT_EQ(ReadAll(mTemp / "Session.Log"), "earlier run\nthis run\n");
  CSystem::LogClear("Session");
}

TEST_F(SystemLog, LongLinesAreCutAt2047Characters) {
  const std::string text(3000, 'L');
  CSystem::Log("Long", "%s", text.c_str());
  EXPECT_EQ(ReadAll(mTemp / "Long.Log"), std::string(2047, 'L'));
  CSystem::LogClear("Long");
}

TEST_F(SystemLog, ClearRemovesTheFileAndStartsAfresh) {
  CSystem::Log("Cleared", "old line\n");
  ASSERT_TRUE(std::filesystem::exists(mTemp / "Cleared.Log"));
  CSystem::LogClear("Cleared");
  EXPECT_FALSE(std::filesystem::exists(mTemp / "Cleared.Log"));

  CSystem::Log("Cleared", "new line\n");
  EXPECT_EQ(ReadAll(mTemp / "Cleared.Log"), "new line\n");
  CSystem::LogClear("Cleared");
  EXPECT_FALSE(std::filesystem::exists(mTemp / "Cleared.Log"));

  // A log never written in this run is removed as well; a missing one is no error.
  mTemp.Write("Stale.Log", "stale");
  testing::internal::CaptureStdout();
  CSystem::LogClear("Stale");
  CSystem::LogClear("Missing");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::filesystem::exists(mTemp / "Stale.Log"));
}

TEST_F(SystemLog, ClearRunsNoShell) {
  // Shell syntax in a log name is part of the name, never a command.
  const std::string name = "odd $(touch pwned); touch pwned2 & name";
  mTemp.Write("keep.Log", "keep");
  CSystem::Log(name.c_str(), "x");
  ASSERT_TRUE(std::filesystem::exists(mTemp / (name + ".Log")));
  CSystem::LogClear(name.c_str());
  CSystem::LogClear("*");
  EXPECT_FALSE(std::filesystem::exists(mTemp / (name + ".Log")));
  EXPECT_FALSE(std::filesystem::exists(mTemp / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(mTemp / "pwned2"));
  EXPECT_TRUE(std::filesystem::exists(mTemp / "keep.Log"));
}

// A log name that cannot be a path (here a file name longer than 63
// characters) is refused with an "ERROR: " line; nothing stops.
TEST_F(SystemLog, ALogNameThatCannotBeAPathIsRefused) {
  const std::string name(64, 'n');
  testing::internal::CaptureStdout();
  CSystem::Log(name.c_str(), "lost\n");
  CSystem::LogClear(name.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ERROR: the log name <" + name.substr(0, 48) + "...> can not be a path\n" +
                     "ERROR: the log name <" + name.substr(0, 48) + "...> can not be a path\n");
  EXPECT_FALSE(std::filesystem::exists(mTemp / (name + ".Log")));
}

TEST_F(SystemLog, LogThatCannotOpenReportsErrors) {
  testing::internal::CaptureStdout();
  CSystem::Log("no/such/folder/Broken", "lost\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: log file \"no/such/folder/Broken.Log\" cannot be opened\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR: log \"no/such/folder/Broken\" not written (file error 2)\n"), std::string::npos);
  CSystem::LogClear("no/such/folder/Broken");
}

} // namespace
