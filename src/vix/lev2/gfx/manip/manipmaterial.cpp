#include "vix/lev2/gfx/manip/manipmaterial.h"

#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

GfxMaterialManip::GfxMaterialManip(GfxTarget* target, CManipManager& manager) : mManager(manager) {
  SetTexture(ETEXDEST_DIFFUSE, TextureContext(nullptr, 1.0f, 1.0f));
  Init(target);
}

void GfxMaterialManip::Init(GfxTarget* target) {
  mpTekStd = target->FxTechnique(mpShader, "std");
  mpTekPick = target->FxTechnique(mpShader, "pick");
  mpParamMVP = target->FxParameter(mpShader, "mvp");
  mpParamModColor = target->FxParameter(mpShader, "modcolor");
}

int GfxMaterialManip::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  const bool picking = target->GetPickState() > 0;
  target->FxBindTechnique(mpShader, picking ? mpTekPick : mpTekStd);
  return target->FxBeginBlock(mpShader, const_cast<RenderDrawContext*>(&ctx));
}

bool GfxMaterialManip::BeginPass(GfxTarget* target, int) {
  target->BindRasterState(mRasterState);
  target->MatrixRefresh();
  target->FxBeginPass(mpShader, 0);
  target->FxBindParamMatrix(mpShader, mpParamMVP, target->RefMVPMatrix());
  target->FxBindParamVect4(mpShader, mpParamModColor, target->RefModColor());
  target->FxCommitParams();
  return true;
}

void GfxMaterialManip::UpdateMVPMatrix(GfxTarget* target) {
  target->FxBindParamMatrix(mpShader, mpParamMVP, target->RefMVPMatrix());
  target->FxCommitParams();
}

void GfxMaterialManip::EndPass(GfxTarget* target) { target->FxEndPass(mpShader); }

void GfxMaterialManip::EndBlock(GfxTarget* target) { target->FxEndBlock(mpShader); }

} // namespace vix::lev2
