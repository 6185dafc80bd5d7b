// Texture assets: the asset class and its loader, loads under the global lock
// and memory tag, refused names, and the null target's texture operations.
#include "fx_test_support.h"

#include "testing/death.h"
#include "testing/temp_folder.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/texloader.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vix::lev2;

class TexLoading : public ::testing::Test {
protected:
  void SetUp() override {
    target = vixtest::UseCountingNullLoader();
    vix::SFileDevContext data;
    data.SetFilesystemBase(folder.Path() + "/");
    data.mbPrependFilesystemBase = true;
    // Registered again for each test, because the folder belongs to the fixture and the next test
    // has another one.
    vix::CFileEnv::RegisterUrlBase("data://", data);
  }

  vixtest::TempFolder folder;
  vixtest::CountingNullTarget* target = nullptr;
};

TEST_F(TexLoading, TheAssetClassNamesTexturesUnderTheGameData) {
  vix::asset::AssetClass* clazz = CTexture::GetClassStatic();
  EXPECT_EQ(vix::asset::AssetClass::GetClassStatic()->FindTypeName(vix::PieceString("lev2tex")), clazz);
  vix::FixedString<128> out;
  vix::WritableString writable(out);
  ASSERT_TRUE(clazz->TranslateName(writable, vix::PieceString("textures/wall")));
  EXPECT_EQ(std::string(writable.c_str()), "data://textures/wall");
  const auto& extensions = TexLoader::GetRef().GetExtensions();
  ASSERT_EQ(extensions.size(), 3u);
  EXPECT_EQ(std::string(extensions[0].c_str()), ".dds");
  EXPECT_EQ(std::string(extensions[1].c_str()), ".tga");
  EXPECT_EQ(std::string(extensions[2].c_str()), ".png");
}

TEST_F(TexLoading, ALoadRunsUnderTheLockAndTagOnceForAName) {
  folder.Write("textures/wall.tga", "not read by the null target");
  CTexture* texture = vix::asset::LoadAsset<CTexture>(vix::PieceString("textures/wall"));
  ASSERT_NE(texture, nullptr);
  // The second request returns the same object, and the count of one below shows that it never
  // reached the target again.
  EXPECT_EQ(vix::asset::LoadAsset<CTexture>(vix::PieceString("textures/wall")), texture);
  EXPECT_EQ(target->loads, 1);
  // The target noted the lock and tag while its load ran. The global lock itself must be free
  // again once the load has returned, as checked below. The path ends in ".tga" because the loader
  // completed the bare name with the extension of the file present.
  EXPECT_TRUE(target->locked);
  EXPECT_EQ(target->memoryTag, "lev2tex");
  EXPECT_EQ(target->path, "data://textures/wall.tga");
  EXPECT_FALSE(GfxEnv::GetRef()->GetGlobalLock().IsLocked());
  TexLoader::GetRef().DestroyAsset(texture); // no record: nothing to check
}

TEST_F(TexLoading, NamesLeavingTheDataFolderAreRefused) {
  folder.Write("wall.tga", "a file the names below could reach");
  // The first name would resolve to the wall.tga just written, so its null result is a refusal and
  // not a missing file. The others climb with "..", start at the root, or name a drive.
  for (const char* name : {"data://textures/../wall", "../wall", "/etc/wall", "c:/wall"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vix::asset::LoadAsset<CTexture>(vix::PieceString(name)), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("ERROR: texture <"), std::string::npos);
  }
  // A refused name must not get as far as the target.
  EXPECT_EQ(target->loads, 0);
}

using TexLoadingDeathTest = TexLoading;

TEST_F(TexLoadingDeathTest, DestroyingAnAssetOfAnotherClassStops) {
  // The shader is loaded inside the death statement, so it exists only in the child process. It is
  // a valid asset, but the loader's cast to its own type fails and stops the program.
  EXPECT_DEATH(
      {
        vixtest::UseTestDataShaders("shaders/dummy/");
        FxShader* shader = vix::asset::LoadAsset<FxShader>(vix::PieceString("tessorshader://fxtest"));
        TexLoader::GetRef().DestroyAsset(shader);
      },
      vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

// Run in a fresh process, where no loader target was set: the stop names
// the missing step.
TEST(TexLoaderDeathTest, ALoadBeforeTheLoaderTargetNamesTheMissingStep) {
  // This test does not use the fixture, whose SetUp would supply the loader target that must be
  // absent here.
  vixtest::TempFolder folder;
  folder.Write("wall.tga", "any bytes: the load stops before reading them");
  // The "\n$" at the end of the pattern requires the message to be the last thing on the child's
  // error output.
  EXPECT_DEATH(
      {
        vix::SFileDevContext data;
        data.SetFilesystemBase(folder.Path() + "/");
        data.mbPrependFilesystemBase = true;
        vix::CFileEnv::RegisterUrlBase("data://", data);
        vix::asset::LoadAsset<CTexture>(vix::PieceString("data://wall"));
      },
      vixtest::AssertMessage("a texture load needs the loader target: call GfxEnv::SetLoaderTarget first") + "\n$");
}

// A load reports success even for a file that does not exist, yet leaves the texture without a
// record and its data kind unset. TexInit and TexCheckPackage must return here with no record,
// where the Direct3D target stops on an assertion.
TEST(TexNullTarget, AnswersWithoutDeviceData) {
  GfxTargetDummy null;
  std::unique_ptr<CTexture> texture(null.TexCreate(nullptr));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetTexturePackage(), nullptr);
  EXPECT_TRUE(null.LoadTexture(texture.get()));
  EXPECT_TRUE(null.LoadTexture(vix::file::Path("data://nowhere"), texture.get()));
  EXPECT_FALSE(null.TexHasPackage(texture.get()));
  CaptureBuffer capture;
  EXPECT_FALSE(null.TexInitFromBuffer(capture, texture.get()));
  null.TexInit(texture.get());
  null.TexCheckPackage(texture.get());
  null.SaveTexture(vix::file::Path("data://never.tga"), texture.get());
  EXPECT_EQ(texture->GetTexturePackage(), nullptr);
  EXPECT_EQ(texture->GetDataKind(), ETEXDATA_NONE);
}

} // namespace
