/*
 * Checks how a path text is normalised, split into URL base, drive, folder, name, extension and
 * query, and put together again. PartsOf and the stream operator let a whole split be compared and
 * printed in one step. Tests on the PathResolve fixture build their expected texts from its
 * working folder, while the others depend on the text alone. The death tests pin the size limits
 * by the wording of the asserts, and the test of Fits has to agree with those same limits.
 */
#include "vix/file/path.h"

#include "file_fixture.h"
#include "testing/death.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vix::file::Path;
using vixtest::AssertCondition;

// The field order matches the output order of Split and the initialisers in the case table, so the
// three must change together.
struct PathParts {
  std::string urlbase, drive, folder, name, extension, query;
  bool operator==(const PathParts&) const = default;
};

// The bars keep empty parts visible in a failure message, so a text that landed in the wrong part
// can be told apart.
std::ostream& operator<<(std::ostream& os, const PathParts& p) {
  return os << "{" << p.urlbase << "|" << p.drive << "|" << p.folder << "|" << p.name << "|"
            << p.extension << "|" << p.query << "}";
}

// The local buffers are copied into strings on return, so the result does not point into this
// stack frame.
PathParts PartsOf(const Path& path) {
  char u[256], d[256], f[256], n[256], e[256], q[256];
  path.Split(u, d, f, n, e, q);
  return {u, d, f, n, e, q};
}

// The extension starts after the last dot, but a dot before the last slash belongs to the folder,
// as in "a.b/c". The dot and the "?" are in no part, while the slash after a drive belongs to the
// drive, leaving "c:/x" without a folder. A ":" after the "?" is plain query text.
TEST(Path, ParsesItsParts) {
  const std::pair<const char*, PathParts> cases[] = {
      {"data://levels/menu/menu.qsx", {"data://", "", "levels/menu/", "menu", "qsx", ""}},
      {"c:/game/x.txt", {"", "c:/", "game/", "x", "txt", ""}},
      {"x.tar.gz", {"", "", "", "x.tar", "gz", ""}},
      {"a.b/c", {"", "", "a.b/", "c", "", ""}},
      {"data://menu", {"data://", "", "", "menu", "", ""}},
      {"data://x", {"data://", "", "", "x", "", ""}},
      {"c:/x", {"", "c:/", "", "x", "", ""}},
      {"./", {"", "", "./", "", "", ""}},
      {"data://levels/", {"data://", "", "levels/", "", "", ""}},
      {"a/b.c?d", {"", "", "a/", "b", "c", "d"}},
      {"a/bc?d", {"", "", "a/", "bc", "", "d"}},
      {"file.txt?x", {"", "", "", "file", "txt", "x"}},
      {"a/b?c:d", {"", "", "a/", "b", "", "c:d"}},
      {"c:\\dir\\a.txt", {"", "c:/", "dir/", "a", "txt", ""}},
      {"/x.txt", {"", "", "/", "x", "txt", ""}},
      {"", {"", "", "", "", "", ""}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(PartsOf(Path(text)), expected) << text;
}

TEST(Path, QueriesFollowTheParts) {
  Path url("data://levels/a.qsx");
  EXPECT_TRUE(url.HasUrlBase());
  EXPECT_FALSE(url.HasDrive());
  // Either a URL base or a drive makes a path absolute.
  EXPECT_TRUE(url.IsAbsolute());
  EXPECT_TRUE(url.HasFolder() && url.HasName() && url.HasExtension());
  EXPECT_FALSE(url.HasQueryString());
  Path relative("a/b");
  EXPECT_TRUE(relative.IsRelative());
  EXPECT_FALSE(relative.HasExtension());
  EXPECT_TRUE(Path("c:/x").IsAbsolute());
  EXPECT_FALSE(Path("data://levels/").HasName());
  // A folder that is the root alone.
  Path rooted("/x.txt");
  char buffer[Path::NameString::kmaxlen];
  EXPECT_TRUE(rooted.HasFolder());
  EXPECT_STREQ(rooted.GetFolder(buffer), "/");
  EXPECT_STREQ(rooted.GetName(buffer), "x");
}

TEST(Path, NormalisesSeparators) {
  const std::pair<const char*, const char*> cases[] = {
      {"data://levels//menu/./a", "data://levels/menu/a"},
      {"c:\\dir\\a.txt", "c:/dir/a.txt"},
      {"a//b", "a/b"},
      {"lev2://./x", "lev2://x"},
      {"/home/x/./", "/home/x/"},
      // Texts already normal stay as they are.
      {"data://levels/menu.qsx", "data://levels/menu.qsx"},
      {"/abs/a.b/.c/", "/abs/a.b/.c/"},
      {"a/.", "a/."},
      {"c:/x", "c:/x"},
      // Only the "//" right after a ':' is kept.
      {"a:///b", "a://b"},
      {"//x", "/x"},
      {"x/a:/", "x/a:/"},
      {"a\\b", "a/b"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_STREQ(Path(text).c_str(), expected) << text;
}

TEST(Path, SplitQuery) {
  Path::NameString path, query;
  Path("a/b.c?d").SplitQuery(path, query);
  EXPECT_STREQ(path.c_str(), "a/b.c");
  EXPECT_STREQ(query.c_str(), "d");
  // The outputs still hold the first result, so this also checks that a path without a query
  // clears the old "d".
  Path("a/b.c").SplitQuery(path, query);
  EXPECT_STREQ(path.c_str(), "a/b.c");
  EXPECT_STREQ(query.c_str(), "");
}

// Each step works on the text left by the one before it. The extension may come with or without
// its dot, and both null and an empty text remove it together with the dot.
TEST(Path, SettersReplaceOnePart) {
  Path p("data://levels/a.qsx");
  p.SetExtension(".map");
  EXPECT_STREQ(p.c_str(), "data://levels/a.map");
  p.SetExtension("xml");
  EXPECT_STREQ(p.c_str(), "data://levels/a.xml");
  p.SetExtension(nullptr);
  EXPECT_STREQ(p.c_str(), "data://levels/a");
  p.SetExtension("");
  EXPECT_STREQ(p.c_str(), "data://levels/a");
  p.SetName("b");
  EXPECT_STREQ(p.c_str(), "data://levels/b");
  // The folder is given with its closing slash; the setter is not expected to add one.
  p.SetFolder("menu/");
  EXPECT_STREQ(p.c_str(), "data://menu/b");
  p.SetFolder(nullptr);
  EXPECT_STREQ(p.c_str(), "data://b");
  p.SetUrlBase("lev2://");
  EXPECT_STREQ(p.c_str(), "lev2://b");

  // Replacing the extension must leave the query behind it in place.
  Path q("a/b.c?d");
  q.SetExtension("txt");
  EXPECT_STREQ(q.c_str(), "a/b.txt?d");
}

// Compose adds the "." and the "?" itself, and only when the part after them is not empty. The
// second call replaces the whole earlier text.
TEST(Path, Compose) {
  Path p;
  p.Compose("data://", "", "levels/", "a", "qsx", "v=1");
  EXPECT_STREQ(p.c_str(), "data://levels/a.qsx?v=1");
  p.Compose("", "c:/", "dir/", "f", "", "");
  EXPECT_STREQ(p.c_str(), "c:/dir/f");
}

TEST(Path, CopiesKeepTextAndParts) {
  Path a("c:/game/x.txt");
  Path b;
  b = a;
  EXPECT_EQ(PartsOf(b), PartsOf(a));
  EXPECT_STREQ(b.c_str(), "c:/game/x.txt");
}

TEST(Path, FromPiece) {
  const char text[] = "data://a.qsxGARBAGE";
  // The piece is ten characters long and has no terminator there, so reading up to the zero byte
  // would pull in the rest.
  Path p(vix::PieceString(text, 10));
  EXPECT_STREQ(p.c_str(), "data://a.q");
}

TEST(Path, FromPoolString) {
  vix::StringPool pool(nullptr);
  Path p(pool.Add("data://menuhud/menu"));
  EXPECT_STREQ(p.c_str(), "data://menuhud/menu");
  char name[256];
  EXPECT_STREQ(p.GetName(name), "menu");
  // A default pool string counts as an empty path.
  EXPECT_STREQ(Path(vix::PoolString()).c_str(), "");
}

using PathResolve = vixtest::InTempFolder;

TEST_F(PathResolve, ToAbsoluteStyles) {
  const std::string cwd = Cwd();
  // The expected texts are appended straight to Cwd(), so it has to end in a slash.
  std::string dosCwd = cwd;
  std::replace(dosCwd.begin(), dosCwd.end(), '/', '\\');
  struct Case {
    const char* text;
    Path::EPathType type;
    std::string expected;
  } const cases[] = {
      {"data://levels/menu/menu.qsx", Path::EPATHTYPE_DOS, dosCwd + "levels\\menu\\menu.qsx"},
      {"data://levels/menu/menu.qsx", Path::EPATHTYPE_NATIVE, cwd + "levels/menu/menu.qsx"},
      {"data://levels/menu/menu.qsx", Path::EPATHTYPE_POSIX, cwd + "levels/menu/menu.qsx"},
      {"menu.qsx", Path::EPATHTYPE_DOS, dosCwd + "menu.qsx"},
      {"menu.qsx", Path::EPATHTYPE_NATIVE, cwd + "menu.qsx"},
      {"menu.qsx", Path::EPATHTYPE_POSIX, "menu.qsx"},
      {"shaders/a.fx", Path::EPATHTYPE_DOS, "shaders\\a.fx"},
      {"shaders/a.fx", Path::EPATHTYPE_NATIVE, "shaders/a.fx"},
      {"lev2://", Path::EPATHTYPE_NATIVE, cwd},
      {"data://a.qsx?x=1", Path::EPATHTYPE_POSIX, cwd + "a.qsx"},
      {"c:/dir/a.txt", Path::EPATHTYPE_DOS, "c:\\dir\\a.txt"},
      {"foo://x/y.txt", Path::EPATHTYPE_NATIVE, "foo://x/y.txt"},
  };
  for (const Case& c : cases) {
    Path out;
    Path(c.text).ToAbsolute(out, c.type);
    EXPECT_EQ(std::string(out.c_str()), c.expected) << c.text << " type " << c.type;
  }
}

// Source and destination are the same object here, so the result must not be written over parts
// that are still to be read.
TEST_F(PathResolve, ResolvesIntoItself) {
  Path p("data://levels/a.qsx");
  p.ToAbsolute(p, Path::EPATHTYPE_POSIX);
  EXPECT_EQ(std::string(p.c_str()), Cwd() + "levels/a.qsx");
  Path q("data://levels/a.qsx");
  q.ToAbsoluteFolder(q, Path::EPATHTYPE_POSIX);
  EXPECT_EQ(std::string(q.c_str()), Cwd() + "levels/");
  Path r("data://levels/menu/a.qsx");
  r.ToRelative(r, "data://levels/");
  EXPECT_STREQ(r.c_str(), "menu/a.qsx");
}

// A path built from text turns backslashes into slashes, but this result keeps them, and its parts
// must still be found.
TEST_F(PathResolve, DosResultIsParsedWithBackslashes) {
  Path out;
  Path("data://levels/menu.qsx").ToAbsolute(out, Path::EPATHTYPE_DOS);
  char buffer[256];
  EXPECT_STREQ(out.GetName(buffer), "menu");
  EXPECT_STREQ(out.GetExtension(buffer), "qsx");
  std::string folder = out.GetFolder(buffer);
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_NE(folder.find("\\levels\\"), std::string::npos);
}

TEST_F(PathResolve, ToAbsoluteFolder) {
  Path out;
  Path("data://levels/a.qsx").ToAbsoluteFolder(out, Path::EPATHTYPE_POSIX);
  EXPECT_EQ(std::string(out.c_str()), Cwd() + "levels/");
  // An unknown style yields an empty path here, whereas ToAbsolute stops on it.
  Path("a.qsx").ToAbsoluteFolder(out, static_cast<Path::EPathType>(3));
  EXPECT_STREQ(out.c_str(), "");
}

TEST_F(PathResolve, BaseThatDoesNotPrependStaysRelative) {
  vix::SFileDevContext ctx;
  ctx.SetFilesystemBase("");
  ctx.mbPrependFilesystemBase = false;
  vix::CFileEnv::RegisterUrlBase("data://", ctx);
  EXPECT_STREQ(vix::CFileEnv::GetPathFromUrlExt("data://x").c_str(), "x");
  Path out;
  Path("data://levels/a.qsx").ToAbsolute(out, Path::EPATHTYPE_POSIX);
  EXPECT_STREQ(out.c_str(), "levels/a.qsx");
}

TEST_F(PathResolve, ToRelative) {
  Path out;
  Path("data://levels/menu/a.qsx").ToRelative(out, "data://levels/");
  EXPECT_STREQ(out.c_str(), "menu/a.qsx");
  // When the base is not a prefix of the path, the text comes back whole.
  Path("data://levels/menu/a.qsx").ToRelative(out, "/elsewhere/");
  EXPECT_STREQ(out.c_str(), "data://levels/menu/a.qsx");
}

TEST(PathDeathTest, StopsOnOverflow) {
  std::string tooLong(256, 'a');
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(Path p(tooLong.c_str()), "uhoh, <a+>\n, a string 256 chars in length is being put into a FixedString<256>");
  EXPECT_DEATH(Path p(tooLong.c_str()), AssertCondition("false"));
  // A text that leaves no byte of the buffer unused stops, rewritten or not.
  EXPECT_DEATH(Path p(std::string(255, 'a').c_str()), AssertCondition("inewlen<ilen"));
  // The input has 255 characters; collapsing the pair to 254 does not save it.
  EXPECT_DEATH(Path p((std::string(253, 'a') + "//").c_str()), AssertCondition("inewlen<ilen"));
  // Each part has a limit of its own: 15 characters of extension, 64 of name, or 61 + 3 = 64 of
  // URL base are each one too many.
  EXPECT_DEATH(Path p("a.123456789012345"), AssertCondition("itot == ilen"));
  std::string longName(64, 'n');
  EXPECT_DEATH(Path p(longName.c_str()), AssertCondition("itot == ilen"));
  std::string longBase(61, 'u');
  EXPECT_DEATH(Path p((longBase + "://x").c_str()), AssertCondition("itot == ilen"));
}

// The largest accepted sizes, one below those that stop: a name of 63, an extension of 14 and a
// URL base of 60 + 3 = 63.
TEST(PathDeathTest, LimitsThatStillFit) {
  std::string name(63, 'n');
  EXPECT_STREQ(Path((name + ".12345678901234").c_str()).c_str(), (name + ".12345678901234").c_str());
  std::string base(60, 'u');
  EXPECT_TRUE(Path((base + "://x").c_str()).HasUrlBase());
}

TEST(Path, FitsAnswersWhatTheConstructorWouldAccept) {
  const std::string name63(63, 'n'), name64(64, 'n'), base60(60, 'u'), base61(61, 'u');
  const std::string text254(254, 'a'), text255(255, 'a');
  std::string folders;
  // Adds four characters at a time and ends at 252, so with the final "x" the text is 253 long and
  // within the limit.
  while (folders.size() < 250)
    folders += "abc/";
  struct Case {
    std::string text;
    bool fits;
  } cases[] = {
      {"data://levels/menu.qsx", true},
      {name63 + ".12345678901234", true},
      {name64, false},
      {"a.123456789012345", false},
      {base60 + "://x", true},
      {base61 + "://x", false},
      {"x?" + std::string(62, 'q'), true}, // the query counts its "?"
      {"x?" + std::string(63, 'q'), false},
      {folders + "x", true},
      // Collapsing "//" brings the name below its limit.
      {"a//" + name63, true},
      {text254.substr(0, 200) + "/" + text254.substr(0, 53), true},
      {text255, false},
      {std::string(300, '/'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Path::Fits(c.text.c_str()), c.fits);
    // Only fitting texts are constructed, because the constructor would end the test process on
    // the others.
    if (c.fits) {
      EXPECT_NE(Path(c.text.c_str()).length(), 0u);
    }
  }
  EXPECT_FALSE(Path::Fits(nullptr));
}

TEST(PathDeathTest, ComposeRefusesTwoPrefixes) {
  Path p;
  // URL base and drive exclude each other, and a drive has to be exactly three characters, like
  // "c:/". The last case fails on size: 7 + 250 = 257.
  EXPECT_DEATH(p.Compose("data://", "c:/", "", "a", "", ""), AssertCondition("false == ((iul>0)&&(idl>0))"));
  EXPECT_DEATH(p.Compose("", "c:", "", "a", "", ""), AssertCondition("(idl==0)||(idl==3)"));
  std::string folder(250, 'f');
  EXPECT_DEATH(p.Compose("data://", "", folder.c_str(), "a", "", ""), AssertCondition("icurlen+ilen < kmaxlen"));
}

TEST(PathDeathTest, ToAbsoluteRefusesUnknownStyle) {
  Path out;
  EXPECT_DEATH(Path("a/b").ToAbsolute(out, static_cast<Path::EPathType>(3)), AssertCondition("false"));
}

} // namespace
