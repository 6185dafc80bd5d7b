// The font asset over texture pages, registered as "Font" with its ".fbin"
// loader.
#include "vix/lev2/gfx/font/font.h"

#include "vix/lev2/gfx/texture.h"

namespace vix {
template class TFont<lev2::CTexture>;
template class TFontLoader<lev2::CTexture>;
} // namespace vix

VIX_RTTI_IMPLEMENT(vix::TFont<vix::lev2::CTexture>, "Font");
