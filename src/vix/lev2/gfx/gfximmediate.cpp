// Immediate-mode user-interface drawing: the queues of the drawing target.
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

namespace {

struct TexCorner {
  short x, y;
  float u, v;
};

// Six corners make two triangles at depth 0. The buffer must be locked when vertices are added;
// ImmQueBeginFrame and ImmQueFlushBuffer leave it so.
void AddTexCorners(CVtxBuffer<SVtxV12C4T8>& vb, const TexCorner (&corners)[6], uint32_t color) {
  for (const TexCorner& c : corners)
    vb.AddVertex(SVtxV12C4T8(TVector3<float>(float(c.x), float(c.y), 0.0f),
                             TVector2<float>(c.u, c.v), color));
}

} // namespace

void GfxTarget::ImmDrawLine(short x1, short y1, short x2, short y2, const TVector4<float>& c) {
  const uint32_t color = CColor4ToU32(c);
  mVtxBufUILine.AddVertex(SVtxV4C4{x1, y1, color});
  mVtxBufUILine.AddVertex(SVtxV4C4{x2, y2, color});
}

void GfxTarget::ImmDrawBox(short x1, short y1, short x2, short y2, const TVector4<float>& c) {
  // Each line starts where the one before ended, and the last returns to the first corner.
  ImmDrawLine(x1, y1, x2, y1, c);
  ImmDrawLine(x2, y1, x2, y2, c);
  ImmDrawLine(x2, y2, x1, y2, c);
  ImmDrawLine(x1, y2, x1, y1, c);
}

void GfxTarget::ImmDrawSolidBox(short x1, short y1, short x2, short y2,
                                const TVector4<float>& c) {
  // A solid box shares the textured queue with ImmDrawTexturedBox: it differs in carrying its
  // colour in the vertices, where the textured box puts full white.
  AddTexCorners(mVtxBufUITexQuad,
                {{x1, y1, 0, 0}, {x2, y1, 1, 0}, {x2, y2, 1, 1}, {x2, y2, 1, 1}, {x1, y2, 0, 1},
                 {x1, y1, 0, 0}},
                CColor4ToU32(c));
}

void GfxTarget::ImmDrawTexturedBox(short x1, short y1, short x2, short y2) {
  AddTexCorners(mVtxBufUITexQuad,
                {{x1, y1, 0, 0}, {x2, y1, 1, 0}, {x2, y2, 1, 1}, {x1, y1, 0, 0}, {x2, y2, 1, 1},
                 {x1, y2, 0, 1}},
                0xFFFFFFFFu);
}

void GfxTarget::ImmDrawGradBox(short x1, short y1, short x2, short y2, uint32_t c1, uint32_t c2,
                               uint32_t c3, uint32_t c4) {
  // The colours do not run round the box: c1 is at x1 y1, c2 at the opposite corner, c3 at x1 y2
  // and c4 at x2 y1. c1 and c2 lie on the diagonal shared by both triangles and are queued twice.
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x1, y1, c1});
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x2, y2, c2});
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x1, y2, c3});
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x1, y1, c1});
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x2, y1, c4});
  mVtxBufUIQuad.AddVertex(SVtxV4C4{x2, y2, c2});
}

void GfxTarget::ImmDrawLine(short x1, short y1, short x2, short y2) {
  // The environment's colour is read when the line is queued, so changing it later does not affect
  // lines already in the buffer.
  ImmDrawLine(x1, y1, x2, y2, GfxEnv::GetRef()->GetColor());
}

void GfxTarget::ImmDrawBox(short x1, short y1, short x2, short y2) {
  ImmDrawBox(x1, y1, x2, y2, GfxEnv::GetRef()->GetColor());
}

void GfxTarget::ImmDrawSolidBox(short x1, short y1, short x2, short y2) {
  ImmDrawSolidBox(x1, y1, x2, y2, GfxEnv::GetRef()->GetColor());
}

void GfxTarget::ImmQueBegin(VertexBufferBase& vb) {
  vb.Reset();
  VtxBuf_Lock(vb, 0, 0);
}

void GfxTarget::ImmQueEnd(VertexBufferBase& vb) {
  // The buffer is unlocked for drawing, then emptied under a fresh lock and left unlocked.
  // ImmQueBeginFrame has to lock it again before anything more is queued.
  VtxBuf_UnLock(vb);
  DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  VtxBuf_Lock(vb, 0, 0);
  vb.Reset();
  VtxBuf_UnLock(vb);
  vb.Reset();
}

void GfxTarget::ImmQueFlushBuffer(VertexBufferBase& vb) {
  // Unlike ImmQueEnd, this leaves the buffer empty but locked, so that queueing can go on within
  // the frame.
  VtxBuf_UnLock(vb);
  DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  VtxBuf_Lock(vb, 0, 0);
  vb.Reset();
}

void GfxTarget::ImmQueBeginFrame() {
  // The casts give the braced list one element type, which the loop needs, as the buffers hold
  // different vertex types.
  for (VertexBufferBase* vb : {static_cast<VertexBufferBase*>(&mVtxBufUIQuad),
                               static_cast<VertexBufferBase*>(&mVtxBufUILine),
                               static_cast<VertexBufferBase*>(&mVtxBufUITexQuad)}) {
    vb->Reset();
    VtxBuf_Lock(*vb, 0, 0);
  }
}

void GfxTarget::ImmQueFlush(bool) {
  // The order here is the drawing order, whatever the order of queueing: plain quads, lines,
  // textured quads, and the font queues last.
  ImmQueFlushBuffer(mVtxBufUIQuad);
  ImmQueFlushBuffer(mVtxBufUILine);
  ImmQueFlushBuffer(mVtxBufUITexQuad);
  CFontMan& fonts = CFontMan::GetRef();
  for (int i = 0; i < fonts.GetNumFonts(); ++i)
    fonts.GetFont(i)->FlushQueue(this);
}

void GfxTarget::ImmQueEndFrame() {
  // The material is bound before the three draws that use it; ImmQueFlush draws with whatever is
  // bound. The font queues are not touched here.
  BindMaterial(GfxEnv::GetDefaultUIMaterial());
  ImmQueEnd(mVtxBufUIQuad);
  ImmQueEnd(mVtxBufUILine);
  ImmQueEnd(mVtxBufUITexQuad);
}

} // namespace vix::lev2
