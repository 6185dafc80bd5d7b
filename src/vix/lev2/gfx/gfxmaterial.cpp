#include "vix/lev2/gfx/gfxmaterial.h"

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
  GetTexture(slot) = value;
}

TextureContext& GfxMaterial::GetTexture(ETextureDest slot) {
  VIX_ASSERT(slot >= 0 && slot < ETEXDEST_END);
  return mTextureContexts[slot];
}

const TextureContext& GfxMaterial::GetTexture(ETextureDest slot) const {
  VIX_ASSERT(slot >= 0 && slot < ETEXDEST_END);
  return mTextureContexts[slot];
}

void XgmMaterialInstItem::Apply(GfxTarget* target) {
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
