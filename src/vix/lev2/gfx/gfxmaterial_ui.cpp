/*
 * Draws user interface shapes, text and textured quads in viewport pixels. The three materials
 * load the same UI shader and differ in technique, raster state and texture use. Init looks up
 * technique and parameter handles; it runs from the constructor if a target is given and must
 * otherwise be called before drawing. Each BeginPass builds a pixel projection from the current
 * viewport, binds it with the colour and, for text and textured materials, the diffuse texture,
 * then commits.
 */
#include "vix/lev2/gfx/gfxmaterial_ui.h"

#include "vix/asset/Asset.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

// The result can be null, and the materials test for that before they use the shader.
FxShader* LoadMaterialShader(const char* name) { return asset::LoadAsset<FxShader>(name); }

namespace {

// The raster state of the untextured and textured UI materials.
void UIMaterialRasterState(SRasterState& state, bool depthwrite) {
  state.SetShadeModel(ESHADEMODEL_SMOOTH);
  state.SetAlphaTest(EALPHATEST_OFF, 0.0f);
  state.SetBlending(EBLENDING_OFF);
  state.SetDepthTest(EDEPTHTEST_LEQUALS);
  // Depth writing is the one setting that differs: off for GfxMaterialUI, on for
  // GfxMaterialUITextured.
  state.SetZWriteMask(depthwrite);
  state.SetCullTest(ECULLTEST_OFF);
}

// Pixels to clip space over the current viewport.
TMatrix4<float> UIPixelOrtho(GfxTarget* target, bool atleastone, float fnear) {
  // Read on every call, so a resized viewport takes effect at the next pass. An 800 by 600
  // viewport gives ranges of 0 to 800 and 0 to 600.
  float w = float(target->GetVPW()), h = float(target->GetVPH());
  // An orthographic projection divides by the width and height of its range, so a zero size is
  // raised to 1 here.
  if (atleastone) {
    w = w == 0.0f ? 1.0f : w;
    h = h == 0.0f ? 1.0f : h;
  }
  TMatrix4<float> ortho;
  target->Ortho(ortho, 0.0f, w, 0.0f, h, fnear, 1.0f);
  return ortho;
}

} // namespace

///////////////////////////////////////////////////////////////////////////////

GfxMaterialUI::GfxMaterialUI(GfxTarget* target) {
  UIMaterialRasterState(mRasterState, false);
  miNumPasses = 1;
  mpShader = LoadMaterialShader(kUIShaderName);
  VIX_ASSERT_MSG(mpShader != nullptr, "did you copy the shaders folder!\n");
  if (target != nullptr)
    Init(target);
}

void GfxMaterialUI::Init(GfxTarget* target) {
  if (mpShader == nullptr)
    return;
  mpTekModColor = target->FxTechnique(mpShader, "uidev_modcolor");
  mpTekVtxColor = target->FxTechnique(mpShader, "ui_vtx");
  mpTekVtxModColor = target->FxTechnique(mpShader, "ui_vtxmod");
  mpTekCircle = target->FxTechnique(mpShader, "uicircle");
  mpParamMVP = target->FxParameter(mpShader, "mvp");
  mpParamModColor = target->FxParameter(mpShader, "ModColor");
}

int GfxMaterialUI::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  // The colour mode matters only for EUIMODE_NORMAL. Both modes are read per block, so a change
  // shows from the next BeginBlock.
  const FxShaderTechnique* technique = nullptr;
  switch (miUIMode) {
  case EUIMODE_NORMAL:
    switch (GfxEnv::GetUIColorMode()) {
    case EUICOLOR_VTX: technique = mpTekVtxColor; break;
    case EUICOLOR_MODVTX: technique = mpTekVtxModColor; break;
    // Any other colour mode draws with the modulation colour alone.
    default: technique = mpTekModColor; break;
    }
    break;
  case EUIMODE_CIRCLE: technique = mpTekCircle; break;
  default: VIX_ASSERT(false); break;
  }
  return BeginShaderBlock(target, mpShader, ctx, true, technique);
}

bool GfxMaterialUI::BeginPass(GfxTarget* target, int ipass) {
  target->BindRasterState(mRasterState);
  // This material also applies the target's model matrix. The text and textured materials use the
  // projection alone, so their vertices must already be in viewport pixels.
  const TMatrix4<float> mvp = target->RefMMatrix() * UIPixelOrtho(target, true, 0.0f);
  target->FxBeginPass(mpShader, ipass);
  target->FxBindParamMatrix(mpShader, mpParamMVP, mvp);
  // Binds the colour and commits, so it stays after the matrix bind.
  BindModColorAndCommit(target, mpShader, mpParamModColor);
  return true;
}

void GfxMaterialUI::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

void GfxMaterialUI::EndBlock(GfxTarget* target) { EndShaderBlock(target, mpShader); }

///////////////////////////////////////////////////////////////////////////////

GfxMaterialUIText::GfxMaterialUIText(GfxTarget* target) {
  mRasterState.SetAlphaTest(EALPHATEST_GREATER, 0.0f);
  mRasterState.SetBlending(EBLENDING_OFF);
  mRasterState.SetDepthTest(EDEPTHTEST_ALWAYS);
  mRasterState.SetZWriteMask(false);
  mRasterState.SetCullTest(ECULLTEST_OFF);
  miNumPasses = 1;
  mpShader = LoadMaterialShader(kUIShaderName);
  if (target != nullptr)
    Init(target);
}

void GfxMaterialUIText::Init(GfxTarget* target) {
  // A failed load ends here, and BeginBlock then returns 0 through the null check in
  // BeginShaderBlock.
  if (mpShader == nullptr)
    return;
  mpTekText = target->FxTechnique(mpShader, "uitext");
  mpParamMVP = target->FxParameter(mpShader, "mvp");
  mpParamModColor = target->FxParameter(mpShader, "ModColor");
  mpParamColorMap = target->FxParameter(mpShader, "ColorMap");
}

int GfxMaterialUIText::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  return BeginShaderBlock(target, mpShader, ctx, true, mpTekText);
}

bool GfxMaterialUIText::BeginPass(GfxTarget* target, int ipass) {
  target->FxBeginPass(mpShader, ipass);
  // A reference to the target's own UI state, so the alpha test set here remains in it after the
  // pass. The pass draws with this state, not with mRasterState.
  SRasterState& uistate = target->RefUIRasterState();
  // Keeps only pixels with alpha above 0.5: 0.6 is drawn, while exactly 0.5 is dropped.
  uistate.SetAlphaTest(EALPHATEST_GREATER, 0.5f);
  target->BindRasterState(uistate);
  // A near value of -1 with far at 1 puts z = 0 in the middle of the depth range, where the other
  // UI materials have it at the near end.
  target->FxBindParamMatrix(mpShader, mpParamMVP, UIPixelOrtho(target, false, -1.0f));
  // Taken from the diffuse slot at each pass, so SetTexture must come before BeginPass to have an
  // effect on it.
  target->FxBindParamCTex(mpShader, mpParamColorMap, GetTexture(ETEXDEST_DIFFUSE).mpTexture);
  BindModColorAndCommit(target, mpShader, mpParamModColor);
  return true;
}

void GfxMaterialUIText::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

void GfxMaterialUIText::EndBlock(GfxTarget* target) { EndShaderBlock(target, mpShader); }

///////////////////////////////////////////////////////////////////////////////

GfxMaterialUITextured::GfxMaterialUITextured(GfxTarget* target, const std::string& technique)
    : mTechniqueName(technique) {
  UIMaterialRasterState(mRasterState, true);
  miNumPasses = 1;
  if (target != nullptr)
    Init(target);
}

void GfxMaterialUITextured::Init(GfxTarget* target) {
  // Loaded here and not in the constructor, so a material made without a target gets its shader at
  // the first Init.
  mpShader = LoadMaterialShader(kUIShaderName);
  // Cleared before the load, so a failed one does not leave a technique from an earlier shader.
  mpTechnique = nullptr;
  if (mpShader == nullptr)
    return;
  mpTechnique = target->FxTechnique(mpShader, mTechniqueName);
  mpParamMVP = target->FxParameter(mpShader, "mvp");
  mpParamModColor = target->FxParameter(mpShader, "ModColor");
  mpParamColorMap = target->FxParameter(mpShader, "ColorMap");
}

void GfxMaterialUITextured::SetTechniqueName(GfxTarget* target, const std::string& name) {
  mTechniqueName = name;
  // Init repeats the lookups, as the technique handle belongs to the old name. The target is
  // required here, unlike in the constructor, which skips Init for a null one.
  Init(target);
}

int GfxMaterialUITextured::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  return BeginShaderBlock(target, mpShader, ctx, true, mpTechnique);
}

bool GfxMaterialUITextured::BeginPass(GfxTarget* target, int ipass) {
  target->BindRasterState(mRasterState);
  const TMatrix4<float> ortho = UIPixelOrtho(target, false, 0.0f);
  target->FxBeginPass(mpShader, ipass);
  target->FxBindParamMatrix(mpShader, mpParamMVP, ortho);
  // Read from the slot anew at each pass, so the texture can be swapped between passes without
  // another Init.
  target->FxBindParamCTex(mpShader, mpParamColorMap, GetTexture(ETEXDEST_DIFFUSE).mpTexture);
  BindModColorAndCommit(target, mpShader, mpParamModColor);
  return true;
}

void GfxMaterialUITextured::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

void GfxMaterialUITextured::EndBlock(GfxTarget* target) { EndShaderBlock(target, mpShader); }

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialUI, "MaterialUI");
