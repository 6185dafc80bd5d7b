// The material that draws with an FX shader named by model data. The model
// reader creates it by class name, adds its artist parameters and calls
// Init, which reads the shader tag, the technique and the vertex attribute
// lists from those parameters, loads the shader, binds the artist parameters
// by name and adds engine parameters for the semantics it knows.
//
// Parameters bind by their mode: once per frame and target, when another
// material was committed since, or on every pass.
#pragma once

#include "vix/gfx/renderer/rendercontext.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"

#include <string>

namespace vix::lev2 {

class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;

// One vertex attribute: the first, second and fourth tokens of its group in
// "vertexAttributeList" and its source token of "vertexAttributeSource" with
// "color:" and "uv:" taken out.
struct FxVertexAttribute {
  std::string mName;
  std::string mType;
  std::string mSource;
  std::string mUsage;
};

class GfxMaterialFx : public rtti::RTTI<GfxMaterialFx, GfxMaterial> {
public:
  using ParamTable = vixlut<std::string, GfxMaterialFxParamBase*>;

  struct EffectInstance {
    FxShader* mpEffect = nullptr; // not owned
    ParamTable mParameters{EKEYPOLICY_LUT};
  };

  GfxMaterialFx();
  ~GfxMaterialFx() override;

  void ReservedHook() override {}
  void Init(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  bool BeginPass(GfxTarget* target, int ipass) override;
  // Ends the effect pass that BeginPass began.
  void EndPass(GfxTarget* target) override;
  void EndBlock(GfxTarget* target) override;

  // Enters the parameter under its instance name (an existing name stops the
  // program).
  void AddParameter(GfxMaterialFxParamBase* param);
  // The value text of the parameter of that name, empty when there is none.
  std::string GetParameterText(const std::string& name) const;
  // Loads the shader of that name through the asset system; a shader that
  // does not load fails the material's Init with an "ERROR: " line.
  void LoadShader(const std::string& path);
  // Init over a shader the caller already holds (its records as a compiled
  // effect fills them) instead of the one the "description" names.
  void InitOnEffect(FxShader* effect);

  FxShader* GetEffect() const { return mEffectInstance.mpEffect; }
  const ParamTable& GetParameters() const { return mEffectInstance.mParameters; }
  GfxMaterialFxParamBase* FindParameter(const std::string& name) const;
  const vector<FxVertexAttribute>& GetVertexAttributes() const { return mVertexAttributes; }
  const RenderDrawContext& GetDrawContext() const { return mDrawContext; }

  const FxShaderTechnique* GetBaseTechnique() const { return mTekBase; }
  const FxShaderTechnique* GetSkinnedTechnique() const { return mTekSkinned; }
  const FxShaderTechnique* GetSkinnedShadowTechnique() const { return mTekSkinnedShadow; }
  const FxShaderTechnique* GetPickTechnique() const { return mTekPick; }
  const FxShaderTechnique* GetSkinnedPickTechnique() const { return mTekSkinnedPick; }

  const FxShaderParam* GetBonesSwitch() const { return mpBonesParam; }
  const FxShaderParam* GetShadowRecieverSwitch() const { return mpShadowRecieverParam; }
  const FxShaderParam* GetShadowCasterSwitch() const { return mpShadowCasterParam; }
  const FxShaderParam* GetSkinnedSwitch() const { return mpSkinnedParam; }
  const FxShaderParam* GetPickSwitch() const { return mpPickParam; }

private:
  void InitVertexAttributes();
  void InitShader();
  // Artist and engine parameters and the techniques, over the loaded shader.
  void InitParameters();
  void BindArtistParameters();
  void AddEngineParameters();
  void FindTechniques(const std::string& technique);

  EffectInstance mEffectInstance;
  const FxShaderTechnique* mTekBase = nullptr;
  [[maybe_unused]] const FxShaderTechnique* mTekReserved = nullptr;
  const FxShaderTechnique* mTekSkinned = nullptr;
  const FxShaderTechnique* mTekSkinnedShadow = nullptr;
  const FxShaderTechnique* mTekPick = nullptr;
  const FxShaderTechnique* mTekSkinnedPick = nullptr;
  const FxShaderParam* mpBonesParam = nullptr;
  const FxShaderParam* mpShadowRecieverParam = nullptr;
  const FxShaderParam* mpShadowCasterParam = nullptr;
  const FxShaderParam* mpSkinnedParam = nullptr;
  const FxShaderParam* mpPickParam = nullptr;
  vector<FxVertexAttribute> mVertexAttributes;
  RenderDrawContext mDrawContext;
};

} // namespace vix::lev2
