// Effects: an effect file (syntax in effect_source.h) compiled for a device.
// An effect lists its parameters in declaration order, its techniques and
// their passes, each with annotations; it keeps the parameters' values and,
// between Begin and End, applies the current technique's passes to the
// device: the pass's render states, its program (built from the GLSL bodies)
// with the parameter values, and the textures and states of its samplers.
//
// Handles name parameters, annotations, techniques and passes of one effect;
// a null handle or one of another effect is a caller error: the call prints
// an "ERROR: " line and answers InvalidCall (or a null handle), never crashes.
//
// Begin saves the device states that the passes change (render states, the
// program, sampler states and textures of the samplers' stages) and End puts
// them back. Values set inside a pass reach the device at CommitChanges.
// Matrices are taken as the engine stores them (rows of row-vector matrices,
// translation in the fourth row) and reach the programs without transposition.
#pragma once

#include "platform/d3d9/device.h"
#include "platform/d3dx9/effect_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace plat::dxx {

using plat::gfx::Result;

class FxObject; // a parameter, annotation, technique or pass of an effect
using FxHandle = const FxObject*;

struct EffectDesc {
  uint32_t parameters = 0;
  uint32_t techniques = 0;
};

// Also the description of annotations (class Scalar or Object, no semantic).
struct ParameterDesc {
  const char* name = nullptr;
  const char* semantic = nullptr; // null when there is none
  ParamClass cls = ParamClass::Scalar;
  ParamType type = ParamType::Float;
  uint32_t rows = 0, columns = 0;
  uint32_t elements = 0; // 0: not an array
  uint32_t annotations = 0;
  uint32_t bytes = 0;    // size of the value (numeric parameters)
};

struct TechniqueDesc {
  const char* name = nullptr; // null when the technique has none
  uint32_t passes = 0;
  uint32_t annotations = 0;
};

struct PassDesc {
  const char* name = nullptr; // null when the pass has none
  uint32_t annotations = 0;
};

class Effect {
public:
  // Reads, parses and compiles an effect file. `messages` (optional) receives
  // the parser's and the shader compiler's errors and warnings, also when the
  // effect is created. Fails with CompileFailed (or InvalidCall for a file that
  // cannot be read) and no effect.
  static Result CreateFromFile(plat::gfx::Device* device, const char* path, Effect** out, std::string* messages);
  static Result CreateFromMemory(plat::gfx::Device* device, const char* text, size_t size, const char* name,
                                 Effect** out, std::string* messages);

  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release();

  Result GetDesc(EffectDesc* desc) const;

  // Parameters: by index in declaration order, by name, by semantic
  // (the first declared); the parent must be null (no structures here).
  FxHandle GetParameter(FxHandle parent, uint32_t index) const;
  FxHandle GetParameterByName(FxHandle parent, const char* name) const;
  FxHandle GetParameterBySemantic(FxHandle parent, const char* semantic) const;
  // Parameters and annotations.
  Result GetParameterDesc(FxHandle handle, ParameterDesc* desc) const;
  // Annotations of a parameter, technique or pass.
  FxHandle GetAnnotation(FxHandle object, uint32_t index) const;
  FxHandle GetAnnotationByName(FxHandle object, const char* name) const;
  // The text of a string annotation or string parameter (kept by the effect).
  Result GetString(FxHandle handle, const char** text) const;

  FxHandle GetTechnique(uint32_t index) const;
  FxHandle GetTechniqueByName(const char* name) const;
  Result GetTechniqueDesc(FxHandle technique, TechniqueDesc* desc) const;
  FxHandle GetPass(FxHandle technique, uint32_t index) const;
  Result GetPassDesc(FxHandle pass, PassDesc* desc) const;

  // The technique that Begin runs; the first one at creation. Not while begun.
  Result SetTechnique(FxHandle technique);
  FxHandle GetCurrentTechnique() const { return mCurrent; }

  // flags: accepted and ignored (device state is always saved and restored).
  Result Begin(uint32_t* passes, uint32_t flags);
  Result BeginPass(uint32_t pass);
  Result CommitChanges();
  Result EndPass();
  Result End();

  // Setters. Values convert between bool, int and float as needed; arrays are
  // written from element 0 and cut at the parameter's size.
  Result SetBool(FxHandle param, bool value);
  Result SetInt(FxHandle param, int32_t value);
  Result SetFloat(FxHandle param, float value);
  Result SetFloatArray(FxHandle param, const float* values, uint32_t count);
  // Four floats per vector; each fills one element (its first columns).
  Result SetVectorArray(FxHandle param, const float* vectors, uint32_t count);
  // 16 floats per matrix, rows of a row-vector matrix; a smaller matrix
  // parameter takes the upper-left part.
  Result SetMatrix(FxHandle param, const float* matrix);
  Result SetMatrixArray(FxHandle param, const float* matrices, uint32_t count);
  Result SetTexture(FxHandle param, plat::gfx::BaseTexture* texture);

  const std::string& Name() const { return mName; }

  struct Impl;

private:
  Effect() = default;
  ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  uint32_t mRefs = 1;
  std::string mName;
  FxHandle mCurrent = nullptr;
  std::unique_ptr<Impl> mImpl;
};

} // namespace plat::dxx
