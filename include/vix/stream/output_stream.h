// Byte output streams: the same writer fills a fixed buffer or a growing
// string. Write returns true when every byte was taken.
#pragma once

#include "vix/kernel/string_views.h"
#include "vix/stream/resizable_string.h"

#include <cstddef>
#include <cstdint>

namespace vix::stream {

class IOutputStream {
public:
  virtual bool Write(const void* data, int size) = 0;
  virtual ~IOutputStream() = default;
};

// Appends to a caller's buffer of capacity + 1 bytes (the text, always
// terminated) and its length word. A write that does not fit whole is
// refused whole: nothing is cut.
class StringOutputStream : public IOutputStream {
public:
  StringOutputStream(char* buffer, uint32_t* length, size_t capacity);

  bool Write(const void* data, int size) override;

private:
  WritableString mString;
};

// Appends to a ResizableString the caller owns; never refuses.
class ResizableStringOutputStream : public IOutputStream {
public:
  explicit ResizableStringOutputStream(ResizableString& target) : mpString(&target) {}

  bool Write(const void* data, int size) override;

private:
  ResizableString* mpString;
};

} // namespace vix::stream
