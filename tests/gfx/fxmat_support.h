// A null target that records what reaches its FX slots, for the FX material
// and its parameters.
#pragma once

#include "gfx_test_support.h"

#include <string>
#include <vector>

namespace vixtest {

class FxRecordingTarget : public RecordingTarget {
public:
  struct Call {
    std::string slot; // the slot's name without "Fx", e.g. "BindParamFloat4"
    const vix::lev2::FxShaderParam* param = nullptr;
    std::vector<float> values;
    const vix::lev2::CTexture* texture = nullptr;
  };
  std::vector<Call> calls;
  int passes = 1; // what FxBeginBlock answers

  // The calls of one slot; of one slot and parameter.
  int Count(const std::string& slot) const;
  int Count(const std::string& slot, const vix::lev2::FxShaderParam* param) const;
  // The setter calls (every "BindParam..." slot).
  int CountBinds() const;
  // The frame counter as the base's Draw leaves it after a frame.
  void NextFrame() { ++miFrameCounter; }

  int FxBeginBlock(vix::lev2::FxShader* shader, vix::lev2::RenderDrawContext* ctx) override;
  bool FxBeginPass(vix::lev2::FxShader* shader, int ipass) override;
  bool FxBindTechnique(vix::lev2::FxShader* shader,
                       const vix::lev2::FxShaderTechnique* technique) override;
  void FxEndPass(vix::lev2::FxShader* shader) override;
  void FxEndBlock(vix::lev2::FxShader* shader) override;
  void FxCommitParams() override;
  void FxBindParamFloat(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                        float value) override;
  void FxBindParamFloat2(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param, float x,
                         float y) override;
  void FxBindParamFloat3(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param, float x,
                         float y, float z) override;
  void FxBindParamFloat4(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param, float x,
                         float y, float z, float w) override;
  void FxBindParamMatrix(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                         const vix::TMatrix4<float>& value) override;
  void FxBindParamCTex(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                       const vix::lev2::CTexture* texture) override;

  const vix::lev2::FxShaderTechnique* bound_technique = nullptr;
  vix::lev2::RenderDrawContext* block_context = nullptr;

private:
  void Record(const char* slot, const vix::lev2::FxShaderParam* param = nullptr,
              std::vector<float> values = {});
};

} // namespace vixtest

#include "vix/lev2/gfx/gfxmaterial_fx.h"

#include <memory>

namespace vixtest {

// What the model reader does for an FX material: artist parameters with
// their instance records (owned here), added before Init.
class FxArtistParams {
public:
  template <typename T>
  vix::lev2::GfxMaterialFxParamArtist<T>* Add(vix::lev2::GfxMaterialFx& material,
                                             const std::string& name, const T& value) {
    auto* instance = new vix::lev2::FxParamInstance;
    instance->mInstanceName = name;
    mInstances.emplace_back(instance);
    auto* param = new vix::lev2::GfxMaterialFxParamArtist<T>();
    param->mValue = value;
    param->SetInstance(instance);
    mParams.emplace_back(param);
    material.AddParameter(param);
    return param;
  }

  // "description" "quibshader<shader>", "technique", and the attribute lists
  // when not empty.
  void AddMaterialTexts(vix::lev2::GfxMaterialFx& material, const std::string& shader,
                        const std::string& technique, const std::string& list = "",
                        const std::string& source = "");

private:
  std::vector<std::unique_ptr<vix::lev2::FxParamInstance>> mInstances;
  std::vector<std::unique_ptr<vix::lev2::GfxMaterialFxParamBase>> mParams;
};

// The Direct3D target loads the shaders, and "data://" is the test data
// folder, where the FX material finds the shaders that model data names
// without a URL base.
void UseFxMaterialShaders();

// One draw through the pass protocol with the material made current.
void FxDrawThrough(vix::lev2::GfxTarget* target, vix::lev2::GfxMaterial* material);

} // namespace vixtest
