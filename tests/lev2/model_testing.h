// Helpers of the model tests: model files written from modelwrite
// descriptions into a temporary folder, a loading target on the null
// back end, and a small material class that counts its initialisations.
#pragma once

#include "gfx/dx_window.h"
#include "model_description.h"
#include "render_test_support.h"
#include "testing/temp_folder.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/gfxmaterial_fx.h"
#include "vix/lev2/gfx/materialinst.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace modeltest {

// Records what a material-instance item hands it: the skinning matrices at
// each application.
class RecordingApplicator : public vix::rtti::RTTI<RecordingApplicator, vix::lev2::XgmMaterialInstApplicator> {
public:
  void ApplyToTarget(vix::lev2::GfxTarget*) override;

  const vix::lev2::XgmMaterialInstItemMatrixBlock* mpItem = nullptr;
  std::vector<std::vector<vix::TMatrix4<float>>> applied;
};

// An FX material made by class name from model files that loads no shader:
// it keeps the file's parameters, counts its pass-protocol calls and, when
// asked, gives skinning items an applicator.
class ModelTestMaterial : public vix::rtti::RTTI<ModelTestMaterial, vix::lev2::GfxMaterialFx> {
public:
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget* target) override {
    ++miInits;
    miParamsAtInit = GetParameters().size();
    mpInitTarget = target;
  }
  bool BeginPass(vix::lev2::GfxTarget*, int) override {
    ++miBeginPasses;
    return !mbDecline;
  }
  void EndPass(vix::lev2::GfxTarget*) override { ++miEndPasses; }
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext& ctx) override {
    ++miBeginBlocks;
    mLastContext = ctx;
    mLastLights = ctx.mpLightMask != nullptr ? *ctx.mpLightMask : vix::lev2::LightMask();
    return miPasses;
  }
  void EndBlock(vix::lev2::GfxTarget*) override { ++miEndBlocks; }
  void BindMaterialInstItem(vix::lev2::XgmMaterialInstItem* item) const override;
  void UnBindMaterialInstItem(vix::lev2::XgmMaterialInstItem* item) const override;

  int miInits = 0;
  size_t miParamsAtInit = 0;
  vix::lev2::GfxTarget* mpInitTarget = nullptr;
  int miPasses = 1;
  bool mbDecline = false;
  bool mbGiveApplicator = false;
  vix::lev2::RenderDrawContext mLastContext; // as handed to the last BeginBlock
  vix::lev2::LightMask mLastLights;          // the light mask it named, when it named one
  int miBeginBlocks = 0, miBeginPasses = 0, miEndPasses = 0, miEndBlocks = 0;
  mutable int miBinds = 0, miUnbinds = 0;
  mutable RecordingApplicator mApplicator;
};

// A registered material that is not an FX material: a model file may not
// name it.
class ModelPlainMaterial : public vix::rtti::RTTI<ModelPlainMaterial, vixtest::PlainMaterial> {};

// Makes the program's window target the loading target over the engine's
// shaders; gives the window.
vixtest::DxWindow& EnsureLoaderTarget();
// A pixel (0xAARRGGBB) of that window's back buffer, y from the top row.
inline uint32_t ModelWindowPixel(vix::lev2::GfxTargetDX* target, int x, int y) {
  return vixtest::TargetWindowPixel(target, x, y);
}

// The ".xgm" file of a modelwrite description; fails the test on a bad description.
std::vector<unsigned char> BuildFromText(const std::string& text);

// Writes the bytes under a fresh name in the test folder; the full file name.
std::string WriteModelBytes(const std::vector<unsigned char>& bytes);

// Loads the bytes through the loader; answers its result and, in `output`,
// what it printed.
bool LoadBytes(vix::lev2::XgmModel& model, const std::vector<unsigned char>& bytes, std::string* output = nullptr);

} // namespace modeltest
