/*
 * Loads the basic shader for the pixel tests and keeps a log of FX calls that other tests can
 * query. Lookups by name create a record on first use and enter its address in a reverse map; the
 * bind calls later receive that address and turn it back into the name. Each logged bind flattens
 * its values to floats and goes through Record into one list, so the list keeps the order of calls
 * across slots. Calls and Last then filter that list by exact slot and parameter name.
 */
#include "wiibasic_support.h"

#include "fx_test_support.h"

#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"

namespace vixtest {

using namespace vix::lev2;

FxShader* BasicShader() {
  // The lambda runs on the first call only, so a null result would be kept as well and the load
  // not tried again.
  static FxShader* sShader = [] {
    UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders\\dx9\\fx\\");
    GfxEnv::GetRef()->SetLoaderTarget(FxDxWindow());
    FxShader* shader = vix::asset::LoadAsset<FxShader>(vix::PieceString("tessorshader://basic"));
    UseTestDataShaders("shaders\\dx9\\fx\\");
    return shader;
  }();
  return sShader;
}

BasicFxTarget::BasicFxTarget(bool withParams, bool withDeviceHandles)
    : mbWithParams(withParams), mbWithDeviceHandles(withDeviceHandles) {}

std::vector<BasicFxTarget::Call> BasicFxTarget::Calls(const std::string& slot, const std::string& param) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.slot == slot && c.param == param)
      out.push_back(c);
  return out;
}

// Empty when nothing matches, but also when the last match carried no values, as with a texture
// bind.
std::vector<float> BasicFxTarget::Last(const std::string& slot, const std::string& param) const {
  const std::vector<Call> found = Calls(slot, param);
  return found.empty() ? std::vector<float>() : found.back().values;
}

const FxShaderTechnique* BasicFxTarget::FxTechnique(FxShader*, const std::string& name) {
  technique_lookups.push_back(name);
  // A new name inserts a null pointer here, which the next lines fill; a repeated name gets the
  // same record, so its address stays a valid key.
  auto& slot = mTechniques[name];
  if (!slot) {
    slot = std::make_unique<FxShaderTechnique>();
    mTechniqueNames[slot.get()] = name;
  }
  return slot.get();
}

const FxShaderParam* BasicFxTarget::FxParameter(FxShader*, const std::string& name) {
  // Logged before the check below, so lookups answered with null are listed too.
  param_lookups.push_back(name);
  if (!mbWithParams)
    return nullptr;
  auto& slot = mParams[name];
  if (!slot) {
    slot = std::make_unique<FxShaderParam>();
    if (mbWithDeviceHandles)
      slot->mPlatformParam = &mDeviceHandle;
    mParamNames[slot.get()] = name;
  }
  return slot.get();
}

int BasicFxTarget::FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) {
  GfxTargetDummy::FxBeginBlock(shader, ctx);
  Record("BeginBlock");
  return passes;
}

bool BasicFxTarget::FxBeginPass(FxShader*, int ipass) {
  Record("BeginPass", nullptr, {float(ipass)});
  return true;
}

bool BasicFxTarget::FxBindTechnique(FxShader*, const FxShaderTechnique* technique) {
  Record("BindTechnique");
  // Record can only name parameters, so the technique's name is put into the entry it has just
  // appended.
  calls.back().param = technique != nullptr ? mTechniqueNames[technique] : "";
  return true;
}

void BasicFxTarget::FxBindParamInt(FxShader*, const FxShaderParam* param, int value) {
  Record("BindParamInt", param, {float(value)});
}

void BasicFxTarget::FxBindParamVect4(FxShader*, const FxShaderParam* param, const vix::TVector4<float>& value) {
  Record("BindParamVect4", param, {value.x, value.y, value.z, value.w});
}

void BasicFxTarget::FxBindParamVect4Array(FxShader*, const FxShaderParam* param, const vix::TVector4<float>* values,
                                          int count) {
  // Two vectors give eight floats: x, y, z, w of the first, then of the second.
  std::vector<float> flat;
  for (int i = 0; i < count; ++i)
    flat.insert(flat.end(), {values[i].x, values[i].y, values[i].z, values[i].w});
  Record("BindParamVect4Array", param, flat, count);
}

void BasicFxTarget::FxBindParamMatrix(FxShader*, const FxShaderParam* param, const vix::TMatrix4<float>& value) {
  Record("BindParamMatrix", param, std::vector<float>(value.GetArray(), value.GetArray() + 16));
}

void BasicFxTarget::FxBindParamMatrixArray(FxShader*, const FxShaderParam* param,
                                           const vix::TMatrix4<float>* values, int count) {
  std::vector<float> flat;
  for (int i = 0; i < count; ++i)
    flat.insert(flat.end(), values[i].GetArray(), values[i].GetArray() + 16);
  Record("BindParamMatrixArray", param, flat, count);
}

void BasicFxTarget::FxBindParamCTex(FxShader*, const FxShaderParam* param, const CTexture* texture) {
  Record("BindParamCTex", param);
  calls.back().texture = texture;
}

void BasicFxTarget::Record(const char* slot, const FxShaderParam* param, std::vector<float> values, int count) {
  calls.push_back({slot, NameOf(param), std::move(values), count, nullptr});
}

std::string BasicFxTarget::NameOf(const FxShaderParam* param) const {
  if (param == nullptr)
    return "";
  auto it = mParamNames.find(param);
  // "?" marks a parameter that this target did not hand out, as distinct from the empty name for
  // null.
  return it != mParamNames.end() ? it->second : "?";
}

} // namespace vixtest
