// The solid 3D material ("MaterialSolid"): flat, vertex or texture colour over
// the built-in shader "tessorshader://solid", or any shader and technique a
// caller names. One pass; each pass binds the model, model-view, projection
// and model-view-projection matrices, the modulation colour and the textures
// that are set.
//
// A material whose shader did not load looks nothing up and its block
// answers 0 passes, so it draws nothing.
#pragma once

#include "vix/lev2/gfx/gfxmaterial.h"

#include <string>

namespace vix::lev2 {

class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;

inline constexpr const char* kSolidShaderName = "tessorshader://solid";

class GfxMaterial3DSolid
    : public rtti::RTTI<GfxMaterial3DSolid, GfxMaterial, rtti::AbstractPolicy> {
public:
  // The technique each colour mode binds.
  enum EColorMode : int32_t {
    EMODE_VERTEX_MOD_COLOR = 0, // "vtxmodcolor"
    EMODE_VERTEX_COLOR = 1,     // "vtxcolor"
    EMODE_TEX_COLOR = 2,        // "texcolor"
    EMODE_TEX_VERTEX_COLOR = 3, // "texvtxcolor"
    EMODE_MOD_COLOR = 4,        // "modcolor"
    EMODE_USER = 5,             // the technique named at construction
  };

  // The built-in shader in "modcolor".
  explicit GfxMaterial3DSolid(GfxTarget* target = nullptr);
  // The named shader and technique (colour mode 5).
  GfxMaterial3DSolid(GfxTarget* target, const char* shadername, const char* techniquename);

  void ReservedHook() override {}
  // In colour mode 5 looks up only the named technique, otherwise the five
  // built-in ones; then the parameters.
  void Init(GfxTarget* target) override;
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;

  void SetColorMode(int32_t mode) { meColorMode = mode; }
  int32_t GetColorMode() const { return meColorMode; }
  // Not owned; bound to "ColorMap" / "ColorMap2" only when set.
  void SetTexture(CTexture* texture) { mpTexture = texture; }
  void SetTexture2(CTexture* texture) { mpTexture2 = texture; }
  CTexture* GetTexture() const { return mpTexture; }
  FxShader* GetShader() const { return mpShader; }
  const std::string& GetShaderName() const { return mShaderName; }
  const std::string& GetTechniqueName() const { return mTechniqueName; }
  // The technique the colour mode binds (null outside 0 to 5 or not found).
  const FxShaderTechnique* GetModeTechnique() const;

  using GfxMaterial::SetTexture;

private:
  void SetSolidRasterState();

  int32_t meColorMode = EMODE_MOD_COLOR;
  FxShader* mpShader = nullptr; // not owned
  CTexture* mpTexture = nullptr;
  CTexture* mpTexture2 = nullptr;
  std::string mShaderName;
  std::string mTechniqueName;
  const FxShaderTechnique* mpTekUser = nullptr;
  const FxShaderTechnique* mpTekTexColor = nullptr;
  const FxShaderTechnique* mpTekTexVertexColor = nullptr;
  const FxShaderTechnique* mpTekVertexColor = nullptr;
  const FxShaderTechnique* mpTekVertexModColor = nullptr;
  const FxShaderTechnique* mpTekModColor = nullptr;
  const FxShaderParam* mpParamM = nullptr;
  const FxShaderParam* mpParamMV = nullptr;
  const FxShaderParam* mpParamP = nullptr;
  const FxShaderParam* mpParamMVP = nullptr;
  const FxShaderParam* mpParamColorMap = nullptr;
  const FxShaderParam* mpParamColorMap2 = nullptr;
  const FxShaderParam* mpParamModColor = nullptr;
};

} // namespace vix::lev2
