#include "ent_gfx_testing.h"

#include "model_description.h"
#include "testing/temp_folder.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace enttest {
namespace {

// A square of one cluster: x and y from x0 to x0 + 2 and -1 to 1, z = 0.
std::string EntSquareCluster(float x0) {
  std::string text = "cluster EVTXSTREAMFMT_V12N12B12T8C4\n";
  const float corners[4][2] = {{x0, -1}, {x0 + 2, -1}, {x0 + 2, 1}, {x0, 1}};
  for (const auto& c : corners)
    text += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0 0 0 -1 0 1 0 0 0 i:-1\n";
  return text + "group EPRIM_TRIANGLES 0 2 1 0 3 2\n";
}

void WriteEntModel(const vixtest::TempFolder& folder, const std::string& name, const std::string& text) {
  std::istringstream in(text);
  vixtools::XgmModelDesc model;
  std::string error;
  ASSERT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
  const std::vector<unsigned char> bytes = vixtools::BuildModel(model);
  std::ofstream out(folder / (name + ".xgm"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace

vixtest::DxWindow& EntDxWindow() {
  static vixtest::DxWindow sWindow = [] {
    vixtest::DxWindow window = vixtest::MakeDxWindow(64, 48, "entity drawing");
    vixtest::UseEngineShaders(window.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    return window;
  }();
  // A null target made since (the queueing tests make some) points the
  // shader folder at its own shaders the first time: point it back.
  vix::lev2::RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
  return sWindow;
}

void ServeEntModels() {
  // The start-up's class link fills the basic material's technique maps.
  vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
  static const vixtest::TempFolder sFolder;
  static const bool sServed = [] {
    const std::string material = "material solid MaterialBasic\ntechnique /modvtx EBLENDING_OFF\n";
    WriteEntModel(sFolder, "quad", material + "mesh quad\nsubmesh solid\n" + EntSquareCluster(-1));
    WriteEntModel(sFolder, "pair", material + "mesh left\nsubmesh solid\n" + EntSquareCluster(-3) +
                                       "mesh right\nsubmesh solid\n" + EntSquareCluster(1));
    vix::SFileDevContext models;
    models.SetFilesystemBase(sFolder.Path() + "/");
    models.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("entmodel://", models);
    return true;
  }();
  (void)sServed;
}

} // namespace enttest
