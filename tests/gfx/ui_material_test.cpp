// The user-interface and solid materials against a target that records the
// FX calls they make: lookups, techniques by mode, per-pass bindings, and the
// materials whose shader did not load.
#include "../testing/death.h"
#include "../testing/temp_folder.h"
#include "gfx_test_support.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/gfx/renderer/rendercontext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using vix::TMatrix4;
using vix::TVector4;

// The null target answering the techniques and parameters it is told of, and
// recording every FX call.
class FxRecordingTarget : public GfxTargetDummy {
public:
  explicit FxRecordingTarget(std::vector<std::string> techniques = {}) {
    for (const std::string& name : techniques)
      mTechniques[name].mTechniqueName = name;
  }

  // The name is logged before the search, so a miss is recorded too. A name not given to the
  // constructor yields null, which is how a test plays a shader that lacks a technique.
  const FxShaderTechnique* FxTechnique(FxShader*, const std::string& name) override {
    technique_lookups.push_back(name);
    auto it = mTechniques.find(name);
    return it == mTechniques.end() ? nullptr : &it->second;
  }
  // Unlike techniques, a parameter is found under whatever name is asked for: the entry is made on
  // first request. Map nodes do not move when others are added, so the pointers handed out earlier
  // stay valid.
  const FxShaderParam* FxParameter(FxShader*, const std::string& name) override {
    param_lookups.push_back(name);
    mParams[name].mParameterName = name;
    return &mParams[name];
  }
  // A null technique is logged as "(none)" and refused, so a test can tell a bind of null from no
  // bind at all.
  bool FxBindTechnique(FxShader*, const FxShaderTechnique* technique) override {
    bound_techniques.push_back(technique ? technique->mTechniqueName : "(none)");
    return technique != nullptr;
  }
  // The base call still runs, but its result is dropped: one pass is answered whatever it says.
  int FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) override {
    GfxTargetDummy::FxBeginBlock(shader, ctx);
    ++blocks;
    return 1;
  }
  bool FxBeginPass(FxShader*, int) override {
    ++passes;
    return true;
  }
  void FxEndPass(FxShader*) override { ++passes_ended; }
  void FxEndBlock(FxShader*) override { ++blocks_ended; }
  void FxCommitParams() override { ++commits; }
  // Values are stored by parameter name, so a later bind replaces an earlier one and the maps show
  // the last value bound.
  void FxBindParamMatrix(FxShader*, const FxShaderParam* p, const TMatrix4<float>& m) override {
    matrices[p->mParameterName] = m;
  }
  void FxBindParamVect4(FxShader*, const FxShaderParam* p, const TVector4<float>& v) override {
    vectors[p->mParameterName] = v;
  }
  void FxBindParamCTex(FxShader*, const FxShaderParam* p, const CTexture* t) override {
    textures[p->mParameterName] = t;
  }
  void BindRasterState(const SRasterState& state, bool) override { raster_states.push_back(state); }

  void SetViewportSize(int w, int h) {
    miVPW = w;
    miVPH = h;
  }
  // Anything FX-related at all.
  int FxCalls() const {
    // These counters only grow, so a zero sum means that none of the counted calls has happened
    // since the target was made.
    return int(technique_lookups.size() + param_lookups.size() + bound_techniques.size()) + blocks +
           passes + blocks_ended + commits;
  }

  std::vector<std::string> technique_lookups, param_lookups, bound_techniques;
  int blocks = 0, passes = 0, passes_ended = 0, blocks_ended = 0, commits = 0;
  std::map<std::string, TMatrix4<float>> matrices;
  std::map<std::string, TVector4<float>> vectors;
  // Reading with operator[] inserts a null entry for a missing name, so tests that care whether a
  // bind took place check empty, size or count before they index.
  std::map<std::string, const CTexture*> textures;
  std::vector<SRasterState> raster_states;

private:
  // These own the objects whose addresses the lookups hand out. A material may keep those
  // addresses, so the tests declare the target before the material, which makes the material go
  // first.
  std::map<std::string, FxShaderTechnique> mTechniques;
  std::map<std::string, FxShaderParam> mParams;
};

const std::vector<std::string> kUITechniques = {"uidev_modcolor", "ui_vtx",     "ui_vtxmod", "uicircle",
                                                "uitext",         "uitextured", "ui_modtex"};
const std::vector<std::string> kSolidTechniques = {"vtxmodcolor", "vtxcolor", "texcolor", "texvtxcolor",
                                                   "modcolor",    "checker3d", "particle"};

bool UiSameRaster(const SRasterState& a, const SRasterState& b) {
  return a.GetWord(0) == b.GetWord(0) && a.GetWord(1) == b.GetWord(1);
}

// The recording null target as the loader target, with the engine's
// null-target shader files.
using UiMaterialTest = vixtest::GfxTest;

// Runs the pass protocol once.
void RunMaterialBlock(GfxMaterial& material, GfxTarget& target) {
  static const RenderDrawContext sContext;
  // BeginBlock gives the number of passes to run. If it gives none, the loop is skipped and
  // EndBlock still follows.
  const int passes = material.BeginBlock(&target, sContext);
  for (int i = 0; i < passes; ++i) {
    if (material.BeginPass(&target, i))
      material.EndPass(&target);
  }
  material.EndBlock(&target);
}

using UIMaterialTest = UiMaterialTest;
using UIMaterialDeathTest = UiMaterialTest;
using UITextMaterialTest = UiMaterialTest;
using UITexturedMaterialTest = UiMaterialTest;
using SolidMaterialTest = UiMaterialTest;

// The expected matrix comes from the target's own Ortho, so it shares its conventions and rounding
// and can be compared exactly. The near plane differs by material: 0 for the plain and textured
// ones, -1 for text.
TMatrix4<float> UiOrthoOf(GfxTarget& target, float w, float h, float fnear) {
  TMatrix4<float> m;
  target.Ortho(m, 0, w, 0, h, fnear, 1);
  return m;
}

TEST(UIMaterials, AreRegisteredUnderTheirNamesWithoutFactories) {
  EXPECT_EQ(GfxMaterialUI::GetClassStatic()->Name(), vix::ConstString("MaterialUI"));
  EXPECT_EQ(GfxMaterialUI::GetClassStatic()->Parent(), GfxMaterial::GetClassStatic());
  EXPECT_FALSE(GfxMaterialUI::GetClassStatic()->HasFactory());
  EXPECT_EQ(GfxMaterial3DSolid::GetClassStatic()->Name(), vix::ConstString("MaterialSolid"));
  EXPECT_EQ(GfxMaterial3DSolid::GetClassStatic()->Parent(), GfxMaterial::GetClassStatic());
  EXPECT_FALSE(GfxMaterial3DSolid::GetClassStatic()->HasFactory());
}

struct UiMaterialColorCase {
  // A plain integer, since the cases include 7, a value with no technique of its own, which must
  // fall back to uidev_modcolor.
  int32_t mode;
  const char* technique;
};

class UIMaterialColorModes : public UiMaterialTest, public ::testing::WithParamInterface<UiMaterialColorCase> {};

TEST_P(UIMaterialColorModes, ChooseTheTechnique) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUI material(&target);
  // The colour mode is global to the program, so it is put back after the draw; otherwise later
  // tests would inherit it.
  const EUIColorMode saved = GfxEnv::GetUIColorMode();
  // Set after the material is made: the technique has to be chosen at draw time, not in the
  // constructor.
  GfxEnv::SetUIColorMode(EUIColorMode(GetParam().mode));
  RunMaterialBlock(material, target);
  GfxEnv::SetUIColorMode(saved);
  EXPECT_EQ(target.bound_techniques, std::vector<std::string>{GetParam().technique});
  EXPECT_EQ(target.blocks, 1);
  EXPECT_EQ(target.passes, 1);
  EXPECT_EQ(target.blocks_ended, 1);
}

INSTANTIATE_TEST_SUITE_P(UIMaterial, UIMaterialColorModes,
                         ::testing::Values(UiMaterialColorCase{EUICOLOR_MOD, "uidev_modcolor"},
                                           UiMaterialColorCase{EUICOLOR_VTX, "ui_vtx"},
                                           UiMaterialColorCase{EUICOLOR_MODVTX, "ui_vtxmod"},
                                           UiMaterialColorCase{7, "uidev_modcolor"}));

TEST_F(UIMaterialTest, LooksUpItsNamesAndSetsItsRasterState) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUI material(&target);
  // The constructor asks for four of the seven names; uitext, uitextured and ui_modtex are asked
  // for by the text and textured materials.
  EXPECT_EQ(target.technique_lookups,
            (std::vector<std::string>{"uidev_modcolor", "ui_vtx", "ui_vtxmod", "uicircle"}));
  EXPECT_EQ(target.param_lookups, (std::vector<std::string>{"mvp", "ModColor"}));
  EXPECT_EQ(material.GetNumPasses(), 1);
  EXPECT_EQ(material.miUIMode, 0);
  const SRasterState& rs = material.RefRasterState();
  EXPECT_EQ(rs.GetShadeModel(), ESHADEMODEL_SMOOTH);
  EXPECT_EQ(rs.GetAlphaTest(), EALPHATEST_OFF);
  EXPECT_EQ(rs.GetBlending(), EBLENDING_OFF);
  EXPECT_EQ(rs.GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_FALSE(rs.GetZWriteMask());
  EXPECT_EQ(rs.GetCullTest(), ECULLTEST_OFF);

  material.miUIMode = GfxMaterialUI::EUIMODE_CIRCLE;
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.bound_techniques, std::vector<std::string>{"uicircle"});
}

struct UiViewportCase {
  int w, h;
  float ow, oh; // the projection's extent
};

class UIMaterialProjection : public UiMaterialTest, public ::testing::WithParamInterface<UiViewportCase> {};

TEST_P(UIMaterialProjection, MapsPixelsOfTheViewportTimesTheModelMatrix) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUI material(&target);
  // The viewport is set after construction, so the material has to read its size when it draws.
  target.SetViewportSize(GetParam().w, GetParam().h);
  TMatrix4<float> model;
  model.SetTranslation(3, 4, 0);
  target.PushMMatrix(model);
  target.PushModColor(TVector4<float>(0.25f, 0.5f, 0.75f, 1.0f));
  RunMaterialBlock(material, target);
  // The model matrix stands on the left and so applies first: its offset of (3, 4) is in pixels,
  // which for a 640-wide viewport moves x by 3 * 2 / 640 = 0.009375 in clip space. In the other
  // order it would move x by 3 whole clip units.
  EXPECT_EQ(target.matrices["mvp"], model * UiOrthoOf(target, GetParam().ow, GetParam().oh, 0.0f));
  EXPECT_EQ(target.vectors["ModColor"], TVector4<float>(0.25f, 0.5f, 0.75f, 1.0f));
  ASSERT_EQ(target.raster_states.size(), 1u);
  EXPECT_TRUE(UiSameRaster(target.raster_states[0], material.RefRasterState()));
  EXPECT_EQ(target.commits, 1);
}

// A zero size counts as one pixel, never a division by zero.
INSTANTIATE_TEST_SUITE_P(UIMaterial, UIMaterialProjection,
                         ::testing::Values(UiViewportCase{640, 480, 640, 480}, UiViewportCase{0, 480, 1, 480},
                                           UiViewportCase{320, 0, 320, 1}, UiViewportCase{0, 0, 1, 1}));

TEST_F(UIMaterialDeathTest, AModeOtherThanNormalOrCircleStops) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUI material(&target);
  material.miUIMode = 2;
  // Only the draw is inside the death statement, so the stop cannot come from the constructor. It
  // ends a child process, and this one goes on.
  EXPECT_DEATH(RunMaterialBlock(material, target), vixtest::AssertCondition("false"));
}

// No fixture: nothing may have loaded the shader before.
TEST(UIMaterialMissingShaderDeathTest, AMissingShaderStopsTheConstructor) {
  // The shader URL is pointed at this empty folder, so no shader file can be found. The
  // registration runs inside the death statement, in the child process, and leaves the parent's
  // own URL base alone.
  const vixtest::TempFolder empty;
  EXPECT_DEATH(
      {
        vix::SFileDevContext ctx;
        ctx.SetFilesystemBase(empty.Path() + "/");
        ctx.mbPrependFilesystemBase = true;
        vix::CFileEnv::RegisterUrlBase("tessorshader://", ctx);
        GfxMaterialUI material(nullptr);
      },
      vixtest::AssertMessage("did you copy the shaders folder!\n"));
}

TEST(UIMaterialsWithoutShader, LookNothingUpAndDrawNoPass) {
  const vixtest::TempFolder empty;
  // Unlike GfxMaterialUI, these two materials accept a missing shader. The checks run in a child
  // process, whose EXPECT failures the parent would not count, so their result travels as the exit
  // status: 0 if both shaders are null and no counted FX call was made, SetTechniqueName included,
  // and 1 otherwise.
  EXPECT_EXIT(
      {
        vix::SFileDevContext ctx;
        ctx.SetFilesystemBase(empty.Path() + "/");
        ctx.mbPrependFilesystemBase = true;
        vix::CFileEnv::RegisterUrlBase("tessorshader://", ctx);
        FxRecordingTarget target(kUITechniques);
        GfxMaterialUIText text(&target);
        GfxMaterialUITextured textured(&target, "uitextured");
        RunMaterialBlock(text, target);
        RunMaterialBlock(textured, target);
        textured.SetTechniqueName(&target, "ui_modtex");
        RunMaterialBlock(textured, target);
        const bool ok = text.GetShader() == nullptr && textured.GetShader() == nullptr && target.FxCalls() == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(UITextMaterialTest, PassesAlphaAboveOneHalfOnTheTargetsUIStateAndBindsItsTexture) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUIText material(&target);
  EXPECT_EQ(target.technique_lookups, std::vector<std::string>{"uitext"});
  EXPECT_EQ(target.param_lookups, (std::vector<std::string>{"mvp", "ModColor", "ColorMap"}));
  // The material's own state keeps reference 0, but it is not the state that is drawn with: the
  // draw below must bind the target's UI raster state, with reference 8.
  const SRasterState& own = material.RefRasterState();
  EXPECT_EQ(own.GetAlphaTest(), EALPHATEST_GREATER);
  EXPECT_EQ(own.GetAlphaRef(), 0u);
  EXPECT_EQ(own.GetDepthTest(), EDEPTHTEST_ALWAYS);
  EXPECT_FALSE(own.GetZWriteMask());
  EXPECT_EQ(own.GetCullTest(), ECULLTEST_OFF);

  CTexture* texture = CTexture::CreateBlank(4, 4, 0);
  material.SetTexture(ETEXDEST_DIFFUSE, TextureContext(texture, 1, 1));
  target.SetViewportSize(320, 200);
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.bound_techniques, std::vector<std::string>{"uitext"});
  EXPECT_EQ(target.RefUIRasterState().GetAlphaTest(), EALPHATEST_GREATER);
  EXPECT_EQ(target.RefUIRasterState().GetAlphaRef(), 8u);
  ASSERT_EQ(target.raster_states.size(), 1u);
  EXPECT_TRUE(UiSameRaster(target.raster_states[0], target.RefUIRasterState()));
  EXPECT_EQ(target.matrices["mvp"], UiOrthoOf(target, 320, 200, -1.0f));
  EXPECT_EQ(target.textures["ColorMap"], texture);
  delete texture;
}

TEST_F(UITexturedMaterialTest, DrawsItsNamedTechniqueAndRebindsOnANewName) {
  FxRecordingTarget target(kUITechniques);
  GfxMaterialUITextured material(&target, "uitextured");
  EXPECT_TRUE(material.RefRasterState().GetZWriteMask());
  EXPECT_EQ(material.RefRasterState().GetDepthTest(), EDEPTHTEST_LEQUALS);
  target.SetViewportSize(64, 32);
  RunMaterialBlock(material, target);
  material.SetTechniqueName(&target, "ui_modtex");
  RunMaterialBlock(material, target);
  // A name the shader lacks leaves no technique.
  material.SetTechniqueName(&target, "nosuch");
  // The old technique must not linger after a failed lookup, or the next draw would silently use
  // ui_modtex.
  EXPECT_EQ(material.GetTechnique(), nullptr);
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.bound_techniques, (std::vector<std::string>{"uitextured", "ui_modtex", "(none)"}));
  EXPECT_EQ(target.matrices["mvp"], UiOrthoOf(target, 64, 32, 0.0f));
  // No texture was set, yet the parameter must be bound. Using count shows that without inserting
  // an entry, as operator[] would.
  EXPECT_EQ(target.textures.count("ColorMap"), 1u);
}

TEST_F(UITexturedMaterialTest, WithoutATargetLooksNothingUpUntilInit) {
  FxRecordingTarget target(kUITechniques);
  // With no target there is nothing to look names up with, so the constructor only keeps the
  // technique name for Init.
  GfxMaterialUITextured material(nullptr, "uitextured");
  EXPECT_EQ(material.GetShader(), nullptr);
  material.Init(&target);
  EXPECT_NE(material.GetShader(), nullptr);
  EXPECT_EQ(target.technique_lookups, std::vector<std::string>{"uitextured"});
}

struct UiMaterialSolidCase {
  int32_t mode;
  // Null means that no bind at all is expected, as against "(none)", a bind of a null technique.
  const char* technique;
};

class SolidMaterialColorModes : public UiMaterialTest, public ::testing::WithParamInterface<UiMaterialSolidCase> {};

TEST_P(SolidMaterialColorModes, BindTheirTechnique) {
  FxRecordingTarget target(kSolidTechniques);
  GfxMaterial3DSolid material(&target);
  EXPECT_EQ(material.GetColorMode(), GfxMaterial3DSolid::EMODE_MOD_COLOR);
  material.SetColorMode(GetParam().mode);
  RunMaterialBlock(material, target);
  if (GetParam().technique == nullptr)
    EXPECT_TRUE(target.bound_techniques.empty());
  else
    EXPECT_EQ(target.bound_techniques, std::vector<std::string>{GetParam().technique});
  // The block is begun even for a mode that binds nothing, such as 6 or -1.
  EXPECT_EQ(target.blocks, 1);
}

INSTANTIATE_TEST_SUITE_P(SolidMaterial, SolidMaterialColorModes,
                         ::testing::Values(UiMaterialSolidCase{0, "vtxmodcolor"}, UiMaterialSolidCase{1, "vtxcolor"},
                                           UiMaterialSolidCase{2, "texcolor"}, UiMaterialSolidCase{3, "texvtxcolor"},
                                           UiMaterialSolidCase{4, "modcolor"},
                                           // No technique was named: mode 5 binds a null one.
                                           UiMaterialSolidCase{5, "(none)"}, UiMaterialSolidCase{6, nullptr},
                                           UiMaterialSolidCase{-1, nullptr}));

TEST_F(SolidMaterialTest, BindsTheFourMatricesAndTheColourEachPassAndTexturesOnlyWhenSet) {
  FxRecordingTarget target(kSolidTechniques);
  GfxMaterial3DSolid material(&target);
  EXPECT_EQ(target.technique_lookups,
            (std::vector<std::string>{"vtxcolor", "vtxmodcolor", "modcolor", "texcolor", "texvtxcolor"}));
  EXPECT_EQ(target.param_lookups, (std::vector<std::string>{"MatMVP", "MatMV", "MatM", "MatP", "modcolor",
                                                            "ColorMap", "ColorMap2"}));
  const SRasterState& rs = material.RefRasterState();
  EXPECT_EQ(rs.GetDepthTest(), EDEPTHTEST_LEQUALS);
  EXPECT_TRUE(rs.GetZWriteMask());
  EXPECT_EQ(rs.GetCullTest(), ECULLTEST_OFF);
  EXPECT_EQ(rs.GetBlending(), EBLENDING_OFF);

  // The translations of m and v add up to (1, 2, -2) in either order, so it is the projection,
  // which scales depth over 0 to 10, that makes a wrong order of factors show in MatMVP.
  TMatrix4<float> m, v, p;
  m.SetTranslation(1, 2, 3);
  v.SetTranslation(0, 0, -5);
  p.Ortho(-1, 1, 1, -1, 0, 10);
  target.PushMMatrix(m);
  target.PushVMatrix(v);
  target.PushPMatrix(p);
  target.PushModColor(TVector4<float>(0, 1, 0, 1));
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.matrices["MatM"], m);
  EXPECT_EQ(target.matrices["MatMV"], m * v);
  EXPECT_EQ(target.matrices["MatP"], p);
  EXPECT_EQ(target.matrices["MatMVP"], m * v * p);
  EXPECT_EQ(target.vectors["modcolor"], TVector4<float>(0, 1, 0, 1));
  // Checked before the first operator[] on this map, which would add an entry. The solid material
  // leaves both texture parameters unbound until a texture is set.
  EXPECT_TRUE(target.textures.empty());
  ASSERT_EQ(target.raster_states.size(), 1u);
  EXPECT_TRUE(UiSameRaster(target.raster_states[0], rs));

  CTexture* first = CTexture::CreateBlank(2, 2, 0);
  CTexture* second = CTexture::CreateBlank(2, 2, 0);
  material.SetTexture(first);
  RunMaterialBlock(material, target);
  // One entry: the second texture is still unset and is skipped. The map is kept from one block to
  // the next, so this also covers the first draw.
  EXPECT_EQ(target.textures.size(), 1u);
  EXPECT_EQ(target.textures["ColorMap"], first);
  material.SetTexture2(second);
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.textures["ColorMap2"], second);
  delete first;
  delete second;
}

TEST_F(SolidMaterialTest, TheNamedConstructorLooksUpOnlyItsTechnique) {
  FxRecordingTarget target(kSolidTechniques);
  // This constructor puts the material in user mode, which draws the named technique in place of
  // one of the built-in five.
  GfxMaterial3DSolid material(&target, "tessorshader://solid", "checker3d");
  EXPECT_EQ(material.GetColorMode(), GfxMaterial3DSolid::EMODE_USER);
  EXPECT_EQ(material.GetShaderName(), "tessorshader://solid");
  EXPECT_EQ(material.GetTechniqueName(), "checker3d");
  EXPECT_EQ(target.technique_lookups, std::vector<std::string>{"checker3d"});
  RunMaterialBlock(material, target);
  // The built-in techniques were never looked up: mode 1 binds a null one
  // until Init runs in that mode.
  material.SetColorMode(GfxMaterial3DSolid::EMODE_VERTEX_COLOR);
  RunMaterialBlock(material, target);
  // The third block, in the same mode, differs from the second only by this call, so it is Init
  // that turns the null technique into vtxcolor.
  material.Init(&target);
  RunMaterialBlock(material, target);
  EXPECT_EQ(target.bound_techniques, (std::vector<std::string>{"checker3d", "(none)", "vtxcolor"}));
}

TEST_F(SolidMaterialTest, AShaderThatDoesNotLoadLooksNothingUpAndDrawsNoPass) {
  FxRecordingTarget target(kSolidTechniques);
  GfxMaterial3DSolid material(&target, "tessorshader://nosuchshader", "skytest");
  EXPECT_EQ(material.GetShader(), nullptr);
  RunMaterialBlock(material, target);
  // A second try in a built-in mode: Init must again ask for nothing while the shader is null.
  material.SetColorMode(GfxMaterial3DSolid::EMODE_MOD_COLOR);
  material.Init(&target);
  RunMaterialBlock(material, target);
  // Covers both blocks and both rounds of lookups, as the counters are not reset in between.
  EXPECT_EQ(target.FxCalls(), 0);
}

} // namespace
