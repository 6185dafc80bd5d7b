/*
 * Carries a typed parameter value from its source to the shader or into text. Bind fetches the
 * value with GetValue and hands it to the FxParamSet overload for its type, which makes the
 * matching target call. GetValueText takes the same route without a target and formats the result.
 * The macro at the end instantiates the parameter templates for each supported value type.
 */
#include "vix/lev2/gfx/gfxmaterial_fxparam.h"

#include "vix/kernel/assert.h"
#include "vix/kernel/fixed_string.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/math/proptypes.h"
#include "vix/reflect/PropTypes.h"

namespace vix::lev2 {

namespace {

// The setter of each value type; strings bind nothing.
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param, float value) {
  target->FxBindParamFloat(shader, param, value);
}
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param,
                const TVector2<float>& value) {
  target->FxBindParamFloat2(shader, param, value.x, value.y);
}
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param,
                const TVector3<float>& value) {
  target->FxBindParamFloat3(shader, param, value.x, value.y, value.z);
}
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param,
                const TVector4<float>& value) {
  target->FxBindParamFloat4(shader, param, value.x, value.y, value.z, value.w);
}
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param,
                const TMatrix4<float>& value) {
  target->FxBindParamMatrix(shader, param, value);
}
void FxParamSet(GfxTarget* target, FxShader* shader, const FxShaderParam* param,
                CTexture* value) {
  target->FxBindParamCTex(shader, param, value);
}
// Does nothing, but must exist because Bind is also instantiated for strings.
void FxParamSet(GfxTarget*, FxShader*, const FxShaderParam*, const std::string&) {}

// Numbers and vectors in their property text forms; textures have no text.
template <typename T> std::string FxParamText(const T& value) {
  FixedString<1024> text;
  PropType<T>::ToString(value, text);
  return std::string(text.c_str());
}
// For textures and strings these plain functions win over the template, as a non-template is
// preferred when both match equally well.
std::string FxParamText(CTexture*) { return std::string(); }
std::string FxParamText(const std::string& value) { return value; }

} // namespace

template <typename T> void GfxMaterialFxParam<T>::Bind(FxShader* shader, GfxTarget* target) {
  // The overloads must stay declared above this template: for a built-in type such as float, ones
  // declared later would not be found at instantiation.
  FxParamSet(target, shader, this->mpInstance->mpParameter, GetValue(target));
}

template <typename T> std::string GfxMaterialFxParam<T>::GetValueText() {
  // Passes a null target, so a getter must cope without one.
  return FxParamText(GetValue(nullptr));
}

template <typename T> T GfxMaterialFxParamEngine<T>::GetValue(GfxTarget* target) {
  // One getter has to be set. If both are, the one without the parameter argument wins.
  VIX_ASSERT((mFuncptrVoid!=0) || (mFuncptrParam!=0));
  if (mFuncptrVoid != nullptr)
    return mFuncptrVoid(target);
  return mFuncptrParam(target, this);
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialFxParamBase, "FxParamBase");

// The member definitions sit in this source, so a value type needs a line below for other sources
// to link against it. A new type also needs an FxParamSet overload and a text form. The last
// semicolon is left to the place of use.
#define VIX_FXPARAM_IMPLEMENT(T, Suffix)                                                           \
  VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialFxParam<T>, "FxParam" Suffix);                          \
  VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialFxParamArtist<T>, "FxParamArtist" Suffix);              \
  VIX_RTTI_IMPLEMENT(vix::lev2::GfxMaterialFxParamEngine<T>, "FxParamEngine" Suffix);              \
  template class vix::lev2::GfxMaterialFxParam<T>;                                                 \
  template class vix::lev2::GfxMaterialFxParamArtist<T>;                                           \
  template class vix::lev2::GfxMaterialFxParamEngine<T>

VIX_FXPARAM_IMPLEMENT(float, "Float");
VIX_FXPARAM_IMPLEMENT(vix::TVector2<float>, "Float2");
VIX_FXPARAM_IMPLEMENT(vix::TVector3<float>, "Float3");
VIX_FXPARAM_IMPLEMENT(vix::TVector4<float>, "Float4");
VIX_FXPARAM_IMPLEMENT(vix::TMatrix4<float>, "Matrix4");
VIX_FXPARAM_IMPLEMENT(vix::lev2::CTexture*, "Texture");
VIX_FXPARAM_IMPLEMENT(std::string, "String");
