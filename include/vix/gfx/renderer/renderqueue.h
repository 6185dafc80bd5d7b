// The render queue: a singly linked list of nodes taken from a frame zone,
// pushed at the head, exported head first for sorting and dropped as a whole
// by clearing the zone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vix {
class IZoneManager;
}

namespace vix::lev2 {

class IRenderable;
class Renderer;

class RenderQueueList {
public:
  struct Node {
    IRenderable* mpRenderable;
    uintptr_t mObjectTag; // the renderer's current object tag when queued
    Node* mpNext;         // the node pushed before this one
  };

  // Without a zone the list allocates from the current memory manager's
  // frame zone and Reset clears nothing.
  explicit RenderQueueList(vix::IZoneManager* zone);

  vix::IZoneManager& GetZone() const;
  // Takes a node from the zone and links it at the head.
  Node* Push(IRenderable* renderable, const Renderer& renderer);
  // Fills a node already taken from this list's zone and links it at the head.
  Node* Link(Node* node, IRenderable* renderable, uintptr_t objectTag) {
    node->mpRenderable = renderable;
    node->mObjectTag = objectTag;
    node->mpNext = mpHead;
    mpHead = node;
    ++miCount;
    return node;
  }
  // Writes the node pointers into out, most recently pushed first; out holds
  // at least GetCount() entries.
  void ExportToArray(Node** out) const;
  void Reset();
  // Allocation from the list's zone (stops the program when it fails).
  void* Allocate(size_t size, int32_t alignment);

  Node* GetHead() const { return mpHead; }
  int32_t GetCount() const { return miCount; }

private:
  Node* mpHead = nullptr;
  vix::IZoneManager* mpZone = nullptr;
  int32_t miCount = 0;
};

} // namespace vix::lev2
