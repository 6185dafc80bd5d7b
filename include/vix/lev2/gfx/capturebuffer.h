// Pixels read back from an offscreen target.
#pragma once

#include <cstddef>

namespace vix::lev2 {

class CaptureBuffer {
public:
  CaptureBuffer() = default;
  ~CaptureBuffer();
  CaptureBuffer(const CaptureBuffer&) = delete;
  CaptureBuffer& operator=(const CaptureBuffer&) = delete;

  void SetWidth(int w) { miWidth = w; }
  void SetHeight(int h) { miHeight = h; }
  int GetWidth() const { return miWidth; }
  int GetHeight() const { return miHeight; }
  int GetFormat() const { return meFormat; }
  void* GetData() const { return mpData; }

  // Bytes per pixel: formats 0 (8-bit RGBA) and 3 (one 32-bit float) 4,
  // 1 8, 2 (four 32-bit floats) 16; any other format stops the program.
  int GetStride() const;
  // Keeps the data when the format is unchanged and the data exists in the
  // size of the current area; otherwise stores the format and reallocates
  // width x height x stride bytes (no data for a zero area).
  void SetFormat(int format);
  // The length must be the whole capture.
  void CopyData(const void* source, int length);

private:
  int meFormat = 0;
  int miWidth = 0;
  int miHeight = 0;
  void* mpData = nullptr;
  size_t miDataBytes = 0;
};

} // namespace vix::lev2
