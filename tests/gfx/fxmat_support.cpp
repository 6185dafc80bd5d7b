/*
 * Turns the FX slots of a null target into an ordered log, and sets up what an FX material needs
 * to be drawn against it. Each overridden slot appends one entry through Record, so a test can
 * draw with FxDrawThrough and then count or read the entries. The shader stays current from the
 * begin of a block to its end, and a parameter commit in between also marks the current material
 * as the last committed one.
 */
#include "fxmat_support.h"

#include "fx_test_support.h"
#include "vix/file/file_env.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/lev2/gfx/gfxbuffer.h"

#include <algorithm>

namespace vixtest {

using namespace vix::lev2;

int FxRecordingTarget::Count(const std::string& slot) const {
  return int(std::count_if(calls.begin(), calls.end(),
                           [&](const Call& call) { return call.slot == slot; }));
}

// Parameters match by address, so passing null counts the calls that were recorded without one.
int FxRecordingTarget::Count(const std::string& slot, const FxShaderParam* param) const {
  return int(std::count_if(calls.begin(), calls.end(), [&](const Call& call) {
    return call.slot == slot && call.param == param;
  }));
}

int FxRecordingTarget::CountBinds() const {
  return int(std::count_if(calls.begin(), calls.end(), [](const Call& call) {
    // A match at position 0 makes this a prefix test: "BindParamFloat4" counts, "BindTechnique"
    // does not.
    return call.slot.rfind("BindParam", 0) == 0;
  }));
}

void FxRecordingTarget::Record(const char* slot, const FxShaderParam* param,
                               std::vector<float> values) {
  calls.push_back(Call{slot, param, std::move(values), nullptr});
}

int FxRecordingTarget::FxBeginBlock(FxShader* shader, RenderDrawContext* ctx) {
  Record("BeginBlock");
  // Kept until FxEndBlock, because FxCommitParams takes a current shader as the sign that a block
  // is open.
  mpCurFxShader = shader;
  mpCurrentDrawContext = ctx;
  block_context = ctx;
  return passes;
}

bool FxRecordingTarget::FxBeginPass(FxShader*, int ipass) {
  Record("BeginPass", nullptr, {float(ipass)});
  return true;
}

bool FxRecordingTarget::FxBindTechnique(FxShader*, const FxShaderTechnique* technique) {
  Record("BindTechnique");
  bound_technique = technique;
  return true;
}

void FxRecordingTarget::FxEndPass(FxShader*) { Record("EndPass"); }

void FxRecordingTarget::FxEndBlock(FxShader*) {
  Record("EndBlock");
  // Only the shader is cleared; block_context and bound_technique stay readable after the draw.
  mpCurFxShader = nullptr;
}

void FxRecordingTarget::FxCommitParams() {
  Record("CommitParams");
  // Outside a block the commit is still logged, but the last committed material stays as it was.
  if (mpCurFxShader != nullptr)
    SetLastCommittedFxMaterial(GetCurMaterial());
}

void FxRecordingTarget::FxBindParamFloat(FxShader*, const FxShaderParam* param, float value) {
  Record("BindParamFloat", param, {value});
}

void FxRecordingTarget::FxBindParamFloat2(FxShader*, const FxShaderParam* param, float x,
                                          float y) {
  Record("BindParamFloat2", param, {x, y});
}

void FxRecordingTarget::FxBindParamFloat3(FxShader*, const FxShaderParam* param, float x, float y,
                                          float z) {
  Record("BindParamFloat3", param, {x, y, z});
}

void FxRecordingTarget::FxBindParamFloat4(FxShader*, const FxShaderParam* param, float x, float y,
                                          float z, float w) {
  Record("BindParamFloat4", param, {x, y, z, w});
}

void FxRecordingTarget::FxBindParamMatrix(FxShader*, const FxShaderParam* param,
                                          const vix::TMatrix4<float>& value) {
  // Copies the 16 elements, so a later change to the caller's matrix does not alter the log.
  Record("BindParamMatrix", param, std::vector<float>(value.GetArray(), value.GetArray() + 16));
}

void FxRecordingTarget::FxBindParamCTex(FxShader*, const FxShaderParam* param,
                                        const CTexture* texture) {
  Record("BindParamCTex", param);
  // Record has just appended this call with a null texture, so the back entry is the one to
  // complete.
  calls.back().texture = texture;
}

} // namespace vixtest

namespace vixtest {

void FxArtistParams::AddMaterialTexts(GfxMaterialFx& material, const std::string& shader,
                                      const std::string& technique, const std::string& list,
                                      const std::string& source) {
  Add<std::string>(material, "description", "quibshader<" + shader + ">");
  Add<std::string>(material, "technique", technique);
  if (!list.empty())
    Add<std::string>(material, "vertexAttributeList", list);
  if (!source.empty())
    Add<std::string>(material, "vertexAttributeSource", source);
}

void UseFxMaterialShaders() {
  if (GfxEnv::GetRef()->GetLoaderTarget() != FxDxTarget())
    GfxEnv::GetRef()->SetLoaderTarget(FxDxWindow());
  vix::SFileDevContext context = vix::CFileEnv::GetUrlBaseContext("data");
  context.SetFilesystemBase(std::string(VIX_TEST_DATA_DIR) + "/");
  context.mbPrependFilesystemBase = true;
  vix::CFileEnv::RegisterUrlBase("data://", context);
}

void FxDrawThrough(GfxTarget* target, GfxMaterial* material) {
  static const RenderDrawContext sContext;
  // Bound first, because FxCommitParams reads the current material while the passes run.
  target->BindMaterial(material);
  // The empty callback draws no geometry; the log then holds just what the material itself sends.
  material->DrawPasses(target, sContext, [] {});
}

} // namespace vixtest
