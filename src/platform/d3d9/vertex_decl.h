// A vertex declaration: the elements of the vertex streams and the attribute
// location each one feeds (by usage and usage index, see AttributeLocation).
// Elements may overlap. Elements whose usage has no location are kept but feed
// nothing.
#pragma once

#include "platform/heap_allocator.h"

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class VertexDecl final : public Resource {
public:
  const HeapVector<VertexElement>& Elements() const { return mElements; }
  // Bit l set when some element feeds attribute location l.
  uint32_t AttributeMask() const { return mMask; }
  // The element that feeds location l, or null.
  const VertexElement* ElementFor(int location) const;

private:
  friend class Device;
  VertexDecl(Device* device, const VertexElement* elements, uint32_t count);

  HeapVector<VertexElement> mElements;
  int8_t mByLocation[kAttributeCount];
  uint32_t mMask = 0;
};

} // namespace plat::gfx
