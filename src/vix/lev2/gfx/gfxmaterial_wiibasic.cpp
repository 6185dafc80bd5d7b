/*
 * Draws geometry with one shader effect: a string key picks the technique, the parameters are
 * looked up once, and each pass then binds matrices, texture, colours and lights. InitTechniqueMap
 * has to fill the tables before Init, and Init has to succeed before a block is begun. A draw runs
 * BeginBlock, BeginPass, EndPass, EndBlock; BeginBlock records the view direction and clears the
 * light cache that BeginPass relies on. Items given to BindMaterialInstItem receive a pooled
 * applicator, which BeginPass runs so that the item's matrices reach the shader. The pools and the
 * light arrays are shared by all materials of this class.
 */
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"

#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/vixpool.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/materialstate.h"

#include <cmath>

namespace vix::lev2 {

// Technique key to technique name, filled by InitTechniqueMap and read by Init.
std::map<std::string, std::string> GfxMaterialWiiBasic::mBasicTekMap;
// Init asserts that its key is present here as well as in mBasicTekMap, so a new key has to be
// added to both tables.
std::map<std::string, std::string> GfxMaterialWiiBasic::mPickTekMap;

namespace {

using MatrixApplicatorPool = vixpool<WiiMatrixApplicator, GfxMaterialWiiBasic::kMatrixApplicatorPoolSize>;
using BlockApplicatorPool = vixpool<WiiMatrixBlockApplicator, GfxMaterialWiiBasic::kMatrixBlockApplicatorPoolSize>;

// Built on the first call, so no material can reach the pool before it exists. It has a fixed
// size, and UnBindMaterialInstItem is what gives entries back.
MatrixApplicatorPool& WiiBasicMatrixPool() {
  static MatrixApplicatorPool sPool;
  return sPool;
}

// Kept apart from the matrix pool because an applicator has to return to the pool of its own type.
BlockApplicatorPool& WiiBasicBlockPool() {
  static BlockApplicatorPool sPool;
  return sPool;
}

// The object as a T when its class is T's or derives from it, else null.
template <typename T, typename S> T* WiiBasicCast(S* object) {
  // The null test comes first because Cast is handed the object itself; the static_cast runs only
  // after the class check has succeeded.
  return object != nullptr && T::GetClassStatic()->Cast(object) != nullptr ? static_cast<T*>(object) : nullptr;
}

// The values of the lights of the current draw, bound from here.
struct WiiBasicLightArrays {
  // Entry j of each array belongs to the same light. The colour here is normalised; its brightness
  // travels in attenA.
  TVector4<float> color[GfxMaterialWiiBasic::kMaxLights];
  TVector4<float> direction[GfxMaterialWiiBasic::kMaxLights];
  TVector4<float> position[GfxMaterialWiiBasic::kMaxLights];
  // x carries the intensity of directional, head and point lights; spot lights leave x at 0 and
  // use z for intensity times angle.
  TVector4<float> attenA[GfxMaterialWiiBasic::kMaxLights];
  // x is 1 for lights without falloff. For spot and point lights x is 0 and z holds the inverse
  // reach.
  TVector4<float> attenK[GfxMaterialWiiBasic::kMaxLights];
  TVector4<float> zero[GfxMaterialWiiBasic::kMaxLights];

  WiiBasicLightArrays() {
    for (int i = 0; i < GfxMaterialWiiBasic::kMaxLights; ++i)
      color[i] = direction[i] = position[i] = attenA[i] = attenK[i] = zero[i] = TVector4<float>(0, 0, 0, 0);
  }
};

// One set serves all draws, so values of an earlier draw remain until BindLights overwrites them.
WiiBasicLightArrays& WiiBasicLights() {
  static WiiBasicLightArrays sArrays;
  return sArrays;
}

// Indexed by EParam, so the names must stand in the order of that enum. A swapped pair would bind
// values to the wrong shader parameter without any error here.
const char* const kWiiBasicParamNames[GfxMaterialWiiBasic::EPARAM_COUNT] = {
    "MatMV",       "MatP",     "WVPMatrix",    "VPMatrix",        "WMatrix",
    "IWMatrix",    "VMatrix",  "BoneMatrices", "DiffuseMapMatrix", "DiffuseMap",
    "modcolor",    "time",     "WCamLoc",      "AmbientLight",    "NumDirectionalLights",
    "DirectionalLightColor", "DirectionalLightDir", "DirectionalLightPos", "DirectionalAttenA",
    "DirectionalAttenK", "NumPositionLights",
};

// The order in which Init looks the parameters up.
const GfxMaterialWiiBasic::EParam kWiiBasicLookupOrder[GfxMaterialWiiBasic::EPARAM_COUNT] = {
    GfxMaterialWiiBasic::EPARAM_MATMV,
    GfxMaterialWiiBasic::EPARAM_MATP,
    GfxMaterialWiiBasic::EPARAM_WVPMATRIX,
    GfxMaterialWiiBasic::EPARAM_VPMATRIX,
    GfxMaterialWiiBasic::EPARAM_WMATRIX,
    GfxMaterialWiiBasic::EPARAM_IWMATRIX,
    GfxMaterialWiiBasic::EPARAM_VMATRIX,
    GfxMaterialWiiBasic::EPARAM_DIFFUSEMAPMATRIX,
    GfxMaterialWiiBasic::EPARAM_BONEMATRICES,
    GfxMaterialWiiBasic::EPARAM_DIFFUSEMAP,
    GfxMaterialWiiBasic::EPARAM_AMBIENTLIGHT,
    GfxMaterialWiiBasic::EPARAM_NUMDIRECTIONALLIGHTS,
    GfxMaterialWiiBasic::EPARAM_DIRECTIONALLIGHTDIR,
    GfxMaterialWiiBasic::EPARAM_DIRECTIONALLIGHTCOLOR,
    GfxMaterialWiiBasic::EPARAM_DIRECTIONALLIGHTPOS,
    GfxMaterialWiiBasic::EPARAM_DIRECTIONALATTENA,
    GfxMaterialWiiBasic::EPARAM_DIRECTIONALATTENK,
    GfxMaterialWiiBasic::EPARAM_WCAMLOC,
    GfxMaterialWiiBasic::EPARAM_MODCOLOR,
    GfxMaterialWiiBasic::EPARAM_TIME,
    GfxMaterialWiiBasic::EPARAM_NUMPOSITIONLIGHTS,
};

// A light's colour as a unit colour and an intensity: |c|, negated when a
// component is negative. A black light (or one whose length is not a finite
// positive number) gives unit colour 0 and intensity 0, so that nothing
// divides by zero.
void WiiBasicSplitColor(const TVector3<float>& c, TVector3<float>& unit, float& intensity) {
  // A colour of (3, 4, 0) has length 5 and gives unit (0.6, 0.8, 0) with intensity 5.
  const float length = c.Mag();
  // Written as a negated comparison so that a NaN length, which fails every comparison, also takes
  // this branch.
  if (!(length > 0.0f) || !std::isfinite(length)) {
    unit = TVector3<float>(0.0f, 0.0f, 0.0f);
    intensity = 0.0f;
    return;
  }
  unit = c * (1.0f / length);
  intensity = (c.x < 0.0f || c.y < 0.0f || c.z < 0.0f) ? -length : length;
}

// A light's falloff factor 1 / reach. A reach of 0 (the light data's
// default), a negative one, NaN or one so small that its factor overflows
// reaches nothing: false, and the light is bound with intensity 0. An
// infinite reach does not fade (factor 0).
bool WiiBasicInverseReach(float reach, float& k) {
  // A reach of 4 gives 0.25. Zero, negative and NaN reaches fail the comparison and never get to
  // the division.
  k = reach > 0.0f ? 1.0f / reach : 0.0f;
  if (reach > 0.0f && std::isfinite(k))
    return true;
  // Clears an overflowed factor: 1 / 1e-39 is infinite as a float and must not reach the shader.
  k = 0.0f;
  return false;
}

// Whether the shader has the parameter on its device.
bool WiiBasicHasDeviceHandle(const FxShaderParam* param) {
  // BindMaterialInstItem and UnBindMaterialInstItem both ask this about the bone matrices, so an
  // item skipped by one is skipped by the other.
  return param != nullptr && param->mPlatformParam != nullptr;
}

} // namespace

const char* GfxMaterialWiiBasic::ParamName(EParam param) { return kWiiBasicParamNames[param]; }

GfxMaterialWiiBasic::GfxMaterialWiiBasic() : GfxMaterialWiiBasic("/modvtx") {}

// Only stores the key and sets the raster state; the key is not checked until Init looks it up.
GfxMaterialWiiBasic::GfxMaterialWiiBasic(const char* techniqueKey) : mTechniqueKey(techniqueKey) {
  mRasterState.SetShadeModel(ESHADEMODEL_SMOOTH);
  // With blending off, the alpha test alone decides visibility: a pixel is either drawn fully or
  // dropped when its alpha is not above 0.5.
  mRasterState.SetAlphaTest(EALPHATEST_GREATER, 0.5f);
  mRasterState.SetBlending(EBLENDING_OFF);
  // Accepting equal depth lets the same geometry be drawn again over itself.
  mRasterState.SetDepthTest(EDEPTHTEST_LEQUALS);
  mRasterState.SetZWriteMask(true);
  mRasterState.SetCullTest(ECULLTEST_PASS_BACK);
  miNumPasses = 1;
}

// Writes by key, so calling it twice leaves the same tables. The skinned key maps to a skinned
// technique in both of them.
void GfxMaterialWiiBasic::InitTechniqueMap() {
  mBasicTekMap["/modvtx"] = "tek_modcolor";
  mBasicTekMap["/lambert/tex/skinned"] = "tek_lamberttex_skinned";
  mBasicTekMap["/lambert/tex"] = "tek_lamberttex";
  mPickTekMap["/modvtx"] = "tek_modcolor";
  mPickTekMap["/lambert/tex/skinned"] = "tek_modcolor_skinned";
  mPickTekMap["/lambert/tex"] = "tek_modcolor";
}

void GfxMaterialWiiBasic::Init(GfxTarget* target) {
  VIX_ASSERT_MSG(!mBasicTekMap.empty(),
                 "the basic material needs the graphics class link: call GfxClassLink before its Init");
  // On failure the technique and parameter handles are left untouched, and mbInitFailed tells
  // callers that the material cannot draw.
  mpShader = asset::LoadAsset<FxShader>("tessorshader://basic");
  // A shader that does not load has said so once, naming its file.
  mbInitFailed = mpShader == nullptr;
  if (mbInitFailed)
    return;
  auto itb = mBasicTekMap.find(mTechniqueKey);
  VIX_ASSERT(itb!=mBasicTekMap.end());
  auto itp = mPickTekMap.find(mTechniqueKey);
  VIX_ASSERT(itp!=mPickTekMap.end());
  // The technique comes from the basic table; the pick table is only checked for the key.
  mpTechnique = target->FxTechnique(mpShader, itb->second);
  for (EParam param : kWiiBasicLookupOrder)
    mParams[param] = target->FxParameter(mpShader, kWiiBasicParamNames[param]);
}

// Returns the number of passes the effect reports, each of which goes through BeginPass.
int GfxMaterialWiiBasic::BeginBlock(GfxTarget* target, const RenderDrawContext& ctx) {
  target->FxBindTechnique(mpShader, mpTechnique);
  // FxBeginBlock takes a non-const pointer, hence the cast on a context this method receives as
  // const.
  const int passes = target->FxBeginBlock(mpShader, const_cast<RenderDrawContext*>(&ctx));
  // Borrowed until EndBlock clears it, so the context must outlive the block.
  mpRenderContext = &ctx;
  // A context without a renderer, or a renderer without camera data, keeps
  // the previous view direction.
  if (ctx.mpRenderer != nullptr && ctx.mpRenderer->GetCameraData() != nullptr)
    mViewDirection = ctx.mpRenderer->GetCameraData()->GetViewDirection();
  // The cache compares mask addresses, not contents. Clearing it here makes the first pass of each
  // block bind the lights again, which picks up lights that moved or changed since the last block.
  mpLightCache = nullptr;
  return passes;
}

// Binds the shared values first, then lets the instance items override them, then binds the lights
// and commits. The draw context comes from the target, and a missing one simply means no items and
// no lights.
bool GfxMaterialWiiBasic::BeginPass(GfxTarget* target, int ipass) {
  const RenderDrawContext* ctx = target->GetCurrentDrawContext();
  const LightMask* mask = ctx != nullptr ? ctx->mpLightMask : nullptr;
  const XgmMaterialStateInst* state = ctx != nullptr ? ctx->mpMaterialInstState : nullptr;

  target->BindRasterState(mRasterState);
  // Stays ahead of the binds below, which read the matrices back from the target.
  target->MatrixRefresh();
  target->FxBeginPass(mpShader, ipass);

  target->FxBindParamMatrix(mpShader, mParams[EPARAM_MATMV], target->RefMVMatrix());
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_MATP], target->RefPMatrix());
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_WVPMATRIX], target->RefMVPMatrix());
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_VPMATRIX], target->RefVPMatrix());
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_VMATRIX], target->RefVMatrix());
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_WMATRIX], target->RefMMatrix());

  const TextureContext& diffuse = mTextureContexts[ETEXDEST_DIFFUSE];
  TMatrix4<float> repeat;
  // Repeats of 2 and 3 give a scale of (2, 3, 1) for the texture coordinates.
  repeat.Scale(diffuse.mfRepeatU, diffuse.mfRepeatV, 1.0f);
  target->FxBindParamMatrix(mpShader, mParams[EPARAM_DIFFUSEMAPMATRIX], repeat);
  target->FxBindParamVect4(mpShader, mParams[EPARAM_MODCOLOR], target->RefModColor());
  target->FxBindParamCTex(mpShader, mParams[EPARAM_DIFFUSEMAP], diffuse.mpTexture);
  // Worlds have no ambient term: every draw adds none, whatever the effect
  // held before.
  target->FxBindParamVect4(mpShader, mParams[EPARAM_AMBIENTLIGHT], TVector4<float>(0.0f, 0.0f, 0.0f, 1.0f));

  // Has to follow the default binds: a WiiMatrixApplicator writes the same diffuse map matrix as
  // the repeat scale above, and the later bind wins. Items without an applicator are passed over.
  if (state != nullptr)
    for (const auto& entry : state->GetItems())
      if (entry.second != nullptr && entry.second->GetApplicator() != nullptr)
        entry.second->GetApplicator()->ApplyToTarget(target);

  if (mask != nullptr) {
    // Later passes of a block with the same mask skip the light upload, since the effect still
    // holds the values.
    if (mask != mpLightCache) {
      BindLights(target, *mask);
      mpLightCache = mask;
    }
  } else {
    BindNoLights(target);
    // The effect now holds no lights, so a mask seen later must be bound even if it was the last
    // one used.
    mpLightCache = nullptr;
  }

  // Comes last so that the defaults, the item overrides and the lights are all included.
  target->FxCommitParams();
  return true;
}

// Packs the mask's lights into the shared arrays and uploads them. Directional, head, spot and
// point lights share one list; attenA and attenK tell the shader how each one fades.
void GfxMaterialWiiBasic::BindLights(GfxTarget* target, const LightMask& mask) {
  WiiBasicLightArrays& arrays = WiiBasicLights();
  const LightManager* manager = mask.GetManager();
  // A mask without a manager has no way to resolve its indices and counts as empty. Lights beyond
  // kMaxLights are dropped in mask order.
  int count = manager != nullptr ? mask.CountLights() : 0;
  if (count > kMaxLights)
    count = kMaxLights;

  const RenderFrameInfo* frame = target->GetRenderFrameInfo();
  const CameraData* camera = frame != nullptr ? frame->mpCameraData : nullptr;

  // Next free slot. It can lag behind i because lights of an unknown type take no slot.
  int j = 0;
  int positioned = 0; // spot and point lights: their reach fades from their position
  // GetLightIndex is asked with positions starting at 1, so the loop runs from 1 to count
  // inclusive.
  for (int i = 1; i <= count; ++i) {
    const Light* light = manager->GetActiveLight(mask.GetLightIndex(i));
    TVector3<float> unit;
    float intensity = 0.0f;
    WiiBasicSplitColor(light->GetData()->GetColor(), unit, intensity);
    const TMatrix4<float>& world = *light->GetWorldMatrix();
    const TVector3<float> zAxis = world.GetZNormal();
    const TVector3<float> at = world.GetTranslation();
    TVector4<float> direction(zAxis.x, zAxis.y, zAxis.z, 1.0f);
    TVector4<float> position(at.x, at.y, at.z, 1.0f);
    // Starts as an unfading light; the spot and point cases replace these defaults.
    TVector4<float> attenA(intensity, 0.0f, 0.0f, 1.0f);
    TVector4<float> attenK(1.0f, 0.0f, 0.0f, 1.0f);
    switch (light->GetLightType()) {
    case ELIGHTTYPE_DIRECTIONAL:
      break;
    case ELIGHTTYPE_HEAD:
      // A head light ignores its own matrix and follows the view direction that BeginBlock stored.
      direction = TVector4<float>(mViewDirection.x, mViewDirection.y, mViewDirection.z, 1.0f);
      if (camera != nullptr) {
        const TVector3<float>& eye = camera->GetEye();
        position = TVector4<float>(eye.x, eye.y, eye.z, 1.0f);
      } else {
        // Without a camera there is no eye point, so the position is all zero, w included.
        position = TVector4<float>(0.0f, 0.0f, 0.0f, 0.0f);
      }
      break;
    case ELIGHTTYPE_SPOT: {
      const auto* data = rtti::downcast<const SpotLightData*>(light->GetData());
      float k = 0.0f;
      const bool reaches = WiiBasicInverseReach(data->GetRange(), k);
      // 0.017453 is pi / 180 to six places, turning degrees into radians. An angle of 60 with
      // intensity 2 gives about 2.094.
      attenA = TVector4<float>(0.0f, 0.0f, reaches ? data->GetFovy() * 0.017453f * intensity : 0.0f, 1.0f);
      attenK = TVector4<float>(0.0f, 0.0f, k, 1.0f);
      break;
    }
    case ELIGHTTYPE_POINT: {
      const auto* data = rtti::downcast<const PointLightData*>(light->GetData());
      float k = 0.0f;
      // A point light that reaches nothing keeps its slot and is darkened by zero intensity.
      if (!WiiBasicInverseReach(data->GetRadius(), k))
        attenA.x = 0.0f;
      attenK = TVector4<float>(0.0f, 0.0f, k, 1.0f);
      break;
    }
    default:
      // Leaves j alone, so the arrays stay packed without gaps.
      continue;
    }
    arrays.color[j] = TVector4<float>(unit.x, unit.y, unit.z, 1.0f);
    arrays.direction[j] = direction;
    arrays.position[j] = position;
    arrays.attenA[j] = attenA;
    arrays.attenK[j] = attenK;
    // x is exactly 0 only in the spot and point cases, so this counts them, even those that reach
    // nothing.
    positioned += attenK.x == 0.0f ? 1 : 0;
    ++j;
  }
  // The colour array is sent at full length, so slots past j must be blackened or they would show
  // lights of an earlier draw.
  for (int k = j; k < kMaxLights; ++k)
    arrays.color[k] = TVector4<float>(0.0f, 0.0f, 0.0f, 0.0f);

  target->FxBindParamInt(mpShader, mParams[EPARAM_NUMDIRECTIONALLIGHTS], j);
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALLIGHTCOLOR], arrays.color, kMaxLights);
  // Only the first j entries are sent; the slots after them are black and their directions do not
  // matter.
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALLIGHTDIR], arrays.direction, j);
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALLIGHTPOS], arrays.position, j);
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALATTENA], arrays.attenA, j);
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALATTENK], arrays.attenK, j);
  target->FxBindParamInt(mpShader, mParams[EPARAM_NUMPOSITIONLIGHTS], positioned);
}

// Sends zero counts and black for every colour slot; directions, positions and falloffs keep their
// old values, which black lights make irrelevant.
void GfxMaterialWiiBasic::BindNoLights(GfxTarget* target) {
  target->FxBindParamInt(mpShader, mParams[EPARAM_NUMDIRECTIONALLIGHTS], 0);
  target->FxBindParamVect4Array(mpShader, mParams[EPARAM_DIRECTIONALLIGHTCOLOR], WiiBasicLights().zero,
                                kMaxLights);
  target->FxBindParamInt(mpShader, mParams[EPARAM_NUMPOSITIONLIGHTS], 0);
}

void GfxMaterialWiiBasic::EndPass(GfxTarget* target) { EndShaderPass(target, mpShader); }

// Drops the borrowed context pointer once the effect's block is closed.
void GfxMaterialWiiBasic::EndBlock(GfxTarget* target) {
  target->FxEndBlock(mpShader);
  mpRenderContext = nullptr;
}

// Attaches an applicator that links the item to this material; the pool keeps ownership. The
// applicator holds pointers to both, so item and material must stay alive while it is attached.
// Items of other classes are left alone.
void GfxMaterialWiiBasic::BindMaterialInstItem(XgmMaterialInstItem* item) const {
  if (auto* block = WiiBasicCast<XgmMaterialInstItemMatrixBlock>(item)) {
    // A shader without bone matrices has nowhere to put the block, so no pool entry is spent on
    // it.
    if (!WiiBasicHasDeviceHandle(mParams[EPARAM_BONEMATRICES]))
      return;
    WiiMatrixBlockApplicator* pyo = WiiBasicBlockPool().allocate();
    // Fires when the pool is exhausted, that is when too many items are bound at once.
    VIX_ASSERT(pyo!= 0);
    *pyo = WiiMatrixBlockApplicator(block, this);
    item->SetApplicator(pyo);
  } else if (auto* matrix = WiiBasicCast<XgmMaterialInstItemMatrix>(item)) {
    WiiMatrixApplicator* pyo = WiiBasicMatrixPool().allocate();
    VIX_ASSERT(pyo!= 0);
    *pyo = WiiMatrixApplicator(matrix, this);
    item->SetApplicator(pyo);
  }
}

// Mirrors BindMaterialInstItem with the same class tests in the same order, so each applicator
// returns to the pool it came from.
void GfxMaterialWiiBasic::UnBindMaterialInstItem(XgmMaterialInstItem* item) const {
  if (WiiBasicCast<XgmMaterialInstItemMatrixBlock>(item) != nullptr) {
    if (!WiiBasicHasDeviceHandle(mParams[EPARAM_BONEMATRICES]))
      return;
    // The cast rejects a null applicator and one of another class, so unbinding an item twice
    // returns nothing to the pool the second time.
    if (auto* applicator = WiiBasicCast<WiiMatrixBlockApplicator>(item->GetApplicator())) {
      WiiBasicBlockPool().deallocate(applicator);
      // Clears the pointer so that BeginPass does not run an applicator whose entry may already
      // serve another item.
      item->SetApplicator(nullptr);
    }
  } else if (WiiBasicCast<XgmMaterialInstItemMatrix>(item) != nullptr) {
    if (auto* applicator = WiiBasicCast<WiiMatrixApplicator>(item->GetApplicator())) {
      WiiBasicMatrixPool().deallocate(applicator);
      item->SetApplicator(nullptr);
    }
  }
}

int GfxMaterialWiiBasic::FreeMatrixApplicators() { return WiiBasicMatrixPool().count(); }
int GfxMaterialWiiBasic::FreeMatrixBlockApplicators() { return WiiBasicBlockPool().count(); }

///////////////////////////////////////////////////////////////////////////////

void WiiMatrixApplicator::ApplyToTarget(GfxTarget* target) {
  // Runs inside BeginPass and replaces the repeat scale with the item's matrix. It leaves the
  // commit to BeginPass.
  target->FxBindParamMatrix(mpMaterial->GetShader(), mpMaterial->GetParam(GfxMaterialWiiBasic::EPARAM_DIFFUSEMAPMATRIX),
                            mpItem->GetMatrix());
}

// Uploads the bone matrices together with the current model matrices. The inverse is bound only
// here, not in BeginPass, so techniques that read it depend on a matrix block item.
void WiiMatrixBlockApplicator::ApplyToTarget(GfxTarget* target) {
  FxShader* shader = mpMaterial->GetShader();
  using P = GfxMaterialWiiBasic;
  target->FxBindParamMatrix(shader, mpMaterial->GetParam(P::EPARAM_MATMV), target->RefMVMatrix());
  target->FxBindParamMatrix(shader, mpMaterial->GetParam(P::EPARAM_WVPMATRIX), target->RefMVPMatrix());
  target->FxBindParamMatrix(shader, mpMaterial->GetParam(P::EPARAM_WMATRIX), target->RefMMatrix());
  TMatrix4<float> inverseModelView;
  // The inverse is taken of the model-view matrix, although the parameter it goes to is
  // EPARAM_IWMATRIX.
  inverseModelView.GEMSInverse(target->RefMVMatrix());
  target->FxBindParamMatrix(shader, mpMaterial->GetParam(P::EPARAM_IWMATRIX), inverseModelView);
  target->FxBindParamMatrixArray(shader, mpMaterial->GetParam(P::EPARAM_BONEMATRICES), mpItem->GetMatrices(),
                                 mpItem->GetNumMatrices());
  // Commits at once, before BeginPass has bound the lights; BeginPass commits again at its end.
  target->FxCommitParams();
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialWiiBasic, "MaterialBasic");
VIX_RTTI_IMPLEMENT(vix::lev2::WiiMatrixApplicator, "WiiMatrixApplicator");
VIX_RTTI_IMPLEMENT(vix::lev2::WiiMatrixBlockApplicator, "WiiMatrixBlockApplicator");
