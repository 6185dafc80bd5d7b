/*
 * Runs a material whose shader and parameters come from data. Init reads the vertex attributes and
 * the shader name from parameter texts, loads the shader, ties artist parameters to shader
 * parameters by name, makes engine parameters for the semantics it recognises and looks up the
 * techniques. Parameters must therefore be added before Init. When drawing, BeginBlock picks a
 * technique and BeginPass rebinds just those parameters whose bind mode asks for it. A failed step
 * sets mbInitFailed, which keeps the steps that depend on it from running.
 */
#include "vix/lev2/gfx/gfxmaterial_fx.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetNameCheck.h"
#include "vix/file/file_env.h"
#include "vix/file/path.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxmaterial_fxengine.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/mem/system_heap.h"

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

namespace vix::lev2 {

namespace {

// Engine parameters and their instance records live as long as the program,
// whatever becomes of the material that made them.
struct FxMaterialEngineStore {
  std::vector<std::unique_ptr<GfxMaterialFxParamBase>> mParams;
  std::vector<std::unique_ptr<FxParamInstance>> mInstances;
};

FxMaterialEngineStore& FxMaterialEngine() {
  // Built on the first call, so it does not depend on the order in which static objects are
  // constructed.
  static FxMaterialEngineStore sStore;
  return sStore;
}

// The texts between a "{" and the next "}"; text outside braces is ignored.
std::vector<std::string> FxMaterialBracedTokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('{', pos);
    if (open == std::string::npos)
      break;
    const size_t close = text.find('}', open + 1);
    // An unclosed brace ends the scan: "{a}x{b" yields just "a".
    if (close == std::string::npos)
      break;
    tokens.push_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return tokens;
}

void FxMaterialEraseAll(std::string& text, const std::string& part) {
  // The search resumes at pos because the erase has moved the following text there. The part must
  // not be empty, or find would match at the same place forever.
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos))
    text.erase(pos, part.size());
}

std::string FxMaterialLower(std::string text) {
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

constexpr const char kFxShaderTag[] = "quibshader<";
// Leaves out the terminating null, so the length is 11.
constexpr size_t kFxShaderTagLength = sizeof(kFxShaderTag) - 1;
constexpr const char kFxModelShaderFolder[] = "data://shaders/dx/";

} // namespace

GfxMaterialFx::GfxMaterialFx() {
  miNumPasses = 1;
  mRasterState.SetShadeModel(ESHADEMODEL_SMOOTH);
  mRasterState.SetDepthTest(EDEPTHTEST_LEQUALS);
}

GfxMaterialFx::~GfxMaterialFx() = default;

void GfxMaterialFx::AddParameter(GfxMaterialFxParamBase* param) {
  VIX_ASSERT(param != nullptr && param->GetInstance() != nullptr);
  // The table is keyed by instance name, so the instance must be attached and named before the
  // parameter is added.
  mEffectInstance.mParameters.insert(param->GetInstance()->mInstanceName, param);
}

GfxMaterialFxParamBase* GfxMaterialFx::FindParameter(const std::string& name) const {
  auto it = mEffectInstance.mParameters.find(name);
  return it == mEffectInstance.mParameters.end() ? nullptr : (*it).second;
}

std::string GfxMaterialFx::GetParameterText(const std::string& name) const {
  // A missing parameter reads as empty text, so the Init steps can ask for optional ones without a
  // null check.
  GfxMaterialFxParamBase* param = FindParameter(name);
  return param != nullptr ? param->GetValueText() : std::string();
}

void GfxMaterialFx::LoadShader(const std::string& path) {
  // Cleared first, so a refused or failed load leaves null and not the shader of an earlier call.
  mEffectInstance.mpEffect = nullptr;
  // Shader names come from model data: one that leaves its folder is refused.
  if (asset::CheckAssetName(PieceString(path.c_str()), "shader"))
    mEffectInstance.mpEffect = asset::LoadAsset<FxShader>(PieceString(path.c_str()));
  if (mEffectInstance.mpEffect == nullptr) {
    vixprintf("ERROR: FX material <%s>: its shader <%s> did not load\n", GetName().c_str(), path.c_str());
    mbInitFailed = true;
  }
}

void GfxMaterialFx::Init(GfxTarget*) {
  // Reset here because the later steps set this flag but do not clear it.
  mbInitFailed = false;
  InitVertexAttributes();
  InitShader();
  // InitParameters uses the shader without a null check, so it must not run after a failed load.
  if (mbInitFailed)
    return;
  InitParameters();
}

// Takes a ready shader in place of the one named in the description. The effect must not be null,
// since InitParameters dereferences it.
void GfxMaterialFx::InitOnEffect(FxShader* effect) {
  mbInitFailed = false;
  InitVertexAttributes();
  mEffectInstance.mpEffect = effect;
  InitParameters();
}

void GfxMaterialFx::InitParameters() {
  // Artist parameters go first: engine parameters join the same table in the next step, and this
  // walk would turn their bind mode into per-material.
  BindArtistParameters();
  AddEngineParameters();
  if (mbInitFailed)
    return;
  FindTechniques(GetParameterText("technique"));
}

void GfxMaterialFx::InitVertexAttributes() {
  const std::vector<std::string> list = FxMaterialBracedTokens(GetParameterText("vertexAttributeList"));
  const std::vector<std::string> sources =
      FxMaterialBracedTokens(GetParameterText("vertexAttributeSource"));
  const size_t inumtoks = list.size();
  // Tokens come in fours: name, type, one that is not read, and usage. "{P}{float3}{0}{POSITION}"
  // is one attribute with usage "POSITION".
  VIX_ASSERT((inumtoks%4) == 0);
  for (size_t group = 0; group < inumtoks / 4; ++group) {
    FxVertexAttribute attribute;
    attribute.mName = list[group * 4];
    attribute.mType = list[group * 4 + 1];
    attribute.mUsage = list[group * 4 + 3];
    // A source list shorter than the attribute list leaves the rest empty.
    if (group < sources.size()) {
      // Sources pair with attributes by group index, one token each. The prefixes are dropped, so
      // "uv:map1" becomes "map1".
      attribute.mSource = sources[group];
      FxMaterialEraseAll(attribute.mSource, "color:");
      FxMaterialEraseAll(attribute.mSource, "uv:");
    }
    mVertexAttributes.push_back(attribute);
  }
}

void GfxMaterialFx::InitShader() {
  const std::string description = GetParameterText("description");
  const size_t iposb = description.find(kFxShaderTag);
  const size_t ipose = description.find('>');
  VIX_ASSERT(iposb!=std::string::npos && ipose!=std::string::npos);
  std::string name;
  // The name is cut at a fixed offset, so the tag must open the description. For
  // "quibshader<a.fx>" the '>' is at 15, and substr(11, 4) gives "a.fx".
  if (ipose > kFxShaderTagLength)
    name = description.substr(kFxShaderTagLength, ipose - kFxShaderTagLength);
  if (!CFileEnv::PathIsUrlForm(file::Path(name.c_str())))
    name = kFxModelShaderFolder + name;
  LoadShader(name);
}

void GfxMaterialFx::BindArtistParameters() {
  FxShader* shader = mEffectInstance.mpEffect;
  for (auto& entry : mEffectInstance.mParameters) {
    GfxMaterialFxParamBase* param = entry.second;
    FxParamInstance* instance = param->GetInstance();
    if (const FxShaderParam* found = shader->FindParam(instance->mInstanceName)) {
      instance->mpParameter = found;
      vixprintf("FxShader: ModelFXParameterInstance to FX shader [material %s] [ParamInstName %s] "
                "BOUND !\n",
                GetName().c_str(), instance->mInstanceName.c_str());
    }
    vixprintf("<FX> ArtistParam %s plath %08x\n", instance->mInstanceName.c_str(),
              unsigned(uintptr_t(instance->mpParameter)));
    // An enabled parameter without a shader counterpart is disabled, so BeginPass never binds
    // through a null handle. One that was disabled beforehand stays so.
    if (param->IsEnabled()) {
      if (instance->mpParameter != nullptr)
        instance->miBindMode = EFXPARAM_BIND_PERMATERIAL;
      else
        param->SetEnabled(false);
    }
  }
}

void GfxMaterialFx::AddEngineParameters() {
  struct Switch {
    const char* semantic;
    const FxShaderParam* GfxMaterialFx::*member;
  };
  // Compared with the lower-cased semantic, so entries must be in lower case and spelled as the
  // shaders spell them.
  static const Switch kSwitches[] = {
      {"bones", &GfxMaterialFx::mpBonesParam},
      {"isshadowreciever", &GfxMaterialFx::mpShadowRecieverParam},
      {"isshadowcaster", &GfxMaterialFx::mpShadowCasterParam},
      {"isskinned", &GfxMaterialFx::mpSkinnedParam},
      {"ispick", &GfxMaterialFx::mpPickParam},
  };
  for (const auto& entry : mEffectInstance.mpEffect->GetParametersBySemantic()) {
    const FxShaderParam* shaderParam = entry.second;
    const std::string semantic = FxMaterialLower(entry.first);
    bool remembered = false;
    for (const Switch& s : kSwitches)
      if (!remembered && semantic == s.semantic) {
        this->*s.member = shaderParam;
        remembered = true;
      }
    // Switches get a member pointer but no table entry, so the loop in BeginPass does not bind
    // them.
    if (remembered)
      continue;
    // Engine parameters and their records are program memory, not the memory
    // of the level that happens to make the material.
    GfxMaterialFxParamBase* param = nullptr;
    {
      SystemHeapScope programMemory;
      param = CreateFxEngineParam(semantic);
    }
    // Semantics the engine does not know are skipped without an error.
    if (param == nullptr)
      continue;
    // The engine binds this parameter itself: an artist parameter of its
    // name holds its place in the table.
    if (FindParameter(shaderParam->mParameterName) != nullptr) {
      // The store has not taken ownership yet, so the parameter must be deleted here.
      delete param;
      vixprintf("ERROR: FX material <%s>: artist parameter <%s> has the name of the shader's parameter "
                "of semantic <%s>\n",
                GetName().c_str(), shaderParam->mParameterName.c_str(), entry.first.c_str());
      // Makes InitParameters return before it looks up techniques.
      mbInitFailed = true;
      return;
    }
    FxParamInstance* instance = nullptr;
    {
      SystemHeapScope programMemory;
      instance = new FxParamInstance;
      // From here the store owns both objects, and the material's table holds plain pointers to
      // them.
      FxMaterialEngine().mParams.emplace_back(param);
      FxMaterialEngine().mInstances.emplace_back(instance);
      instance->mInstanceName = shaderParam->mParameterName;
      instance->mSemantic = semantic;
    }
    instance->mpParameter = shaderParam;
    // Must precede AddParameter, which asserts that there is an instance and uses its name as the
    // key.
    param->SetInstance(instance);
    AddParameter(param);
    // An annotation of "perframe" limits binding to once per frame and target; otherwise the
    // instance keeps the mode it was constructed with.
    const std::string* scope = shaderParam->FindAnnotation("scope");
    if (scope != nullptr && *scope == "perframe")
      instance->miBindMode = EFXPARAM_BIND_PERFRAME;
  }
}

void GfxMaterialFx::FindTechniques(const std::string& technique) {
  FxShader* shader = mEffectInstance.mpEffect;
  // The technique text is a base name: "lit" leads to "lit", "litSkinned" and "litSkinnedShadow".
  // The pick techniques have fixed names shared by all materials of this type.
  mTekBase = shader->FindTechnique(technique);
  mTekSkinned = shader->FindTechnique(technique + "Skinned");
  mTekSkinnedShadow = shader->FindTechnique(technique + "SkinnedShadow");
  mTekPick = shader->FindTechnique("pick");
  mTekSkinnedPick = shader->FindTechnique("skinned_pick");
}

int GfxMaterialFx::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  // Copied to a member so that the pointer given to FxBeginBlock stays valid after this call
  // returns, even if ctx was a temporary.
  mDrawContext = ctx;
  FxShader* shader = mEffectInstance.mpEffect;
  if (shader == nullptr)
    return 0;
  const FxShaderTechnique* htek = target->GetPickState() > 0 ? mTekPick : mTekBase;
  VIX_ASSERT(htek != 0);
  target->FxBindTechnique(shader, htek);
  return target->FxBeginBlock(shader, &mDrawContext);
}

bool GfxMaterialFx::BeginPass(GfxTarget* target, int ipass) {
  // Puts the target index above a 24-bit frame count: target 2 at frame 5 gives 0x02000005. A
  // parameter carrying the same stamp was already visited this frame on this target.
  const int stamp = (target->GetTargetIndex() << 24) | target->GetFrameCounter();
  FxShader* shader = mEffectInstance.mpEffect;
  if (shader == nullptr)
    return false;
  target->BindRasterState(mRasterState, false);
  // Comes before the loop because engine parameters read the target's matrices while they are
  // bound.
  target->MatrixRefresh();
  target->FxBeginPass(shader, ipass);
  // While this material is still the last one committed, its per-material values need no
  // rebinding.
  const bool committedHere = target->GetLastCommittedFxMaterial() == this;
  for (auto& entry : mEffectInstance.mParameters) {
    GfxMaterialFxParamBase* param = entry.second;
    FxParamInstance* instance = param->GetInstance();
    // Compared before the stamp is overwritten; the other way round, per-frame parameters would
    // never bind.
    const bool sameStamp = instance->miStamp == stamp;
    instance->miStamp = stamp;
    if (!param->IsEnabled())
      continue;
    bool bind = false;
    switch (instance->miBindMode) {
    case EFXPARAM_BIND_PERFRAME:
      bind = !sameStamp;
      break;
    case EFXPARAM_BIND_PERMATERIAL:
      bind = !committedHere;
      break;
    case EFXPARAM_BIND_PERPASS:
      bind = true;
      break;
    default:
      break;
    }
    if (bind)
      param->Bind(shader, target);
  }
  // One commit after the loop covers all the parameters bound in this pass.
  target->FxCommitParams();
  return true;
}

void GfxMaterialFx::EndPass(GfxTarget* target) {
  if (mEffectInstance.mpEffect != nullptr)
    target->FxEndPass(mEffectInstance.mpEffect);
}

void GfxMaterialFx::EndBlock(GfxTarget* target) {
  if (mEffectInstance.mpEffect != nullptr)
    target->FxEndBlock(mEffectInstance.mpEffect);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialFx, "MaterialFx");
