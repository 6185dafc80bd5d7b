#include "model_testing.h"

#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/file/file_env.h"

#include <fstream>
#include <sstream>

namespace modeltest {

void EnsureLoaderTarget() {
  using namespace vix::lev2;
  // A window target another test left loads buffers onto its device, where
  // the tests cannot read them: the null target takes over.
  GfxTarget* current = GfxEnv::GetRef()->GetLoaderTarget();
  if (current != nullptr && GfxTargetDummy::GetClassStatic()->Cast(current))
    return;
  // The null target's shaders, as the game's start-up gives them before the
  // loading target makes its default materials; the buffer lives as long as
  // the program, as the game's window does.
  static GfxBuffer* sBuffer = [] {
    vix::SFileDevContext lev2;
    lev2.SetFilesystemBase(std::string(VIX_TEST_DATA_DIR) + "/../../data/");
    lev2.mbPrependFilesystemBase = true;
    if (!vix::CFileEnv::IsUrlBaseRegistered("lev2://"))
      vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
    RegisterShaderUrlBase("shaders\\dummy\\", "fxml");
    vix::rtti::Class* saved = GfxEnv::GetTargetClass();
    GfxEnv::SetTargetClass(GfxTargetDummy::GetClassStatic());
    auto* buffer = new GfxBuffer(nullptr, 0, 0, 8, 8, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "modelloader");
    buffer->GetContext();
    GfxEnv::SetTargetClass(saved);
    return buffer;
  }();
  GfxEnv::GetRef()->SetLoaderTarget(sBuffer);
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
