/*
 * Reverses the bytes of chosen vertex fields in place, and builds a static or dynamic vertex
 * buffer for a format known only at run time.
 */
#include "vix/lev2/gfx/gfxvtxbuf.h"

#include "vix/file/endian.h"

#include <algorithm>

namespace vix::lev2 {

void EndianSwapVertices(void* vertices, int count, int vtxsize, const VtxSwapWord* words,
                        int nwords) {
  EndianContext* context = EndianContext::GetContext();
  // Without a context that asks for swapping, the vertices stay untouched.
  if (context == nullptr || !context->mbSwap || vertices == nullptr)
    return;
  for (int i = 0; i < count; ++i) {
    // With 32-byte vertices, a word of width 4 at offset 12 in vertex 2 covers bytes 76 to 79, and
    // those four are reversed.
    unsigned char* vertex = static_cast<unsigned char*>(vertices) + size_t(i) * size_t(vtxsize);
    for (int w = 0; w < nwords; ++w)
      std::reverse(vertex + words[w].offset, vertex + words[w].offset + words[w].width);
  }
}

namespace {

template <typename T> VertexBufferBase* MakeBuffer(int inumverts, bool bstatic) {
  if (bstatic)
    return new StaticVertexBuffer<T>(inumverts, 0, EPRIM_MULTI);
  return new DynamicVertexBuffer<T>(inumverts, 0, EPRIM_MULTI);
}

} // namespace

// The buffer comes from new, so the caller has to delete it. A new format needs its own case here
// that names the matching vertex struct.
VertexBufferBase* CreateVertexBufferForFormat(EVtxStreamFormat eformat, int inumverts,
                                              bool bstatic) {
  switch (eformat) {
  case EVTXSTREAMFMT_V12N6I1T4:
    return MakeBuffer<SVtxV12N6I1T4>(inumverts, bstatic);
  case EVTXSTREAMFMT_V12N6C2T4:
    return MakeBuffer<SVtxV12N6C2T4>(inumverts, bstatic);
  case EVTXSTREAMFMT_V12I4N12T8:
    return MakeBuffer<SVtxV12I4N12T8>(inumverts, bstatic);
  case EVTXSTREAMFMT_V12N12T8I4W4:
    return MakeBuffer<SVtxV12N12T8I4W4>(inumverts, bstatic);
  case EVTXSTREAMFMT_V12N12B12T8C4:
    return MakeBuffer<SVtxV12N12B12T8C4>(inumverts, bstatic);
  default:
    VIX_ASSERT(false);
  }
}

} // namespace vix::lev2
