// Shared by the chunk-file format targets: whether an input's container is one
// the chunk-file reader reads without stopping, so that fuzzing reaches the
// records of the format (fuzz_chunkfile covers the container itself).
#pragma once

#include "fuzz_stop.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace vixfuzz {

inline int32_t ContainerIntAt(const uint8_t* data, size_t offset) {
  int32_t value;
  std::memcpy(&value, data + offset, 4);
  return value;
}

// True for a well-formed container: magic, string table, the file type, at
// most 16 uniquely named chunks, only the two named chunks with bytes, every
// payload inside the input.
inline bool ContainerIsSound(const uint8_t* data, size_t size, const char* type, const char* first,
                             const char* second) {
  if (size < 16 || std::memcmp(data, "chkf", 4) != 0)
    return false;
  const int64_t S = ContainerIntAt(data, 4);
  if (S <= 0 || 16 + S > int64_t(size))
    return false;
  const char* table = reinterpret_cast<const char*>(data + 8);
  const auto text = [&](int32_t offset) -> const char* {
    if (offset < 0 || offset >= S || std::memchr(table + offset, 0, size_t(S - offset)) == nullptr)
      return nullptr;
    return table + offset;
  };
  const char* filetype = text(ContainerIntAt(data, size_t(8 + S)));
  if (filetype == nullptr || std::strcmp(filetype, type) != 0)
    return false;
  const int64_t N = ContainerIntAt(data, size_t(12 + S));
  if (N < 0 || N > 16 || 16 + S + 12 * N > int64_t(size))
    return false;
  int64_t payload = 16 + S + 12 * N;
  std::set<std::string> names;
  for (int64_t i = 0; i < N; ++i) {
    const size_t record = size_t(16 + S + 12 * i);
    const char* name = text(ContainerIntAt(data, record));
    const int64_t length = ContainerIntAt(data, record + 8);
    if (name == nullptr || length < 0 || !names.insert(name).second)
      return false;
    if (length > 0 && std::strcmp(name, first) != 0 && std::strcmp(name, second) != 0)
      return false;
    payload += length;
  }
  return payload <= int64_t(size);
}

// Writes the input to `path` for the format's reader when its container is
// sound (as above); false, and the input passed over, when it is not or the
// file cannot be written.
inline bool WriteSoundContainer(const std::string& path, const uint8_t* data, size_t size,
                                const char* type, const char* first, const char* second) {
  return ContainerIsSound(data, size, type, first, second) && WriteInputFile(path, data, size);
}

} // namespace vixfuzz
