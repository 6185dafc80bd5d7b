/*
 * Compiles Direct3D effect files and mirrors their parameters, techniques and passes into the
 * shader object that owns each effect. A compile replaces the effect held so far only once the new
 * one has succeeded, then walks it and files what it finds in the owner by name. Parameters and
 * techniques already known are reused, so pointers to them stay good across a reload while their
 * effect handles are renewed. Each object is in one process-wide set from construction to
 * destruction, and a reload goes through that set.
 */
#include "vix/lev2/gfx/dx/dxeffect.h"

#include "dx_results.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/fxshader.h"

#include "platform/d3dx9/effect.h"
#include "platform/win32/debug.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace vix::lev2 {

using plat::dxx::FxHandle;
using plat::gfx::Result;

DxEffect::EffectSet& DxEffect::LoadedEffects() {
  // Effects come and go with the levels that load them; the set stays (and is
  // never destroyed: an effect may outlive the program's statics).
  static EffectSet* sLoadedEffects = [] {
    SystemHeapScope programMemory;
    return new EffectSet;
  }();
  return *sLoadedEffects;
}

DxEffect::DxEffect(FxShader* owner, const file::Path& path) : mOwner(owner), mPath(path) {
  LoadedEffects().insert(this);
}

DxEffect::~DxEffect() {
  LoadedEffects().erase(this);
  if (mEffect != nullptr)
    mEffect->Release();
}

// Deletes the record outright; no count is kept. The untyped parameter fits the release callback
// that a shader stores beside its internal handle, so the pointer must come from a DxEffect.
void DxEffect::Release(void* record) { delete static_cast<DxEffect*>(record); }

// The owner is told before its effect is replaced. An effect that fails to compile keeps its
// previous version and the loop goes on. Neither call may create or destroy a DxEffect, as that
// would change the set during the walk.
void DxEffect::ReloadAll(plat::gfx::Device* device) {
  for (DxEffect* effect : LoadedEffects()) {
    effect->mOwner->OnReload();
    effect->Compile(device);
  }
}

bool DxEffect::Compile(plat::gfx::Device* device) {
  plat::dxx::Effect* compiled = nullptr;
  std::string messages;
  const Result hr = plat::dxx::Effect::CreateFromFile(device, mPath.c_str(), &compiled, &messages);
  // Text alone does not mean failure, since a compiler can also give warnings; the result code and
  // the effect pointer decide below.
  if (!messages.empty()) {
    plat::OutputDebugText(messages.c_str());
    plat::ShowErrorBox("ShaderError", messages.c_str());
  }
  if (D3D_OK != hr || compiled == nullptr) {
    if (compiled != nullptr)
      compiled->Release();
    vixprintf("ERROR: effect <%s> did not compile\n", mPath.c_str());
    return false;
  }
  // The old effect is released only here, after the new one is known to be good. Both readers
  // query mEffect, so they must come after the assignment.
  if (mEffect != nullptr)
    mEffect->Release();
  mEffect = compiled;
  ReadParameters();
  ReadTechniques();
  return true;
}

namespace {

const char* DxEffectText(const char* text) { return text != nullptr ? text : ""; }

// The engine's type name of a float scalar or vector; null for the others.
const char* DxEffectTypeName(const plat::dxx::ParameterDesc& desc) {
  using plat::dxx::ParamClass;
  if (desc.type != plat::dxx::ParamType::Float)
    return nullptr;
  if (desc.cls == ParamClass::Scalar)
    return "REAL";
  if (desc.cls != ParamClass::Vector)
    return nullptr;
  switch (desc.columns) {
  case 2: return "VEC2REAL";
  case 3: return "VEC3FLOAT";
  case 4: return "VEC4REAL";
  default: return nullptr;
  }
}

// The leading decimal integer of a text (after blanks, with its sign), 0
// without one; out-of-range values are clamped to an int.
int DxEffectLeadingInt(const char* text) {
  // Text after the number is ignored: " -3 units" gives -3 and "abc" gives 0. Where long is as
  // wide as int, as on Windows, strtol already clamps and the two tests below change nothing.
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return int(value);
}

// The text of a pass annotation, or null when the pass has none of that name.
const char* DxEffectPassAnnotation(plat::dxx::Effect* effect, FxHandle pass, const char* name) {
  // The text belongs to the effect, so callers must use or copy it while the effect lives. An
  // annotation without text comes back as an empty string, distinct from the null for no
  // annotation.
  FxHandle annotation = effect->GetAnnotationByName(pass, name);
  if (annotation == nullptr)
    return nullptr;
  const char* text = nullptr;
  const Result hr = effect->GetString(annotation, &text);
  VIX_ASSERT(D3D_OK == hr);
  return DxEffectText(text);
}

// Sorting fields change only for a present annotation with a known value. The comparison is exact,
// so "True" leaves the transparency flag as it was. The sort offset takes whatever number its text
// begins with, or 0.
void DxEffectApplyPassAnnotations(plat::dxx::Effect* effect, FxHandle pass, RenderQueueSortingData& sorting) {
  if (const char* text = DxEffectPassAnnotation(effect, pass, "tessor_rq_transparency")) {
    const std::string value(text);
    if (value == "true")
      sorting.mbTransparency = true;
    else if (value == "false")
      sorting.mbTransparency = false;
  }
  if (const char* text = DxEffectPassAnnotation(effect, pass, "tessor_rq_sortpass")) {
    const std::string value(text);
    if (value == "skybox")
      sorting.miSortingPass = 2;
    else if (value == "standard")
      sorting.miSortingPass = 4;
    else if (value == "post")
      sorting.miSortingPass = 6;
  }
  if (const char* text = DxEffectPassAnnotation(effect, pass, "tessor_rq_sortoffset"))
    sorting.miSortingOffset = DxEffectLeadingInt(text);
}

} // namespace

void DxEffect::ReadParameters() {
  plat::dxx::EffectDesc desc;
  Result hr = mEffect->GetDesc(&desc);
  VIX_ASSERT(D3D_OK == hr);
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    FxHandle handle = mEffect->GetParameter(nullptr, i);
    plat::dxx::ParameterDesc pdesc;
    hr = mEffect->GetParameterDesc(handle, &pdesc);
    VIX_ASSERT(D3D_OK == hr);
    const std::string name = DxEffectText(pdesc.name);
    FxShaderParam* param = mOwner->FindParam(name);
    if (param == nullptr) {
      param = new FxShaderParam;
      param->mParameterName = name;
      param->mParameterSemantic = DxEffectText(pdesc.semantic);
      mOwner->AddParam(param);
    }
    // Set for known parameters too: a handle belongs to the effect that gave it, and after a
    // reload that effect has been released.
    param->mPlatformParam = handle;
    if (const char* type = DxEffectTypeName(pdesc))
      param->mParameterType = type;
    for (uint32_t j = 0; j < pdesc.annotations; ++j) {
      FxHandle annotation = mEffect->GetAnnotation(handle, j);
      if (annotation == nullptr)
        continue;
      plat::dxx::ParameterDesc adesc;
      hr = mEffect->GetParameterDesc(annotation, &adesc);
      VIX_ASSERT(D3D_OK == hr);
      // Only string annotations are kept; numeric ones are passed over.
      if (adesc.type != plat::dxx::ParamType::String)
        continue;
      const char* text = nullptr;
      mEffect->GetString(annotation, &text);
      const std::string key = DxEffectText(adesc.name);
      // A reload meets the names it read before: their texts are replaced.
      auto it = param->mAnnotations.find(key);
      if (it != param->mAnnotations.end())
        (*it).second = DxEffectText(text);
      else
        param->mAnnotations.insert(key, DxEffectText(text));
    }
  }
}

void DxEffect::ReadTechniques() {
  plat::dxx::EffectDesc desc;
  const Result hr = mEffect->GetDesc(&desc);
  VIX_ASSERT(D3D_OK == hr);
  for (uint32_t t = 0; t < desc.techniques; ++t) {
    FxHandle handle = mEffect->GetTechnique(t);
    plat::dxx::TechniqueDesc tdesc;
    mEffect->GetTechniqueDesc(handle, &tdesc);
    const std::string name = DxEffectText(tdesc.name);
    FxShaderTechnique* technique = mOwner->FindTechnique(name);
    if (technique == nullptr) {
      technique = new FxShaderTechnique;
      technique->mTechniqueName = name;
      mOwner->AddTechnique(technique);
      for (uint32_t p = 0; p < tdesc.passes; ++p) {
        FxHandle passHandle = mEffect->GetPass(handle, p);
        plat::dxx::PassDesc pdesc;
        mEffect->GetPassDesc(passHandle, &pdesc);
        auto* pass = new FxShaderPass;
        pass->mPassName = pdesc.name != nullptr ? pdesc.name : "noname";
        pass->mPlatformPass = passHandle;
        if (passHandle != nullptr)
          DxEffectApplyPassAnnotations(mEffect, passHandle, pass->mRenderQueueSortingData);
        // Passes are appended in index order, so mPasses[p] describes pass p of the effect.
        technique->mPasses.push_back(pass);
      }
    }
    technique->mPlatformTechnique = handle;
  }
}

} // namespace vix::lev2
