// File asset loaders: finding an asset's file by its extensions, and the
// namer that puts short names under "data://".
#include "asset_test_classes.h"

#include "vix/asset/FileAsset.h"
#include "vix/file/file_dev_std.h"
#include "vix/file/file_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace vixtest;
using vix::asset::FileAssetLoader;
using vix::asset::FileAssetNamer;

namespace {

// A device that, while armed, answers from a list of existing names and
// records every path it is asked about; disarmed, it is the standard device.
class ListedFilesDevice : public vix::CFileDevStd {
public:
  // While armed, the path is recorded before the answer is looked up, so misses show in the list
  // too, in the order they were asked.
  bool DoesFileExist(const vix::file::Path& path) override {
    if (!mArmed)
      return vix::CFileDevStd::DoesFileExist(path);
    mAsked.push_back(path.c_str());
    return mExisting.count(path.c_str()) != 0;
  }
  // The device stays registered after a test ends, so the fixture arms it in SetUp and disarms it
  // in TearDown; tests outside the fixture then get the standard behaviour.
  bool mArmed = false;
  std::set<std::string> mExisting;
  std::vector<std::string> mAsked;
};

// Serves "data://" and "loc://" (each with the context it had before).
ListedFilesDevice& Device() {
  // A function static, because the registered contexts hold its address and go on using it after
  // the test that first asked for it.
  static ListedFilesDevice device;
  // The initialiser of the static runs on the first call alone, so the two URL bases are
  // registered once however often Device() is called.
  static bool sRegistered = [] {
    for (const char* base : {"data", "loc"}) {
      // Starting from the present context keeps its other settings; the device pointer is the one
      // thing replaced.
      vix::SFileDevContext context = vix::CFileEnv::GetUrlBaseContext(base);
      context.mpFileDevice = &device;
      vix::CFileEnv::RegisterUrlBase(std::string(base) + "://", context);
    }
    return true;
  }();
  (void)sRegistered;
  return device;
}

// A loader that reads no file. It notes which path the base class resolved for which asset, and
// its result can be switched by the test.
class TestFileLoader : public FileAssetLoader {
public:
  // The call is noted before the result is given, so a load told to fail still adds a line to
  // mLoaded.
  bool LoadAsset(vix::asset::Asset* asset, const vix::file::Path& path) override {
    mLoaded.push_back(std::string(asset->GetName().c_str()) + " <- " + path.c_str());
    return mSucceed;
  }
  void DestroyAsset(vix::asset::Asset*) override {}

  std::vector<std::string> mLoaded;
  bool mSucceed = true;
};

class FileAssetTest : public AssetFixture {
protected:
  // The device is shared by all these tests, so the lists left by the previous one are cleared
  // here. The order of the two AddExtension calls is the order of the search: ".dds" is tried
  // before ".tga".
  void SetUp() override {
    AssetFixture::SetUp();
    Device().mArmed = true;
    Device().mExisting.clear();
    Device().mAsked.clear();
    mLoader.AddExtension(vix::AddPooledString(".dds"));
    mLoader.AddExtension(vix::AddPooledString(".tga"));
  }

  void TearDown() override {
    Device().mArmed = false;
    AssetFixture::TearDown();
  }

  // Lives as long as one test. A test that adds it to an asset class must unlink it before ending,
  // as the class outlives the fixture.
  TestFileLoader mLoader;
};

TEST_F(FileAssetTest, NamesAreTriedLocalisedFirstThenAsTheyStand) {
  struct Case {
    const char* name;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      // A data name with a query: the localised form first, the query never
      // reaches the file system.
      {"data://tex/wall?mip=2",
       {"loc://tex/wall.dds", "loc://tex/wall.tga", "data://tex/wall.dds", "data://tex/wall.tga"}},
      // A name that already ends with an extension still gets each one added.
      {"data://tex/wall.dds",
       {"loc://tex/wall.dds.dds", "loc://tex/wall.dds.tga", "data://tex/wall.dds.dds",
        "data://tex/wall.dds.tga"}},
      // Without "data://" there is no localised form.
      {"loc://tex/wall?x", {"loc://tex/wall.dds", "loc://tex/wall.tga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device().mAsked.clear();
    // No file is listed as existing, so the search runs through all its candidates. For a data
    // name that is two forms times two extensions, four paths, with both extensions tried on one
    // form before the next form starts.
    EXPECT_FALSE(mLoader.CheckAsset(c.name));
    EXPECT_EQ(Device().mAsked, c.asked);
  }
}

TEST_F(FileAssetTest, TheFirstExistingFileWins) {
  Device().mExisting = {"data://tex/wall.tga", "loc://tex/wall.tga", "data://tex/floor.dds"};
  vix::file::Path found;
  EXPECT_TRUE(mLoader.ResolvePath("data://tex/wall?q", found));
  EXPECT_STREQ(found.c_str(), "loc://tex/wall.tga");
  EXPECT_TRUE(mLoader.ResolvePath("data://tex/floor", found));
  EXPECT_STREQ(found.c_str(), "data://tex/floor.dds");
  // From a later extension on.
  EXPECT_FALSE(mLoader.ResolvePath("data://tex/floor", found, 1));
  // CheckAsset has no start index here and so begins with ".dds", which the call above skipped.
  EXPECT_TRUE(mLoader.CheckAsset("data://tex/floor"));
}

TEST_F(FileAssetTest, ResolveAndLoadReadsTheFoundFile) {
  Device().mExisting = {"data://tex/floor.tga"};
  TestAsset asset;
  asset.SetName(vix::AddPooledString("data://tex/floor"));
  EXPECT_TRUE(mLoader.ResolveAndLoad(&asset));
  EXPECT_EQ(mLoader.mLoaded, std::vector<std::string>{"data://tex/floor <- data://tex/floor.tga"});
  // The file is still found, but the loader's own failure must come through as the result of
  // ResolveAndLoad.
  mLoader.mSucceed = false;
  EXPECT_FALSE(mLoader.ResolveAndLoad(&asset));

  asset.SetName(vix::AddPooledString("data://tex/missing"));
  std::string out = CaptureOutput([&] { EXPECT_FALSE(mLoader.ResolveAndLoad(&asset)); });
  EXPECT_EQ(out, std::string("ERROR: ") + asset.GetClass()->Name().c_str() +
                     " <data://tex/missing> did not load: no file of that name\n");
  // The two entries are the successful load and the one told to fail. The missing file never
  // reached LoadAsset, so it added none.
  EXPECT_EQ(mLoader.mLoaded.size(), 2u);
}

TEST_F(FileAssetTest, NoExtensionsFindNoFile) {
  TestFileLoader empty;
  // The file exists under exactly the asset's name, yet a loader without extensions has no
  // candidate to test.
  Device().mExisting = {"data://tex/floor"};
  EXPECT_FALSE(empty.CheckAsset("data://tex/floor"));
  EXPECT_TRUE(Device().mAsked.empty()) << "the bare name is never tested";
  TestAsset asset;
  asset.SetName(vix::AddPooledString("data://tex/floor"));
  EXPECT_EQ(CaptureOutput([&] { EXPECT_FALSE(empty.ResolveAndLoad(&asset)); }),
            std::string("ERROR: ") + asset.GetClass()->Name().c_str() +
                " <data://tex/floor> did not load: no file of that name\n");
}

TEST_F(FileAssetTest, ANameTooLongForAPathNamesNoFile) {
  std::string name = "data://" + std::string(250, 'a');
  EXPECT_FALSE(mLoader.CheckAsset(name.c_str()));
  EXPECT_TRUE(Device().mAsked.empty());
  // Short enough, but a file name longer than a path's name part.
  std::string longName = "data://textures/" + std::string(64, 'n');
  EXPECT_FALSE(mLoader.CheckAsset(longName.c_str()));
  EXPECT_TRUE(Device().mAsked.empty());
}

TEST(FileAssetNamerTest, ShortNamesGoUnderDataAndThePrefix) {
  struct Case {
    const char* prefix;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"archetypes/", "pickup/salvage01", "data://archetypes/pickup/salvage01"},
      {"archetypes/", "data://archetypes/pickup/salvage01", "data://archetypes/pickup/salvage01"},
      {"", "textures/rock", "data://textures/rock"},
      {"tessorshader://", "ui", "data://tessorshader://ui"},
      {"archetypes/", "lev2://x", "lev2://x"},
  };
  for (const Case& c : cases) {
    FileAssetNamer namer(vix::AddPooledString(c.prefix));
    char buffer[128];
    uint32_t length = 0;
    vix::WritableString output(buffer, sizeof(buffer), &length);
    // The output starts with old text, so a translation that appended instead of replacing would
    // be caught.
    output = vix::PieceString("stale");
    EXPECT_TRUE(namer.Translate(output, c.name));
    EXPECT_STREQ(output.c_str(), c.expected) << c.prefix << " " << c.name;
  }
}

// A name whose full form does not fit the 127 characters is refused, never
// cut: two names that differ past the cut must not become one.
TEST(FileAssetNamerTest, ANameThatDoesNotFitFailsTheTranslation) {
  struct Case {
    std::string prefix;
    std::string name;
    bool fits;
  };
  const std::string prefix = "archetypes/";
  const Case cases[] = {
      {prefix, std::string(127 - 7 - prefix.size(), 'a'), true},
      {prefix, std::string(128 - 7 - prefix.size(), 'a'), false},
      {prefix, "data://" + std::string(120, 'b'), true},
      {prefix, "data://" + std::string(121, 'b'), false},
      {"", std::string(300, 'c'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + " " + std::to_string(c.name.size()));
    FileAssetNamer namer(vix::AddPooledString(c.prefix.c_str()));
    // Room for 127 characters and the terminating zero.
    char buffer[128];
    uint32_t length = 0;
    vix::WritableString output(buffer, sizeof(buffer), &length);
    testing::internal::CaptureStdout();
    const bool translated = namer.Translate(output, c.name.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(translated, c.fits);
    // Fits must agree with Translate on each case, so that a caller can ask beforehand.
    EXPECT_EQ(namer.Fits(c.name.c_str()), c.fits);
    if (c.fits) {
      EXPECT_EQ(out, "");
      // The full length proves that nothing was cut: a short name grows by 7 and the prefix, a
      // name with "://" keeps its own size.
      EXPECT_EQ(std::string(output.c_str()).size(), c.name.find("://") == std::string::npos
                                                         ? 7 + c.prefix.size() + c.name.size()
                                                         : c.name.size());
    } else {
      EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
    }
  }
}

TEST_F(FileAssetTest, TwoLongNamesAreNeverOneAsset) {
  FileAssetNamer namer(vix::AddPooledString("archetypes/"));
  vix::asset::AssetClass* clazz = DerivedTestAsset::GetClassStatic();
  clazz->SetAssetNamer(&namer);
  const std::string common(130, 'x');
  std::string out;
  vix::asset::Asset* first = nullptr;
  vix::asset::Asset* second = nullptr;
  testing::internal::CaptureStdout();
  first = clazz->DeclareAsset((common + "1").c_str());
  second = clazz->DeclareAsset((common + "2").c_str());
  // Finding goes through the same namer, so a name that cannot be translated must give null here
  // as well.
  vix::asset::Asset* found = clazz->FindAsset((common + "1").c_str());
  out = testing::internal::GetCapturedStdout();
  // The namer is a local and the class outlives it, so it is taken off before the checks.
  clazz->SetAssetNamer(nullptr);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
  // Without a namer, a name longer than an asset name is refused as well.
  testing::internal::CaptureStdout();
  // 130 characters, with no namer to refuse them: the asset class itself has to turn the name
  // down.
  first = clazz->DeclareAsset(common.c_str());
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(out.rfind("ERROR: the asset name <", 0), 0u) << out;
}

TEST_F(FileAssetTest, DeclaringThroughAClassWithAFileLoaderAndNamer) {
  // Listed under the full name the namer will produce, since the loader is asked about the
  // translated name and not about the short one.
  Device().mExisting = {"data://archetypes/pickup/salvage01.dds"};
  FileAssetNamer namer(vix::AddPooledString("archetypes/"));
  vix::asset::AssetClass* clazz = DerivedTestAsset::GetClassStatic();
  clazz->SetAssetNamer(&namer);
  clazz->AddLoader(&mLoader);
  DerivedTestAsset* asset = Declare<DerivedTestAsset>("pickup/salvage01");
  // Cleared ahead of the ASSERT, which would leave the test at once on failure and keep the class
  // pointing at the dead namer.
  clazz->SetAssetNamer(nullptr);
  ASSERT_NE(asset, nullptr);
  EXPECT_STREQ(asset->GetName().c_str(), "data://archetypes/pickup/salvage01");
  // The loader is chosen at declaration, so the entry already has it before anything is loaded.
  EXPECT_EQ(clazz->GetAssetSet().FindEntry(asset->GetName())->GetLoader(), &mLoader);
  EXPECT_TRUE(asset->Load());
  EXPECT_EQ(mLoader.mLoaded,
            std::vector<std::string>{
                "data://archetypes/pickup/salvage01 <- data://archetypes/pickup/salvage01.dds"});
  // Takes the fixture's loader off the class before the fixture is destroyed.
  mLoader.Unlink();
}

} // namespace

namespace {

// A name declared and loaded in one LoadAsset is looked for once; a load in
// any other opening, or in none, looks again, so a file added, replaced or
// removed since the declaration is seen.
TEST_F(FileAssetTest, WhatADeclarationFoundServesOnlyTheLoadThatFollowsIt) {
  // Says how the load relates to the opening in which the name was checked: inside it, inside a
  // second one started afterwards, or with no opening at any time.
  enum class When { kSameOpening, kLaterOpening, kNoOpening };
  struct Case {
    const char* what;
    When when;
    const char* loadedName; // the asset loaded (declared as "data://tex/a")
    std::set<std::string> filesAtLoad;
    const char* expected; // "" when the load fails for want of a file
  };
  const Case cases[] = {
      {"declared and loaded at once", When::kSameOpening, "data://tex/a", {"data://tex/a.tga"},
       "data://tex/a <- data://tex/a.tga"},
      {"another name loaded in the same opening", When::kSameOpening, "data://tex/b", {"data://tex/b.dds"},
       "data://tex/b <- data://tex/b.dds"},
      {"a better file added before a later opening", When::kLaterOpening, "data://tex/a",
       {"data://tex/a.tga", "loc://tex/a.dds"}, "data://tex/a <- loc://tex/a.dds"},
      {"the file replaced before a load outside any opening", When::kNoOpening, "data://tex/a",
       {"data://tex/a.dds"}, "data://tex/a <- data://tex/a.dds"},
      {"the file removed before a later opening", When::kLaterOpening, "data://tex/a", {}, ""},
      {"the file removed before a load outside any opening", When::kNoOpening, "data://tex/a", {}, ""},
  };
  const std::vector<std::string> lookup = {"loc://tex/a.dds", "loc://tex/a.tga", "data://tex/a.dds",
                                           "data://tex/a.tga"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device().mExisting = {"data://tex/a.tga"};
    Device().mAsked.clear();
    mLoader.mLoaded.clear();
    TestAsset asset;
    asset.SetName(vix::AddPooledString(c.loadedName));
    bool loaded = false;
    {
      // The optional lets a case have no opening at all, or end one and begin another in the
      // middle of the block.
      std::optional<vix::asset::DeclareThenLoad> opening;
      if (c.when != When::kNoOpening)
        opening.emplace();
      ASSERT_TRUE(mLoader.CheckAsset("data://tex/a"));
      EXPECT_EQ(Device().mAsked, lookup);
      // The files change after the check and before the load. A result remembered too long would
      // then load the old path or report a removed file as found.
      Device().mExisting = c.filesAtLoad;
      if (c.when == When::kLaterOpening) {
        // The reset comes first so that the first opening has ended before the second begins; the
        // two must not overlap.
        opening.reset();
        opening.emplace();
      }
      // (A missing file's line is printed once per program; it is checked
      // above, in ResolveAndLoadReadsTheFoundFile.)
      CaptureOutput([&] { loaded = mLoader.ResolveAndLoad(&asset); });
    }
    EXPECT_EQ(loaded, *c.expected != '\0');
    if (*c.expected != '\0') {
      EXPECT_EQ(mLoader.mLoaded, std::vector<std::string>{c.expected});
      if (c.when == When::kSameOpening && std::string(c.loadedName) == "data://tex/a") {
        // The list still holds the four paths of the check, so the load used the remembered
        // result.
        EXPECT_EQ(Device().mAsked, lookup) << "the load looked for the file again";
      }
    } else {
      EXPECT_TRUE(mLoader.mLoaded.empty());
    }
  }
}

// LoadAsset declares and loads in one opening: the file is looked for once.
TEST_F(FileAssetTest, LoadAssetLooksForANewNameOnce) {
  Device().mExisting = {"data://tex/wall.tga"};
  vix::asset::AssetClass* clazz = DerivedTestAsset::GetClassStatic();
  clazz->AddLoader(&mLoader);
  DerivedTestAsset* asset = vix::asset::LoadAsset<DerivedTestAsset>("data://tex/wall");
  // LoadAsset is called directly and not through the fixture's Declare, so the asset is entered in
  // mDeclared by hand.
  if (asset != nullptr)
    mDeclared.insert(asset);
  // Unlinked before the ASSERT, which could otherwise end the test with the class still holding
  // the fixture's loader.
  mLoader.Unlink();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(mLoader.mLoaded, std::vector<std::string>{"data://tex/wall <- data://tex/wall.tga"});
  // The existing file is the last of four candidates, so a second lookup would show as eight
  // entries.
  EXPECT_EQ(Device().mAsked, (std::vector<std::string>{"loc://tex/wall.dds", "loc://tex/wall.tga",
                                                        "data://tex/wall.dds", "data://tex/wall.tga"}));
}

} // namespace
