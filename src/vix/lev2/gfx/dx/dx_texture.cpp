// The Direct3D target's texture operations.
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"

namespace vix::lev2 {

// Textures have no device records yet: nothing is resident.
plat::gfx::BaseTexture* GfxTargetDX::TexMakeResident(CTexture*) { return nullptr; }

} // namespace vix::lev2
