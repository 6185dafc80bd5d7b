// FX shader assets: the records and their maps, the asset class and loader,
// the shader URL base, the start-up window for creating shaders, and shaders
// under the null target.
#include "fx_test_support.h"

#include "testing/death.h"
#include "testing/temp_folder.h"
#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;

// Sets the two fields that AddParam files a parameter under; the rest keep their starting values.
FxShaderParam* MakeParam(const char* name, const char* semantic) {
  auto* param = new FxShaderParam;
  param->mParameterName = name;
  param->mParameterSemantic = semantic;
  return param;
}

// The order of the AddParam calls matters: "second" comes after "first" and takes over the
// semantic they share, while both stay reachable by name.
TEST(FxShaderRecords, ParametersAreFoundByNameAndByTheLastSemantic) {
  FxShader shader;
  FxShaderParam* first = MakeParam("first", "COLOR");
  FxShaderParam* second = MakeParam("second", "COLOR");
  FxShaderParam* plain = MakeParam("plain", "");
  shader.AddParam(first);
  shader.AddParam(second);
  shader.AddParam(plain);
  EXPECT_EQ(shader.FindParam("first"), first);
  EXPECT_EQ(shader.FindParam("second"), second);
  EXPECT_EQ(shader.FindParam("plain"), plain);
  EXPECT_EQ(shader.FindParamBySemantic("COLOR"), second);
  EXPECT_EQ(shader.FindParamBySemantic(""), nullptr);
  // The two COLOR parameters share one entry and the empty semantic adds none, which is also why
  // searching for "" finds nothing.
  EXPECT_EQ(shader.GetParametersBySemantic().size(), 1u);
  EXPECT_EQ(shader.FindParam("missing"), nullptr);

  auto* technique = new FxShaderTechnique;
  technique->mTechniqueName = "base";
  technique->mPasses.push_back(new FxShaderPass);
  shader.AddTechnique(technique);
  EXPECT_EQ(shader.FindTechnique("base"), technique);
  EXPECT_EQ(shader.FindTechnique("Base"), nullptr);
  // A new pass sorts as the material base does until annotations say more.
  const RenderQueueSortingData& data = technique->mPasses[0]->mRenderQueueSortingData;
  EXPECT_EQ(data.miSortingPass, 4);
  EXPECT_EQ(data.miSortingOffset, 0);
  EXPECT_FALSE(data.mbTransparency);
  // The handle belongs to a target's load; a shader built by hand has none.
  EXPECT_EQ(shader.GetInternalHandle(), nullptr);
}

TEST(FxShaderRecords, TheAssetClassNamesShadersUnderTheShaderBase) {
  vix::asset::AssetClass* clazz = FxShader::GetClassStatic();
  EXPECT_EQ(clazz->Name(), vix::ConstString("FxShader"));
  EXPECT_TRUE(clazz->MakesAssets());
  vix::FixedString<128> out;
  vix::WritableString writable(out);
  // Wraps the fixed buffer above, so the translated name can be at most as long as that buffer
  // allows.
  ASSERT_TRUE(clazz->TranslateName(writable, vix::PieceString("tessorshader://ui")));
  EXPECT_EQ(std::string(writable.c_str()), "tessorshader://ui");
  // The type name is the lower-case form, not the class name "FxShader" checked above.
  EXPECT_EQ(vix::asset::AssetClass::GetClassStatic()->FindTypeName(vix::PieceString("fxshader")), clazz);
}

using FxShaderDeathTest = ::testing::Test;

// The flag is cleared inside the death statement, which runs in a child process. In the test
// program itself it keeps its value, so later tests can still create shaders.
TEST(FxShaderDeathTest, CreatingAShaderAfterTheFirstSceneStops) {
  EXPECT_DEATH(
      {
        gmemassert_fx = false;
        FxShader late;
      },
      vixtest::AssertCondition("gmemassert_fx"));
}

TEST(FxShaderDeathTest, TheLoaderRefusesToDestroyAnAssetOfAnotherClass) {
  class OtherAsset : public vix::asset::Asset {
  public:
    // Reports the plain asset class, so the loader's cast to its own asset type yields null and
    // the assertion fires.
    vix::rtti::Class* GetClass() const override { return vix::asset::Asset::GetClassStatic(); }
  };
  EXPECT_DEATH(
      {
        OtherAsset other;
        FxShaderLoader loader;
        loader.DestroyAsset(&other);
      },
      vixtest::AssertCondition("MakePointer<TargetType>::Apply(result)"));
}

TEST(FxShaderUrlBase, SitsUnderTheEngineFolderWithForwardSeparators) {
  vixtest::TempFolder folder;
  folder.Write("shaders/dx9/fx/ui.fx", "technique t { pass { } }\n");
  // The folder is given with backslashes while the root has forward slashes; the absolute path
  // must come out with forward ones throughout. The base still points at this temporary folder
  // afterwards, so later tests set their own.
  vixtest::UseShaderRoot(folder.Path(), "shaders\\dx9\\fx\\");
  vix::file::Path absolute;
  vix::file::Path("tessorshader://ui.fx").ToAbsolute(absolute, vix::file::Path::EPATHTYPE_NATIVE);
  EXPECT_EQ(std::string(absolute.c_str()), folder / "shaders/dx9/fx/ui.fx");
  EXPECT_TRUE(vix::CFileEnv::DoesFileExist(vix::file::Path("tessorshader://ui.fx")));
}

// The counting null target loads the shaders; the shader base is the null
// target's folder of the test data.
class FxShaderLoading : public ::testing::Test {
protected:
  // The order matters: making the loader points the shader base at the engine's data folder, so
  // the test data folder has to be set after it.
  void SetUp() override {
    target = vixtest::UseCountingNullLoader();
    vixtest::UseTestDataShaders("shaders\\dummy\\");
  }

  vixtest::CountingNullTarget* target = nullptr;
};

TEST_F(FxShaderLoading, TheSameNameGivesOneShaderLoadedOnceUnderTheLockAndTag) {
  FxShader* first = vix::asset::LoadAsset<FxShader>(vix::PieceString("tessorshader://fxtest"));
  ASSERT_NE(first, nullptr);
  FxShader* again = vix::asset::LoadAsset<FxShader>(vix::PieceString("tessorshader://fxtest"));
  EXPECT_EQ(again, first);
  // The second request was answered with the shader already loaded and did not reach the target.
  // Lock and tag below are those noted during that one load; afterwards the lock must be free
  // again.
  EXPECT_EQ(target->loads, 1);
  EXPECT_TRUE(target->locked);
  EXPECT_EQ(target->memoryTag, "ComponentAsset");
  EXPECT_FALSE(GfxEnv::GetRef()->GetGlobalLock().IsLocked());
  // Under the null target a shader loads empty.
  EXPECT_EQ(first->GetInternalHandle(), nullptr);
  EXPECT_TRUE(first->GetTechniques().empty());
  EXPECT_TRUE(first->GetParametersByName().empty());
}

TEST_F(FxShaderLoading, AShaderWithoutFileDoesNotLoad) {
  EXPECT_EQ(vix::asset::LoadAsset<FxShader>(vix::PieceString("tessorshader://nofile")), nullptr);
  // The missing file is noticed before the target is asked to load anything.
  EXPECT_EQ(target->loads, 0);
}

TEST_F(FxShaderLoading, NamesLeavingTheShaderFolderAreRefused) {
  // One name climbs out with "..", one puts an absolute path behind the base, and one has a drive
  // letter and no base.
  for (const char* name : {"tessorshader://../dummy/fxtest", "tessorshader:///etc/fxtest", "d:/shaders/fxtest"}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(vix::asset::LoadAsset<FxShader>(vix::PieceString(name)), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // A name without base is refused in the full form the namer gives it.
    EXPECT_NE(out.find(std::string("ERROR: shader <") + (std::strchr(name, '/') == name + 2 ? "data://tessorshader://" : "") +
                       name + "> refused"),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(target->loads, 0);
}

TEST_F(FxShaderLoading, TheNullTargetMakesEmptyShadersByName) {
  GfxTargetDummy null;
  // No file of this name is needed, since the null target does not read one. The caller owns the
  // shader and deletes it at the end.
  FxShader* shader = null.FxLoadShader("tessorshader://anything");
  EXPECT_EQ(std::string(shader->GetName().c_str()), "tessorshader://anything");
  EXPECT_EQ(shader->GetInternalHandle(), nullptr);
  EXPECT_EQ(null.FxTechnique(shader, "base"), nullptr);
  EXPECT_EQ(null.FxParameter(shader, "mvp"), nullptr);
  RenderDrawContext ctx;
  // Zero passes means a material draws nothing here, yet the draw context is still recorded.
  EXPECT_EQ(null.FxBeginBlock(shader, &ctx), 0);
  EXPECT_EQ(null.GetCurrentDrawContext(), &ctx);
  delete shader;
}

} // namespace
