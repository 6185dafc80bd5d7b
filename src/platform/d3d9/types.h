// Value types of the drawing device: results, formats, pools, render and
// sampler states, vertex declarations, rectangles, viewports, capabilities and
// presentation parameters.
//
// Conventions (the device absorbs the differences to OpenGL):
// - pixel rows count from the top: viewports, scissor and clear rectangles and
//   locked rectangles have their origin at the top-left corner;
// - clip-space depth runs from 0 (near) to 1 (far);
// - matrices are stored row after row and multiply row vectors (translation in
//   the fourth row): a program that uploads such a matrix as stored and
//   computes `m * v` in GLSL transforms v exactly like `v * m` with row vectors;
// - packed colours are 32-bit words 0xAARRGGBB (bytes B, G, R, A in memory);
// - texel row 0 of every texture and render target is its top row, sampled at
//   texture coordinate v = 0.
#pragma once

#include <cstdint>
#include <cstring>

namespace plat {
class Window;
}

namespace plat::gfx {

enum class Result : int32_t {
  Ok = 0,
  DeviceLost,          // the device cannot draw now; try again later
  DeviceNotReset,      // the device can be reset now
  DriverInternalError, // the driver failed; the device is unusable
  InvalidCall,         // bad arguments or a call in the wrong state
  OutOfMemory,
  NotAvailable,        // a format or feature this device does not offer
  CompileFailed,       // a program did not compile or link
};
inline bool Succeeded(Result r) { return r == Result::Ok; }
const char* ResultName(Result r);

// Pixel formats. Channel letters name the bits from the most significant down,
// as in the packed-word view (A8R8G8B8 is the word 0xAARRGGBB, bytes B G R A);
// the float formats list their components in memory order R, G, B, A.
enum class Format : uint32_t {
  Unknown = 0,
  A8R8G8B8,
  X8R8G8B8,
  A1R5G5B5,
  R5G6B5,
  A8,
  L8,
  A16B16G16R16F,
  A32B32G32R32F,
  R16F,
  R32F,
  Dxt1,
  Dxt2,
  Dxt3,
  Dxt4,
  Dxt5,
  D24S8,
  Index16,
  Index32,
};
const char* FormatName(Format f);
// Bytes per texel, or 0 for block-compressed and unknown formats.
uint32_t BytesPerPixel(Format f);
bool IsCompressed(Format f);
// Bytes of one row of a level of width w (a row of 4x4 blocks when compressed).
uint32_t RowPitch(Format f, uint32_t w);
// Number of rows of a level of height h (block rows when compressed).
uint32_t RowCount(Format f, uint32_t h);

enum class Pool : uint32_t { Default, Managed, SystemMem };

// Usage bits.
enum : uint32_t {
  kUsageNone = 0,
  kUsageRenderTarget = 1u << 0,
  kUsageDepthStencil = 1u << 1,
  kUsageDynamic = 1u << 2,
  kUsageWriteOnly = 1u << 3,
  kUsageAutoGenMipmap = 1u << 4,
};

// Lock flags.
enum : uint32_t {
  kLockNone = 0,
  kLockReadOnly = 1u << 0,
  kLockDiscard = 1u << 1,    // the whole previous content may be dropped
  kLockNoOverwrite = 1u << 2, // the caller promises not to touch data in use
};

// Device creation behaviour bits (recorded; every device here transforms in
// hardware and may be called from one thread at a time).
enum : uint32_t {
  kCreateSoftwareVertexProcessing = 1u << 0,
  kCreateHardwareVertexProcessing = 1u << 1,
  kCreateMultithreaded = 1u << 2,
};

// Clear bits.
enum : uint32_t {
  kClearTarget = 1u << 0,
  kClearZBuffer = 1u << 1,
  kClearStencil = 1u << 2,
};

enum class Primitive : uint32_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };
// Vertices needed for `count` primitives of kind p.
uint32_t VertexCountFor(Primitive p, uint32_t count);

enum class Cull : uint32_t { None, CW, CCW };
enum class Cmp : uint32_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Blend : uint32_t {
  Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor,
  SrcAlphaSat,
};
enum class BlendOp : uint32_t { Add, Subtract, RevSubtract, Min, Max };
enum class StencilOp : uint32_t { Keep, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };
enum class Shade : uint32_t { Flat, Gouraud };
enum class Fill : uint32_t { Point, Wireframe, Solid };

// Render states. Each holds a 32-bit value: a bool (0/1), an enumeration value
// above, an integer, or the bits of a float where noted.
enum class RenderState : uint32_t {
  CullMode,          // Cull, default CCW
  FillMode,          // Fill, default Solid
  ShadeMode,         // Shade, default Gouraud
  ZEnable,           // bool, default 1 (the device has a depth buffer)
  ZWriteEnable,      // bool, default 1
  ZFunc,             // Cmp, default LessEqual
  StencilEnable,     // bool, default 0
  StencilFunc,       // Cmp, default Always
  StencilRef,        // integer, default 0
  StencilMask,       // read mask, default 0xFFFFFFFF
  StencilWriteMask,  // default 0xFFFFFFFF
  StencilFail,       // StencilOp, default Keep
  StencilZFail,      // StencilOp, default Keep
  StencilPass,       // StencilOp, default Keep
  AlphaTestEnable,   // bool, default 0 (done in the fragment program)
  AlphaFunc,         // Cmp, default Always
  AlphaRef,          // 0..255, default 0
  AlphaBlendEnable,  // bool, default 0
  SrcBlend,          // Blend, default One
  DestBlend,         // Blend, default Zero
  BlendOp,           // BlendOp, default Add
  ColorWriteEnable,  // bits 0..3 = red, green, blue, alpha; default 0xF
  ScissorTestEnable, // bool, default 0
  PointSize,         // float bits, default 1.0
  PointSizeMin,      // float bits, default 1.0
  PointSizeMax,      // float bits, default 256.0
  PointSpriteEnable, // bool, default 0
  PointScaleEnable,  // bool, default 0 (applied by the built-in program)
  PointScaleA,       // float bits, default 1.0
  PointScaleB,       // float bits, default 0.0
  PointScaleC,       // float bits, default 0.0
  DepthBias,         // float bits, default 0.0
  SlopeScaleDepthBias, // float bits, default 0.0
  Count
};
uint32_t DefaultRenderState(RenderState s);

enum class TextureAddress : uint32_t { Wrap, Mirror, Clamp, Border };
enum class TextureFilter : uint32_t { None, Point, Linear, Anisotropic };

enum class SamplerState : uint32_t {
  AddressU,      // TextureAddress, default Wrap
  AddressV,      // default Wrap
  AddressW,      // default Wrap
  BorderColor,   // packed colour, default 0
  MagFilter,     // TextureFilter, default Point
  MinFilter,     // default Point
  MipFilter,     // default None
  MaxMipLevel,   // most detailed level used, default 0
  MaxAnisotropy, // default 1
  Count
};
uint32_t DefaultSamplerState(SamplerState s);

constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxRenderTargets = 4;
constexpr uint32_t kMaxStreams = 4;

// Transforms of the built-in program (used when no program is set).
enum class Transform : uint32_t { World, View, Projection, Count };

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Vertex declarations.
enum class DeclType : uint8_t {
  Float1, Float2, Float3, Float4,
  Color,   // packed 0xAARRGGBB word, read as normalised (r, g, b, a)
  UByte4,  // four unsigned bytes read as floats 0..255
  UByte4N, // four unsigned bytes normalised to 0..1
  Short2, Short4,   // signed 16-bit integers read as floats
  Short2N, Short4N, // signed 16-bit normalised to -1..1
  Unused,
};
uint32_t DeclTypeSize(DeclType t);

enum class DeclUsage : uint8_t { Position, BlendWeight, BlendIndices, Normal, PSize, TexCoord, Tangent, Binormal, Color };

struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  DeclType type;
  DeclUsage usage;
  uint8_t usageIndex;
};

// Attribute locations by usage and usage index, bound by name in every program:
//   vix_Position (0), vix_Normal (1), vix_Binormal (2), vix_Tangent (3),
//   vix_Color0..1 (4, 5), vix_BlendIndices (6), vix_BlendWeight (7),
//   vix_TexCoord0..7 (8..15).
// Returns -1 for a usage/index pair that has no location (PSize, position 1 ...).
int AttributeLocation(DeclUsage usage, uint32_t usageIndex);
const char* AttributeName(int location);
constexpr int kAttributeCount = 16;

// Rectangles: right and bottom are exclusive.
struct Rect {
  int32_t left, top, right, bottom;
};
struct Box {
  uint32_t left, top, right, bottom, front, back;
};

struct Viewport {
  uint32_t x, y, width, height; // from the top-left corner of the target
  float minZ, maxZ;
};

struct LockedRect {
  int32_t pitch; // bytes from one row (or block row) to the next
  void* bits;
};
struct LockedBox {
  int32_t rowPitch;
  int32_t slicePitch;
  void* bits;
};

enum class ResourceKind : uint32_t { Surface, Texture, CubeTexture, VolumeTexture, VertexBuffer, IndexBuffer };
enum class CubeFace : uint32_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

struct SurfaceDesc {
  Format format;
  ResourceKind kind;
  uint32_t usage;
  Pool pool;
  uint32_t width, height;
};
struct VolumeDesc {
  Format format;
  uint32_t usage;
  Pool pool;
  uint32_t width, height, depth;
};

inline uint32_t ShaderVersion(uint32_t major, uint32_t minor) { return (major << 8) | minor; }

struct Caps {
  bool hardwareTransformAndLight;
  uint32_t vertexShaderVersion; // ShaderVersion(major, minor)
  uint32_t pixelShaderVersion;
  uint32_t maxTextureWidth, maxTextureHeight, maxVolumeExtent;
  uint32_t maxSimultaneousTextures;
  uint32_t numSimultaneousRTs;
  float maxPointSize;
  uint32_t maxPrimitiveCount;
  uint32_t maxVertexIndex;
};

enum class SwapEffect : uint32_t { Discard, Flip, Copy };
enum : uint32_t {
  kPresentIntervalDefault = 0, // as kPresentIntervalOne
  kPresentIntervalOne = 1,
  kPresentIntervalTwo = 2,
  kPresentIntervalThree = 4,
  kPresentIntervalFour = 8,
  kPresentIntervalImmediate = 0x80000000u
};
enum : uint32_t { kPresentFlagDiscardDepthStencil = 1u << 0 };

struct PresentParams {
  uint32_t backBufferWidth = 0;  // 0: the window's size
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::A8R8G8B8;
  uint32_t backBufferCount = 1;
  uint32_t multiSampleType = 0; // only 0 (none) is offered
  SwapEffect swapEffect = SwapEffect::Discard;
  plat::Window* deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  Format autoDepthStencilFormat = Format::D24S8;
  uint32_t flags = 0;
  uint32_t refreshRate = 0;
  uint32_t presentationInterval = kPresentIntervalDefault;
};

} // namespace plat::gfx
