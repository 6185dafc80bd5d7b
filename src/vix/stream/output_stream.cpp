/*
 * Two writers append raw bytes to a string: the fixed one refuses a write that does not fit whole,
 * the resizable one grows its target.
 */
#include "vix/stream/output_stream.h"

namespace vix::stream {

StringOutputStream::StringOutputStream(char* buffer, uint32_t* length, size_t capacity)
    : mString(buffer, capacity + 1, length) {}

bool StringOutputStream::Write(const void* data, int size) {
  if (size < 0 || mString.capacity() - mString.length() < size_t(size))
    return false;
  mString += PieceString(static_cast<const char*>(data), size_t(size));
  return true;
}

bool ResizableStringOutputStream::Write(const void* data, int size) {
  // A zero or negative size appends nothing yet still succeeds.
  if (size > 0)
    mpString->Append(PieceString(static_cast<const char*>(data), size_t(size)));
  return true;
}

} // namespace vix::stream
