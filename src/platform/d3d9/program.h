// Shader programs written as GLSL bodies. The device adds a prelude and an
// epilogue so that every program sees the same conventions:
//
// Vertex body (GLSL 3.30): reads the attributes `vec4 vix_Position`,
// `vix_Normal`, `vix_Binormal`, `vix_Tangent`, `vix_Color0`, `vix_Color1`,
// `vix_BlendIndices`, `vix_BlendWeight`, `vix_TexCoord0` ... `vix_TexCoord7`
// (missing components read 0, 0, 0, 1; packed colours arrive as r, g, b, a), and
// writes gl_Position in this layer's clip space (depth 0..1, y up). Colour
// outputs that must follow the shade mode are declared `vix_shade out vec4 ...`
// (and `vix_shade in` in the fragment body): flat shading takes the colour of
// each primitive's first vertex.
//
// Fragment body: writes `vix_FragColor` (render target 0; also named
// `vix_FragColor0`) and `vix_FragColor1` .. `vix_FragColor3` for render-target
// groups (declared when the body names them). The alpha test of the render states runs after the body on
// vix_FragColor0.a. `vix_SpriteCoord(tc)` gives the point-sprite coordinate
// (0, 0 at the sprite's top-left corner) while point sprites are drawn, else tc.
//
// Uniforms are found by name and set by handle; values are kept by the program
// and uploaded when it draws. Matrices are given as stored by the engine (rows
// of a row-vector matrix) and uploaded unchanged, so `m * v` in GLSL applies
// them as the engine means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/resource.h"

namespace plat::gfx {

enum class UniformType : uint32_t {
  Float, Vec2, Vec3, Vec4, Int, IVec2, IVec3, IVec4, Bool, Mat2, Mat3, Mat4, Sampler2D, SamplerCube, Sampler3D, Other,
};

struct UniformInfo {
  HeapString name;    // without a trailing "[0]"
  UniformType type;
  uint32_t arraySize; // 1 for a plain uniform
};

class Program final : public Resource {
public:
  // The uniforms the linked program uses (built-in vix_ ones excluded).
  const HeapVector<UniformInfo>& Uniforms() const { return mUniforms; }
  // Handle of a uniform by name, or -1.
  int FindUniform(const char* name) const;

  // Each setter takes a handle from FindUniform (a -1 handle is ignored) and
  // writes values from the start of the uniform (array element 0), clamped to
  // its size. Floats feed float, vector and matrix uniforms component by
  // component; ints feed int, bool and sampler uniforms.
  void SetFloats(int handle, const float* values, uint32_t count);
  void SetInts(int handle, const int32_t* values, uint32_t count);
  void SetFloat(int handle, float v) { SetFloats(handle, &v, 1); }
  void SetInt(int handle, int32_t v) { SetInts(handle, &v, 1); }
  void SetBool(int handle, bool v) { SetInt(handle, v ? 1 : 0); }
  // `count` matrices of 16 floats each.
  void SetMatrices(int handle, const float* m, uint32_t count) { SetFloats(handle, m, count * 16); }
  // Samplers read the texture set on a device stage.
  void SetSampler(int handle, uint32_t stage) { SetInt(handle, static_cast<int32_t>(stage)); }

  // Variants of one program, built on first use: flat shading, alpha test.
  enum : uint32_t { kFlat = 1, kAlphaTest = 2, kVariants = 4 };
  // Makes the OpenGL program of a variant current, its uniforms up to date.
  // Used by the device at draw time.
  struct Builtins {
    int alphaFunc, alphaRef, pointSprite;
    // Values last uploaded (to skip redundant ones).
    uint32_t lastAlphaFunc, lastAlphaRef, lastPointSprite;
  };
  uint32_t Prepare(uint32_t variant, Builtins** builtins);
  // The OpenGL sources of the variant built as the OpenGL program of that
  // name; false when no variant of this program has it.
  bool GlSources(uint32_t glName, std::string* vertex, std::string* fragment) const;

private:
  friend class Device;
  Program(Device* device, std::string vertexBody, std::string fragmentBody);
  ~Program() override;
  void FreeGpu() override;
  // Builds a variant; false with the messages on failure.
  bool Build(uint32_t v, std::string* messages);

  struct Slot {
    UniformType type;
    uint32_t components; // floats or ints per element
    uint32_t size;       // elements
    bool isInt;
    HeapVector<uint32_t> data; // raw 32-bit words
    int location[kVariants];
    uint32_t version = 0;
  };
  struct Variant {
    uint32_t name = 0;
    Builtins builtins{};
    HeapVector<uint32_t> uploaded; // version uploaded per slot
    bool dirty = false;
  };
  void Upload(Variant& v, uint32_t vi);

  HeapString mVertexBody, mFragmentBody;
  HeapVector<UniformInfo> mUniforms;
  HeapVector<Slot> mSlots;
  Variant mVariants[kVariants];
};

} // namespace plat::gfx
