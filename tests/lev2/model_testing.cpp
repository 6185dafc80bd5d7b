/*
 * Turns text descriptions into model files and loads them through the engine's own loader, and
 * implements the material and applicator that record how they are used. BuildFromText makes the
 * bytes; LoadBytes readies the Direct3D window, writes the bytes to a temporary file and loads
 * that.
 */
#include "model_testing.h"

#include "lev2_dx_window.h"

#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"

#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxenv.h"

#include "platform/d3d9/swap_chain.h"

#include <fstream>
#include <sstream>

namespace modeltest {

vixtest::DxWindow& EnsureLoaderTarget() {
  // The start-up's class link fills the basic material's technique maps.
  vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
  // The engine's shaders through the program's Direct3D window: the basic
  // material's shader is loaded once per program, so every model test loads
  // it there.
  return vixtest::Lev2DxWindow();
}

std::vector<unsigned char> BuildFromText(const std::string& text) {
  std::istringstream in(text);
  vixtools::XgmModelDesc model;
  std::string error;
  // A parse error fails the test without stopping it, as a fatal assertion cannot be used in a
  // function that returns a value.
  EXPECT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
  return vixtools::BuildModel(model);
}

std::string WriteModelBytes(const std::vector<unsigned char>& bytes) {
  static const vixtest::TempFolder sFolder;
  static int sCount = 0;
  const std::string full = sFolder / ("model" + std::to_string(sCount++) + ".xgm");
  // The stream closes on return, so the file is complete before the caller opens it.
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return full;
}

bool LoadBytes(vix::lev2::XgmModel& model, const std::vector<unsigned char>& bytes, std::string* output) {
  EnsureLoaderTarget();
  const std::string full = WriteModelBytes(bytes);
  vix::lev2::XgmModelLoader loader;
  // Captures cannot be nested, so callers must not hold one of their own.
  testing::internal::CaptureStdout();
  const bool ok = loader.LoadAsset(&model, vix::file::Path(full.c_str()));
  const std::string printed = testing::internal::GetCapturedStdout();
  if (output != nullptr)
    *output = printed;
  return ok;
}

void RecordingApplicator::ApplyToTarget(vix::lev2::GfxTarget*) {
  // Copies the matrices, one entry per call, so later animation cannot change what was recorded.
  applied.emplace_back(mpItem->GetMatrices(), mpItem->GetMatrices() + mpItem->GetNumMatrices());
}

void ModelTestMaterial::BindMaterialInstItem(vix::lev2::XgmMaterialInstItem* item) const {
  ++miBinds;
  auto* block = vix::rtti::downcast<vix::lev2::XgmMaterialInstItemMatrixBlock*>(item);
  if (mbGiveApplicator) {
    // The material has one applicator, so each bind points it at the newest item.
    mApplicator.mpItem = block;
    item->SetApplicator(&mApplicator);
  }
}

void ModelTestMaterial::UnBindMaterialInstItem(vix::lev2::XgmMaterialInstItem*) const { ++miUnbinds; }

} // namespace modeltest

VIX_RTTI_IMPLEMENT(modeltest::ModelTestMaterial, "ModelTestMaterial");
VIX_RTTI_IMPLEMENT(modeltest::ModelPlainMaterial, "ModelPlainMaterial");
VIX_RTTI_IMPLEMENT(modeltest::RecordingApplicator, "ModelTestRecordingApplicator");
