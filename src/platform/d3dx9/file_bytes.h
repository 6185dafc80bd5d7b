// Whole-file reads and writes for the image and effect loaders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::dxx {

// Largest file the loaders read.
constexpr size_t kMaxFileBytes = size_t{1} << 30;

// Read the whole file; false with an "ERROR: " line when it cannot be opened
// or read, or is larger than kMaxFileBytes.
bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes);
bool WriteFileBytes(const char* path, const std::vector<uint8_t>& bytes);

} // namespace plat::dxx
