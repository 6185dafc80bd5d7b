// The material of the models: lit, textured, optionally skinned geometry
// drawn with the built-in shader "tessorshader://basic". It binds the
// matrices, the diffuse texture with its repeat scale, the modulation colour,
// up to six lights of the draw's light mask, and the per-draw material
// instance items through applicators taken from two fixed pools.
#pragma once

#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/materialinst.h"
#include "vix/math/vector.h"

#include <map>
#include <string>

namespace vix::lev2 {

class FxShader;
struct FxShaderTechnique;
struct FxShaderParam;
class LightMask;
class GfxMaterialWiiBasic;

class GfxMaterialWiiBasic : public rtti::RTTI<GfxMaterialWiiBasic, GfxMaterial> {
public:
  static constexpr int kMaxLights = 6;
  static constexpr int kMatrixApplicatorPoolSize = 256;
  static constexpr int kMatrixBlockApplicatorPoolSize = 1;

  // The parameters looked up by Init, in the order of their handles.
  enum EParam : int {
    EPARAM_MATMV = 0,
    EPARAM_MATP,
    EPARAM_WVPMATRIX,
    EPARAM_VPMATRIX,
    EPARAM_WMATRIX,
    EPARAM_IWMATRIX,
    EPARAM_VMATRIX,
    EPARAM_BONEMATRICES,
    EPARAM_DIFFUSEMAPMATRIX,
    EPARAM_DIFFUSEMAP,
    EPARAM_MODCOLOR,
    EPARAM_TIME,
    EPARAM_WCAMLOC,
    EPARAM_AMBIENTLIGHT,
    EPARAM_NUMDIRECTIONALLIGHTS,
    EPARAM_DIRECTIONALLIGHTCOLOR,
    EPARAM_DIRECTIONALLIGHTDIR,
    EPARAM_DIRECTIONALLIGHTPOS,
    EPARAM_DIRECTIONALATTENA,
    EPARAM_DIRECTIONALATTENK,
    EPARAM_NUMPOSITIONLIGHTS, // how many bound lights have a position: picks the lit pixel stage
    EPARAM_COUNT,
  };
  static const char* ParamName(EParam param);

  // The factory's material: technique key "/modvtx".
  GfxMaterialWiiBasic();
  explicit GfxMaterialWiiBasic(const char* techniqueKey);

  // Fills both technique maps (again on every call, with the same values).
  static void InitTechniqueMap();
  static const std::map<std::string, std::string>& GetBasicTekMap() { return mBasicTekMap; }
  static const std::map<std::string, std::string>& GetPickTekMap() { return mPickTekMap; }

  void ReservedHook() override {}
  // Loads the shader, finds the technique of the key (a key missing from
  // either map stops the program) and its parameters.
  void Init(GfxTarget* target) override;
  bool BeginPass(GfxTarget* target, int ipass) override;
  void EndPass(GfxTarget* target) override;
  int BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) override;
  void EndBlock(GfxTarget* target) override;
  // Matrix items get an applicator from the 256-pool; a skinning block gets
  // the single block applicator when the shader has a device handle for
  // "BoneMatrices". An empty pool stops the program.
  void BindMaterialInstItem(XgmMaterialInstItem* item) const override;
  // Returns the item's applicator to its pool and clears the item's field.
  void UnBindMaterialInstItem(XgmMaterialInstItem* item) const override;

  const std::string& GetTechniqueKey() const { return mTechniqueKey; }
  FxShader* GetShader() const { return mpShader; }
  const FxShaderTechnique* GetTechnique() const { return mpTechnique; }
  const FxShaderParam* GetParam(EParam param) const { return mParams[param]; }
  const TVector3<float>& GetViewDirection() const { return mViewDirection; }
  const LightMask* GetLightCache() const { return mpLightCache; }

  // Applicators still free in the pools.
  static int FreeMatrixApplicators();
  static int FreeMatrixBlockApplicators();

private:
  void BindLights(GfxTarget* target, const LightMask& mask);
  void BindNoLights(GfxTarget* target);

  std::string mTechniqueKey;
  FxShader* mpShader = nullptr;
  const FxShaderTechnique* mpTechnique = nullptr;
  const FxShaderParam* mParams[EPARAM_COUNT] = {};
  const LightMask* mpLightCache = nullptr;
  TVector3<float> mViewDirection{0.0f, 0.0f, 0.0f};

  static std::map<std::string, std::string> mBasicTekMap;
  static std::map<std::string, std::string> mPickTekMap;
};

// Binds a texture-coordinate matrix item as "DiffuseMapMatrix".
class WiiMatrixApplicator : public rtti::RTTI<WiiMatrixApplicator, XgmMaterialInstApplicator> {
public:
  WiiMatrixApplicator() = default;
  WiiMatrixApplicator(XgmMaterialInstItemMatrix* item, const GfxMaterialWiiBasic* material)
      : mpItem(item), mpMaterial(material) {}

  void ApplyToTarget(GfxTarget* target) override;

  XgmMaterialInstItemMatrix* GetItem() const { return mpItem; }
  const GfxMaterialWiiBasic* GetMaterial() const { return mpMaterial; }

private:
  XgmMaterialInstItemMatrix* mpItem = nullptr;        // not owned
  const GfxMaterialWiiBasic* mpMaterial = nullptr;    // not owned
};

// Binds a skinning palette with the current model matrices.
class WiiMatrixBlockApplicator : public rtti::RTTI<WiiMatrixBlockApplicator, XgmMaterialInstApplicator> {
public:
  WiiMatrixBlockApplicator() = default;
  WiiMatrixBlockApplicator(XgmMaterialInstItemMatrixBlock* item, const GfxMaterialWiiBasic* material)
      : mpItem(item), mpMaterial(material) {}

  void ApplyToTarget(GfxTarget* target) override;

  XgmMaterialInstItemMatrixBlock* GetItem() const { return mpItem; }
  const GfxMaterialWiiBasic* GetMaterial() const { return mpMaterial; }

private:
  XgmMaterialInstItemMatrixBlock* mpItem = nullptr; // not owned
  const GfxMaterialWiiBasic* mpMaterial = nullptr;  // not owned
};

} // namespace vix::lev2
