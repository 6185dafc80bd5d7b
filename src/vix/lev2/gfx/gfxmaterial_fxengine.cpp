/*
 * Turns a shader semantic into an engine parameter that computes its value from the target
 * whenever it is asked. CreateFxEngineParam picks a getter function by semantic and stores it in a
 * new parameter object, whose GetValue calls it later. Getters that read the target return a
 * default-constructed value when it is null, because a parameter's text can be requested without a
 * target.
 */
#include "vix/lev2/gfx/gfxmaterial_fxengine.h"

#include "vix/kernel/system_timer.h"
#include "vix/lev2/gfx/gfxtarget.h"

namespace vix::lev2 {

namespace {

using FxEngineMatrix = GfxMaterialFxParamEngine<TMatrix4<float>>;

TMatrix4<float> FxEngineIdentity(GfxTarget*) { return TMatrix4<float>(); }
TMatrix4<float> FxEngineMVP(GfxTarget* target, FxEngineMatrix*) {
  return target ? target->RefMVPMatrix() : TMatrix4<float>();
}
TMatrix4<float> FxEngineM(GfxTarget* target) {
  return target ? target->RefMMatrix() : TMatrix4<float>();
}
TMatrix4<float> FxEngineMV(GfxTarget* target) {
  return target ? target->RefMVMatrix() : TMatrix4<float>();
}
TMatrix4<float> FxEngineP(GfxTarget* target) {
  return target ? target->RefPMatrix() : TMatrix4<float>();
}
TMatrix4<float> FxEngineView(GfxTarget* target) {
  return target ? target->RefVMatrix() : TMatrix4<float>();
}
TMatrix4<float> FxEngineViewInverse(GfxTarget* target) {
  // Inverts a copy, so the target's own view matrix stays as it is.
  TMatrix4<float> m = FxEngineView(target);
  m.InvertRigid();
  return m;
}
TMatrix4<float> FxEngineViewTranspose(GfxTarget* target) {
  TMatrix4<float> m = FxEngineView(target);
  m.Transpose();
  return m;
}
TMatrix4<float> FxEngineViewInverseTranspose(GfxTarget* target) {
  return FxViewInverseTranspose(FxEngineView(target));
}
TVector2<float> FxEngineViewportDim(GfxTarget*) { return TVector2<float>(0.0f, 0.0f); }
TVector4<float> FxEngineModColor(GfxTarget* target) {
  return target ? target->RefModColor() : TVector4<float>();
}
TVector4<float> FxEngineCurrentObject(GfxTarget*) { return TVector4<float>(0.0f, 0.0f, 0.0f, 1.0f); }
float FxEngineRelTime(GfxTarget*) { return GetTimerSecondsSinceStart(); }
TVector3<float> FxEngineLightDir(GfxTarget*) { return TVector3<float>(0.0f, 0.0f, 0.0f); }
CTexture* FxEngineNoTexture(GfxTarget*) { return nullptr; }

// T is deduced from the getter's return type, so that type decides which FxParamSet overload sends
// the value to the shader.
template <typename T> GfxMaterialFxParamEngine<T>* FxEngineParam(T (*function)(GfxTarget*)) {
  auto* param = new GfxMaterialFxParamEngine<T>();
  param->mFuncptrVoid = function;
  return param;
}

bool FxEngineHas(const std::string& semantic, const char* part) {
  return semantic.find(part) != std::string::npos;
}

} // namespace

// Inverts and then transposes a copy of the view, then multiplies by a scale that negates y. The
// scale goes on the right; on the left it would flip the other side of the matrix.
TMatrix4<float> FxViewInverseTranspose(const TMatrix4<float>& view) {
  TMatrix4<float> m = view;
  m.InvertRigid();
  m.Transpose();
  TMatrix4<float> scale;
  scale.SetScale(1.0f, -1.0f, 1.0f);
  return m * scale;
}

// Expects a lower-case semantic, as the comparisons are case-sensitive. Returns a new object that
// the caller owns, or null for an unknown semantic.
GfxMaterialFxParamBase* CreateFxEngineParam(const std::string& semantic) {
  if (semantic == "worldviewprojection") {
    auto* param = new FxEngineMatrix();
    // Uses the getter form that also receives the parameter. GetValue reaches it only while
    // mFuncptrVoid is null.
    param->mFuncptrParam = &FxEngineMVP;
    return param;
  }
  if (semantic == "worldrot" || semantic == "worldroti" || semantic == "worldinverse" ||
      semantic == "worldviewprojectioninverse" || semantic == "viewprojection")
    return FxEngineParam(&FxEngineIdentity);
  // Exact names containing "view" must be tested before the substring check below, or "worldview"
  // and "viewportdim" would both yield the plain view matrix.
  if (semantic == "worldview")
    return FxEngineParam(&FxEngineMV);
  if (semantic == "world")
    return FxEngineParam(&FxEngineM);
  if (semantic == "viewportdim")
    return FxEngineParam(&FxEngineViewportDim);
  // Takes the remaining view semantics by their parts: "viewinverse" gives the inverse,
  // "viewtranspose" the transpose and "viewinversetranspose" the combined form. The test for both
  // words has to come first, since either single test would also accept it.
  if (FxEngineHas(semantic, "view")) {
    bool inverse = FxEngineHas(semantic, "inverse");
    bool transpose = FxEngineHas(semantic, "transpose");
    if (inverse && transpose)
      return FxEngineParam(&FxEngineViewInverseTranspose);
    if (inverse)
      return FxEngineParam(&FxEngineViewInverse);
    if (transpose)
      return FxEngineParam(&FxEngineViewTranspose);
    return FxEngineParam(&FxEngineView);
  }
  if (semantic == "projection")
    return FxEngineParam(&FxEngineP);
  if (semantic == "modcolor")
    return FxEngineParam(&FxEngineModColor);
  if (semantic == "currentobj")
    return FxEngineParam(&FxEngineCurrentObject);
  if (semantic == "reltime")
    return FxEngineParam(&FxEngineRelTime);
  if (semantic == "lightdir")
    return FxEngineParam(&FxEngineLightDir);
  // No shadow source exists: these two are made but never bound.
  if (semantic == "shadowmap" || semantic == "toshadow") {
    // The two parameter types differ, so one side is cast to the base to give the conditional a
    // common type.
    GfxMaterialFxParamBase* param = semantic == "shadowmap"
                                        ? static_cast<GfxMaterialFxParamBase*>(FxEngineParam(&FxEngineNoTexture))
                                        : FxEngineParam(&FxEngineIdentity);
    // BeginPass skips disabled parameters, though they still take their place in the material's
    // table.
    param->SetEnabled(false);
    return param;
  }
  return nullptr;
}

} // namespace vix::lev2
