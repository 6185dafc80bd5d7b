// A temporary folder served as "data://" for the whole test program: made and
// registered on the first call, removed when the program ends.
#pragma once

#include "testing/temp_folder.h"
#include "vix/file/file_env.h"

#include <string>

namespace vixtest {

// The folder with a trailing slash.
inline const std::string& ServedDataFolder() {
  static TempFolder sFolder;
  static const std::string sPath = [] {
    const std::string path = sFolder.Path() + "/";
    vix::SFileDevContext data;
    data.SetFilesystemBase(path);
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    return path;
  }();
  return sPath;
}

} // namespace vixtest
