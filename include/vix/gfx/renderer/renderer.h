// The renderer base: renderables are queued during the frame, then asked for
// their sort keys once, radix-sorted (signed, stable) and drawn in ascending
// key order; renderables with equal keys draw last-queued first. How each kind
// draws is supplied by a derived renderer.
//
// Frame order: queue and fill renderables; push the view and projection on
// the target and set the camera data; DrawQueue; queue the next batch.
#pragma once

#include "vix/gfx/renderer/radixsort.h"
#include "vix/gfx/renderer/renderable.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderqueue.h"
#include "vix/kernel/assert.h"
#include "vix/mem/framezone.h"
#include "vix/mem/vixmem.h"
#include "vix/mem/zonemanager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace vix {
class CPerformanceItem;
}

namespace vix::lev2 {

class GfxTarget;
class CameraData;

// The render queue's zone manager: a frame zone over one buffer that, when a
// frame queues more than the buffer holds, moves on to a buffer twice as
// large (at least the request) on the C heap. The outgrown buffers hold the
// frame's earlier renderables until the queue is next emptied, then are
// freed, so that the following frames queue into one buffer of the size the
// level needs. A frame zone spans less than 4 GiB: a queue that would need
// more stops the program with an "ERROR: " line naming that limit.
class RenderQueueZoneManager final : public vix::TZoneManager<vix::CFrameZone, vix::CPlainZoneManagerTraits> {
public:
  // The zone starts over the caller's buffer, which outlives the manager.
  explicit RenderQueueZoneManager(vix::CFrameZone* zone);
  ~RenderQueueZoneManager() override;
  RenderQueueZoneManager(const RenderQueueZoneManager&) = delete;
  RenderQueueZoneManager& operator=(const RenderQueueZoneManager&) = delete;

  void* Allocate(size_t size, int32_t alignment, const char*, int32_t, vix::CMemoryManager*) override {
    return Allocate(size, alignment);
  }
  void* Allocate(size_t size, int32_t alignment) override {
    void* block = size <= kMaxZoneRequest ? mpZone->Allocate(static_cast<uint32_t>(size), 0, alignment) : nullptr;
    return block != nullptr || size == 0 ? block : Grow(size, alignment);
  }
  // Empties the zone and frees the outgrown buffers.
  void Clear() override;
  // The bytes the zone spans now.
  uint32_t GetCapacity() const { return mpZone->GetSize(); }

private:
  static constexpr size_t kMaxZoneRequest = 0x7fffffff;
  void* Grow(size_t size, int32_t alignment);
  // Frees the heap buffers chained behind the given one.
  static void FreeChain(void* buffer);

  vix::CFrameZone* mpZone;
  // The newest heap buffer (null before the first growth); each heap buffer
  // starts with the address of the one before it.
  void* mpHeapBuffer = nullptr;
};

class Renderer {
public:
  // The queue's first buffer; the queue grows past it when a frame needs.
  static constexpr uint32_t kFrameZoneSize = 1048576;

  explicit Renderer(GfxTarget* target);
  // Releases the queue list and the frame zone's buffer.
  virtual ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  RenderQueueList::Node* QueueRenderable(IRenderable* renderable);
  void DrawQueue();
  void ResetQueue();
  int32_t GetQueueSize() const { return mpQueueList->GetCount(); }

  // Allocates a renderable of type T from the queue's zone, constructs and
  // queues it; the caller fills it before DrawQueue.
  template <class T> T* QueueRenderableOfType();
  CGlyphsRenderable* QueueGlyphsRenderable() { return QueueRenderableOfType<CGlyphsRenderable>(); }
  CModelRenderable* QueueModelRenderable() { return QueueRenderableOfType<CModelRenderable>(); }
  CallbackRenderable* QueueCallbackRenderable() { return QueueRenderableOfType<CallbackRenderable>(); }
  CBoxRenderable* QueueBoxRenderable() { return QueueRenderableOfType<CBoxRenderable>(); }

  void SetCurrentObject(uintptr_t tag) { mCurrentObject = tag; }
  void ClearCurrentObject() { mCurrentObject = 0; }
  uintptr_t GetCurrentObject() const { return mCurrentObject; }
  uintptr_t GetDrawnObject() const { return mDrawnObject; }

  GfxTarget* GetTarget() const { return mpTarget; }
  // For renderers made before their target exists.
  void SetTarget(GfxTarget* target) { mpTarget = target; }
  RenderFrameInfo& GetFrameInfo() { return mFrameInfo; }
  const RenderFrameInfo& GetFrameInfo() const { return mFrameInfo; }
  RenderQueueList& GetQueueList() const { return *mpQueueList; }
  CameraData* GetCameraData() const { return mpCameraData; }
  void SetCameraData(CameraData* camera) { mpCameraData = camera; }
  vix::CPerformanceItem* GetPerformanceItem() const { return mpPerformanceItem; }
  void SetPerformanceItem(vix::CPerformanceItem* item) { mpPerformanceItem = item; }

  // The kind operations.
  virtual void RenderReserved(const IRenderable& renderable) const = 0;
  virtual void RenderBox(const CBoxRenderable& renderable) const = 0;
  virtual void RenderModel(const CModelRenderable& renderable) const = 0;
  virtual void RenderFrustum(const FrustumRenderable& renderable) const = 0;
  virtual void RenderSphere(const SphereRenderable& renderable) const = 0;
  virtual void RenderGlyphs(const CGlyphsRenderable& renderable) const = 0;
  virtual void RenderCallback(const CallbackRenderable& renderable) const = 0;
  virtual uint32_t Query(uintptr_t, uintptr_t, uintptr_t, uintptr_t) const { return 0; }

protected:
  // Drawing shared by renderers. A box as the axes of its world matrix, in
  // the default 3D material.
  void DrawBoxAxes(const CBoxRenderable& renderable) const;
  // A model's cluster in white at its world matrix, rigid and skinned models
  // alike lit by the lights of the renderable's mask: a draw without a mask
  // binds no lights, and worlds have no ambient term.
  void DrawLitModel(const CModelRenderable& renderable) const;

private:
  // Allocation from the queue list's zone, which is this renderer's frame
  // zone: a direct call into the frame zone's fast path, growing the zone
  // when it is full.
  void* AllocateQueued(size_t size, size_t alignment) {
    void* pret = mFrameZoneManager.Allocate(size, static_cast<int32_t>(alignment));
    VIX_ASSERT(pret != 0);
    return pret;
  }

  GfxTarget* mpTarget;
  RenderFrameInfo mFrameInfo;
  RadixSort mRadixSort;
  uintptr_t mCurrentObject = 0;
  uintptr_t mDrawnObject = 0;
  CameraData* mpCameraData = nullptr;
  vix::CPerformanceItem* mpPerformanceItem = nullptr;
  uint8_t* mpFrameBuffer = nullptr;
  vix::CFrameZone mFrameZone;
  RenderQueueZoneManager mFrameZoneManager{&mFrameZone};
  std::unique_ptr<RenderQueueList> mpQueueList;
};

// A display query of the renderable unit; false in this system.
bool QueryDisplayFlag();

template <class T> T* Renderer::QueueRenderableOfType() {
  vix::MemoryTag tag("QueueRenderable");
  T* renderable = new (AllocateQueued(sizeof(T), alignof(T))) T;
  void* node = AllocateQueued(sizeof(RenderQueueList::Node), alignof(RenderQueueList::Node));
  mpQueueList->Link(static_cast<RenderQueueList::Node*>(node), renderable, mCurrentObject);
  return renderable;
}

} // namespace vix::lev2
