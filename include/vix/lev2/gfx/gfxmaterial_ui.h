// The user-interface materials over the built-in shader "tessorshader://ui":
// untextured widgets, lines and boxes (GfxMaterialUI, "MaterialUI"), debug
// text quads (GfxMaterialUIText) and textured quads with a technique chosen by
// name (GfxMaterialUITextured). Each has one pass and projects in pixels: x
// from 0 to the current viewport's width, y from 0 (top) to its height.
//
// A material whose shader did not load looks nothing up and its block
// answers 0 passes, so it draws nothing; only GfxMaterialUI stops the program
// when its shader is missing.
#pragma once

#include "vix/lev2/gfx/gfxmaterial.h"

#include <string>

namespace vix::lev2 {

class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;

// The name of the user interface's built-in shader.
inline constexpr const char* kUIShaderName = "tessorshader://ui";

class GfxMaterialUI : public rtti::RTTI<GfxMaterialUI, GfxMaterial, rtti::AbstractPolicy> {
public:
  enum EUIMode : int32_t { EUIMODE_NORMAL = 0, EUIMODE_CIRCLE = 1 };

  // Loads the shader (stops the program with "did you copy the shaders
  // folder!\n" when it is missing) and looks its names up when given a target.
  explicit GfxMaterialUI(GfxTarget* target = nullptr);

  void ReservedHook() override {}
  void Init(GfxTarget* target) override;
  // Binds the raster state, the pixel projection (a zero viewport size
  // counts as 1) times the model matrix, and the modulation colour.
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  // Normal mode takes the technique from the environment's UI colour mode:
  // vertex colour "ui_vtx", vertex times modulation colour "ui_vtxmod",
  // otherwise "uidev_modcolor"; circle mode "uicircle".
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;

  FxShader* GetShader() const { return mpShader; }

  int32_t miUIMode = EUIMODE_NORMAL;

private:
  FxShader* mpShader = nullptr; // not owned
  const FxShaderTechnique* mpTekModColor = nullptr;
  const FxShaderTechnique* mpTekVtxColor = nullptr;
  const FxShaderTechnique* mpTekVtxModColor = nullptr;
  const FxShaderTechnique* mpTekCircle = nullptr;
  const FxShaderParam* mpParamMVP = nullptr;
  const FxShaderParam* mpParamModColor = nullptr;
};

class GfxMaterialUIText : public GfxMaterial {
public:
  // A shader that does not load leaves the material without one.
  explicit GfxMaterialUIText(GfxTarget* target = nullptr);

  void ReservedHook() override {}
  void Init(GfxTarget* target) override;
  // Sets the target's UI raster state to pass alpha above one half and binds
  // it, then the pixel projection, the diffuse texture and the colour.
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;

  FxShader* GetShader() const { return mpShader; }

private:
  FxShader* mpShader = nullptr;
  const FxShaderTechnique* mpTekText = nullptr;
  const FxShaderParam* mpParamMVP = nullptr;
  const FxShaderParam* mpParamModColor = nullptr;
  const FxShaderParam* mpParamColorMap = nullptr;
};

class GfxMaterialUITextured : public GfxMaterial {
public:
  GfxMaterialUITextured(GfxTarget* target, const std::string& technique);

  void ReservedHook() override {}
  // Loads the shader, then looks the named technique and the parameters up.
  void Init(GfxTarget* target) override;
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;

  // Stores the name and runs Init again: a name the shader lacks leaves the
  // material without a technique.
  void SetTechniqueName(GfxTarget* target, const std::string& name);
  const std::string& GetTechniqueName() const { return mTechniqueName; }
  const FxShaderTechnique* GetTechnique() const { return mpTechnique; }
  FxShader* GetShader() const { return mpShader; }

private:
  std::string mTechniqueName;
  FxShader* mpShader = nullptr;
  const FxShaderTechnique* mpTechnique = nullptr;
  const FxShaderParam* mpParamMVP = nullptr;
  const FxShaderParam* mpParamModColor = nullptr;
  const FxShaderParam* mpParamColorMap = nullptr;
};

// Declares and loads a shader asset; null when it does not load.
FxShader* LoadMaterialShader(const char* name);

} // namespace vix::lev2
