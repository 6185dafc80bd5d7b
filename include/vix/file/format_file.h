// The engine formatter (vix/kernel/format.h) writing into an open file: every
// produced byte goes through the file's device write operation.
#pragma once

#include "vix/file/file.h"

#include <cstdarg>
#include <cstdint>

namespace vix {

// Returns the number of bytes written successfully.
int32_t FormatToFileV(CFile& file, const char* format, va_list args);
int32_t FormatToFile(CFile& file, const char* format, ...);

} // namespace vix
