// Drawing generated models in the generators' tests: one headless Direct3D
// window over the engine's shaders, the build's fixture folder served as
// "data://", and a frame drawn as the game's renderer draws models (the
// basic material lit by a head light along the view).
#pragma once

#include "gfx/dx_window.h"
#include "testing/light_testing.h"
#include "testing/test_renderer.h"

#include "vix/file/file_env.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gentest {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kClear = 0xFF000000u;

// The window, made once; "data://" is the folder of the build's fixtures.
inline vixtest::DxWindow& Window() {
  static vixtest::DxWindow sWindow = [] {
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
    vixtest::DxWindow made = vixtest::MakeDxWindow(kW, kH, "generators");
    vixtest::UseEngineShaders(made.window, VIX_ENGINE_DATA);
    vix::SFileDevContext data;
    data.SetFilesystemBase(std::string(VIX_GENERATED_FIXTURES) + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    return made;
  }();
  return sWindow;
}

// Loads "data://<name>.xgm" through the model loader.
inline bool LoadModel(vix::lev2::XgmModel& model, const std::string& name) {
  Window();
  vix::lev2::XgmModelLoader loader;
  testing::internal::CaptureStdout();
  const bool ok = loader.LoadAsset(&model, vix::file::Path(("data://" + name + ".xgm").c_str()));
  testing::internal::GetCapturedStdout();
  return ok && model.GetNumMeshes() > 0;
}

// A camera at `eye` looking at `target`, 60 degrees high, for the window.
inline vix::lev2::CameraData Look(const vix::TVector3<float>& eye, const vix::TVector3<float>& target,
                                  const vix::TVector3<float>& up) {
  vix::lev2::CameraData camera;
  camera.SetGfxTarget(Window().target);
  camera.SetView(eye, target, up, 1.0f, 1000.0f, 60.0f);
  camera.CalcMatrices();
  return camera;
}

// One frame of the instance seen by the camera; its pixels, rows from the top.
class Frame {
public:
  Frame(vix::lev2::XgmModelInst& inst, vix::lev2::CameraData& camera) : mCamera(camera) {
    vix::lev2::GfxTargetDX* target = Window().target;
    target->SetViewport(0, 0, kW, kH);
    vixtest::DrawModelFrame(target, inst, camera, nullptr, vix::TVector4<float>(0, 0, 0, 1),
                            [&] { mPixels = vixtest::BackBufferPixels(kW, kH); });
    vix::lev2::CFontMan::Reset(target);
  }

  // The pixel where the world point shows.
  uint32_t At(float x, float y, float z) const {
    vix::TVector4<float> clip = vix::TVector4<float>(x, y, z, 1.0f).Transform(mCamera.GetVPMatrix());
    clip.PerspectiveDivide();
    const int px = int((clip.x * 0.5f + 0.5f) * float(kW));
    const int py = int((0.5f - clip.y * 0.5f) * float(kH));
    if (px < 0 || py < 0 || px >= kW || py >= kH)
      return 0;
    return mPixels[size_t(py) * kW + size_t(px)];
  }
  const std::vector<uint32_t>& Pixels() const { return mPixels; }

private:
  vix::lev2::CameraData& mCamera;
  std::vector<uint32_t> mPixels;
};

inline int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
// The colour's strongest part clearly above the other two.
inline bool Mostly(uint32_t pixel, int shift) {
  const int main = Channel(pixel, shift);
  return main > 64 && Channel(pixel, (shift + 8) % 24) < main / 2 && Channel(pixel, (shift + 16) % 24) < main / 2;
}
inline bool Red(uint32_t pixel) { return Mostly(pixel, 16); }
inline bool Green(uint32_t pixel) { return Mostly(pixel, 8); }
inline bool Blue(uint32_t pixel) { return Mostly(pixel, 0); }

} // namespace gentest
