#include "vix/file/file_env.h"

#include "vix/file/file.h"
#include "vix/file/file_dev_std.h"
#include "file_fixture.h"
#include "testing/death.h"

#include <gtest/gtest.h>

namespace {

using vix::CFileEnv;
using vix::SFileDevContext;
using vix::file::Path;
using vixtest::AssertCondition;

TEST(FileEnv, UrlBaseNames) {
  EXPECT_EQ(CFileEnv::UrlBaseName("data://"), "data");
  EXPECT_EQ(CFileEnv::UrlBaseName("data://x"), "data");
  EXPECT_EQ(CFileEnv::UrlBaseName("data:/x"), "data");
  EXPECT_EQ(CFileEnv::UrlBaseName("c:/"), "");
  EXPECT_EQ(CFileEnv::UrlBaseName("c:/dir"), "c");
  EXPECT_EQ(CFileEnv::UrlBaseName("plain"), "");
}

using FileEnvResolve = vixtest::InTempFolder;

// Resolving joins base folder, given folder, rest of the name and given extension, in that order.
// The extension is added to an existing one, not swapped for it: fx/a.fx becomes
// shaders/fx/a.fx.txt. The "./" of lev2 drops out of the resolved path.
TEST_F(FileEnvResolve, StartupBasesResolveToTheWorkingFolder) {
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("data://levels/a.qsx", "", "").c_str()),
            Cwd() + "levels/a.qsx");
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("data://").c_str()), Cwd());
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("lev2://").c_str()), Cwd());
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("lev2://fx/a.fx", "shaders/", ".txt").c_str()),
            Cwd() + "shaders/fx/a.fx.txt");
  // Lookups take the bare name, whereas RegisterUrlBase is given the name with "://". Passing the
  // registering form here finds nothing.
  EXPECT_TRUE(CFileEnv::IsUrlBaseRegistered("data"));
  EXPECT_FALSE(CFileEnv::IsUrlBaseRegistered("data://"));
}

// The context keeps the base as it was set: the relative form verbatim, the absolute form with the
// working folder put before it. The "./" is therefore still present here, although
// GetPathFromUrlExt removes it.
TEST_F(FileEnvResolve, ContextsOfTheStartupBases) {
  SFileDevContext data = CFileEnv::GetUrlBaseContext("data");
  EXPECT_EQ(data.mAbsBase, Cwd());
  EXPECT_EQ(data.mRelBase, "");
  EXPECT_TRUE(data.mbPrependFilesystemBase);
  EXPECT_EQ(data.mpFileDevice, nullptr);
  SFileDevContext lev2 = CFileEnv::GetUrlBaseContext("lev2");
  EXPECT_EQ(lev2.mAbsBase, Cwd() + "./");
  EXPECT_EQ(lev2.mRelBase, "./");
  // An unknown base yields a blank context instead of stopping, so a caller can't tell it from the
  // result alone; IsUrlBaseRegistered answers that question.
  SFileDevContext none = CFileEnv::GetUrlBaseContext("nothing");
  EXPECT_EQ(none.mAbsBase, "");
  EXPECT_FALSE(none.mbPrependFilesystemBase);
}

// A base that is already absolute is stored unchanged in both forms. A drive letter counts as
// absolute on every platform, and a folder below the working folder is not shortened to a relative
// one.
TEST_F(FileEnvResolve, AbsoluteBaseOutsideTheWorkingFolder) {
  SFileDevContext ctx;
  ctx.SetFilesystemBase("c:/game/");
  EXPECT_EQ(ctx.mAbsBase, "c:/game/");
  EXPECT_EQ(ctx.mRelBase, "c:/game/");
  ctx.SetFilesystemBase("/opt/game/");
  EXPECT_EQ(ctx.mAbsBase, "/opt/game/");
  EXPECT_EQ(ctx.mRelBase, "/opt/game/");
  ctx.SetFilesystemBase(Cwd() + "sub/");
  EXPECT_EQ(ctx.mAbsBase, Cwd() + "sub/");
  EXPECT_EQ(ctx.mRelBase, Cwd() + "sub/");
}

// The file is written under "Levels" but asked for as "levels". The resolved text keeps the
// spelling of the name, so matching the case to what is on disk happens later, when existence is
// checked.
TEST_F(FileEnvResolve, BaseInAnotherFolder) {
  vixtest::TempFolder elsewhere;
  elsewhere.Write("Levels/a.qsx", "level");
  SFileDevContext ctx;
  ctx.SetFilesystemBase(elsewhere.Path() + "/");
  ctx.mbPrependFilesystemBase = true;
  CFileEnv::RegisterUrlBase("data://", ctx);
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("data://levels/a.qsx").c_str()),
            elsewhere / "levels/a.qsx");
  EXPECT_TRUE(CFileEnv::DoesFileExist(Path("data://levels/a.qsx")));
}

TEST_F(FileEnvResolve, ThirdBaseUnderTheRelativeBaseOfLev2) {
  SFileDevContext shader;
  // The joined text is ".//shaders/dx9/fx/", since the relative base of lev2 already ends in a
  // slash. ToAbsolute must drop the "./" and the doubled slash to reach shaders/dx9/fx/ui.fx under
  // the working folder.
  shader.SetFilesystemBase(CFileEnv::GetUrlBaseContext("lev2").mRelBase + "/shaders/dx9/fx/");
  shader.mbPrependFilesystemBase = true;
  CFileEnv::RegisterUrlBase("tessorshader://", shader);
  Path out;
  Path("tessorshader://ui.fx").ToAbsolute(out, Path::EPATHTYPE_NATIVE);
  EXPECT_EQ(std::string(out.c_str()), Cwd() + "shaders/dx9/fx/ui.fx");
}

// A path that fits, behind a base folder that makes its absolute form too
// long, names no file: the absolute form is empty, nothing stops.
TEST_F(FileEnvResolve, AnAbsoluteFormThatDoesNotFitNamesNoFile) {
  SFileDevContext ctx;
  ctx.SetFilesystemBase("/" + std::string(150, 'b') + "/");
  ctx.mbPrependFilesystemBase = true;
  CFileEnv::RegisterUrlBase("long://", ctx);
  const std::string name = "long://" + std::string(60, 'f') + "/" + std::string(60, 'g') + "/a.qsx";
  ASSERT_TRUE(Path::Fits(name.c_str()));
  for (Path::EPathType type : {Path::EPATHTYPE_NATIVE, Path::EPATHTYPE_DOS, Path::EPATHTYPE_POSIX}) {
    SCOPED_TRACE(type);
    // The output starts with text in it, so an empty result proves that ToAbsolute cleared it and
    // didn't merely leave it alone.
    Path out("stale");
    // Google Test allows one capture of standard output at a time, so each pass must fetch its
    // text before the next pass starts another.
    testing::internal::CaptureStdout();
    Path(name.c_str()).ToAbsolute(out, type);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(out.c_str(), "");
    // Searching backwards from position 0 can match at the very start only, which makes this a
    // test for how the message begins.
    EXPECT_EQ(printed.rfind("ERROR: the absolute form of <long://", 0), 0u) << printed;
  }
  // One capture spans both the existence check and the opening of the file. Both must answer with
  // a plain failure, and the message must appear at least once between them.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CFileEnv::DoesFileExist(Path(name.c_str())));
  vix::CFile file(name.c_str(), vix::EFM_READ);
  EXPECT_FALSE(file.IsOpen());
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("ERROR: the absolute form of"), std::string::npos) << printed;
  // The folder alone still fits.
  Path folder;
  // Without the file name the absolute folder has 152 + 61 = 213 characters, which fits.
  Path(("long://" + std::string(60, 'f') + "/a.qsx").c_str()).ToAbsoluteFolder(folder, Path::EPATHTYPE_POSIX);
  EXPECT_EQ(std::string(folder.c_str()), "/" + std::string(150, 'b') + "/" + std::string(60, 'f') + "/");
}

TEST_F(FileEnvResolve, UnregisteredBasesAndDrivesPassUnchanged) {
  EXPECT_STREQ(CFileEnv::GetPathFromUrlExt("foo://x").c_str(), "foo://x");
  EXPECT_STREQ(CFileEnv::GetPathFromUrlExt("foo://").c_str(), "foo://");
  EXPECT_STREQ(CFileEnv::GetPathFromUrlExt("c:/").c_str(), "c:/");
  EXPECT_EQ(CFileEnv::StripUrlBase("foo://x"), "foo://x");
  EXPECT_EQ(CFileEnv::StripUrlBase("data://x"), "x");
  EXPECT_EQ(CFileEnv::StripUrlBase("data://"), "data://");
}

TEST_F(FileEnvResolve, RegisteringAgainReplaces) {
  SFileDevContext ctx;
  ctx.SetFilesystemBase("assets/");
  ctx.mbPrependFilesystemBase = true;
  CFileEnv::RegisterUrlBase("data://", ctx);
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt("data://a").c_str()), Cwd() + "assets/a");
}

// A device that only records which paths it was asked about.
class RecordingDevice : public vix::CFileDevStd {
public:
  // It answers true without looking at the disk, so a true answer for a file that was never
  // written can come from this device alone.
  bool DoesFileExist(const Path& path) override {
    mAsked = path.c_str();
    return true;
  }
  // Holds a copy of the text, because the path passed in may be gone by the time the test compares
  // it.
  std::string mAsked;
};

TEST_F(FileEnvResolve, DeviceChosenByUrlBase) {
  static RecordingDevice device;
  SFileDevContext ctx;
  ctx.SetFilesystemBase("pak/");
  ctx.mbPrependFilesystemBase = true;
  ctx.mpFileDevice = &device;
  CFileEnv::RegisterUrlBase("pak://", ctx);
  EXPECT_EQ(CFileEnv::GetDeviceForPath(Path("pak://a.bin")), &device);
  EXPECT_EQ(CFileEnv::GetDeviceForPath(Path("data://a.bin")), CFileEnv::GetRef().GetDefaultDevice());
  // A name without a base goes to the default device, just as one whose context names no device
  // does.
  EXPECT_EQ(CFileEnv::GetDeviceForPath(Path("a.bin")), CFileEnv::GetRef().GetDefaultDevice());
  EXPECT_TRUE(CFileEnv::DoesFileExist(Path("pak://a.bin")));
  // The device receives the name in its URL form, not the resolved pak/a.bin, so a device has to
  // do its own resolving.
  EXPECT_EQ(device.mAsked, "pak://a.bin");
  EXPECT_TRUE(CFileEnv::PathIsUrlForm(Path("pak://a.bin")));
  EXPECT_FALSE(CFileEnv::PathIsUrlForm(Path("c:/a.bin")));
}

// A name exists when its file opens or when its own text names a folder.
// With no registered base the own text is the place the name resolves to;
// with one it is a path under the working folder, checked apart.
TEST_F(FileEnvResolve, ExistenceOfFilesAndOfFoldersByTheirOwnText) {
  mTemp.Write("loc:/Tex/wall.tga", "x");
  mTemp.Write("data:/Maps/m.txt", "x");
  const struct {
    const char* name;
    bool exists;
  } cases[] = {
      {"loc://tex/wall.tga", true}, {"loc://TEX/WALL.TGA", true}, {"loc://tex", true},
      {"loc://tex/", true},         {"loc://tex/none.tga", false}, {"loc://none/wall.tga", false},
      {"loc://none", false},        {"data://maps", true},         {"data://MAPS/", true},
      {"data://maps/m.txt", false}, {"data://none", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFileEnv::DoesFileExist(Path(c.name)), c.exists) << c.name;
}

// Case is ignored in folder and file parts alike, and a plain relative name is looked up in the
// working folder. The empty name must answer false, although joined to the working folder it would
// name something that exists.
TEST_F(FileEnvResolve, ExistenceThroughTheDefaultDevice) {
  mTemp.Write("Levels/a.qsx", "x");
  EXPECT_TRUE(CFileEnv::DoesFileExist(Path("data://levels/A.qsx")));
  EXPECT_TRUE(CFileEnv::DoesFileExist(Path("Levels")));
  EXPECT_FALSE(CFileEnv::DoesFileExist(Path("data://levels/b.qsx")));
  EXPECT_FALSE(CFileEnv::DoesFileExist(Path("")));
  EXPECT_TRUE(CFileEnv::DoesDirectoryExist(Path("data://levels/")));
  // A plain file answers true as well.
  EXPECT_TRUE(CFileEnv::DoesDirectoryExist(Path("data://levels/a.qsx")));
  EXPECT_FALSE(CFileEnv::DoesDirectoryExist(Path("data://none/")));
  // A missing file in an existing folder is writable, and now exists (empty).
  EXPECT_TRUE(CFileEnv::IsFileWritable(Path("data://levels/new.txt")));
  EXPECT_TRUE(std::filesystem::exists(mTemp / "Levels/new.txt"));
  EXPECT_EQ(std::filesystem::file_size(mTemp / "Levels/new.txt"), 0u);
  // With the folder missing there is nowhere to create the file, so the answer is false.
  EXPECT_FALSE(CFileEnv::IsFileWritable(Path("data://none/new.txt")));
}

TEST_F(FileEnvResolve, ParamContextStack) {
  const std::string base = CFileEnv::GetFilesystemBase();
  EXPECT_EQ(base, CFileEnv::RefParamContextConst().mAbsBase);
  // Pushing starts the new context as a copy of the current one. Setters then change the copy
  // alone, and popping brings the earlier values back untouched.
  vix::SFileDevContext& top = CFileEnv::PushParamContext();
  EXPECT_EQ(top.mAbsBase, base);
  // The relative folder is made absolute against the working folder, not against the base that was
  // in force before.
  CFileEnv::SetFilesystemBase("sub/");
  EXPECT_EQ(CFileEnv::GetFilesystemBase(), Cwd() + "sub/");
  CFileEnv::SetPrependFilesystemBase(false);
  EXPECT_FALSE(CFileEnv::GetPrependFilesystemBase());
  CFileEnv::PopParamContext();
  EXPECT_EQ(CFileEnv::GetFilesystemBase(), base);
  EXPECT_TRUE(CFileEnv::GetPrependFilesystemBase());
}

// The default device is plain standard input and output: it reads and writes but offers no
// asynchronous reading, and no pak file is active.
TEST(FileEnv, DefaultDeviceCapabilities) {
  EXPECT_TRUE(CFileEnv::CanRead());
  EXPECT_TRUE(CFileEnv::CanWrite());
  EXPECT_FALSE(CFileEnv::CanReadAsync());
  EXPECT_FALSE(CFileEnv::IsPakFileActive());
  EXPECT_EQ(CFileEnv::GetRef().GetDefaultDevice()->GetName(), "StandardIO");
}

TEST(FileEnvDeathTest, ContextStackBounds) {
  // Nothing has been pushed, so the depth is 0 and the bottom context can't be removed.
  EXPECT_DEATH(CFileEnv::PopParamContext(), AssertCondition("mFileDevContextStackDepth >= 1"));
  // Pushes at depths 0, 1 and 2 pass and the fourth, at depth 3, stops, which puts the maximum at
  // 4. The statement runs in a child process, so its pushes don't raise the depth for later tests.
  EXPECT_DEATH(
      {
        for (int i = 0; i < 4; ++i)
          CFileEnv::PushParamContext();
      },
      AssertCondition("mFileDevContextStackDepth < (kFileDevContextStackMax-1)"));
}

TEST(FileEnv, ThreeContextsCanBePushed) {
  for (int i = 0; i < 3; ++i)
    CFileEnv::PushParamContext();
  // The pops bring the depth back to 0; without them a later test that pushes would reach the
  // limit early.
  for (int i = 0; i < 3; ++i)
    CFileEnv::PopParamContext();
}

// The choosers return an empty string here, the same answer a caller gets for a cancelled dialog,
// so callers must handle it.
TEST(FileEnv, ChoosersReportCancelled) {
  EXPECT_EQ(CFileEnv::BrowseForFolder("Pick a folder"), "");
  EXPECT_EQ(vix::getfilename("Scenes", "*.qsx", "", ""), "");
}

// An oversized filter gives the same empty result as a cancelled choice; only the printed message
// tells the two apart. The output is compared whole, so nothing else may be printed.
TEST(FileEnv, FileChooserFilterMustFitItsBuffer) {
  const std::string name(120, 'n');
  const std::string pattern(120, 'p');
  testing::internal::CaptureStdout();
  EXPECT_EQ(vix::getfilename(name, pattern, "", ""), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: getfilename: filter \"" + name + "\" \"" + pattern + "\" is too long\n");
}

} // namespace

// A folder named by a URL base of its own: the same base for every spelling
// of one folder, another for another folder, and names under it resolve to
// that folder's files.
TEST_F(FileEnvResolve, AFolderGetsAUrlBaseOfItsOwn) {
  vixtest::TempFolder one;
  vixtest::TempFolder two;
  // Both folders hold the same file name with different content, so the text read further down
  // shows which folder was used.
  one.Write("ship.tga", "one");
  two.Write("ship.tga", "two");
  const std::string base = CFileEnv::UrlBaseForFolder(one.Path() + "/");
  // Must stop the test here: with an empty base, size() - 3 below would wrap around and substr
  // would throw.
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.find("folder"), 0u) << base;
  EXPECT_EQ(base.substr(base.size() - 3), "://");
  EXPECT_EQ(CFileEnv::UrlBaseForFolder(one.Path()), base);
  const std::string other = CFileEnv::UrlBaseForFolder(two.Path());
  EXPECT_NE(other, base);
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt(base + "ship.tga").c_str()), one / "ship.tga");
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt(other + "ship.tga").c_str()), two / "ship.tga");
  EXPECT_TRUE(CFileEnv::DoesFileExist(Path((base + "ship.tga").c_str())));
  EXPECT_FALSE(CFileEnv::DoesFileExist(Path((base + "boat.tga").c_str())));
  vix::CFile file((other + "ship.tga").c_str(), vix::EFM_READ);
  ASSERT_TRUE(file.IsOpen());
  // Three bytes are read into four zeroed ones, which leaves the terminator that the string
  // comparison needs.
  char text[4] = {};
  file.Read(text, 3);
  EXPECT_STREQ(text, "two");
  // A relative folder is the working folder's: "sub" and its absolute form
  // are one folder.
  mTemp.MakeFolder("sub");
  EXPECT_EQ(CFileEnv::UrlBaseForFolder("sub"), CFileEnv::UrlBaseForFolder(Cwd() + "sub/"));
}

TEST_F(FileEnvResolve, AFolderBaseSkipsNamesTakenAndRefusesWhatCannotHoldAFile) {
  vixtest::TempFolder folder;
  // Whatever number comes next is taken by a caller's own base.
  for (int n = 1; n < 64; ++n) {
    SFileDevContext ctx;
    ctx.SetFilesystemBase("taken/");
    ctx.mbPrependFilesystemBase = true;
    // Registering replaces, so a number already in use is left alone; otherwise a base handed out
    // earlier would point to the wrong folder.
    if (!CFileEnv::IsUrlBaseRegistered("folder" + std::to_string(n)))
      CFileEnv::RegisterUrlBase("folder" + std::to_string(n) + "://", ctx);
  }
  const std::string base = CFileEnv::UrlBaseForFolder(folder.Path());
  ASSERT_FALSE(base.empty());
  // Had a taken number been reused without registering the folder, this would resolve to taken/a
  // under the working folder.
  EXPECT_EQ(std::string(CFileEnv::GetPathFromUrlExt(base + "a").c_str()), folder / "a");
  EXPECT_EQ(CFileEnv::UrlBaseForFolder(""), "");
  // The folder alone is 1 + 254 + 1 = 256 characters long, which leaves no room for a file name.
  // Refusal is an empty string, as for the empty folder.
  EXPECT_EQ(CFileEnv::UrlBaseForFolder("/" + std::string(254, 'f') + "/"), "");
}
