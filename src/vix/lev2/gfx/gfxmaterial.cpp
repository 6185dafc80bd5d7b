/*
 * Holds what materials share: bounds-checked texture slots, hooks that do nothing unless a derived
 * material overrides them, and helpers that open and close shader passes and blocks. Derived
 * materials call BeginShaderBlock from BeginBlock and the End helpers from EndPass and EndBlock. A
 * null shader makes BeginShaderBlock return 0 and the End helpers do nothing, so a material whose
 * shader failed to load needs no checks of its own there.
 */
#include "vix/lev2/gfx/gfxmaterial.h"

#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/materialinst.h"

namespace vix::lev2 {

ETextureDest ETextureDestFromName(const char* name) {
  return ETextureDest(LastMatch(TextureDestNames(), name, ETEXDEST_END));
}

GfxMaterial::GfxMaterial() : mMaterialName(AddPooledString("DefaultMaterial")) {}

GfxMaterial::~GfxMaterial() = default;

void GfxMaterial::UpdateMVPMatrix(GfxTarget*) {}
void GfxMaterial::BindMaterialInstItem(XgmMaterialInstItem*) const {}
void GfxMaterial::UnBindMaterialInstItem(XgmMaterialInstItem*) const {}

void GfxMaterial::SetTexture(ETextureDest slot, const TextureContext& value) {
  // Goes through the non-const GetTexture, so its slot check covers writes too.
  GetTexture(slot) = value;
}

TextureContext& GfxMaterial::GetTexture(ETextureDest slot) {
  // ETEXDEST_END bounds the array and is not itself a slot.
  VIX_ASSERT(slot >= 0 && slot < ETEXDEST_END);
  return mTextureContexts[slot];
}

const TextureContext& GfxMaterial::GetTexture(ETextureDest slot) const {
  VIX_ASSERT(slot >= 0 && slot < ETEXDEST_END);
  return mTextureContexts[slot];
}

int GfxMaterial::BeginShaderBlock(GfxTarget* target, FxShader* shader, const RenderDrawContext& ctx,
                                  bool bindTechnique, const FxShaderTechnique* technique) {
  if (shader == nullptr)
    return 0;
  // The technique has to be bound before the block opens. With bindTechnique false, the technique
  // argument is ignored.
  if (bindTechnique)
    target->FxBindTechnique(shader, technique);
  return target->FxBeginBlock(shader, const_cast<RenderDrawContext*>(&ctx));
}

void GfxMaterial::EndShaderPass(GfxTarget* target, FxShader* shader) {
  if (shader != nullptr)
    target->FxEndPass(shader);
}

void GfxMaterial::EndShaderBlock(GfxTarget* target, FxShader* shader) {
  if (shader != nullptr)
    target->FxEndBlock(shader);
}

void GfxMaterial::BindModColorAndCommit(GfxTarget* target, FxShader* shader,
                                        const FxShaderParam* modColor) {
  // Meant as the last step of BeginPass: a parameter bound afterwards would miss this commit.
  target->FxBindParamVect4(shader, modColor, target->RefModColor());
  target->FxCommitParams();
}

void XgmMaterialInstItem::Apply(GfxTarget* target) {
  // Set runs before the applicator, which is optional.
  Set();
  if (mApplicator != nullptr)
    mApplicator->ApplyToTarget(target);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterial, "GfxMaterial");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMaterialInstItem, "XgmMaterialInstItem");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMaterialInstItemMatrix, "XgmMaterialInstItemMatrix");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMaterialInstItemMatrixBlock, "XgmMaterialInstItemMatrixBlock");
VIX_RTTI_IMPLEMENT(vix::lev2::XgmMaterialInstApplicator, "XgmMaterialInstApplicator");
