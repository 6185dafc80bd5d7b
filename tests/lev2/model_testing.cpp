#include "model_testing.h"

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"

#include <fstream>
#include <sstream>

namespace modeltest {

void EnsureLoaderTarget() {
  using namespace vix::lev2;
  if (GfxEnv::GetRef()->GetLoaderTarget() != nullptr)
    return;
  vix::rtti::Class* saved = GfxEnv::GetTargetClass();
  GfxEnv::SetTargetClass(GfxTargetDummy::GetClassStatic());
  // Lives as long as the program, as the game's window does.
  static GfxBuffer* sBuffer = new GfxBuffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "modelloader");
  GfxEnv::GetRef()->SetLoaderTarget(sBuffer);
  GfxEnv::SetTargetClass(saved);
}

std::vector<unsigned char> BuildFromText(const std::string& text) {
  std::istringstream in(text);
  vixtools::XgmModelDesc model;
  std::string error;
  EXPECT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
  return vixtools::BuildModel(model);
}

std::string WriteModelBytes(const std::vector<unsigned char>& bytes) {
  static const vixtest::TempFolder sFolder;
  static int sCount = 0;
  const std::string full = sFolder / ("model" + std::to_string(sCount++) + ".xgm");
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return full;
}

bool LoadBytes(vix::lev2::XgmModel& model, const std::vector<unsigned char>& bytes, std::string* output) {
  EnsureLoaderTarget();
  const std::string full = WriteModelBytes(bytes);
  vix::lev2::XgmModelLoader loader;
  testing::internal::CaptureStdout();
  const bool ok = loader.LoadAsset(&model, vix::file::Path(full.c_str()));
  const std::string printed = testing::internal::GetCapturedStdout();
  if (output != nullptr)
    *output = printed;
  return ok;
}

void RecordingApplicator::ApplyToTarget(vix::lev2::GfxTarget*) {
  applied.emplace_back(mpItem->GetMatrices(), mpItem->GetMatrices() + mpItem->GetNumMatrices());
}

void ModelTestMaterial::BindMaterialInstItem(vix::lev2::XgmMaterialInstItem* item) const {
  ++miBinds;
  auto* block = vix::rtti::downcast<vix::lev2::XgmMaterialInstItemMatrixBlock*>(item);
  if (mbGiveApplicator) {
    mApplicator.mpItem = block;
    item->SetApplicator(&mApplicator);
  }
}

void ModelTestMaterial::UnBindMaterialInstItem(vix::lev2::XgmMaterialInstItem*) const { ++miUnbinds; }

} // namespace modeltest

VIX_RTTI_IMPLEMENT(modeltest::ModelTestMaterial, "ModelTestMaterial");
VIX_RTTI_IMPLEMENT(modeltest::RecordingApplicator, "ModelTestRecordingApplicator");
