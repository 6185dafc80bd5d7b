// Vertex and index buffers on the device, their declarations, and the draws.
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxmaterial.h"

#include <cstring>
#include <utility>

namespace vix::lev2 {

using namespace plat::gfx;

namespace {

using DT = DeclType;
using DU = DeclUsage;

// One vertex layout in the form the device takes. BindVertexBuffer passes elements and count
// straight to CreateVertexDeclaration, so count has to equal the number of elements filled in. The
// array is as long as the longest layout, the 13 elements of format 16, and a count of 0 marks a
// format without a layout.
struct DeclTable {
  int count;
  VertexElement elements[13];
};

// One declaration per format; formats 7, 10, 17 and 18 have none.
const DeclTable* DeclarationFor(EVtxStreamFormat format) {
  // The format's value is the index, so the rows must stay in enum order and a format without a
  // layout still needs its empty row. An element gives stream, byte offset, type, usage and usage
  // index. In row 4 the Float3 position takes bytes 0 to 11, the color 12 to 15 and the Float2
  // texture coordinate 16 to 23.
  static const DeclTable kTables[EVTXSTREAMFMT_END] = {
      {1, {{0, 0, DT::Float4, DU::Position, 0}}},
      {2, {{0, 0, DT::Short2, DU::Position, 0}, {0, 4, DT::Short2, DU::TexCoord, 0}}},
      {2, {{0, 0, DT::Short2, DU::Position, 0}, {0, 4, DT::Color, DU::Color, 0}}},
      {3,
       {{0, 0, DT::Short2, DU::Position, 0}, {0, 4, DT::Short2, DU::TexCoord, 0},
        {0, 8, DT::Color, DU::Color, 0}}},
      {3,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Color, DU::Color, 0},
        {0, 16, DT::Float2, DU::TexCoord, 0}}},
      {2, {{0, 0, DT::Float3, DU::Position, 0}, {0, 20, DT::Short2, DU::TexCoord, 0}}},
      {2, {{0, 0, DT::Float3, DU::Position, 0}, {0, 20, DT::Short2, DU::TexCoord, 0}}},
      {0, {}},
      {4,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Color, DU::Color, 0},
        {0, 16, DT::Float3, DU::Normal, 0}, {0, 28, DT::Float2, DU::TexCoord, 0}}},
      {4,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Color, DU::Color, 0},
        {0, 16, DT::Short4, DU::Color, 1}, {0, 24, DT::Float2, DU::TexCoord, 0}}},
      {0, {}},
      {6,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Color, DU::Color, 0},
        {0, 16, DT::Short2, DU::TexCoord, 0}, {0, 18, DT::Short4N, DU::Normal, 0},
        {0, 24, DT::Color, DU::Color, 1}, {0, 28, DT::Short2, DU::TexCoord, 1}}},
      {5,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Float3, DU::Normal, 0},
        {0, 24, DT::Float2, DU::TexCoord, 0}, {0, 32, DT::UByte4, DU::BlendIndices, 0},
        {0, 36, DT::UByte4, DU::BlendWeight, 0}}},
      {4,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Float3, DU::Normal, 0},
        {0, 24, DT::Float3, DU::Binormal, 0}, {0, 36, DT::Float2, DU::TexCoord, 0}}},
      {5,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Float3, DU::Normal, 0},
        {0, 24, DT::Float3, DU::Binormal, 0}, {0, 36, DT::Float2, DU::TexCoord, 0},
        {0, 44, DT::Color, DU::Color, 0}}},
      {6,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Float3, DU::Normal, 0},
        {0, 24, DT::Float3, DU::Binormal, 0}, {0, 36, DT::Float2, DU::TexCoord, 0},
        {0, 44, DT::UByte4, DU::BlendIndices, 0}, {0, 48, DT::UByte4, DU::BlendWeight, 0}}},
      {13,
       {{0, 0, DT::Float3, DU::Position, 0}, {0, 12, DT::Color, DU::TexCoord, 6},
        {0, 16, DT::Color, DU::Color, 1}, {0, 20, DT::Color, DU::TexCoord, 7},
        {0, 24, DT::Color, DU::Color, 0}, {0, 28, DT::Short4N, DU::Normal, 0},
        {0, 36, DT::Short4N, DU::Binormal, 0}, {0, 44, DT::Short2N, DU::TexCoord, 0},
        {0, 48, DT::Short2N, DU::TexCoord, 1}, {0, 52, DT::Short2N, DU::TexCoord, 2},
        {0, 56, DT::Short2N, DU::TexCoord, 3}, {0, 60, DT::Short2N, DU::TexCoord, 4},
        {0, 64, DT::Float2, DU::TexCoord, 5}}},
      {0, {}},
      {0, {}},
  };
  // The range is tested before the table is indexed. A bad value and an empty row both come back
  // as nullptr, which BindVertexBuffer asserts on.
  if (format < 0 || format >= EVTXSTREAMFMT_END || kTables[format].count == 0)
    return nullptr;
  return &kTables[format];
}

// Indexed by format like kTables. BindVertexBuffer fills an entry the first time a format is
// bound, and buffers of the same format then share it.
VertexDecl* gDeclCache[EVTXSTREAMFMT_END] = {};

// Built on the first call and kept until the program ends, so the reference stays valid for as
// long as DrawPasses uses it.
const RenderDrawContext& DefaultDrawContext() {
  static const RenderDrawContext sContext;
  return sContext;
}

} // namespace

// Creates the device buffer on the first lock, sized for miMaxVerts whatever range is asked for,
// so later locks of other ranges fit in it. ibase and icount are in vertices, and an icount of 0
// stands for miMaxVerts. A buffer must be unlocked before it can be locked again.
void* GfxTargetDX::VtxBuf_Lock(VertexBufferBase& VBuf, int ibase, int icount) {
  VIX_ASSERT(false == VBuf.IsLocked());
  Device* device = DeviceRef();
  if (VBuf.mhHandle == nullptr) {
    VertexBuffer* handle = nullptr;
    const uint32_t length = uint32_t(VBuf.miVtxSize) * uint32_t(VBuf.miMaxVerts);
    // Dynamic buffers are created with kUsageDynamic because the discard and no-overwrite locks
    // below are meant for that kind of buffer. Static ones go to the managed pool and are locked
    // without flags.
    const Result hr =
        VBuf.IsStatic() ? device->CreateVertexBuffer(length, kUsageWriteOnly, Pool::Managed, &handle)
                        : device->CreateVertexBuffer(length, kUsageDynamic, Pool::SystemMem, &handle);
    VIX_ASSERT(Succeeded(hr));
    VBuf.mhHandle = handle;
  }
  auto* handle = static_cast<VertexBuffer*>(VBuf.mhHandle);
  const int count = icount != 0 ? icount : VBuf.miMaxVerts;
  // The device works in bytes: with 16-byte vertices, ibase 10 and icount 4 give offset 160 and
  // length 64.
  const uint32_t offset = uint32_t(VBuf.miVtxSize) * uint32_t(ibase);
  const uint32_t length = uint32_t(VBuf.miVtxSize) * uint32_t(count);
  void* rVal = nullptr;
  if (length != 0) {
    if (VBuf.IsStatic()) {
      const Result hr = handle->Lock(offset, length, &rVal, kLockNone);
      VIX_ASSERT(Succeeded(hr));
      VIX_ASSERT(rVal);
    } else {
      // A lock of the whole buffer gives up the old contents, so the device need not wait for
      // draws that still read them. A partial lock keeps them, and in return the caller must not
      // touch vertices that earlier draws may still be using.
      const uint32_t flags = (ibase == 0 && icount == 0) ? kLockDiscard : kLockNoOverwrite;
      handle->Lock(offset, length, &rVal, flags);
    }
  }
  VBuf.miWriteIndex = 0;
  VBuf.mbLocked = true;
  // This is the start of the locked range, which is not the start of the buffer when ibase is
  // above 0.
  VBuf.mpVertices = rVal;
  return rVal;
}

// The handle is kept, so the buffer can be drawn or locked again without being created anew.
void GfxTargetDX::VtxBuf_UnLock(VertexBufferBase& VBuf) {
  VIX_ASSERT(VBuf.IsLocked());
  static_cast<VertexBuffer*>(VBuf.mhHandle)->Unlock();
  VBuf.mbLocked = false;
}

// Does nothing without a device buffer, so a second release is harmless. A buffer that is still
// locked is unlocked before it is released. With the handle cleared, the next VtxBuf_Lock creates
// a new device buffer, and the vertices have to be written again.
void GfxTargetDX::VtxBuf_Release(VertexBufferBase& VBuf) {
  if (VBuf.mhHandle == nullptr)
    return;
  if (VBuf.mbLocked)
    static_cast<VertexBuffer*>(VBuf.mhHandle)->Unlock();
  static_cast<VertexBuffer*>(VBuf.mhHandle)->Release();
  VBuf.mhHandle = nullptr;
  VBuf.mpVertices = nullptr;
  VBuf.mbLocked = false;
}

// Makes the device buffer over bytes that already exist, in place of a lock, a copy and an unlock.
// It works once per buffer, before any lock has created a handle, and takes all miMaxVerts
// vertices together. The bytes must hold miVtxSize times count.
void GfxTargetDX::VtxBuf_FillShared(VertexBufferBase& VBuf, std::shared_ptr<const uint8_t> bytes, int count) {
  VIX_ASSERT(VBuf.IsStatic() && !VBuf.IsLocked() && VBuf.mhHandle == nullptr && bytes != nullptr);
  VIX_ASSERT(count > 0 && count == VBuf.miMaxVerts);
  // Read through, never written: a later lock that may write gets a copy.
  void* vertices = const_cast<uint8_t*>(bytes.get());
  VertexBuffer* handle = nullptr;
  // The shared pointer is moved away here, which is why the raw address is taken from it
  // beforehand.
  const Result hr = DeviceRef()->CreateVertexBufferOver(uint32_t(VBuf.miVtxSize) * uint32_t(count), kUsageWriteOnly,
                                                        std::move(bytes), &handle);
  VIX_ASSERT(Succeeded(hr));
  VBuf.mhHandle = handle;
  VBuf.mpVertices = vertices;
  VBuf.miWriteIndex = 0;
  // No vertices are added one by one on this path, so the count is set by hand. DrawPrimitive
  // skips a buffer whose count is 0.
  VBuf.miNumVerts = count;
}

// The index counterpart of VtxBuf_FillShared. The length comes from the index buffer itself, so
// the bytes must hold that many indices: 300 indices of 2 bytes need 600 bytes.
void GfxTargetDX::IdxBuf_FillShared(IndexBufferBase& ib, std::shared_ptr<const uint8_t> bytes) {
  const int s = ib.GetIndexSize();
  VIX_ASSERT(ib.IsStatic() && ib.GetHandle() == nullptr && ib.GetNumIndices() > 0 && bytes != nullptr);
  VIX_ASSERT(s == 2 || s == 4);
  IndexBuffer* handle = nullptr;
  const Result hr = DeviceRef()->CreateIndexBufferOver(uint32_t(s) * uint32_t(ib.GetNumIndices()), kUsageWriteOnly,
                                                       s == 2 ? Format::Index16 : Format::Index32,
                                                       std::move(bytes), &handle);
  VIX_ASSERT(Succeeded(hr));
  ib.SetHandle(handle);
}

// Creates the device buffer on the first lock, sized by GetNumIndices, with the device format
// chosen from the index size. ibase and icount are in indices, and icount is passed on as given,
// without the vertex lock's reading of 0 as the full count. No locked state is recorded here, so
// pairing with IdxBuf_UnLock is up to the caller.
void* GfxTargetDX::IdxBuf_Lock(IndexBufferBase& ib, int ibase, int icount) {
  const int s = ib.GetIndexSize();
  if (s != 2 && s != 4)
    VIX_ASSERT(false);
  Device* device = DeviceRef();
  if (ib.GetHandle() == nullptr) {
    IndexBuffer* handle = nullptr;
    const Format format = s == 2 ? Format::Index16 : Format::Index32;
    const uint32_t length = uint32_t(s) * uint32_t(ib.GetNumIndices());
    const Result hr =
        ib.IsStatic()
            ? device->CreateIndexBuffer(length, kUsageWriteOnly, format, Pool::Managed, &handle)
            : device->CreateIndexBuffer(length, kUsageDynamic | kUsageWriteOnly, format,
                                        Pool::SystemMem, &handle);
    VIX_ASSERT(Succeeded(hr));
    ib.SetHandle(handle);
  }
  void* data = nullptr;
  // With 2-byte indices, ibase 6 and icount 12 lock 24 bytes from offset 12.
  static_cast<IndexBuffer*>(ib.GetHandle())
      ->Lock(uint32_t(s) * uint32_t(ibase), uint32_t(s) * uint32_t(icount), &data, kLockNone);
  return data;
}

// Needs the handle that IdxBuf_Lock creates, so it may only follow a lock.
void GfxTargetDX::IdxBuf_UnLock(IndexBufferBase& ib) {
  const Result hr = static_cast<IndexBuffer*>(ib.GetHandle())->Unlock();
  VIX_ASSERT(Succeeded(hr));
}

// A missing handle is ignored. Clearing it afterwards makes the next IdxBuf_Lock create a new
// device buffer.
void GfxTargetDX::IdxBuf_Release(IndexBufferBase& ib) {
  if (ib.GetHandle() == nullptr)
    return;
  static_cast<IndexBuffer*>(ib.GetHandle())->Release();
  ib.SetHandle(nullptr);
}

// Sets the declaration and stream 0 for the draws that follow. The device keeps both until they
// are replaced, so each of the EML draws binds its own buffer first, and DrawQuads relies on its
// caller having done so.
void GfxTargetDX::BindVertexBuffer(VertexBufferBase& vb) {
  Device* device = DeviceRef();
  const EVtxStreamFormat format = vb.meStreamFormat;
  const DeclTable* table = DeclarationFor(format);
  VIX_ASSERT(table != nullptr);
  if (gDeclCache[format] == nullptr) {
    const Result hr =
        device->CreateVertexDeclaration(table->elements, uint32_t(table->count), &gDeclCache[format]);
    VIX_ASSERT(Succeeded(hr));
  }
  device->SetVertexDeclaration(gDeclCache[format]);
  // The stride comes from the buffer and not from the declaration, so miVtxSize has to agree with
  // the layout. Format 1, with two Short2 elements at 0 and 4, fills 8 bytes.
  const Result hr = device->SetStreamSource(0, static_cast<VertexBuffer*>(vb.mhHandle), 0,
                                            uint32_t(vb.miVtxSize));
  VIX_ASSERT(Succeeded(hr));
}

// Hands the draw to the current material, which runs it through DrawPasses. The lambda captures by
// reference, so it must not be kept after this call. An empty buffer returns before the material
// is checked, and the test looks at miNumVerts even when ivcount is given.
void GfxTargetDX::DrawPrimitive(VertexBufferBase& vb, EPrimitiveType etype, int ivbase,
                                int ivcount) {
  if (vb.miNumVerts == 0)
    return;
  VIX_ASSERT(0 != mpCurMaterial);
  mpCurMaterial->DrawPasses(this, DefaultDrawContext(),
                            [&] { DrawPrimitiveEML(vb, etype, ivbase, ivcount); });
}

// There is no early return for empty buffers here; DrawIndexedPrimitiveEML deals with an index
// count of 0 itself.
void GfxTargetDX::DrawIndexedPrimitive(VertexBufferBase& vb, IndexBufferBase& ib,
                                       EPrimitiveType etype, int iarg0, int iarg1) {
  VIX_ASSERT(0 != mpCurMaterial);
  mpCurMaterial->DrawPasses(this, DefaultDrawContext(),
                            [&] { DrawIndexedPrimitiveEML(vb, ib, etype, iarg0, iarg1); });
}

// Quads as triangle pairs through the target's 1024-index buffer, in batches
// of at most 170 quads so the indices never run past it.
void GfxTargetDX::DrawQuads(VertexBufferBase& vb, int ibase, int inum) {
  Device* device = DeviceRef();
  constexpr int kQuadsPerBatch = 1024 / 6;
  // With 1000 vertices there are 250 quads, drawn as one batch of 170 and one of 80.
  const int inumquads = inum / 4;
  for (int first = 0; first < inumquads; first += kQuadsPerBatch) {
    const int nquads = std::min(kQuadsPerBatch, inumquads - first);
    // Each batch rewrites the same buffer from its start, so it has to be drawn before the next
    // one is filled.
    auto* indices =
        static_cast<unsigned short*>(IdxBuf_Lock(mQuadIndexBuffer, 0, 6 * nquads));
    for (int q = 0; q < nquads; ++q) {
      // Counting from first carries the vertex number on across batches: with ibase 0 the second
      // batch starts at vertex 680. The indices are 16 bits wide, so the vertices drawn here have
      // to lie below 65536.
      const auto v = static_cast<unsigned short>(ibase + 4 * (first + q));
      // The two triangles share the edge from v + 1 to v + 3 and wind the same way. For v = 4 they
      // are 4, 5, 7 and 6, 7, 5.
      const unsigned short quad[6] = {v, static_cast<unsigned short>(v + 1),
                                      static_cast<unsigned short>(v + 3),
                                      static_cast<unsigned short>(v + 2),
                                      static_cast<unsigned short>(v + 3),
                                      static_cast<unsigned short>(v + 1)};
      std::memcpy(indices + 6 * q, quad, sizeof(quad));
    }
    IdxBuf_UnLock(mQuadIndexBuffer);
    // The handle is read after the lock because the first lock is what creates it.
    device->SetIndices(static_cast<IndexBuffer*>(mQuadIndexBuffer.GetHandle()));
    // The base vertex is 0 since ibase is already part of each index.
    const Result hr = device->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0,
                                                   uint32_t(vb.miMaxVerts), 0, uint32_t(2 * nquads));
    VIX_ASSERT(Succeeded(hr));
    miPrimitiveCount += 2 * nquads;
  }
}

// Issues one draw without touching the material. EPRIM_NONE falls back to the buffer's own
// primitive type, and an ivcount of 0 to its miNumVerts.
void GfxTargetDX::DrawPrimitiveEML(VertexBufferBase& vb, EPrimitiveType etype, int ivbase,
                                   int ivcount) {
  Device* device = DeviceRef();
  BindVertexBuffer(vb);
  const EPrimitiveType type = etype != EPRIM_NONE ? etype : vb.mePrimType;
  const int n = ivcount != 0 ? ivcount : vb.miNumVerts;
  const uint32_t b = uint32_t(ivbase);
  // Render states are passed as 32-bit integers, so the float goes over as its bit pattern and is
  // not converted.
  const uint32_t pointsize = FloatBits(mLastBoundRasterState.GetPointSize());
  Result hr = Result::Ok;
  // The device wants a count of primitives, not of vertices. Twelve vertices make 12 points, 6
  // lines, 11 line strip segments, 4 separate triangles, or 10 triangles in a strip or fan.
  switch (type) {
  case EPRIM_POINTS:
    device->SetRenderState(RenderState::PointSize, pointsize);
    device->SetRenderState(RenderState::PointSpriteEnable, 0u);
    device->SetRenderState(RenderState::PointScaleEnable, 0u);
    device->DrawPrimitive(Primitive::PointList, b, uint32_t(n));
    hr = device->SetRenderState(RenderState::PointScaleEnable, 0u);
    miPrimitiveCount += n;
    break;
  case EPRIM_LINES:
    hr = device->DrawPrimitive(Primitive::LineList, b, uint32_t(n / 2));
    break;
  case EPRIM_LINESTRIP:
    hr = device->DrawPrimitive(Primitive::LineStrip, b, uint32_t(n - 1));
    break;
  case EPRIM_TRIANGLES:
    hr = device->DrawPrimitive(Primitive::TriangleList, b, uint32_t(n / 3));
    miPrimitiveCount += n / 3;
    break;
  case EPRIM_QUADS: {
    const int inum = n;
    VIX_ASSERT(0 == (inum%4));
    // DrawQuads asserts on its own results and adds to miPrimitiveCount itself, so hr stays Ok
    // here.
    DrawQuads(vb, ivbase, inum);
    break;
  }
  case EPRIM_TRIANGLESTRIP:
    hr = device->DrawPrimitive(Primitive::TriangleStrip, b, uint32_t(n - 2));
    miPrimitiveCount += n - 2;
    break;
  case EPRIM_TRIANGLEFAN:
    hr = device->DrawPrimitive(Primitive::TriangleFan, b, uint32_t(n - 2));
    miPrimitiveCount += n - 2;
    break;
  case EPRIM_POINTSPRITES:
    device->SetRenderState(RenderState::PointSpriteEnable, 1u);
    device->SetRenderState(RenderState::PointScaleEnable, 1u);
    device->SetRenderState(RenderState::PointSize, pointsize);
    device->DrawPrimitive(Primitive::PointList, b, uint32_t(n));
    // Sprites are switched off again so that the state does not leak into later point draws.
    hr = device->SetRenderState(RenderState::PointSpriteEnable, 0u);
    miPrimitiveCount += n;
    break;
  default:
    VIX_ASSERT(false);
  }
  VIX_ASSERT(Succeeded(hr));
}

// Draws the whole index buffer; the last two arguments are ignored. The timing item is entered
// first, so a return added here has to call Exit, as the one for an empty index buffer does.
void GfxTargetDX::DrawIndexedPrimitiveEML(VertexBufferBase& vb, IndexBufferBase& ib,
                                          EPrimitiveType etype, int, int) {
  mDrawIdxPerfItem.Enter();
  Device* device = DeviceRef();
  BindVertexBuffer(vb);
  device->SetIndices(static_cast<IndexBuffer*>(ib.GetHandle()));
  const int n = ib.GetNumIndices();
  if (n == 0) {
    mDrawIdxPerfItem.Exit();
    return;
  }
  // The device is told that indices may reach any vertex up to the buffer's capacity, which saves
  // scanning them for their real range.
  const uint32_t nv = uint32_t(vb.miMaxVerts);
  const uint32_t pointsize = FloatBits(mLastBoundRasterState.GetPointSize());
  Result hr = Result::Ok;
  // The type is used as passed: EPRIM_NONE is not replaced by the buffer's own type as in
  // DrawPrimitiveEML.
  switch (etype) {
  case EPRIM_POINTS:
    device->SetRenderState(RenderState::PointSize, pointsize);
    device->SetRenderState(RenderState::PointScaleEnable, 1u);
    device->DrawIndexedPrimitive(Primitive::PointList, 0, 0, nv, 0, uint32_t(n));
    hr = device->SetRenderState(RenderState::PointScaleEnable, 0u);
    break;
  case EPRIM_LINES:
    hr = device->DrawIndexedPrimitive(Primitive::LineList, 0, 0, nv, 0, uint32_t(n / 2));
    break;
  case EPRIM_TRIANGLES:
    hr = device->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, nv, 0, uint32_t(n / 3));
    miPrimitiveCount += n / 3;
    break;
  case EPRIM_TRIANGLESTRIP:
    hr = device->DrawIndexedPrimitive(Primitive::TriangleStrip, 0, 0, nv, 0, uint32_t(n - 2));
    miPrimitiveCount += n - 2;
    break;
  // Accepted, but draws nothing and leaves the primitive count alone.
  case EPRIM_MULTI:
    break;
  case EPRIM_POINTSPRITES:
    device->SetRenderState(RenderState::PointSpriteEnable, 1u);
    device->SetRenderState(RenderState::PointScaleEnable, 0u);
    device->SetRenderState(RenderState::PointSize, pointsize);
    device->DrawIndexedPrimitive(Primitive::PointList, 0, 0, nv, 0, uint32_t(n));
    hr = device->SetRenderState(RenderState::PointSpriteEnable, 0u);
    miPrimitiveCount += 2 * n;
    break;
  default:
    mDrawIdxPerfItem.Exit();
    VIX_ASSERT(false);
  }
  mDrawIdxPerfItem.Exit();
  VIX_ASSERT(Succeeded(hr));
}

} // namespace vix::lev2
