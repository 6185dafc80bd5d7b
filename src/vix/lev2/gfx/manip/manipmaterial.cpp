/*
 * Draws the handles with a shader that has one technique for normal drawing and one for picking.
 * Callers go through BeginBlock, BeginPass, the draw, EndPass and EndBlock in that order, and draw
 * only if BeginPass returns true.
 */
#include "vix/lev2/gfx/manip/manipmaterial.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

GfxMaterialManip::GfxMaterialManip(GfxTarget* target, CManipManager& manager)
    : mManager(manager), mpShader(asset::LoadAsset<FxShader>(PieceString(kShaderName))) {
  SetTexture(ETEXDEST_DIFFUSE, TextureContext(nullptr, 1.0f, 1.0f));
  Init(target);
}

// Without its shader (the file did not load) the material draws nothing: no
// effect call is made with a missing shader.
void GfxMaterialManip::Init(GfxTarget* target) {
  if (mpShader == nullptr)
    return;
  mpTekStd = target->FxTechnique(mpShader, "std");
  mpTekPick = target->FxTechnique(mpShader, "pick");
  mpParamMVP = target->FxParameter(mpShader, "mvp");
  mpParamModColor = target->FxParameter(mpShader, "modcolor");
}

int GfxMaterialManip::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  const bool picking = target->GetPickState() > 0;
  // The technique is chosen from the target's pick state once per block, so that state should not
  // change before EndBlock.
  return BeginShaderBlock(target, mpShader, ctx, true, picking ? mpTekPick : mpTekStd);
}

bool GfxMaterialManip::BeginPass(GfxTarget* target, int) {
  if (mpShader == nullptr)
    return false;
  target->BindRasterState(mRasterState);
  // The matrices are refreshed before the combined one is read, and the commit comes last so that
  // it covers both parameters.
  target->MatrixRefresh();
  target->FxBeginPass(mpShader, 0);
  target->FxBindParamMatrix(mpShader, mpParamMVP, target->RefMVPMatrix());
  BindModColorAndCommit(target, mpShader, mpParamModColor);
  return true;
}

// Serves a matrix change inside an open pass: it sends the new matrix without binding the raster
// state or the pass again.
void GfxMaterialManip::UpdateMVPMatrix(GfxTarget* target) {
  if (mpShader == nullptr)
    return;
  target->FxBindParamMatrix(mpShader, mpParamMVP, target->RefMVPMatrix());
  target->FxCommitParams();
}

void GfxMaterialManip::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

void GfxMaterialManip::EndBlock(GfxTarget* target) { EndShaderBlock(target, mpShader); }

} // namespace vix::lev2
