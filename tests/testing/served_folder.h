// A temporary folder served as "data://" for the whole test program: made
// and registered on first use, removed with everything in it when the
// program ends.
#pragma once

#include "testing/temp_folder.h"

#include "vix/file/file_env.h"

namespace vixtest {

inline const TempFolder& ServedDataFolder() {
  static const TempFolder sFolder;
  static const bool sServed = [] {
    vix::SFileDevContext data;
    data.SetFilesystemBase(sFolder.Path() + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    return true;
  }();
  (void)sServed;
  return sFolder;
}

} // namespace vixtest
