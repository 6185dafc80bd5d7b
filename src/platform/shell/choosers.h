// File and folder choosers for tools. No dialog exists on this platform: both
// choosers report that the user cancelled.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Asks for a file to open. `filter` holds zero-terminated name/pattern pairs
// ended by an extra zero byte; `fileName` (of `fileNameSize` bytes) holds the
// previous choice on entry and the new one on success. False when cancelled.
bool ChooseFileToOpen(const char* filter, char* fileName, size_t fileNameSize,
                      const char* defaultExtension);

// Asks for a folder under the given title. False when cancelled; `folder` is
// left untouched then.
bool ChooseFolder(const std::string& title, std::string& folder);

} // namespace plat
