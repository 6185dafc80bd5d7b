/*
 * Owns a block of pixel memory sized by width, height and format; SetFormat must allocate it
 * before CopyData fills it.
 */
#include "vix/lev2/gfx/capturebuffer.h"

#include "vix/kernel/assert.h"

#include <cstring>

namespace vix::lev2 {

CaptureBuffer::~CaptureBuffer() { delete[] static_cast<char*>(mpData); }

int CaptureBuffer::GetStride() const {
  switch (meFormat) {
  case 0:
  case 3:
    return 4;
  case 1:
    return 8;
  case 2:
    return 16;
  default:
    VIX_ASSERT(false);
  }
}

void CaptureBuffer::SetFormat(int format) {
  const int area = miWidth * miHeight;
  // Comparing byte sizes too catches a changed width or height.
  if (format == meFormat && mpData != nullptr &&
      miDataBytes == size_t(area) * size_t(GetStride()))
    return;
  meFormat = format;
  delete[] static_cast<char*>(mpData);
  mpData = nullptr;
  miDataBytes = 0;
  if (area != 0) {
    // Uses the new format: 64 by 64 in format 1 takes 4096 * 8 = 32768 bytes.
    miDataBytes = size_t(area) * size_t(GetStride());
    mpData = new char[miDataBytes];
  }
}

void CaptureBuffer::CopyData(const void* source, int length) {
  const int isize = length;
  const int icapsize = GetStride() * miWidth * miHeight;
  VIX_ASSERT(isize == icapsize);
  if (length > 0)
    std::memcpy(mpData, source, size_t(length));
}

} // namespace vix::lev2
