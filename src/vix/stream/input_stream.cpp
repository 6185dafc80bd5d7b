/*
 * Two readers share one contract: Read returns the number of bytes consumed, capped at what is
 * left, or -1 at the end, and a null buffer skips the bytes instead of copying them.
 */
#include "vix/stream/input_stream.h"

#include "vix/kernel/assert.h"

#include <algorithm>
#include <cstring>

namespace vix::stream {

FileInputStream::FileInputStream(const char* path) : mFile(path, EFM_READ) {}

int FileInputStream::Read(void* buffer, int size) {
  VIX_ASSERT(mFile.IsOpen());
  int length = 0;
  mFile.GetLength(length);
  const int remaining = length - mFile.GetUserPos();
  if (remaining <= 0)
    return -1;
  size = std::min(size, remaining);
  if (buffer == nullptr) {
    mFile.SeekFromCurrent(size);
    return size;
  }
  return mFile.Read(buffer, size) == EFEC_FILE_OK ? size : -1;
}

int StringInputStream::Read(void* buffer, int size) {
  // A zero or negative size becomes 0 bytes and so returns -1, just as an exhausted string does.
  const size_t n = std::min(size_t(std::max(size, 0)), mString.length());
  if (n == 0)
    return -1;
  if (buffer != nullptr)
    std::memcpy(buffer, mString.data(), n);
  mString = PieceString(mString.data() + n, mString.length() - n);
  return static_cast<int>(n);
}

} // namespace vix::stream
