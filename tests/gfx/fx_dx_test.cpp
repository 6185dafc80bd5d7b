// Effects on the Direct3D target, headless: the walk of a compiled effect
// into the shader's records, compiler messages, the FX operations as seen in
// the pixels, and the reload of every effect after a device reset.
#include "dx_test_support.h"
#include "fx_test_support.h"
#include "gfx_test_support.h"

#include "testing/death.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dx/dxeffect.h"
#include "vix/lev2/gfx/gfxbuffer.h"

#include "platform/d3dx9/effect.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vix::lev2;
using vixtest::FxBackBufferPixel;
using vixtest::FxTestMaterial;

// The cast is unchecked, so the shader must have been loaded by the Direct3D target; one loaded
// under the null target has a null handle. Ask again after a reload, because the record then holds
// a different effect.
plat::dxx::Effect* EffectOf(FxShader* shader) {
  return static_cast<DxEffect*>(shader->GetInternalHandle())->GetEffect();
}

// The shared test effect, loaded once per program under the Direct3D target.
FxShader* TestShader() {
  // The lambda runs on the first call alone, so the shader base is moved once here and not
  // restored for later callers. A test that loads a shader by name has to set the base itself.
  static FxShader* sShader = [] {
    vixtest::UseTestDataShaders("shaders\\dx9\\fx\\");
    return vixtest::FxDxTarget()->FxLoadShader("tessorshader://fxtest");
  }();
  return sShader;
}

// Target and shader are shared between the tests, so a test that draws sets mvp, ModColor, Tint
// and Fade itself instead of counting on what an earlier one left in the effect.
class FxDxTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    target = vixtest::FxDxTarget();
    vixtest::BindWindowSurfaces(); // these draws happen outside a frame
    shader = TestShader();
  }

  // One frame that draws the quad with the material.
  void DrawQuad(GfxMaterial& material, float x0, float y0, float x1, float y1) {
    vixtest::FxDrawQuad(target, material, x0, y0, x1, y1);
  }

  // Looks the name up through the target rather than in the shader directly; a name that is not
  // there gives null.
  const FxShaderParam* Param(const char* name) { return target->FxParameter(shader, name); }

  GfxTargetDX* target = nullptr;
  FxShader* shader = nullptr;
};
using FxDxDeathTest = FxDxTest;

TEST_F(FxDxTest, TheWalkListsParametersInDeclarationOrderWithTheirTypeNames) {
  struct Expected {
    const char* name;
    const char* semantic;
    const char* type;
  };
  // The row number is also the index handed to the effect below, so rows must stay in the order of
  // the effect's declarations. The type names are matched literally, VEC3FLOAT beside VEC2REAL and
  // VEC4REAL, and an empty string means the walk gave the parameter no type name.
  const Expected expected[] = {
      {"mvp", "WORLDVIEWPROJECTION", ""}, {"ModColor", "MODCOLOR", "VEC4REAL"}, {"Tint", "", "VEC3FLOAT"},
      {"UvScale", "", "VEC2REAL"},        {"Fade", "", "REAL"},                 {"Mode", "", ""},
      {"Invert", "", ""},                 {"Highlight", "MODCOLOR", "VEC4REAL"}, {"ColorMap", "", ""},
      {"ColorSampler", "", ""},
  };
  plat::dxx::Effect* effect = EffectOf(shader);
  // Checked first, because the loop looks up the listed names and would not notice an extra
  // parameter.
  ASSERT_EQ(shader->GetParametersByName().size(), std::size(expected));
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const FxShaderParam* param = shader->FindParam(expected[i].name);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->mParameterSemantic, expected[i].semantic);
    EXPECT_EQ(param->mParameterType, expected[i].type);
    EXPECT_EQ(param->mPlatformParam, effect->GetParameter(nullptr, i)); // the i-th declared
  }
  // The later of two equal semantics is the one found by semantic.
  EXPECT_EQ(shader->FindParamBySemantic("MODCOLOR"), shader->FindParam("Highlight"));
  // Three parameters carry a semantic, but ModColor and Highlight share MODCOLOR and take one
  // entry; with WORLDVIEWPROJECTION that makes two. Parameters without a semantic are not entered.
  EXPECT_EQ(shader->GetParametersBySemantic().size(), 2u);
}

// Annotations of other types are dropped during the walk, so looking one up gives null, just like
// a name that was never declared.
TEST_F(FxDxTest, OnlyStringAnnotationsAreKept) {
  const FxShaderParam* colour = Param("ModColor");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->mAnnotations.size(), 2u); // the bool one is left out
  ASSERT_NE(colour->FindAnnotation("UIName"), nullptr);
  EXPECT_EQ(*colour->FindAnnotation("UIName"), "Colour");
  EXPECT_EQ(*colour->FindAnnotation("UIWidget"), "Color");
  EXPECT_EQ(colour->FindAnnotation("Hidden"), nullptr);
  const FxShaderParam* mvp = Param("mvp");
  EXPECT_EQ(mvp->mAnnotations.size(), 1u); // "Order" is an int
  EXPECT_EQ(*mvp->FindAnnotation("UIName"), "Transform");
}

// The values 6, 12 and transparent all differ from what a new pass starts with (4, 0 and opaque),
// so they must have come from the effect. The second technique shows the starting values left
// alone.
TEST_F(FxDxTest, TechniquesAndPassesCarryTheirSortingData) {
  ASSERT_EQ(shader->GetTechniques().size(), 2u);
  const FxShaderTechnique* colour = shader->FindTechnique("colour");
  ASSERT_NE(colour, nullptr);
  ASSERT_EQ(colour->mPasses.size(), 1u);
  EXPECT_EQ(colour->mPasses[0]->mPassName, "main");
  EXPECT_EQ(colour->mPasses[0]->mRenderQueueSortingData.miSortingPass, 6);
  EXPECT_EQ(colour->mPasses[0]->mRenderQueueSortingData.miSortingOffset, 12);
  EXPECT_TRUE(colour->mPasses[0]->mRenderQueueSortingData.mbTransparency);
  const FxShaderTechnique* textured = shader->FindTechnique("textured");
  ASSERT_NE(textured, nullptr);
  ASSERT_EQ(textured->mPasses.size(), 1u);
  EXPECT_EQ(textured->mPasses[0]->mPassName, "noname");
  EXPECT_EQ(textured->mPasses[0]->mRenderQueueSortingData.miSortingPass, 4);
  EXPECT_EQ(textured->mPasses[0]->mRenderQueueSortingData.miSortingOffset, 0);
  EXPECT_FALSE(textured->mPasses[0]->mRenderQueueSortingData.mbTransparency);
  EXPECT_EQ(textured->mPlatformTechnique, EffectOf(shader)->GetTechniqueByName("textured"));
}

// One pass per annotation text; the words are exact and case-sensitive.
TEST(FxDxPassAnnotations, MapToSortingDataByExactWords) {
  struct Case {
    const char* annotations;
    int pass, offset;
    bool transparent;
  };
  // An unknown word leaves the starting value: "Skybox" stays at 4 and "TRUE" stays opaque.
  // Offsets are read as a leading integer: "12abc" gives 12, "abc" gives 0, " -7" skips the blank
  // and keeps its sign, and 99999999999 is held at the largest 32-bit int, 2147483647.
  const Case cases[] = {
      {"", 4, 0, false},
      {"string tessor_rq_sortpass = \"skybox\";", 2, 0, false},
      {"string tessor_rq_sortpass = \"standard\";", 4, 0, false},
      {"string tessor_rq_sortpass = \"post\";", 6, 0, false},
      {"string tessor_rq_sortpass = \"Skybox\";", 4, 0, false},
      {"string tessor_rq_transparency = \"true\";", 4, 0, true},
      {"string tessor_rq_transparency = \"false\";", 4, 0, false},
      {"string tessor_rq_transparency = \"TRUE\";", 4, 0, false},
      {"string tessor_rq_sortoffset = \"12abc\";", 4, 12, false},
      {"string tessor_rq_sortoffset = \"abc\";", 4, 0, false},
      {"string tessor_rq_sortoffset = \" -7\";", 4, -7, false},
      {"string tessor_rq_sortoffset = \"99999999999\";", 4, 2147483647, false},
  };
  // Builds one technique with an unnamed pass for each row, in table order, so pass i can be
  // compared with case i afterwards. The first row yields an empty annotation block.
  std::string text = "technique sorted {\n";
  for (const Case& c : cases)
    text += std::string("  pass < ") + c.annotations + " > { }\n";
  text += "}\n";
  vixtest::WriteScratchEffect("sorting", text);
  vixtest::UseShaderRoot(vixtest::FxScratchFolder(), "shaders/dx9/fx/");
  FxShader* shader = vixtest::FxDxTarget()->FxLoadShader("tessorshader://sorting");
  const FxShaderTechnique* technique = shader->FindTechnique("sorted");
  ASSERT_NE(technique, nullptr);
  // Stops the test on a wrong count, since the loop indexes the passes by case number.
  ASSERT_EQ(technique->mPasses.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].annotations);
    const RenderQueueSortingData& data = technique->mPasses[i]->mRenderQueueSortingData;
    EXPECT_EQ(data.miSortingPass, cases[i].pass);
    EXPECT_EQ(data.miSortingOffset, cases[i].offset);
    EXPECT_EQ(data.mbTransparency, cases[i].transparent);
  }
}

TEST_F(FxDxTest, WarningsAreShownInTheShaderErrorBoxAndLoadingGoesOn) {
  vixtest::UseTestDataShaders("shaders/dx9/fx/");
  ::testing::internal::CaptureStderr();
  FxShader* warned = target->FxLoadShader("tessorshader://fxwarn");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ShaderError: "), std::string::npos) << err;
  EXPECT_NE(err.find("warning: shader 'PsUnused' is not used by any pass"), std::string::npos) << err;
  // A warning must not be taken for a failed compile: the shader still gets its effect record and
  // its techniques.
  ASSERT_NE(warned->GetInternalHandle(), nullptr);
  EXPECT_NE(warned->FindTechnique("plain"), nullptr);
}

// A file that exists but does not compile: its messages, then an "ERROR: "
// line and a failed load, directly and through the shader loader; no record
// is left behind.
TEST_F(FxDxTest, AnEffectThatDoesNotCompileFailsItsLoadAfterItsMessages) {
  // The initializer is missing on the first line, hence the "(1)" expected in the message. Leaving
  // the file in the scratch folder does not disturb later device resets, as a failed load
  // registers no record to reload.
  vixtest::WriteScratchEffect("broken", "float4 a = ;\n");
  vixtest::UseShaderRoot(vixtest::FxScratchFolder(), "shaders/dx9/fx/");
  // Records of shaders loaded by other tests are still in the list, so the test compares with the
  // count before the load instead of a fixed number.
  const size_t records = DxEffect::GetLoadedEffects().size();
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(target->FxLoadShader("tessorshader://broken"), nullptr);
  std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The compiler's messages go to stderr and the "ERROR: " line to stdout, which is why both
  // streams are captured.
  EXPECT_NE(err.find("ShaderError: "), std::string::npos) << err;
  EXPECT_NE(err.find("broken.fx(1): error: "), std::string::npos) << err;
  EXPECT_NE(out.find("ERROR: effect <"), std::string::npos) << out;
  EXPECT_NE(out.find("broken.fx> did not compile\n"), std::string::npos) << out;
  EXPECT_EQ(DxEffect::GetLoadedEffects().size(), records);

  // LoadAsset works through the loader target, so the Direct3D window has to be installed here;
  // another test may have left the counting null target in its place.
  GfxEnv::GetRef()->SetLoaderTarget(vixtest::FxDxWindow());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(vix::asset::LoadAsset<FxShader>("tessorshader://broken"), nullptr);
  // Both captures have to be ended, even though the stderr text is not checked this time:
  // googletest allows one capture per stream at a time.
  out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("did not compile\n"), std::string::npos) << out;
  // The loader adds its own line with the asset name to the one that names the effect file.
  EXPECT_NE(out.find("ERROR: shader <tessorshader://broken> did not load\n"), std::string::npos) << out;
  EXPECT_EQ(DxEffect::GetLoadedEffects().size(), records);
}

// A shader destroyed after its load takes its effect record along: a device
// reset afterwards reloads only the live ones.
TEST_F(FxDxTest, AShaderDestroyedTakesItsRecordAlong) {
  vixtest::UseTestDataShaders("shaders/dx9/fx/");
  const size_t records = DxEffect::GetLoadedEffects().size();
  // Loading through the target makes a new shader on each call, unlike LoadAsset, so the count
  // grows by one although the shared shader came from the same file.
  FxShader* own = target->FxLoadShader("tessorshader://fxtest");
  ASSERT_NE(own, nullptr);
  // Fetched while the shader is alive. After the delete the pointer serves as a search key and
  // must not be dereferenced.
  auto* record = static_cast<DxEffect*>(own->GetInternalHandle());
  EXPECT_EQ(DxEffect::GetLoadedEffects().size(), records + 1);
  EXPECT_EQ(DxEffect::GetLoadedEffects().count(record), 1u);
  delete own;
  EXPECT_EQ(DxEffect::GetLoadedEffects().size(), records);
  EXPECT_EQ(DxEffect::GetLoadedEffects().count(record), 0u);
  DxEffect::ReloadAll(GfxTargetDX::GetDevice()); // would reach the dead shader
  // The shared shader's record was among those reloaded and must still answer lookups.
  EXPECT_NE(target->FxTechnique(shader, "colour"), nullptr);
}

// Suites whose names end in DeathTest are run by googletest ahead of the others. The expected text
// is the asserted condition itself, so rewording the assertion breaks this test.
TEST_F(FxDxDeathTest, AParameterLookupWithoutShaderStops) {
  EXPECT_DEATH(target->FxParameter(nullptr, "mvp"), vixtest::AssertCondition("0!=hfx"));
}

// A lookup that finds nothing can be passed straight on to a setter without a check by the caller.
// The setter calls have no expectation of their own; they pass by returning. A new setter needs a
// line here too.
TEST_F(FxDxTest, LookupsOfMissingRecordsAreNullAndBindingThroughThemDoesNothing) {
  EXPECT_EQ(target->FxTechnique(shader, "missing"), nullptr);
  EXPECT_EQ(target->FxParameter(shader, "missing"), nullptr);
  // FxTestMaterial::BeginBlock relies on this false to report zero passes.
  EXPECT_FALSE(target->FxBindTechnique(shader, nullptr));
  target->FxBindParamBool(shader, nullptr, true);
  target->FxBindParamInt(shader, nullptr, 1);
  target->FxBindParamVect2(shader, nullptr, vix::TVector2<float>(1, 2));
  target->FxBindParamVect3(shader, nullptr, vix::TVector3<float>(1, 2, 3));
  target->FxBindParamVect4(shader, nullptr, vix::TVector4<float>(1, 2, 3, 4));
  const vix::TVector4<float> vectors[2];
  target->FxBindParamVect4Array(shader, nullptr, vectors, 2);
  const float floats[3] = {1, 2, 3};
  target->FxBindParamFloatArray(shader, nullptr, floats, 3);
  target->FxBindParamFloat(shader, nullptr, 1);
  target->FxBindParamFloat2(shader, nullptr, 1, 2);
  target->FxBindParamFloat3(shader, nullptr, 1, 2, 3);
  target->FxBindParamFloat4(shader, nullptr, 1, 2, 3, 4);
  const vix::TMatrix4<float> matrices[2];
  target->FxBindParamMatrix(shader, nullptr, matrices[0]);
  target->FxBindParamMatrixArray(shader, nullptr, matrices, 2);
  target->FxBindParamU32(shader, nullptr, 0xFFFFFFFFu);
  target->FxBindParamCTex(shader, nullptr, nullptr);
}

TEST_F(FxDxTest, ATechniqueIsLookedUpOnce) {
  vixtest::UseTestDataShaders("shaders/dx9/fx/"); // another test may have moved the shader folder
  // A shader of its own, because the shared one may already have had its techniques looked up
  // through a target, which sets mbValidated.
  FxShader* own = target->FxLoadShader("tessorshader://fxtest");
  // Finding the technique on the shader leaves the flag alone; the first lookup through the target
  // sets it, and the second must return the same record.
  const FxShaderTechnique* technique = own->FindTechnique("textured");
  ASSERT_NE(technique, nullptr);
  EXPECT_FALSE(technique->mbValidated);
  EXPECT_EQ(target->FxTechnique(own, "textured"), technique);
  EXPECT_TRUE(technique->mbValidated);
  EXPECT_EQ(target->FxTechnique(own, "textured"), technique);
}

TEST_F(FxDxTest, ParametersCommitOnlyInsideABlock) {
  vixtest::CountingMaterial other;
  FxTestMaterial material(shader, "colour");
  material.Init(target);
  RenderDrawContext ctx;
  target->BeginFrame();
  // A known other material is put in first, so that a commit that does nothing can be told from
  // one that records the bound material.
  target->SetLastCommittedFxMaterial(&other);
  target->BindMaterial(&material);
  target->FxCommitParams(); // no block: nothing
  EXPECT_EQ(target->GetLastCommittedFxMaterial(), &other);
  ASSERT_TRUE(target->FxBindTechnique(shader, material.technique));
  // The return value is the number of passes in the bound technique, and "colour" has one. The
  // technique must therefore be bound before the block begins.
  EXPECT_EQ(target->FxBeginBlock(shader, &ctx), 1);
  EXPECT_EQ(target->GetCurrentFxShader(), shader);
  EXPECT_EQ(target->GetCurrentDrawContext(), &ctx);
  target->FxCommitParams();
  EXPECT_EQ(target->GetLastCommittedFxMaterial(), &material);
  target->FxEndBlock(shader);
  EXPECT_EQ(target->GetCurrentFxShader(), nullptr);
  target->EndFrame();
}

// Colours reach the pixels through the setters; packed words go lowest byte first.
TEST_F(FxDxTest, ColourParametersReachThePixels) {
  FxTestMaterial material(shader, "colour");
  material.Init(target);
  struct Case {
    const char* what;
    std::function<void(GfxTarget*, FxShader*, const FxShaderParam*)> bind;
    uint32_t pixel;
  };
  // A packed word fills red, green, blue and alpha from its lowest byte up, while the pixel reads
  // 0xAARRGGBB. So 0x000000FF sets red alone and gives 0x00FF0000 with alpha 0, and 0xFFFF0000
  // sets blue and alpha and gives 0xFF0000FF.
  const Case cases[] = {
      {"vector", [](GfxTarget* t, FxShader* s, const FxShaderParam* p) { t->FxBindParamVect4(s, p, {0, 1, 0, 1}); },
       0xFF00FF00u},
      {"floats", [](GfxTarget* t, FxShader* s, const FxShaderParam* p) { t->FxBindParamFloat4(s, p, 0, 0, 1, 1); },
       0xFF0000FFu},
      {"only the highest byte", [](GfxTarget* t, FxShader* s, const FxShaderParam* p) { t->FxBindParamU32(s, p, 0xFF000000u); },
       0xFF000000u},
      {"only the lowest byte", [](GfxTarget* t, FxShader* s, const FxShaderParam* p) { t->FxBindParamU32(s, p, 0x000000FFu); },
       0x00FF0000u},
      {"third byte", [](GfxTarget* t, FxShader* s, const FxShaderParam* p) { t->FxBindParamU32(s, p, 0xFFFF0000u); },
       0xFF0000FFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target->BeginFrame();
    // The default matrix leaves the quad where it is, and a Tint and Fade of 1 leave the colour
    // unchanged, so the pixel shows just what the setter under test delivered.
    target->FxBindParamMatrix(shader, Param("mvp"), vix::TMatrix4<float>());
    target->FxBindParamFloat3(shader, Param("Tint"), 1, 1, 1);
    target->FxBindParamFloat(shader, Param("Fade"), 1);
    c.bind(target, shader, Param("ModColor"));
    DrawQuad(material, -1, 1, 1, -1);
    // The centre of the 64 × 48 target, which the quad covers completely.
    EXPECT_EQ(FxBackBufferPixel(32, 24), c.pixel);
    target->EndFrame();
  }
}

// The translation in the fourth row moves a quad from the left edge to the right.
TEST_F(FxDxTest, AMatrixParameterPlacesGeometryAsARowVectorTransform) {
  FxTestMaterial material(shader, "colour");
  material.Init(target);
  // Opaque black as background, so a pixel the quad misses reads 0xFF000000.
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->BeginFrame();
  vix::TMatrix4<float> move;
  move.SetTranslation(1.5f, 0.0f, 0.0f);
  // Row 3, column 0 holds the x translation, which is the layout for a row vector multiplied from
  // the left.
  ASSERT_EQ(move.GetElemYX(3, 0), 1.5f);
  target->FxBindParamMatrix(shader, Param("mvp"), move);
  target->FxBindParamVect4(shader, Param("ModColor"), vix::TVector4<float>(1, 1, 1, 1));
  target->FxBindParamFloat3(shader, Param("Tint"), 1, 1, 1);
  target->FxBindParamFloat(shader, Param("Fade"), 1);
  DrawQuad(material, -1, 1, -0.5f, -1); // the left eighth of the target
  // The quad spans x -1 to -0.5 and lands at 0.5 to 1 after the move, which is pixels 48 to 64 of
  // 64. Column 60 is therefore white, while 4, where it started, and 40, just short of it, keep
  // the background.
  EXPECT_EQ(FxBackBufferPixel(4, 24), 0xFF000000u);
  EXPECT_EQ(FxBackBufferPixel(60, 24), 0xFFFFFFFFu);
  EXPECT_EQ(FxBackBufferPixel(40, 24), 0xFF000000u);
  target->EndFrame();
}

TEST_F(FxDxTest, AResetInstallsTheReloadAndRecompilesEveryEffect) {
  FxTestMaterial material(shader, "colour");
  material.Init(target);
  ASSERT_EQ(GfxTargetDX::GetResetHook(), &DxEffect::ReloadAll);
  // The old effect pointers are kept for comparison and must not be used after the reset. The list
  // also holds records that other tests have loaded, so their files must still compile.
  std::vector<std::pair<DxEffect*, plat::dxx::Effect*>> before;
  for (DxEffect* effect : DxEffect::GetLoadedEffects())
    before.emplace_back(effect, effect->GetEffect());
  // Materials hold on to technique pointers, as this one does since Init, so a reload has to
  // update these records in place instead of replacing them.
  const FxShaderTechnique* colour = shader->FindTechnique("colour");
  const FxShaderPass* pass = colour->mPasses[0];

  plat::gfx::Device* device = GfxTargetDX::GetDevice();
  device->SimulateLost(true);
  // The draw is where the target notices the loss and becomes invalid; it stays so until a later
  // BeginFrame can reset the device.
  target->Draw();
  EXPECT_FALSE(target->IsValid());
  device->SimulateLost(false);
  target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
  target->BeginFrame(); // resets, reloads, begins
  ASSERT_TRUE(target->IsValid());
  for (auto [record, effect] : before)
    EXPECT_NE(record->GetEffect(), effect) << record->GetPath().c_str();
  EXPECT_EQ(shader->FindTechnique("colour"), colour);
  EXPECT_EQ(colour->mPasses[0], pass); // kept
  // The handle inside the kept record must be refreshed, since the old one belonged to the effect
  // that was replaced.
  EXPECT_EQ(colour->mPlatformTechnique, EffectOf(shader)->GetTechniqueByName("colour"));
  EXPECT_EQ(*Param("ModColor")->FindAnnotation("UIName"), "Colour");

  // The values are set after the reset because they live in the effect, and this one has just been
  // compiled anew.
  target->FxBindParamMatrix(shader, Param("mvp"), vix::TMatrix4<float>());
  target->FxBindParamVect4(shader, Param("ModColor"), vix::TVector4<float>(1, 0, 0, 1));
  target->FxBindParamFloat3(shader, Param("Tint"), 1, 1, 1);
  target->FxBindParamFloat(shader, Param("Fade"), 1);
  DrawQuad(material, -1, 1, 1, -1);
  EXPECT_EQ(FxBackBufferPixel(32, 24), 0xFFFF0000u);
  target->EndFrame();
}

// A reload finds the records by name: texts are replaced, existing techniques
// keep their passes, new parameters and techniques are added.
TEST(FxDxReload, UpdatesTheRecordsOfAChangedFile) {
  const char* first = R"(
float4 Colour < string UIName = "first"; >;
technique kept { pass one { } }
)";
  // Holds one change of each kind: a replaced text, an added annotation, an added parameter, a
  // second pass in a known technique and a new technique.
  const char* second = R"(
float4 Colour < string UIName = "second"; string Extra = "new"; >;
float Added;
technique kept { pass one { } pass two { } }
technique fresh { pass { } }
)";
  vixtest::WriteScratchEffect("changing", first);
  vixtest::UseShaderRoot(vixtest::FxScratchFolder(), "shaders/dx9/fx/");
  FxShader* shader = vixtest::FxDxTarget()->FxLoadShader("tessorshader://changing");
  FxShaderParam* colour = shader->FindParam("Colour");
  ASSERT_NE(colour, nullptr);
  vixtest::WriteScratchEffect("changing", second);
  // Compiles the record directly, which exercises the update of the records without losing the
  // device.
  static_cast<DxEffect*>(shader->GetInternalHandle())->Compile(GfxTargetDX::GetDevice());
  EXPECT_EQ(shader->FindParam("Colour"), colour);
  EXPECT_EQ(*colour->FindAnnotation("UIName"), "second");
  EXPECT_EQ(*colour->FindAnnotation("Extra"), "new");
  ASSERT_NE(shader->FindParam("Added"), nullptr);
  EXPECT_EQ(shader->FindParam("Added")->mParameterType, "REAL");
  // The file now gives "kept" two passes, but passes are read just for a technique that is new to
  // the shader, so the count stays at one. "fresh" is new and gets its pass.
  EXPECT_EQ(shader->FindTechnique("kept")->mPasses.size(), 1u);
  ASSERT_NE(shader->FindTechnique("fresh"), nullptr);
  EXPECT_EQ(shader->FindTechnique("fresh")->mPasses.size(), 1u);
  vixtest::WriteScratchEffect("changing", first); // as the records were first read
}

} // namespace
