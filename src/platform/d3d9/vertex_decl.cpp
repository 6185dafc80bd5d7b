/*
 * Maps each attribute location to the first element that feeds it, once at construction, so
 * ElementFor is a table lookup.
 */
#include "platform/d3d9/vertex_decl.h"

namespace plat::gfx {

VertexDecl::VertexDecl(Device* device, const VertexElement* elements, uint32_t count)
    : Resource(device), mElements(elements, elements + count) {
  for (int8_t& b : mByLocation) {
    b = -1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (elements[i].type == DeclType::Unused) {
      continue;
    }
    int loc = AttributeLocation(elements[i].usage, elements[i].usageIndex);
    // The first element to claim a location keeps it; a later duplicate stays in mElements but
    // feeds nothing.
    if (loc >= 0 && mByLocation[loc] < 0) {
      mByLocation[loc] = static_cast<int8_t>(i);
      mMask |= 1u << loc;
    }
  }
}

const VertexElement* VertexDecl::ElementFor(int location) const {
  if (location < 0 || location >= kAttributeCount || mByLocation[location] < 0) {
    return nullptr;
  }
  return &mElements[static_cast<size_t>(mByLocation[location])];
}

} // namespace plat::gfx
