// FX shaders: effect files loaded as assets of the class "FxShader" (asset
// type "fxshader"), named by URL-style names such as "tessorshader://ui".
// The loading target's back end compiles the effect and fills the shader's
// catalogue: techniques by name with their passes, parameters by name and by
// semantic, string annotations per parameter, and the render-queue sorting
// data each pass declares. Materials look techniques and parameters up in it
// and drive the effect through the drawing target's FX operations.
//
// Shaders may only be created while `gmemassert_fx` is true (start-up and
// preloading); creating one later stops the program.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/AssetNameCheck.h"
#include "vix/asset/FileAsset.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/gfx/gfxmaterial.h"

#include <map>
#include <string>

namespace vix::lev2 {

// True until the first scene starts; constructing a shader while it is false
// stops the program with "gmemassert_fx".
extern bool gmemassert_fx;

struct FxShaderPass {
  std::string mPassName; // "noname" when the effect gives none
  const void* mPlatformPass = nullptr;
  RenderQueueSortingData mRenderQueueSortingData;
};

struct FxShaderTechnique {
  std::string mTechniqueName;
  const void* mPlatformTechnique = nullptr;
  vector<FxShaderPass*> mPasses; // in the effect's pass order, owned by the shader
  bool mbValidated = false;      // looked up once by the target
};

struct FxShaderParam {
  FxShaderParam() : mAnnotations(EKEYPOLICY_LUT) {}

  std::string mParameterName;
  std::string mParameterSemantic; // may be empty
  // "REAL", "VEC2REAL", "VEC3FLOAT", "VEC4REAL", or empty for other parameters.
  std::string mParameterType;
  const void* mPlatformParam = nullptr;
  // String annotations only; one text per name.
  vixlut<std::string, std::string> mAnnotations;

  // The annotation's text, or null.
  const std::string* FindAnnotation(const std::string& name) const;
};

class FxShader : public rtti::RTTI<FxShader, asset::Asset> {
public:
  using TechniqueMap = std::map<std::string, FxShaderTechnique*>;
  using ParamMap = std::map<std::string, FxShaderParam*>;

  static void Describe();

  // Asserts gmemassert_fx.
  FxShader();
  // Frees the records and the three maps.
  ~FxShader() override;
  FxShader(const FxShader&) = delete;
  FxShader& operator=(const FxShader&) = delete;

  // The back end's effect record (null until loaded; always null under the
  // null target). A record given with its release function is owned: the
  // shader's destructor releases it, so that no record outlives its shader.
  using InternalRelease = void (*)(void* handle);
  void* GetInternalHandle() const { return mInternalHandle; }
  void SetInternalHandle(void* handle, InternalRelease release = nullptr) {
    mInternalHandle = handle;
    mInternalRelease = release;
  }

  const FxShaderTechnique* FindTechnique(const std::string& name) const;
  FxShaderTechnique* FindTechnique(const std::string& name);
  // Takes ownership; stored under its name.
  void AddTechnique(FxShaderTechnique* technique);
  FxShaderParam* FindParam(const std::string& name) const;
  FxShaderParam* FindParamBySemantic(const std::string& semantic) const;
  // Takes ownership; stored under its name, and under its semantic when that
  // is not empty (a later parameter of the same semantic replaces an earlier).
  void AddParam(FxShaderParam* param);

  const TechniqueMap& GetTechniques() const { return mTechniques; }
  const ParamMap& GetParametersByName() const { return mParameterByName; }
  const ParamMap& GetParametersBySemantic() const { return mParameterBySemantic; }

  // Called before the effect is recompiled after a device reset; nothing here.
  void OnReload() {}

private:
  void* mInternalHandle = nullptr;
  InternalRelease mInternalRelease = nullptr;
  TechniqueMap mTechniques;
  ParamMap mParameterByName;
  ParamMap mParameterBySemantic;
};

// Loads ".fx" then ".fxml" files through the graphics environment's loading
// target, under "GfxEnvGlobalMutex" and the memory tag "ComponentAsset". A
// name that leaves its base folder, and a file that does not compile, fail
// the load with an "ERROR: " line.
class FxShaderLoader : public asset::NameCheckedFileAssetLoader {
public:
  FxShaderLoader();

  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  // Shaders are never freed while the program runs: only checks the class.
  void DestroyAsset(asset::Asset* asset) override;
};

// Registers "tessorshader://" as `folder` ('\' or '/' separators) under the
// folder of the "lev2" URL base. The extension is not used.
void RegisterShaderUrlBase(const std::string& folder, const std::string& extension);

} // namespace vix::lev2
