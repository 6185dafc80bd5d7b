/*
 * Keeps a shader's techniques and parameters findable by name, registers the shader asset class
 * with its loader, and maps the shader URL scheme to a folder. A load arrives in
 * FxShaderLoader::LoadAsset, which passes the shader to the loader target while holding the
 * graphics environment's global lock. Techniques and parameters handed to AddTechnique and
 * AddParam belong to the shader from then on, and its destructor deletes them.
 */
#include "vix/lev2/gfx/fxshader.h"

#include "vix/asset/AssetNameCheck.h"
#include "vix/file/file_env.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/mem/memmanager.h"

#include <algorithm>

namespace vix::lev2 {

// While this is false, constructing an FxShader trips the assert in its constructor.
bool gmemassert_fx = true;

// Gives null for an unknown name. The pointer leads into the annotation map itself, so it is valid
// only as long as that entry stays there.
const std::string* FxShaderParam::FindAnnotation(const std::string& name) const {
  auto it = mAnnotations.find(name);
  return it == mAnnotations.end() ? nullptr : &(*it).second;
}

void FxShader::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised; they live as long as the class.
  static FxShaderLoader* sLoader = new FxShaderLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral("tessorshader://"));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("fxshader");
}

FxShader::FxShader() { VIX_ASSERT(gmemassert_fx); }

FxShader::~FxShader() {
  // The back end's handle is released first, while the techniques and parameters still exist.
  if (mInternalRelease != nullptr)
    mInternalRelease(mInternalHandle);
  for (auto& [name, technique] : mTechniques) {
    for (FxShaderPass* pass : technique->mPasses)
      delete pass;
    delete technique;
  }
  // Parameters are deleted through the name map alone. AddParam enters each one there, and the
  // semantic map only holds second pointers to some of them, so deleting through both would free
  // those twice.
  for (auto& [name, param] : mParameterByName)
    delete param;
}

const FxShaderTechnique* FxShader::FindTechnique(const std::string& name) const {
  auto it = mTechniques.find(name);
  return it == mTechniques.end() ? nullptr : it->second;
}

FxShaderTechnique* FxShader::FindTechnique(const std::string& name) {
  auto it = mTechniques.find(name);
  return it == mTechniques.end() ? nullptr : it->second;
}

// Each name once: a second technique or parameter of a held name stops the
// program (the back end finds existing records by name before adding).
void FxShader::AddTechnique(FxShaderTechnique* technique) {
  VIX_ASSERT(mTechniques.find(technique->mTechniqueName) == mTechniques.end());
  mTechniques[technique->mTechniqueName] = technique;
}

FxShaderParam* FxShader::FindParam(const std::string& name) const {
  auto it = mParameterByName.find(name);
  return it == mParameterByName.end() ? nullptr : it->second;
}

FxShaderParam* FxShader::FindParamBySemantic(const std::string& semantic) const {
  auto it = mParameterBySemantic.find(semantic);
  return it == mParameterBySemantic.end() ? nullptr : it->second;
}

void FxShader::AddParam(FxShaderParam* param) {
  VIX_ASSERT(mParameterByName.find(param->mParameterName) == mParameterByName.end());
  mParameterByName[param->mParameterName] = param;
  // A parameter without a semantic can be found by name only. Semantics, unlike names, may repeat:
  // the parameter added last replaces the earlier one in this map, while both stay in the name
  // map.
  if (!param->mParameterSemantic.empty())
    mParameterBySemantic[param->mParameterSemantic] = param;
}

///////////////////////////////////////////////////////////////////////////////

FxShaderLoader::FxShaderLoader() : NameCheckedFileAssetLoader("shader") {
  AddExtension(AddPooledLiteral(".fx"));
  AddExtension(AddPooledLiteral(".fxml"));
}

// The back end derives the file from the shader's own name: the path found
// here is not used.
bool FxShaderLoader::LoadAsset(asset::Asset* asset, const file::Path&) {
  GfxEnv* env = GfxEnv::GetRef();
  MutexLock& lock = env->GetGlobalLock();
  // The lock is taken and released by hand, so a return added between the two calls would leave it
  // held. The inner block makes the memory tag end before the lock is released.
  lock.Lock();
  bool bOK = false;
  {
    MemoryTag tag("ComponentAsset");
    FxShader* shader = rtti::downcast<FxShader*>(asset);
    GfxTarget* target = env->GetLoaderTarget();
    VIX_ASSERT_MSG(target != nullptr, "a shader load needs the loader target: call GfxEnv::SetLoaderTarget first");
    bOK = target->FxLoadShaderAsset(shader);
    // A failed load is reported and returned as false, but still passes through the unlock below.
    if (!bOK)
      vixprintf("ERROR: shader <%s> did not load\n", shader->GetName().c_str());
  }
  lock.UnLock();
  return bOK;
}

void FxShaderLoader::DestroyAsset(asset::Asset* asset) { rtti::downcast<FxShader*>(asset); }

///////////////////////////////////////////////////////////////////////////////

void RegisterShaderUrlBase(const std::string& folder, const std::string&) {
  const SFileDevContext lev2 = CFileEnv::GetUrlBaseContext("lev2");
  // The folder is joined to the absolute base of lev2, then backslashes become slashes: a base of
  // a\b with the folder fx gives a/b/fx.
  std::string base = lev2.mAbsBase + "/" + folder;
  std::replace(base.begin(), base.end(), '\\', '/');
  // One context serves every call: a later call changes its base and registers it again.
  static SFileDevContext sShaderContext;
  sShaderContext.SetFilesystemBase(base);
  sShaderContext.mbPrependFilesystemBase = true;
  CFileEnv::RegisterUrlBase("tessorshader://", sShaderContext);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::FxShader, "FxShader");
