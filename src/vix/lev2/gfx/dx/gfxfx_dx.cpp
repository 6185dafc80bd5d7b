// The Direct3D target's FX operations: shaders compiled into effects, blocks
// and passes, technique and parameter lookups and the parameter setters.
// A technique or parameter the shader lacks is a null record: binding through
// it does nothing.
#include "dx_results.h"
#include "vix/lev2/gfx/dx/dxeffect.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"

#include "platform/d3dx9/effect.h"

#include <memory>

namespace vix::lev2 {

using plat::dxx::Effect;
using plat::dxx::FxHandle;
using plat::gfx::Result;

namespace {

// A shader has a record only after FxLoadShaderAsset has succeeded for it, so calls that reach
// this point need a loaded shader.
Effect* FxEffectOf(FxShader* hfx) {
  VIX_ASSERT(0!=hfx);
  auto* record = static_cast<DxEffect*>(hfx->GetInternalHandle());
  VIX_ASSERT(0!=record);
  return record->GetEffect();
}

FxHandle FxHandleOf(const FxShaderParam* param) { return static_cast<FxHandle>(param->mPlatformParam); }

// The null test comes first, so a missing parameter returns before the shader is looked at. The
// count is in floats, not vectors.
void FxSetFloats(FxShader* shader, const FxShaderParam* param, const float* values, uint32_t count) {
  if (param == nullptr)
    return;
  const Result hr = FxEffectOf(shader)->SetFloatArray(FxHandleOf(param), values, count);
  VIX_ASSERT(D3D_OK == hr);
}

} // namespace

// Runs its body once per process, however many targets call it. The hook is a static function that
// walks all loaded effects, so a single registration covers shaders loaded later as well.
void GfxTargetDX::PrepareEffectsOnce() {
  static const bool sRegistered = [] {
    RegisterShaderUrlBase("shaders\\dx9\\fx\\", "fx");
    SetResetHook(&DxEffect::ReloadAll);
    return true;
  }();
  (void)sRegistered;
}

// Opens the block and returns the number of passes. The technique must be bound before this, as
// Begin works on the current one; FxBeginPass and FxEndPass then bracket each pass until
// FxEndBlock. With flags of 0 the effect saves device state here and restores it at End.
int GfxTargetDX::FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) {
  mpCurrentDrawContext = ctx;
  uint32_t passes = 0;
  const Result hr = FxEffectOf(shader)->Begin(&passes, 0);
  VIX_ASSERT(D3D_OK == hr);
  mpCurFxShader = shader;
  return int(passes);
}

bool GfxTargetDX::FxBeginPass(FxShader* shader, int ipass) {
  const Result hr = FxEffectOf(shader)->BeginPass(uint32_t(ipass));
  VIX_ASSERT(false == FAILED( hr ));
  return true;
}

// The handle is only meaningful to the effect it came from, so the technique must be one of this
// shader's. A refused technique is reported as false, not asserted.
bool GfxTargetDX::FxBindTechnique(FxShader* shader, const FxShaderTechnique* technique) {
  if (technique == nullptr)
    return false;
  const Result hr =
      FxEffectOf(shader)->SetTechnique(static_cast<FxHandle>(technique->mPlatformTechnique));
  return hr == Result::Ok;
}

void GfxTargetDX::FxEndPass(FxShader* shader) { FxEffectOf(shader)->EndPass(); }

void GfxTargetDX::FxEndBlock(FxShader* shader) {
  FxEffectOf(shader)->End();
  mpCurFxShader = nullptr;
}

// Parameters set inside an open pass reach the device only through CommitChanges, so this must
// come between the setters and the draw. Outside a block there is no current shader and nothing
// happens.
void GfxTargetDX::FxCommitParams() {
  if (mpCurFxShader == nullptr)
    return;
  const Result hr = FxEffectOf(mpCurFxShader)->CommitChanges();
  VIX_ASSERT(false == FAILED( hr ));
  mpLastCommittedFxMaterial = mpCurMaterial;
}

const FxShaderTechnique* GfxTargetDX::FxTechnique(FxShader* shader, const std::string& name) {
  FxShaderTechnique* technique = shader->FindTechnique(name);
  if (technique == nullptr)
    return nullptr;
  if (!technique->mbValidated) {
    FxEffectOf(shader)->GetTechniqueByName(name.c_str());
    technique->mbValidated = true;
  }
  return technique;
}

const FxShaderParam* GfxTargetDX::FxParameter(FxShader* hfx, const std::string& name) {
  VIX_ASSERT(0!=hfx);
  return hfx->FindParam(name);
}

void GfxTargetDX::FxBindParamBool(FxShader* shader, const FxShaderParam* param, bool value) {
  if (param == nullptr)
    return;
  const Result hr = FxEffectOf(shader)->SetBool(FxHandleOf(param), value);
  VIX_ASSERT(D3D_OK == hr);
}

void GfxTargetDX::FxBindParamInt(FxShader* shader, const FxShaderParam* param, int value) {
  if (param == nullptr)
    return;
  const Result hr = FxEffectOf(shader)->SetInt(FxHandleOf(param), value);
  VIX_ASSERT(D3D_OK == hr);
}

void GfxTargetDX::FxBindParamVect2(FxShader* shader, const FxShaderParam* param,
                                   const TVector2<float>& value) {
  const float v[2] = {value.x, value.y};
  FxSetFloats(shader, param, v, 2);
}

void GfxTargetDX::FxBindParamVect3(FxShader* shader, const FxShaderParam* param,
                                   const TVector3<float>& value) {
  const float v[3] = {value.x, value.y, value.z};
  FxSetFloats(shader, param, v, 3);
}

void GfxTargetDX::FxBindParamVect4(FxShader* shader, const FxShaderParam* param,
                                   const TVector4<float>& value) {
  const float v[4] = {value.x, value.y, value.z, value.w};
  FxSetFloats(shader, param, v, 4);
}

void GfxTargetDX::FxBindParamVect4Array(FxShader* shader, const FxShaderParam* param,
                                        const TVector4<float>* values, int count) {
  if (param == nullptr)
    return;
  // The vectors are passed as one run of floats, which holds only while TVector4 has no padding.
  // The count stays in vectors: 3 of them cover 12 floats.
  static_assert(sizeof(TVector4<float>) == 4 * sizeof(float));
  const Result hr = FxEffectOf(shader)->SetVectorArray(
      FxHandleOf(param), reinterpret_cast<const float*>(values), uint32_t(count));
  VIX_ASSERT(D3D_OK == hr);
}

void GfxTargetDX::FxBindParamFloatArray(FxShader* shader, const FxShaderParam* param,
                                        const float* values, int count) {
  FxSetFloats(shader, param, values, uint32_t(count));
}

void GfxTargetDX::FxBindParamFloat(FxShader* shader, const FxShaderParam* param, float value) {
  if (param == nullptr)
    return;
  const Result hr = FxEffectOf(shader)->SetFloat(FxHandleOf(param), value);
  VIX_ASSERT(D3D_OK == hr);
}

void GfxTargetDX::FxBindParamFloat2(FxShader* shader, const FxShaderParam* param, float x,
                                    float y) {
  const float v[2] = {x, y};
  FxSetFloats(shader, param, v, 2);
}

void GfxTargetDX::FxBindParamFloat3(FxShader* shader, const FxShaderParam* param, float x,
                                    float y, float z) {
  const float v[3] = {x, y, z};
  FxSetFloats(shader, param, v, 3);
}

void GfxTargetDX::FxBindParamFloat4(FxShader* shader, const FxShaderParam* param, float x,
                                    float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  FxSetFloats(shader, param, v, 4);
}

// As stored: rows of a row-vector matrix, no transposition.
void GfxTargetDX::FxBindParamMatrix(FxShader* shader, const FxShaderParam* param,
                                    const TMatrix4<float>& value) {
  if (param == nullptr)
    return;
  // The effect reads 16 consecutive floats, so the matrix type must contain nothing else.
  // FxBindParamMatrixArray depends on the same size when it passes its array as floats.
  static_assert(sizeof(TMatrix4<float>) == 16 * sizeof(float));
  const Result hr =
      FxEffectOf(shader)->SetMatrix(FxHandleOf(param), value.GetArray());
  VIX_ASSERT(D3D_OK == hr);
}

void GfxTargetDX::FxBindParamMatrixArray(FxShader* shader, const FxShaderParam* param,
                                         const TMatrix4<float>* values, int count) {
  if (param == nullptr)
    return;
  // The count is in matrices: 2 of them cover 32 floats.
  const Result hr = FxEffectOf(shader)->SetMatrixArray(
      FxHandleOf(param), reinterpret_cast<const float*>(values), uint32_t(count));
  VIX_ASSERT(D3D_OK == hr);
}

// The lowest byte goes first; the setter's result is not checked.
void GfxTargetDX::FxBindParamU32(FxShader* shader, const FxShaderParam* param, uint32_t c) {
  if (param == nullptr)
    return;
  // Each byte is scaled to 0..1. For 0x80FF0040 the four floats are 64/255 = 0.251, 0, 1 and
  // 128/255 = 0.502, in that order.
  const float v[4] = {float(double(c & 0xFF) / 255.0), float(double((c >> 8) & 0xFF) / 255.0),
                      float(double((c >> 16) & 0xFF) / 255.0), float(double(c >> 24) / 255.0)};
  FxEffectOf(shader)->SetFloatArray(FxHandleOf(param), v, 4);
}

void GfxTargetDX::FxBindParamCTex(FxShader* shader, const FxShaderParam* param,
                                  const CTexture* texture) {
  if (param == nullptr)
    return;
  // A texture that cannot be made resident (its file was not found) binds
  // none, so that no texture of an earlier draw shows in its place.
  plat::gfx::BaseTexture* resident =
      texture != nullptr ? TexMakeResident(const_cast<CTexture*>(texture)) : nullptr;
  // The const was cast away above because binding may create the device texture or upload changed
  // pixels. A null texture is passed on as well, which clears the parameter.
  const Result hr = FxEffectOf(shader)->SetTexture(FxHandleOf(param), resident);
  VIX_ASSERT(D3D_OK == hr);
}

// Null, after the compiler's "ERROR: " line, for a file that does not compile.
FxShader* GfxTargetDX::FxLoadShader(const char* name) {
  auto* shader = new FxShader;
  shader->SetName(AddPooledString(name));
  if (!FxLoadShaderAsset(shader)) {
    // No record was attached after a failed compile, so deleting the shader is all the cleanup
    // needed.
    delete shader;
    return nullptr;
  }
  return shader;
}

// The shader owns its record from here; a file that does not compile leaves
// it without one.
bool GfxTargetDX::FxLoadShaderAsset(FxShader* shader) {
  file::Path path(shader->GetName());
  path.SetExtension("fx");
  file::Path absolute;
  // The record keeps this absolute path and compiles from it again on a reload.
  path.ToAbsolute(absolute, file::Path::EPATHTYPE_NATIVE);
  // Until the compile succeeds the record is held here: on failure its destructor takes it out of
  // the set of loaded effects, and the shader has gained no parameters or techniques. On success
  // release() hands it to the shader together with the function that deletes it.
  auto record = std::make_unique<DxEffect>(shader, absolute);
  if (!record->Compile(DeviceRef()))
    return false;
  shader->SetInternalHandle(record.release(), &DxEffect::Release);
  return true;
}

} // namespace vix::lev2
