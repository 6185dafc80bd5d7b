// A null target that answers technique and parameter lookups with records
// of its own and logs every FX call with the values it was given, for the
// basic material.
#pragma once

#include "testing/silent_renderer.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/fxshader.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vixtest {


// "tessorshader://basic" from the project's data folder, loaded once per
// program through the Direct3D target (which becomes the loading target);
// the shader folder is the test data's again afterwards.
vix::lev2::FxShader* BasicShader();

class BasicFxTarget : public vix::lev2::GfxTargetDummy {
public:
  struct Call {
    std::string slot;  // "BindParamMatrix", "BeginPass", ...
    std::string param; // the parameter's name, empty for other calls
    std::vector<float> values;
    int count = 0; // array binds: the count given
    const vix::lev2::CTexture* texture = nullptr;
  };

  // With parameters: every lookup answers a record (with a device handle
  // when withDeviceHandles). Without: lookups answer null, as under a shader
  // that has no parameters.
  explicit BasicFxTarget(bool withParams = true, bool withDeviceHandles = true);

  // The calls of one slot for one parameter, in order.
  std::vector<Call> Calls(const std::string& slot, const std::string& param = "") const;
  // The values of the last bind of the parameter through the slot.
  std::vector<float> Last(const std::string& slot, const std::string& param) const;

  std::vector<Call> calls;
  std::vector<std::string> technique_lookups;
  std::vector<std::string> param_lookups;
  int passes = 1;
  std::vector<vix::lev2::SRasterState> bound_raster_states;

  const vix::lev2::FxShaderTechnique* FxTechnique(vix::lev2::FxShader*, const std::string& name) override;
  const vix::lev2::FxShaderParam* FxParameter(vix::lev2::FxShader*, const std::string& name) override;
  int FxBeginBlock(vix::lev2::FxShader* shader, vix::lev2::RenderDrawContext* ctx) override;
  bool FxBeginPass(vix::lev2::FxShader*, int ipass) override;
  bool FxBindTechnique(vix::lev2::FxShader*, const vix::lev2::FxShaderTechnique* technique) override;
  void BindRasterState(const vix::lev2::SRasterState& state, bool) override { bound_raster_states.push_back(state); }
  void FxEndPass(vix::lev2::FxShader*) override { Record("EndPass"); }
  void FxEndBlock(vix::lev2::FxShader*) override { Record("EndBlock"); }
  void FxCommitParams() override { Record("CommitParams"); }
  void FxBindParamInt(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param, int value) override;
  void FxBindParamVect4(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                        const vix::TVector4<float>& value) override;
  void FxBindParamVect4Array(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                             const vix::TVector4<float>* values, int count) override;
  void FxBindParamMatrix(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                         const vix::TMatrix4<float>& value) override;
  void FxBindParamMatrixArray(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                              const vix::TMatrix4<float>* values, int count) override;
  void FxBindParamCTex(vix::lev2::FxShader*, const vix::lev2::FxShaderParam* param,
                       const vix::lev2::CTexture* texture) override;

private:
  void Record(const char* slot, const vix::lev2::FxShaderParam* param = nullptr, std::vector<float> values = {},
              int count = 0);
  std::string NameOf(const vix::lev2::FxShaderParam* param) const;

  bool mbWithParams;
  bool mbWithDeviceHandles;
  std::map<std::string, std::unique_ptr<vix::lev2::FxShaderTechnique>> mTechniques;
  std::map<std::string, std::unique_ptr<vix::lev2::FxShaderParam>> mParams;
  std::map<const vix::lev2::FxShaderParam*, std::string> mParamNames;
  std::map<const vix::lev2::FxShaderTechnique*, std::string> mTechniqueNames;
  int mDeviceHandle = 0;
};

} // namespace vixtest
