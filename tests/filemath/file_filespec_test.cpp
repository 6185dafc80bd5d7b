/*
 * Checks the text-only helpers that classify, cut up and convert file names in DOS and Unix style.
 * They are called on names that need not exist, so no working folder or registered base is set up.
 * Most answer odd input with an empty string or the text unchanged; a few stop on an assertion,
 * and the last test covers those.
 */
#include "vix/file/file_env.h"

#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

// Copies into the standard container, so results can be compared with, and printed like, a plain
// std::vector.
std::vector<std::string> Std(const vix::vector<std::string>& v) {
  return std::vector<std::string>(v.begin(), v.end());
}

using vix::CFileEnv;
using vixtest::AssertCondition;

// The two styles are not opposites. Text without a separator, even the empty string, counts as
// both, while "a-b/c" counts as neither. A leading slash, a drive or a double backslash makes a
// name absolute, and relative is simply the reverse, whatever the style.
TEST(Filespec, Classification) {
  struct Case {
    const char* text;
    bool dos, unix, abs;
  } const cases[] = {
      {"C:\\dir\\f", true, false, true},
      {"\\\\server\\share", true, false, true},
      {"dir\\f.txt", true, false, false},
      {"/usr/lib", false, true, true},
      {"dir/f.txt", false, true, false},
      {"plain name.txt", true, true, false},
      {"./a", false, true, false},
      {"", true, true, false},
      {"a-b/c", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileEnv::filespec_isdos(c.text), c.dos) << c.text;
    EXPECT_EQ(CFileEnv::filespec_isunix(c.text), c.unix) << c.text;
    EXPECT_EQ(CFileEnv::filespec_isabs(c.text), c.abs) << c.text;
    EXPECT_EQ(CFileEnv::filespec_isrel(c.text), !c.abs) << c.text;
  }
}

TEST(Filespec, TextPieces) {
  EXPECT_EQ(CFileEnv::filespec_to_extension("dir/file.ext"), "ext");
  EXPECT_EQ(CFileEnv::filespec_to_extension("noext"), "");
  EXPECT_EQ(CFileEnv::filespec_no_extension("dir/file.ext"), "dir/file");
  EXPECT_EQ(CFileEnv::filespec_no_extension("noext"), "noext");
  EXPECT_EQ(CFileEnv::filespec_getdate("any"), "000000:000000");
  // The cut falls at the last character that is in the set, here the backslash, so "a/b" keeps its
  // slash. When none occurs the result is empty, not the whole text.
  EXPECT_EQ(CFileEnv::TruncateAtFirstCharFromSet("a/b\\c", "/\\"), "a/b");
  EXPECT_EQ(CFileEnv::TruncateAtFirstCharFromSet("abc", "/"), "");
  EXPECT_EQ(CFileEnv::filespec_to_name("dir/file.ext"), "file");
  // Only the last extension goes, so "file.tar.gz" leaves "file.tar".
  EXPECT_EQ(CFileEnv::filespec_to_name("dir\\sub\\file.tar.gz"), "file.tar");
  EXPECT_EQ(CFileEnv::filespec_to_name("file"), "file");
  // The index is what stands between the colon and the extension; the call after it returns the
  // part before the colon, without the folder.
  EXPECT_EQ(CFileEnv::filespec_to_index("dir/pak:7.bin"), "7");
  EXPECT_EQ(CFileEnv::filespec_without_index("dir/pak:7.bin"), "pak");
  EXPECT_EQ(CFileEnv::filespec_to_relpath("dir\\sub\\f.txt"), "dir/sub/");
  EXPECT_EQ(CFileEnv::filespec_to_abspath("f.txt"), "");
  // Backslashes become slashes before the base is compared, so "data/" matches "data\levels\a". A
  // name that doesn't start with the base is returned as it is.
  EXPECT_EQ(CFileEnv::filespec_strip_base("data\\levels\\a", "data/"), "levels/a");
  EXPECT_EQ(CFileEnv::filespec_strip_base("other/a", "data/"), "other/a");
  EXPECT_EQ(CFileEnv::filespec_setextension("dir/file.ext", "map"), "dir/file.map");
  EXPECT_EQ(CFileEnv::filespec_setextension("file", "map"), "file.map");
}

TEST(Filespec, Conversions) {
  EXPECT_EQ(CFileEnv::filespec_to_dos("a/b/c"), "a\\b\\c");
  EXPECT_EQ(CFileEnv::filespec_to_unix("a\\b\\c"), "a/b/c");
  // Besides turning slashes round, this folds doubled separators and drops the trailing one. A run
  // of three shrinks to two, not one, as the next case shows.
  EXPECT_EQ(CFileEnv::filespec_to_native("c:/dir//sub/"), "c:\\dir\\sub");
  EXPECT_EQ(CFileEnv::filespec_to_native("a\\\\\\b"), "a\\\\b");
  EXPECT_EQ(CFileEnv::filespec_to_native("a"), "a");
}

// Terms start after the first separator: "a/b/c" loses its "a", while "/x\y" keeps both names
// because nothing stands before its slash. Without a separator there are no terms.
TEST(Filespec, SeparateTerms) {
  EXPECT_EQ(Std(CFileEnv::filespec_separate_terms("a/b/c")), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Std(CFileEnv::filespec_separate_terms("/x\\y")), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(CFileEnv::filespec_separate_terms("abc").empty());
}

// The result uses slashes and has no trailing one, and the double slash of a URL base survives. A
// bare file name has no folder, so the result is empty.
TEST(Filespec, ContainingDirectory) {
  EXPECT_EQ(CFileEnv::FilespecToContainingDirectory("dir/sub/f.txt"), "dir/sub");
  EXPECT_EQ(CFileEnv::FilespecToContainingDirectory("c:\\dir\\f.txt"), "c:/dir");
  EXPECT_EQ(CFileEnv::FilespecToContainingDirectory("data://levels/menu/a.qsx"), "data://levels/menu");
  EXPECT_EQ(CFileEnv::FilespecToContainingDirectory("f.txt"), "");
}

// The drive letter is lowered and becomes a folder below /cygdrive; the rest keeps its case. Names
// without a drive only have their separators changed.
TEST(Filespec, Cygpath) {
  EXPECT_EQ(CFileEnv::Cygpath("C:\\dir\\f"), "/cygdrive/c/dir/f");
  EXPECT_EQ(CFileEnv::Cygpath("d:/Games/x"), "/cygdrive/d/Games/x");
  EXPECT_EQ(CFileEnv::Cygpath("/usr/lib"), "/usr/lib");
  EXPECT_EQ(CFileEnv::Cygpath("dir\\f"), "dir/f");
  EXPECT_EQ(CFileEnv::Cygpath(""), "");
}

TEST(FilespecDeathTest, Stops) {
  EXPECT_DEATH(CFileEnv::Cygpath("\\\\server\\share"), AssertCondition("path[0] != '\\\\' && path[1] != '\\\\'"));
  EXPECT_DEATH(CFileEnv::Cygpath("1:\\x"), AssertCondition("IsCharAlpha(driveLetter)"));
  // This name is of neither style according to the classification above, which is what the
  // assertion refuses.
  EXPECT_DEATH(CFileEnv::FilespecToContainingDirectory("a-b/c"), AssertCondition("isunix || isdos"));
}

} // namespace
