/*
 * Draws geometry with one of several built-in colour techniques or with one named by the caller.
 * The constructors set the raster state, load the shader and run Init if they are given a target;
 * without one, Init must be called before drawing. BeginBlock binds the technique for the current
 * colour mode, and BeginPass sends the matrices, the modulation colour and whichever textures are
 * set.
 */
#include "vix/lev2/gfx/gfxmaterial_solid.h"

#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

GfxMaterial3DSolid::GfxMaterial3DSolid(GfxTarget* target) {
  SetSolidRasterState();
  mpShader = LoadMaterialShader(kSolidShaderName);
  if (target != nullptr)
    Init(target);
}

// Fixes the mode to EMODE_USER before Init runs, so that Init looks up the named technique.
GfxMaterial3DSolid::GfxMaterial3DSolid(GfxTarget* target, const char* shadername,
                                       const char* techniquename)
    : meColorMode(EMODE_USER), mShaderName(shadername), mTechniqueName(techniquename) {
  SetSolidRasterState();
  mpShader = LoadMaterialShader(shadername);
  if (target != nullptr)
    Init(target);
}

void GfxMaterial3DSolid::SetSolidRasterState() {
  mRasterState.SetShadeModel(ESHADEMODEL_SMOOTH);
  mRasterState.SetAlphaTest(EALPHATEST_OFF, 0.0f);
  mRasterState.SetBlending(EBLENDING_OFF);
  mRasterState.SetDepthTest(EDEPTHTEST_LEQUALS);
  mRasterState.SetZWriteMask(true);
  mRasterState.SetCullTest(ECULLTEST_OFF);
  miNumPasses = 1;
}

void GfxMaterial3DSolid::Init(GfxTarget* target) {
  // Without a shader there is nothing to look up, and BeginBlock will return 0.
  if (mpShader == nullptr)
    return;
  // Looks up techniques just for the kind of mode set now. Changing between EMODE_USER and the
  // built-in modes therefore needs another Init, while changing among the built-in modes does not.
  if (meColorMode == EMODE_USER) {
    mpTekUser = target->FxTechnique(mpShader, mTechniqueName);
  } else {
    mpTekVertexColor = target->FxTechnique(mpShader, "vtxcolor");
    mpTekVertexModColor = target->FxTechnique(mpShader, "vtxmodcolor");
    mpTekModColor = target->FxTechnique(mpShader, "modcolor");
    mpTekTexColor = target->FxTechnique(mpShader, "texcolor");
    mpTekTexVertexColor = target->FxTechnique(mpShader, "texvtxcolor");
  }
  mpParamMVP = target->FxParameter(mpShader, "MatMVP");
  mpParamMV = target->FxParameter(mpShader, "MatMV");
  mpParamM = target->FxParameter(mpShader, "MatM");
  mpParamP = target->FxParameter(mpShader, "MatP");
  mpParamModColor = target->FxParameter(mpShader, "modcolor");
  mpParamColorMap = target->FxParameter(mpShader, "ColorMap");
  mpParamColorMap2 = target->FxParameter(mpShader, "ColorMap2");
}

const FxShaderTechnique* GfxMaterial3DSolid::GetModeTechnique() const {
  // Read at each BeginBlock, so a new colour mode takes effect with the next block.
  switch (meColorMode) {
  case EMODE_VERTEX_MOD_COLOR: return mpTekVertexModColor;
  case EMODE_VERTEX_COLOR: return mpTekVertexColor;
  case EMODE_TEX_COLOR: return mpTekTexColor;
  case EMODE_TEX_VERTEX_COLOR: return mpTekTexVertexColor;
  case EMODE_MOD_COLOR: return mpTekModColor;
  case EMODE_USER: return mpTekUser;
  default: return nullptr;
  }
}

int GfxMaterial3DSolid::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  // The range test relies on EMODE_VERTEX_MOD_COLOR being the lowest and EMODE_USER the highest
  // mode with a technique. Outside it, the block opens with whatever technique the target already
  // has.
  return BeginShaderBlock(target, mpShader, ctx,
                          meColorMode >= EMODE_VERTEX_MOD_COLOR && meColorMode <= EMODE_USER,
                          GetModeTechnique());
}

bool GfxMaterial3DSolid::BeginPass(GfxTarget* target, int ipass) {
  // Refreshed before the matrices are read below. The pass uses mpShader unchecked, which holds as
  // long as callers begin no pass after BeginBlock returned 0.
  target->MatrixRefresh();
  target->BindRasterState(mRasterState);
  target->FxBeginPass(mpShader, ipass);
  target->FxBindParamMatrix(mpShader, mpParamM, target->RefMMatrix());
  target->FxBindParamMatrix(mpShader, mpParamMV, target->RefMVMatrix());
  target->FxBindParamMatrix(mpShader, mpParamP, target->RefPMatrix());
  target->FxBindParamMatrix(mpShader, mpParamMVP, target->RefMVPMatrix());
  target->FxBindParamVect4(mpShader, mpParamModColor, target->RefModColor());
  // Textures are optional: for a null one no bind call is made, so a technique that samples it
  // needs the texture set beforehand.
  if (mpTexture != nullptr)
    target->FxBindParamCTex(mpShader, mpParamColorMap, mpTexture);
  if (mpTexture2 != nullptr)
    target->FxBindParamCTex(mpShader, mpParamColorMap2, mpTexture2);
  // Has to follow the last bind, so that this pass draws with the values set above.
  target->FxCommitParams();
  return true;
}

void GfxMaterial3DSolid::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

void GfxMaterial3DSolid::EndBlock(GfxTarget* target) { EndShaderBlock(target, mpShader); }

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterial3DSolid, "MaterialSolid");
