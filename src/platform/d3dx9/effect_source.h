// Effect files: their syntax, and the parser that turns one into a checked
// description (EffectSource). The parser is pure: it touches no device.
//
// Syntax. Comments are "//" to the end of the line and "/* ... */". Names are
// C identifiers; keywords, types, state names and state values are
// case-sensitive for keywords and types, case-insensitive for state names and
// values. A file is a sequence of declarations, in any order:
//
//   Parameter:
//     type name ['[' count ']'] [':' semantic] [annotations] ['=' initial] ';'
//   with type one of
//     bool int float float2 float3 float4 float2x2 float3x3 float4x4
//     string texture texture2D texture3D textureCUBE
//   Numeric initial values are a number ("true"/"false" for bool) or a braced
//   list "{ 1, 0, 0, 1 }" filling the values in order (matrices row by row);
//   a string takes a quoted text. Parameters without one start at zero.
//
//   Sampler (a parameter too, class object):
//     sampler|sampler2D|sampler3D|samplerCUBE name [':' semantic] [annotations]
//       ['=' 'sampler_state' '{' { state '=' value ';' } '}'] ';'
//   Sampler states: Texture = <name> (or name) of a texture parameter;
//   AddressU, AddressV, AddressW = Wrap | Mirror | Clamp | Border;
//   MinFilter, MagFilter, MipFilter = None | Point | Linear | Anisotropic;
//   BorderColor = packed 0xAARRGGBB colour; MaxMipLevel, MaxAnisotropy = integers.
//
//   Annotations, after a parameter, technique or pass name:
//     '<' { (string|bool|int|float) name '=' value ';' } '>'
//
//   Shader code, GLSL 3.30 written for the device's program conventions
//   (attributes vix_Position ..., output vix_FragColor; see the device's
//   program header):
//     glsl name { ... }             code shared by both stages
//     vertex_shader name { ... }    a vertex stage with its main()
//     fragment_shader name { ... }  a fragment stage with its main()
//   The body is taken as written, braces balanced (braces inside comments,
//   strings and character constants do not count). Each program is built from
//   the uniform declarations of every numeric and sampler parameter, then every
//   glsl block in file order, then the stage body. Parameters appear in GLSL
//   under their own names: float → float, floatN → vecN, floatNxN → matN,
//   int → int, bool → bool, samplers → sampler2D / sampler3D / samplerCube,
//   arrays as arrays. Matrices arrive as the engine stores them (rows of a
//   row-vector matrix) without transposition, so "m * v" in GLSL applies m as
//   the engine's "v × m" does.
//
//   Technique:
//     technique [name] [annotations] '{' { pass } '}'
//   Pixel shader array (forms of one pixel stage, picked per draw):
//     PixelShader name '[' count ']' '=' '{' shader { ',' shader } '}' ';'
//   with count fragment_shader blocks declared before it (the same block may
//   appear more than once).
//
//   Pass:
//     pass [name] [annotations] '{' { state '=' value ';' } '}'
//   Pass states: VertexShader = name; PixelShader (or FragmentShader) = name,
//   or = '(' array '[' index ']' ')' with index an int parameter: the form the
//   index's value names when the pass begins and at every commit (a value
//   outside the array fails that call); both or neither (a pass without
//   shaders draws with the device's built-in program); the render states CullMode (None|CW|CCW), FillMode
//   (Point|Wireframe|Solid), ShadeMode (Flat|Gouraud), ZEnable, ZWriteEnable,
//   StencilEnable, AlphaTestEnable, AlphaBlendEnable, ScissorTestEnable,
//   PointSpriteEnable, PointScaleEnable (true|false), ZFunc, StencilFunc,
//   AlphaFunc (Never|Less|Equal|LessEqual|Greater|NotEqual|GreaterEqual|
//   Always), StencilFail, StencilZFail, StencilPass (Keep|Zero|Replace|
//   IncrSat|DecrSat|Invert|Incr|Decr), SrcBlend, DestBlend (Zero|One|SrcColor|
//   InvSrcColor|SrcAlpha|InvSrcAlpha|DestAlpha|InvDestAlpha|DestColor|
//   InvDestColor|SrcAlphaSat), BlendOp (Add|Subtract|RevSubtract|Min|Max),
//   StencilRef, StencilMask, StencilWriteMask, AlphaRef, ColorWriteEnable
//   (integers), PointSize, PointSizeMin, PointSizeMax, PointScaleA,
//   PointScaleB, PointScaleC, DepthBias, SlopeScaleDepthBias (numbers).
//
// Errors name the file and line ("name(12): error: ..."); warnings likewise
// ("name(3): warning: ..."). A file with an error gives no description.
#pragma once

#include "platform/d3d9/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::dxx {

enum class ParamClass : uint32_t { Scalar, Vector, MatrixRows, Object };
enum class ParamType : uint32_t {
  Bool, Int, Float, String, Texture, Texture2D, Texture3D, TextureCube, Sampler, Sampler2D, Sampler3D, SamplerCube,
};
const char* ParamTypeName(ParamType type); // the keyword of the type

struct AnnotationSource {
  std::string name;
  ParamType type = ParamType::String; // String, Bool, Int or Float
  std::string text;                   // the string's text, or the value as written
  float number = 0;                   // numeric value (bool: 0 or 1)
  int line = 0;
};

struct SamplerStateSource {
  plat::gfx::SamplerState state;
  uint32_t value;
};

struct ParamSource {
  std::string name;
  std::string semantic;
  ParamClass cls = ParamClass::Scalar;
  ParamType type = ParamType::Float;
  uint32_t rows = 1, columns = 1;
  uint32_t elements = 0; // 0: not an array
  std::vector<AnnotationSource> annotations;
  std::vector<float> initial; // numeric parameters: rows × columns × max(1, elements) values
  std::string text;           // string parameters
  std::string samplerTexture; // samplers: the texture parameter's name, or empty
  std::vector<SamplerStateSource> samplerStates;
  int line = 0;

  bool IsNumeric() const { return type == ParamType::Bool || type == ParamType::Int || type == ParamType::Float; }
  bool IsSampler() const { return type >= ParamType::Sampler; }
  bool IsTexture() const { return type >= ParamType::Texture && type <= ParamType::TextureCube; }
  uint32_t ValueCount() const { return rows * columns * (elements ? elements : 1); }
};

enum class ShaderKind : uint32_t { Common, Vertex, Fragment };

struct ShaderSource {
  ShaderKind kind = ShaderKind::Common;
  std::string name;
  std::string code;
  int line = 0;     // of the keyword
  int codeLine = 0; // of the opening brace, where the code starts
};

struct RenderStateSource {
  plat::gfx::RenderState state;
  uint32_t value;
  int line = 0;
};

struct PassSource {
  std::string name; // empty when the pass has none
  std::vector<AnnotationSource> annotations;
  int vertexShader = -1;   // index into EffectSource::shaders, or -1
  int fragmentShader = -1; // with a pixel shader array, the shader of its form 0
  // With a pixel shader array: the fragment shader of each form, and the int
  // parameter (index into EffectSource::params) whose value picks one.
  std::vector<int> fragmentForms;
  int formIndex = -1;
  std::vector<RenderStateSource> states; // in file order
  int line = 0;
};

struct TechniqueSource {
  std::string name; // empty when the technique has none
  std::vector<AnnotationSource> annotations;
  std::vector<PassSource> passes;
  int line = 0;
};

struct ShaderArraySource {
  std::string name;
  std::vector<int> shaders; // indices into EffectSource::shaders, fragment shaders
  int line = 0;
};

struct EffectSource {
  std::vector<ParamSource> params; // in declaration order
  std::vector<ShaderSource> shaders;
  std::vector<ShaderArraySource> shaderArrays;
  std::vector<TechniqueSource> techniques;
};

// Parses an effect file. `fileName` names the file in messages. Errors and
// warnings are appended to *messages, one per line. Answers false on any error.
bool ParseEffect(const char* text, size_t size, const char* fileName, EffectSource* out, std::string* messages);

// The GLSL type of a numeric or sampler parameter ("vec4", "mat4",
// "sampler2D"...), or null for strings and textures.
const char* GlslTypeOf(const ParamSource& param);

// The uniform declarations every program of the effect starts with.
std::string GlslUniformDeclarations(const EffectSource& effect);

} // namespace plat::dxx
