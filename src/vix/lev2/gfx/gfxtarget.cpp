/*
 * Runs one frame of a render target and supplies the fallback bodies of the back-end operations.
 * Draw holds the global lock while BeginFrame sets up the colour and matrix stacks, the owner's
 * root widget draws itself, and EndFrame pops what BeginFrame pushed. The nesting flag and the
 * frame times are static, so all targets share them. The shared fills go through the ordinary lock
 * and unlock calls of a buffer, and a few helpers convert colours and texels to packed 32-bit
 * words.
 */
#include "vix/lev2/gfx/gfxtarget.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/string_utils.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"
#include "vix/mem/memmanager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vix::lev2 {

// The constructor takes the next number and the destructor does not give it back, so the index of
// a destroyed target is not handed out again.
int GfxTarget::giTargetCounter = 0;
// Non-zero while a Draw is in progress on any target. Draw reads and writes it under the global
// lock.
int GfxTarget::giDrawNesting = 0;
// A negative value means that no frame has been drawn yet; the first Draw replaces it.
float GfxTarget::gfFirstFrameTime = -1.0f;
float GfxTarget::gfLastFrameTime = 0.0f;

GfxTarget::GfxTarget()
    : mVtxBufUILine(4096, 0, EPRIM_LINES), mVtxBufUIQuad(4096, 0, EPRIM_TRIANGLES),
      mVtxBufUITexQuad(4096, 0, EPRIM_TRIANGLES), mVtxBufUIBatch(32768, 0, EPRIM_TRIANGLES),
      miTargetIndex(giTargetCounter++),
      mPerfItem(CreateFormattedString("<target:%08x>",
                                      unsigned(reinterpret_cast<uintptr_t>(this)))) {
  // The tracker is given the address of a member, so the destructor has to take it out again
  // before the target's memory goes away.
  CPerformanceTracker::AddItem(&mPerfItem);
}

// The target owns the objects in mOwnedObjects, so nothing else may delete them.
GfxTarget::~GfxTarget() {
  for (rtti::ICastable* object : mOwnedObjects)
    delete object;
  mOwnedObjects.clear();
  CPerformanceTracker::RemoveItem(&mPerfItem);
}

///////////////////////////////////////////////////////////////////////////////
// Base bodies of the back-end operations.

void GfxTarget::DisplayListCreate(DisplayList*&) {}
void GfxTarget::DisplayListAddPrimitive(DisplayList*, VertexBufferBase&) {}
void GfxTarget::DisplayListAddIndexedPrimitive(DisplayList*, VertexBufferBase&, IndexBufferBase&,
                                               EPrimitiveType) {}
void GfxTarget::DisplayListEnd(DisplayList*) {}
void GfxTarget::DisplayListDraw(DisplayList*) {}
void GfxTarget::DisplayListDrawEML(DisplayList*) {}
void GfxTarget::CaptureToBuffer(CaptureBuffer&) {}
void GfxTarget::Capture(const file::Path&) {}
bool GfxTarget::TexInitFromBuffer(CaptureBuffer&, CTexture*) { return false; }
int GfxTarget::ReservedSlot79() { return 0; }

// Fills a static buffer in one go: count has to equal the buffer's capacity, and bytes has to hold
// count times the vertex size, since the pointer carries no length to check. 100 vertices of 32
// bytes copy 3200 bytes.
void GfxTarget::VtxBuf_FillShared(VertexBufferBase& vb, std::shared_ptr<const uint8_t> bytes, int count) {
  VIX_ASSERT(vb.IsStatic() && !vb.IsLocked() && bytes != nullptr);
  VIX_ASSERT(count > 0 && count == vb.GetMax());
  void* dst = VtxBuf_Lock(vb, 0, count);
  std::memcpy(dst, bytes.get(), size_t(count) * size_t(vb.GetVtxSize()));
  // Set before the unlock, so the unlock already sees the final vertex count.
  vb.SetNumVertices(count);
  VtxBuf_UnLock(vb);
}

// The index count comes from the buffer itself, so the source has to hold that many indices at the
// buffer's index size: 300 two-byte indices read 600 bytes.
void GfxTarget::IdxBuf_FillShared(IndexBufferBase& ib, std::shared_ptr<const uint8_t> bytes) {
  VIX_ASSERT(ib.IsStatic() && ib.GetNumIndices() > 0 && bytes != nullptr);
  void* dst = IdxBuf_Lock(ib, 0, ib.GetNumIndices());
  std::memcpy(dst, bytes.get(), size_t(ib.GetNumIndices()) * size_t(ib.GetIndexSize()));
  IdxBuf_UnLock(ib);
}

void GfxTarget::SetScissorTest(bool) {}
void GfxTarget::ClearColorRect(int, int, int, int, const TVector4<float>&) {}

// Reads from the texture's CPU-side upload buffer. On failure it returns false and leaves texels
// as it was.
bool GfxTarget::TexReadTexels(CTexture* texture, std::vector<uint32_t>& texels) {
  if (texture == nullptr || texture->GetDataKind() != ETEXDATA_RAW || texture->GetBytesPerTexel() != 4)
    return false;
  // Negative sizes are clamped before the cast, which would turn -1 into a huge count.
  const size_t count = size_t(std::max(texture->GetWidth(), 0)) * size_t(std::max(texture->GetHeight(), 0));
  const std::vector<uint8_t>& bytes = texture->GetUploadBuffer();
  if (count == 0 || bytes.size() < count * 4)
    return false;
  // Shifts build the word, so the result is the same on any host: bytes 0x10, 0x20, 0x30, 0xFF
  // give 0xFF302010.
  texels.resize(count);
  // Blue, green, red, alpha bytes: the word's bytes from its lowest.
  for (size_t i = 0; i < count; ++i)
    texels[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                uint32_t(bytes[4 * i + 3]) << 24;
  return true;
}

EUIHandled GfxTarget::UIEventHandler(CUIEvent* event) {
  if (mpOwner == nullptr || mpOwner->GetRootWidget() == nullptr)
    return EUI_NOT_HANDLED;
  return mpOwner->GetRootWidget()->UIEventHandler(event);
}

uint32_t GfxTarget::CColor4ToU32(const TVector4<float>& color) { return color.GetRGBAU32(); }
uint32_t GfxTarget::CColor3ToU32(const TVector3<float>& color) { return color.GetRGBAU32(); }

TVector4<float> GfxTarget::U32ToCColor4(unsigned int color) {
  TVector4<float> out;
  out.SetRGBAU32(color);
  return out;
}

TVector3<float> GfxTarget::U32ToCColor3(unsigned int color) {
  TVector3<float> out(0.0f, 0.0f, 0.0f);
  out.SetRGBAU32(color);
  return out;
}

///////////////////////////////////////////////////////////////////////////////
// The frame.

void GfxTarget::Draw() {
  MutexLock& lock = GfxEnv::GetRef()->GetGlobalLock();
  lock.Lock();
  mPerfItem.Enter();
  // Other threads wait at the lock, so this catches a Draw reached from inside another on the same
  // thread, whichever target it is for. The early return has to undo both Enter and Lock.
  if (giDrawNesting != 0) {
    mPerfItem.Exit();
    lock.UnLock();
    return;
  }
  giDrawNesting = 1;

  const float now = GetTimerSeconds();
  if (gfFirstFrameTime < 0.0f)
    gfFirstFrameTime = now;
  gfLastFrameTime = now;
  CFontMan::GetRef();

  BeginFrame();
  // A target that is not valid still runs BeginFrame and EndFrame, so their pushes and pops stay
  // matched; only the widget drawing is skipped.
  if (mbValid) {
    mUIProjection.Ortho(0.0f, float(miW), 0.0f, float(miH), 0.0f, 1.0f);
    // The first four values are edges, not sizes: x 10 and width 640 give a right edge of 650.
    PushScissor(SRect{miX, miY, miX + miW, miY + miH, miW, miH});
    PushPMatrix(mUIProjection);
    BindMaterial(GfxEnv::GetDefaultUIMaterial());
    if (mpOwner != nullptr && mpOwner->GetRootWidget() != nullptr)
      mpOwner->GetRootWidget()->draw(this);
    PopPMatrix();
    PopScissor();
  }
  EndFrame();

  --giDrawNesting;
  mPerfItem.Exit();
  // Runs after Exit, so the timing of this frame is already closed when the totals are worked out.
  CPerformanceTracker::Calculate();
  ++miFrameCounter;
  lock.UnLock();
}

// Resets the per-frame state and pushes one colour and three identity matrices. EndFrame pops
// exactly these four, so the two have to be called in pairs.
void GfxTarget::BeginFrame() {
  GetCurrentMemoryManager()->FrameCheck();
  for (bool& flag : mbRasterOverride)
    flag = false;
  mpLastCommittedFxMaterial = nullptr;
  BindMaterial(GfxEnv::GetDefaultUIMaterial());
  PushModColor(TVector4<float>::White());
  const TMatrix4<float> identity;
  PushMMatrix(identity);
  PushVMatrix(identity);
  PushPMatrix(identity);
  miPrimitiveCount = 0;
  ImmQueBeginFrame();
  mpPickObject = nullptr;
  mpCurrentDrawContext = nullptr;
  mVtxBufUIBatch.Reset();
  GetCurrentMemoryManager()->FrameCheck();
}

// Each pop matches its own kind of push in BeginFrame, so anything pushed in between has to be
// popped before this runs.
void GfxTarget::EndFrame() {
  BindMaterial(nullptr);
  PopModColor();
  PopMMatrix();
  PopVMatrix();
  PopPMatrix();
  mbFrameOpen = false;
  ImmQueEndFrame();
  GetCurrentMemoryManager()->FrameCheck();
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxTarget, "GfxTarget");
