/*
 * Writes formatted text to a CFile by giving the formatter a callback that passes on one byte per
 * Write call; the variadic function only wraps the va_list one.
 */
#include "vix/file/format_file.h"

#include "vix/file/file_dev.h"
#include "vix/kernel/format.h"

namespace vix {
namespace {

bool FileCallback(void* user, int32_t c) {
  if (c < 0)
    return false; // end of output: nothing to write
  const char byte = static_cast<char>(c);
  // A failed write is reported to the formatter as false.
  return static_cast<CFile*>(user)->Write(&byte, 1) == EFEC_FILE_OK;
}

} // namespace

int32_t FormatToFileV(CFile& file, const char* format, va_list args) {
  FormatSink sink{&FileCallback, 0, &file};
  return FormatToSink(format, args, sink);
}

int32_t FormatToFile(CFile& file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = FormatToFileV(file, format, args);
  va_end(args);
  return n;
}

} // namespace vix
