/*
 * Keeps queued renderables in a linked list whose nodes come from a zone and are dropped together
 * by Reset, never one by one.
 */
#include "vix/gfx/renderer/renderqueue.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/assert.h"
#include "vix/mem/memmanager.h"

namespace vix::lev2 {

RenderQueueList::RenderQueueList(vix::IZoneManager* zone) : mpZone(zone) { Reset(); }

// Without a zone of its own, the list borrows the memory manager's frame zone.
vix::IZoneManager& RenderQueueList::GetZone() const {
  if (mpZone != nullptr)
    return *mpZone;
  return *vix::GetCurrentMemoryManager()->GetFrameZoneManager();
}

void* RenderQueueList::Allocate(size_t size, int32_t alignment) {
  void* pret = GetZone().Allocate(size, alignment);
  VIX_ASSERT(pret != 0);
  return pret;
}

RenderQueueList::Node* RenderQueueList::Push(IRenderable* renderable, const Renderer& renderer) {
  // Nodes hold pointers: allocated at their own alignment, not 4 bytes.
  Node* node = static_cast<Node*>(Allocate(sizeof(Node), alignof(Node)));
  return Link(node, renderable, renderer.GetCurrentObject());
}

// The caller's array must have room for GetCount() pointers.
void RenderQueueList::ExportToArray(Node** out) const {
  for (Node* node = mpHead; node != nullptr; node = node->mpNext)
    *out++ = node;
}

void RenderQueueList::Reset() {
  mpHead = nullptr;
  miCount = 0;
  // The borrowed frame zone is left alone, since other users may have memory in it.
  if (mpZone != nullptr)
    mpZone->Clear();
}

} // namespace vix::lev2
