/*
 * Manages what a texture record holds, the image file's bytes and one device texture reference,
 * taken over from the caller and dropped on replacement.
 */
#include "vix/lev2/gfx/dx/dxtexturepackage.h"

namespace vix::lev2 {

void DxTexturePackage::Release() {
  // Swapping with an empty vector frees the memory, which clear() would keep.
  std::vector<uint8_t>().swap(mFileBuffer);
  plat::gfx::SafeRelease(mpDeviceTexture);
}

void DxTexturePackage::SetDeviceTexture(plat::gfx::BaseTexture* texture) {
  if (texture != nullptr && texture == mpDeviceTexture) {
    texture->Release(); // the record already holds one reference
    return;
  }
  plat::gfx::SafeRelease(mpDeviceTexture);
  mpDeviceTexture = texture;
}

} // namespace vix::lev2
