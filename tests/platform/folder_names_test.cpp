#include "platform/win32/folder_names.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using vixtest::TempFolder;

// A clock well past every folder made here: each counts as settled at once.
timespec Later() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += 10;
  return now;
}

// A clock that stands at the moment a test began: every folder the test
// changes was changed just now, however long the test waits for a processor.
timespec gBegun{};
timespec Begun() { return gBegun; }

// Dates the folder's last change an hour back, so that the next change
// gives it times other than those it has now, however coarse the file
// system's ticks.
void DateBack(const TempFolder& folder) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const timespec hourAgo{now.tv_sec - 3600, now.tv_nsec};
  const timespec times[2] = {hourAgo, hourAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.Path().c_str(), times, 0), 0);
}

// "a.txt" and "A.txt", and "Menu.qsx".
void WriteNamesInTwoCases(const TempFolder& folder) {
  folder.Write("a.txt", "lower");
  folder.Write("A.txt", "upper");
  folder.Write("Menu.qsx", "menu");
}

TEST(FolderNames, AKeptFolderAnswersWithoutReadingAgain) {
  TempFolder tmp;
  WriteNamesInTwoCases(tmp);
  plat::FolderNames names(&Later);
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "MENU.QSX"), "Menu.qsx");
  EXPECT_EQ(names.Readings(), 1u);
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "menu.qsx"), "Menu.qsx");
  // The first in name order of those that match.
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "a.TXT"), "A.txt");
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "menu.mp3"), "");
  EXPECT_EQ(names.Readings(), 1u);
}

// A kept reading answers a name as written, or else its match in another
// case, without reading the folder; a folder not kept gives no answer.
TEST(FolderNames, AKeptReadingAnswersANameAsWrittenOrInAnotherCase) {
  TempFolder tmp;
  WriteNamesInTwoCases(tmp);
  plat::FolderNames names(&Later);
  struct stat status;
  ASSERT_EQ(::stat(tmp.Path().c_str(), &status), 0);
  bool exact = true;
  std::string caseless = "unset";
  EXPECT_FALSE(names.AnswerFromKept(status, "a.txt", exact, caseless));
  ASSERT_EQ(names.FindCaseless(tmp.Path(), status, "menu.qsx"), "Menu.qsx");
  struct Case {
    const char* name;
    bool exact;
    const char* caseless;
  };
  const Case cases[] = {{"a.txt", true, ""},      {"A.txt", true, ""},  {"Menu.qsx", true, ""},
                        {"a.TXT", false, "A.txt"}, {"MENU.QSX", false, "Menu.qsx"},
                        {"menu.mp3", false, ""},   {"a.tx", false, ""}};
  for (const Case& c : cases) {
    caseless = "unset";
    ASSERT_TRUE(names.AnswerFromKept(status, c.name, exact, caseless)) << c.name;
    EXPECT_EQ(exact, c.exact) << c.name;
    EXPECT_EQ(caseless, c.caseless) << c.name;
  }
  EXPECT_EQ(names.Readings(), 1u);
}

TEST(FolderNames, EveryChangeToAKeptFolderIsSeen) {
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> change;
    const char* lookedFor;
    const char* expected;
  };
  const Case cases[] = {
      {"a name added", [](const TempFolder& t) { t.Write("Voice.WAV", "v"); }, "voice.wav", "Voice.WAV"},
      {"a name removed", [](const TempFolder& t) { std::remove((t / "Menu.qsx").c_str()); }, "menu.qsx", ""},
      {"a name renamed",
       [](const TempFolder& t) { std::rename((t / "Menu.qsx").c_str(), (t / "Start.qsx").c_str()); }, "START.qsx",
       "Start.qsx"},
      {"the folder made anew",
       [](const TempFolder& t) {
         std::filesystem::remove_all(t.Path());
         std::filesystem::create_directory(t.Path());
         t.Write("menu.QSX", "new");
       },
       "Menu.qsx", "menu.QSX"},
  };
  for (const Case& c : cases) {
    TempFolder tmp;
    tmp.Write("Menu.qsx", "menu");
    DateBack(tmp);
    plat::FolderNames names(&Later);
    EXPECT_EQ(names.FindCaseless(tmp.Path(), "voice.wav"), "") << c.what;
    c.change(tmp);
    EXPECT_EQ(names.FindCaseless(tmp.Path(), c.lookedFor), c.expected) << c.what;
    EXPECT_EQ(names.Readings(), 2u) << c.what;
  }
}

TEST(FolderNames, AFolderChangedJustNowIsReadEveryTime) {
  ::clock_gettime(CLOCK_REALTIME, &gBegun);
  TempFolder tmp;
  tmp.Write("Menu.qsx", "menu");
  plat::FolderNames names(&Begun);
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "voice.wav"), "");
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "voice.wav"), "");
  EXPECT_EQ(names.Readings(), 2u);
  // Within the same tick of the file system's clock as the reading, when
  // the folder's times may not move.
  tmp.Write("Voice.WAV", "v");
  EXPECT_EQ(names.FindCaseless(tmp.Path(), "voice.wav"), "Voice.WAV");
  EXPECT_EQ(names.Readings(), 3u);
}

TEST(FolderNames, WhatIsNotAReadableFolderFindsNothing) {
  TempFolder tmp;
  const std::string file = tmp.Write("Menu.qsx", "menu");
  plat::FolderNames names(&Later);
  EXPECT_EQ(names.FindCaseless(file, "x"), "");
  EXPECT_EQ(names.FindCaseless(tmp / "missing", "menu.qsx"), "");
  EXPECT_EQ(names.Readings(), 0u);
}

} // namespace
