/*
 * Lays out and holds the raw memory for one instance's data; what lives in it is constructed and
 * destructed by the callers.
 */
#include "pkg/chsm/datablock.h"

namespace vix {

unsigned DataBlock::Layout::Allocate(unsigned bytes, unsigned alignment) {
  if (alignment > miAlignment)
    miAlignment = alignment;
  // Rounds up to the alignment, which must not be zero: size 5, alignment 4 gives (5 + 3) / 4 * 4
  // = 8.
  const unsigned offset = (miSize + alignment - 1) / alignment * alignment;
  miSize = offset + bytes;
  return offset;
}

DataBlock::DataBlock(size_t size)
    : mpData(static_cast<unsigned char*>(::operator new[](size, kBlockAlignment))), miSize(size) {}

DataBlock::~DataBlock() { ::operator delete[](mpData, kBlockAlignment); }

} // namespace vix
