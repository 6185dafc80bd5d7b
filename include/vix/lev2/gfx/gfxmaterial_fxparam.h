// The parameters of an FX material: one object per named shader value, able
// to produce its current value and to set it on the effect through the
// drawing target. Artist parameters hold a value that model data supplied;
// engine parameters compute theirs from the target each time they bind.
//
// Every parameter points to an instance record (its name, the semantic, the
// shader parameter it is bound to, when it binds and the last stamp seen);
// the record is not owned by the parameter.
#pragma once

#include "vix/math/matrix4.h"
#include "vix/math/vector.h"
#include "vix/object/Object.h"

#include <cstdint>
#include <string>

namespace vix::lev2 {

class GfxTarget;
class FxShader;
struct FxShaderParam;
class CTexture;

// When the material sets a parameter on the effect.
enum EFxParamBindMode : int {
  EFXPARAM_BIND_NEVER = 0,
  EFXPARAM_BIND_PERFRAME = 1,    // when the (target, frame) stamp changed
  EFXPARAM_BIND_PERMATERIAL = 2, // when another material was committed since
  EFXPARAM_BIND_PERPASS = 3,     // on every pass
};

struct FxParamInstance {
  std::string mInstanceName; // the key in the material's parameter table
  std::string mSemantic;     // engine parameters: the lower-cased shader semantic
  int32_t miReserved = 25;
  const FxShaderParam* mpParameter = nullptr; // not owned
  int miBindMode = EFXPARAM_BIND_PERPASS;
  int miStamp = -1; // (target index << 24) | frame counter of the last pass
};

class GfxMaterialFxParamBase
    : public rtti::RTTI<GfxMaterialFxParamBase, Object, rtti::AbstractPolicy> {
public:
  GfxMaterialFxParamBase() = default;

  // Sets the value on the effect through the target's setter for its type.
  virtual void Bind(FxShader* shader, GfxTarget* target) = 0;
  // The value (asked without a target) in its property text form.
  virtual std::string GetValueText() = 0;

  FxParamInstance* GetInstance() const { return mpInstance; }
  void SetInstance(FxParamInstance* instance) { mpInstance = instance; }
  bool IsEnabled() const { return mbEnabled; }
  void SetEnabled(bool enabled) { mbEnabled = enabled; }

protected:
  FxParamInstance* mpInstance = nullptr; // not owned
  bool mbEnabled = true;
  std::string mReserved;
};

// The typed parameter: binds and prints the value that GetValue answers.
template <typename T>
class GfxMaterialFxParam
    : public rtti::RTTI<GfxMaterialFxParam<T>, GfxMaterialFxParamBase, rtti::AbstractPolicy> {
public:
  void Bind(FxShader* shader, GfxTarget* target) override;
  std::string GetValueText() override;
  virtual T GetValue(GfxTarget* target) = 0;
};

// The artist value of a new parameter: zero, the identity matrix, no
// texture, an empty string.
template <typename T> T FxParamArtistDefault() { return T{}; }
template <> inline TVector4<float> FxParamArtistDefault() { return TVector4<float>(0, 0, 0, 0); }

// A value given by the model data.
template <typename T>
class GfxMaterialFxParamArtist : public rtti::RTTI<GfxMaterialFxParamArtist<T>, GfxMaterialFxParam<T>> {
public:
  T GetValue(GfxTarget*) override { return mValue; }

  T mValue = FxParamArtistDefault<T>();
};

// A value computed from the target by one of two functions; mFuncptrVoid
// wins when both are set, and one of them must be.
template <typename T>
class GfxMaterialFxParamEngine : public rtti::RTTI<GfxMaterialFxParamEngine<T>, GfxMaterialFxParam<T>> {
public:
  using FuncVoid = T (*)(GfxTarget* target);
  using FuncParam = T (*)(GfxTarget* target, GfxMaterialFxParamEngine* param);

  T GetValue(GfxTarget* target) override;

  FuncVoid mFuncptrVoid = nullptr;
  FuncParam mFuncptrParam = nullptr;
};

#define VIX_FXPARAM_TYPES(X)                                                                       \
  X(float)                                                                                         \
  X(TVector2<float>)                                                                               \
  X(TVector3<float>)                                                                               \
  X(TVector4<float>)                                                                               \
  X(TMatrix4<float>)                                                                               \
  X(CTexture*)                                                                                     \
  X(std::string)

#define VIX_FXPARAM_EXTERN(T)                                                                      \
  extern template class GfxMaterialFxParam<T>;                                                     \
  extern template class GfxMaterialFxParamArtist<T>;                                               \
  extern template class GfxMaterialFxParamEngine<T>;
VIX_FXPARAM_TYPES(VIX_FXPARAM_EXTERN)
#undef VIX_FXPARAM_EXTERN

} // namespace vix::lev2
