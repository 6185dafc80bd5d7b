// Helpers of the model tests: model files written from modelwrite
// descriptions into a temporary folder, a loading target on the null
// back end, and a small material class that counts its initialisations.
#pragma once

#include "model_description.h"
#include "testing/temp_folder.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace modeltest {

// A material made by class name from model files.
class ModelTestMaterial : public vix::rtti::RTTI<ModelTestMaterial, vix::lev2::GfxMaterial> {
public:
  void ReservedHook() override {}
  void Init(vix::lev2::GfxTarget* target) override {
    ++miInits;
    mpInitTarget = target;
  }
  bool BeginPass(vix::lev2::GfxTarget*, int) override { return true; }
  void EndPass(vix::lev2::GfxTarget*) override {}
  int BeginBlock(vix::lev2::GfxTarget*, const vix::lev2::RenderDrawContext&) override { return 1; }
  void EndBlock(vix::lev2::GfxTarget*) override {}

  int miInits = 0;
  vix::lev2::GfxTarget* mpInitTarget = nullptr;
};

// Gives the graphics environment a loading target on the null back end once.
void EnsureLoaderTarget();

// The ".xgm" file of a modelwrite description; fails the test on a bad description.
std::vector<unsigned char> BuildFromText(const std::string& text);

// Writes the bytes under a fresh name in the test folder; the full file name.
std::string WriteModelBytes(const std::vector<unsigned char>& bytes);

// Loads the bytes through the loader; answers its result and, in `output`,
// what it printed.
bool LoadBytes(vix::lev2::XgmModel& model, const std::vector<unsigned char>& bytes, std::string* output = nullptr);

} // namespace modeltest
