// The sample world's checks read data/ as the game does: "data://" and
// "lev2://" both serve the data folder the build generated, through one
// headless window whose target loads textures and models.
#pragma once

#include "gfx/dx_window.h"

#include "vix/file/file_env.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace datacheck {

inline const std::string kData = VIX_SAMPLE_DATA;

inline vixtest::DxWindow& Window() {
  static vixtest::DxWindow sWindow = [] {
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
    vixtest::DxWindow made = vixtest::MakeDxWindow(64, 48, "data check");
    vixtest::UseEngineShaders(made.window, kData);
    vix::SFileDevContext data;
    data.SetFilesystemBase(kData);
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    vix::CFileEnv::RegisterUrlBase("lev2://", data);
    return made;
  }();
  return sWindow;
}

// Runs `load` and answers what it printed.
inline std::string Printed(const std::function<void()>& load) {
  testing::internal::CaptureStdout();
  load();
  return testing::internal::GetCapturedStdout();
}

// True when the text holds an error or warning line.
inline bool Complains(const std::string& printed) {
  return printed.find("ERROR: ") != std::string::npos || printed.find("WARNING: ") != std::string::npos;
}

// The files under data/<folder> with the extension, as paths relative to
// data/ without the extension, sorted.
inline std::vector<std::string> DataFiles(const std::string& folder, const std::string& extension) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  const fs::path root(kData);
  if (!fs::exists(root / folder))
    return names;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != extension)
      continue;
    std::string name = fs::relative(entry.path(), root).generic_string();
    names.push_back(name.substr(0, name.size() - extension.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace datacheck
