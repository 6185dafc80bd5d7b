#include "vix/lev2/gfx/font/fontman.h"

#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

CFontMan& CFontMan::GetRef() {
  static CFontMan sFontMan;
  return sFontMan;
}

CFont::CFont(const std::string& fontname, const std::string& filename, VertexBufferBase* vb)
    : mFileName(filename), mFontName(fontname), mpVertexBuffer(vb) {}

void CFont::FlushQueue(GfxTarget* target) {
  if (mpVertexBuffer == nullptr || mpVertexBuffer->GetNumVertices() < 1)
    return;
  target->BindMaterial(mpMaterial);
  target->ImmQueFlushBuffer(*mpVertexBuffer);
  miCount = 0;
}

} // namespace vix::lev2
