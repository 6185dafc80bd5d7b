/*
 * Checks wildcard matching and the recursive folder search built on file name patterns. The search
 * tests create small trees in the fixture's temporary working folder and compare the full list
 * returned, so order matters as well as content. Found names are absolute and use backslashes,
 * which is why expected values go through a small converter.
 */
#include "vix/file/file_env.h"

#include "file_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

std::vector<std::string> Std(const vix::vector<std::string>& v) {
  return std::vector<std::string>(v.begin(), v.end());
}

using vix::CFileEnv;
using vix::file::Path;

// The pattern must cover the whole name and case matters. A star may match nothing, a question
// mark needs exactly one character. In "abcabd" against "*ab?" the first "ab" leads nowhere, since
// "abd" would be left over after the "c", so the star has to stretch to the second.
TEST(Wildcard, Matches) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } const cases[] = {
      {"abc", "a?c", true},   {"ABC", "a?c", false},     {"abc", "*", true},
      {"", "*", true},        {"", "?", false},          {"a.qsx", "*.qsx", true},
      {"a.qsb", "*.qsx", false}, {"abc", "abc**", true}, {"abcabd", "*ab?", true},
      {"menu.qsx.bak", "*.qsx", false}, {"x", "", false}, {"", "", true},
      {"level_1_2.qsx", "level_*_?.qsx", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFileEnv::WildcardMatch(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

using FileSearch = vixtest::InTempFolder;

std::string Dos(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// A folder's own files come before those of its subfolders, and subfolders are taken from the last
// to the first. So b comes before a, and a is finished with its deep folder before the search
// ends.
TEST_F(FileSearch, DepthFirstWithTheLastSubfolderFirst) {
  mTemp.Write("levels/top.qsx", "");
  mTemp.Write("levels/notes.txt", "");
  mTemp.Write("levels/a/one.qsx", "");
  mTemp.Write("levels/a/deep/two.qsx", "");
  mTemp.Write("levels/b/three.qsx", "");
  const std::string root = Dos(Cwd() + "levels/");
  const std::vector<std::string> expected = {
      root + "top.qsx",
      root + "b\\three.qsx",
      root + "a\\one.qsx",
      root + "a\\deep\\two.qsx",
  };
  EXPECT_EQ(Std(CFileEnv::filespec_search("*.qsx", Path("data://levels/"))), expected);
  EXPECT_EQ(Std(CFileEnv::filespec_search("*.qsx", Path("levels"))), expected);
  const std::set<std::string> sorted(expected.begin(), expected.end());
  EXPECT_EQ(CFileEnv::filespec_search_sorted("*.qsx", Path("data://levels/")), sorted);
  // An empty pattern accepts every file, here the four levels and notes.txt, although
  // WildcardMatch itself rejects "x" against an empty pattern.
  EXPECT_EQ(CFileEnv::filespec_search("", Path("data://levels/")).size(), 5u);
  EXPECT_TRUE(CFileEnv::filespec_search("*.qsx", Path("data://none/")).empty());
}

TEST_F(FileSearch, LinksToFoldersAreNotFollowed) {
  mTemp.Write("tree/a/f.txt", "");
  // This link points back to its own ancestor; following it would find the same file again and
  // again. The link to a file, created next, is reported like an ordinary file.
  std::filesystem::create_symlink(mTemp / "tree", mTemp / "tree/a/loop");
  std::filesystem::create_symlink(mTemp / "tree/a/f.txt", mTemp / "tree/g.txt");
  const std::vector<std::string> found = Std(CFileEnv::filespec_search("*.txt", Path("data://tree/")));
  const std::string root = Dos(Cwd() + "tree/");
  EXPECT_EQ(found, (std::vector<std::string>{root + "g.txt", root + "a\\f.txt"}));
}

// Permissions do not stop the superuser, under whom CI runs: the search runs
// in a child (a fresh run of this test, with a folder of its own) that first
// becomes an ordinary user when it is the superuser, prints what it found on
// standard error and answers 0 when it found the open folder's file alone.
TEST_F(FileSearch, UnreadableFolderIsSkipped) {
  mTemp.Write("tree/open/a.txt", "");
  mTemp.Write("tree/shut/b.txt", "");
  // The child may give up its superuser rights, and must still be able to enter the temporary
  // folder afterwards.
  std::filesystem::permissions(mTemp.Path(), std::filesystem::perms(0755));
  std::filesystem::permissions(mTemp / "tree/shut", std::filesystem::perms::none);
  const std::vector<std::string> expected = {Dos(Cwd() + "tree/open/a.txt")};
  // In this style the child runs the test from its beginning, so the expected path above is worked
  // out separately for the child's own working folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The group is changed before the user, because an ordinary user may no longer change it. Exit
  // code 3 marks a failure to switch, as distinct from 1 for a wrong search result.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
          std::exit(3);
        const std::vector<std::string> found = Std(CFileEnv::filespec_search("*.txt", Path("data://tree/")));
        for (const std::string& name : found)
          std::fprintf(stderr, "found %s\n", name.c_str());
        std::exit(found == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Gives the owner access again so that the folder's content can be removed during clean-up.
  std::filesystem::permissions(mTemp / "tree/shut", std::filesystem::perms::owner_all);
}

} // namespace
