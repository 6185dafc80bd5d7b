/*
 * Provides the basics for reading chunk files: integers, strings out of a table, and an allocator
 * that serves only the name "data".
 */
#include "vix/file/chunkfile.h"

namespace vix {
namespace chunkfile {

const char* const kmagic = "chkf";

int32_t ReadInt(CFile& file, bool& failed) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  if (file.Read(bytes, 4) != EFEC_FILE_OK) {
    // The flag is set but never cleared here, so a caller can read several values and test it
    // once.
    failed = true;
    return 0;
  }
  // Least significant byte first, whatever the host's own order: bytes 01 02 00 00 give 513.
  return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                              uint32_t(bytes[3]) << 24);
}

const char* StringAt(const char* table, int32_t length, int32_t index) {
  const int32_t mistrtablen = length;
  const char* mpstrtab = table;
  VIX_ASSERT(index<mistrtablen);
  VIX_ASSERT(mpstrtab);
  VIX_ASSERT(index>=0);
  const char* text = mpstrtab + index;
  VIX_ASSERT(std::memchr(text, 0, size_t(mistrtablen - index)) != nullptr);
  return text;
}

} // namespace chunkfile

void* NavChunkAllocator::Allocate(const PoolString& name, int length) {
  if (name == AddPooledString("data"))
    return new unsigned char[size_t(length)];
  return nullptr;
}

} // namespace vix
