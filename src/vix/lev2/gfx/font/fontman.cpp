#include "vix/lev2/gfx/font/fontman.h"

#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

CFontMan& CFontMan::GetRef() {
  static CFontMan sFontMan;
  return sFontMan;
}

void CFontMan::BeginFrameQueues(GfxTarget* target) {
  CFontMan& fonts = GetRef();
  for (int i = 0; i < fonts.miNumFonts; ++i) {
    VertexBufferBase* vb = fonts.mpFonts[i]->GetVertexBuffer();
    target->VtxBuf_Lock(*vb, 0, 0);
    vb->Reset();
  }
}

void CFontMan::EndFrameQueues(GfxTarget* target) {
  CFontMan& fonts = GetRef();
  for (int i = 0; i < fonts.miNumFonts; ++i)
    target->ImmQueEnd(*fonts.mpFonts[i]->GetVertexBuffer());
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
