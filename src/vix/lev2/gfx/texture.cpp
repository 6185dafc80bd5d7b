/*
 * Creates textures, edits their texels in memory and ties the class to the asset system.
 * CreateBlank makes a zeroed upload buffer, which FillTexels and SetTexel write before they set
 * the dirty flag. Create asks the loader target for a texture instead, and gives null without one.
 * A texture owns its package and deletes it when it is replaced or destroyed.
 */
#include "vix/lev2/gfx/texture.h"

#include "vix/asset/FileAsset.h"
#include "vix/kernel/assert.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texloader.h"

#include <algorithm>
#include <cmath>

namespace vix::lev2 {

void CTexture::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised; it lives as long as the class.
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral(""));
  clazz->SetAssetNamer(sNamer);
  clazz->AddLoader(&TexLoader::GetRef());
  clazz->RegisterTypeName("lev2tex");
}

CTexture::~CTexture() { delete mpPackage; }

CTexture* CTexture::CreateBlank(int w, int h, int formatcode) {
  VIX_ASSERT(w >= 0 && h >= 0);
  auto* texture = new CTexture();
  texture->miWidth = w;
  texture->miHeight = h;
  texture->meDataKind = ETEXDATA_RAW;
  switch (formatcode) {
  case 0:
  case 3:
    texture->miBytesPerTexel = 4;
    break;
  case 2:
    texture->miBytesPerTexel = 16;
    break;
  default:
    break;
  }
  // A 64 by 32 texture of code 0 takes 64 * 32 * 4 = 8192 bytes. The factors are widened first so
  // that the product is not formed in int.
  texture->mUploadBuffer.assign(size_t(w) * size_t(h) * size_t(texture->miBytesPerTexel), 0);
  return texture;
}

CTexture* CTexture::Create() {
  GfxTarget* target = GfxEnv::GetRef()->GetLoaderTarget();
  return target != nullptr ? target->TexCreate(nullptr) : nullptr;
}

void CTexture::SetTexturePackage(DxTexturePackage* package) {
  // Setting the present package again must not delete it, or the texture would keep a dangling
  // pointer.
  if (package == mpPackage)
    return;
  delete mpPackage;
  mpPackage = package;
}

namespace {

// Blue, green, red, alpha bytes of a colour, each component x 255 truncated.
void TextureWriteTexel(uint8_t* texel, const TVector4<float>& color) {
  // Blue is the lowest byte of the word, so the shifts give the same byte order on any host.
  const uint32_t argb = color.GetARGBU32();
  for (int i = 0; i < 4; ++i)
    texel[i] = uint8_t(argb >> (8 * i));
}

// The fraction of a coordinate in [0, 1).
float TextureWrapCoordinate(float value) {
  // 1.25 wraps to 0.25 and -0.25 to 0.75. A tiny negative value can round up to exactly 1, which
  // the next line turns into 0.
  float wrapped = value - std::floor(value);
  return wrapped < 1.0f ? wrapped : 0.0f;
}

} // namespace

void CTexture::FillTexels(const TVector4<float>& color) {
  VIX_ASSERT_MSG(miBytesPerTexel == 4 && !mUploadBuffer.empty(), "texels of 4 bytes");
  for (size_t at = 0; at + 4 <= mUploadBuffer.size(); at += 4)
    TextureWriteTexel(&mUploadBuffer[at], color);
  mbDirty = true;
}

void CTexture::SetTexel(const TVector4<float>& color, const TVector2<float>& uv) {
  VIX_ASSERT_MSG(miBytesPerTexel == 4 && !mUploadBuffer.empty(), "texels of 4 bytes");
  // With a width of 64, a coordinate of -0.25 wraps to 0.75 and gives column 48. The minimum
  // guards against a product that rounds up to the width.
  const int x = std::min(int(TextureWrapCoordinate(uv.GetX()) * float(miWidth)), miWidth - 1);
  const int y = std::min(int(TextureWrapCoordinate(uv.GetY()) * float(miHeight)), miHeight - 1);
  TextureWriteTexel(&mUploadBuffer[(size_t(y) * size_t(miWidth) + size_t(x)) * 4], color);
  mbDirty = true;
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::CTexture, "lev2tex");
