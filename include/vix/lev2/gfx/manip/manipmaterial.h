// The material the handles draw with: the effect "tessorshader://manip",
// technique "std" for normal drawing and "pick" for the pick buffer, with the
// model-view-projection matrix in "mvp" and the modulation colour in
// "modcolor".
#pragma once

#include "vix/lev2/gfx/gfxmaterial.h"

namespace vix::lev2 {

class CManipManager;
class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;

class GfxMaterialManip final : public GfxMaterial {
public:
  static constexpr const char* kShaderName = "tessorshader://manip";

  GfxMaterialManip(GfxTarget* target, CManipManager& manager);

  rtti::Class* GetClass() const override { return GfxMaterial::GetClassStatic(); }

  void ReservedHook() override {}
  void Init(GfxTarget* target) override;
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;
  void UpdateMVPMatrix(GfxTarget* target) override;

  FxShader* GetShader() const { return mpShader; }
  const FxShaderTechnique* GetStdTechnique() const { return mpTekStd; }
  const FxShaderTechnique* GetPickTechnique() const { return mpTekPick; }
  const FxShaderParam* GetMVPParam() const { return mpParamMVP; }
  const FxShaderParam* GetModColorParam() const { return mpParamModColor; }
  CManipManager& GetManager() const { return mManager; }

private:
  CManipManager& mManager;
  FxShader* mpShader = nullptr;
  const FxShaderTechnique* mpTekStd = nullptr;
  const FxShaderTechnique* mpTekPick = nullptr;
  const FxShaderParam* mpParamMVP = nullptr;
  const FxShaderParam* mpParamModColor = nullptr;
  TVector4<float> mSpare;
  [[maybe_unused]] int32_t miSpare = 0;
};

} // namespace vix::lev2
