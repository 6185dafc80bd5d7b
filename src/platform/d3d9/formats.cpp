/*
 * Maps the drawing layer's enums to names, byte sizes, default state values, attribute slots and
 * OpenGL formats. Everything is a pure lookup through a switch or a constant table, so calls may
 * come in any order. The tables are indexed by the enum's numeric value or by the attribute
 * location, so their entries must keep the same order as those numbers. Values a lookup does not
 * cover get a fallback such as "?", 0, -1 or an empty format instead of an error.
 */
#include "platform/d3d9/gl.h"
#include "platform/d3d9/types.h"

namespace plat::gfx {

const char* ResultName(Result r) {
  switch (r) {
  case Result::Ok: return "Ok";
  case Result::DeviceLost: return "DeviceLost";
  case Result::DeviceNotReset: return "DeviceNotReset";
  case Result::DriverInternalError: return "DriverInternalError";
  case Result::InvalidCall: return "InvalidCall";
  case Result::OutOfMemory: return "OutOfMemory";
  case Result::NotAvailable: return "NotAvailable";
  case Result::CompileFailed: return "CompileFailed";
  }
  return "?";
}

const char* FormatName(Format f) {
  static const char* const kNames[] = {
      "Unknown", "A8R8G8B8", "X8R8G8B8", "A1R5G5B5", "R5G6B5", "A8", "L8", "A16B16G16R16F", "A32B32G32R32F",
      "R16F", "R32F", "Dxt1", "Dxt2", "Dxt3", "Dxt4", "Dxt5", "D24S8", "Index16", "Index32",
  };
  uint32_t i = static_cast<uint32_t>(f);
  // The enum value is the index, so a new format needs its name at the same position; a value past
  // the end gives "?".
  return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "?";
}

uint32_t BytesPerPixel(Format f) {
  switch (f) {
  case Format::A8R8G8B8:
  case Format::X8R8G8B8:
  case Format::R32F:
  case Format::D24S8:
  case Format::Index32: return 4;
  case Format::A1R5G5B5:
  case Format::R5G6B5:
  case Format::R16F:
  case Format::Index16: return 2;
  case Format::A8:
  case Format::L8: return 1;
  case Format::A16B16G16R16F: return 8;
  case Format::A32B32G32R32F: return 16;
  // Unknown and the Dxt formats end up here. A Dxt format stores blocks of 4 x 4 pixels, so its
  // sizes come from RowPitch and RowCount instead.
  default: return 0;
  }
}

// A range test, which holds only while the five Dxt values stay next to each other in the enum.
bool IsCompressed(Format f) { return f >= Format::Dxt1 && f <= Format::Dxt5; }

uint32_t RowPitch(Format f, uint32_t w) {
  if (IsCompressed(f)) {
    // The width is rounded up to whole blocks of 4 pixels, 8 bytes each for Dxt1 and 16 for the
    // others. A Dxt1 row 5 pixels wide takes (5 + 3) / 4 = 2 blocks, or 16 bytes.
    return ((w + 3) / 4) * (f == Format::Dxt1 ? 8 : 16);
  }
  return w * BytesPerPixel(f);
}

// Counts rows of blocks for a compressed format, to go with RowPitch: a Dxt image 6 pixels high
// has (6 + 3) / 4 = 2 rows. The product of the two is the size of the image.
uint32_t RowCount(Format f, uint32_t h) { return IsCompressed(f) ? (h + 3) / 4 : h; }

uint32_t VertexCountFor(Primitive p, uint32_t count) {
  switch (p) {
  case Primitive::PointList: return count;
  case Primitive::LineList: return count * 2;
  // A strip shares vertices between neighbours, so 4 lines need 5 vertices. Zero lines must give
  // 0, not the 1 the sum would give.
  case Primitive::LineStrip: return count ? count + 1 : 0;
  case Primitive::TriangleList: return count * 3;
  case Primitive::TriangleStrip:
  // The first triangle takes three vertices and each later one adds a single vertex: 4 triangles
  // need 6. Zero is kept apart as above.
  case Primitive::TriangleFan: return count ? count + 2 : 0;
  }
  return 0;
}

// Render states are all held as 32-bit words, so enums are cast and floating-point states are
// stored as their bit pattern through FloatBits. A state not listed starts at 0.
uint32_t DefaultRenderState(RenderState s) {
  switch (s) {
  case RenderState::CullMode: return static_cast<uint32_t>(Cull::CCW);
  case RenderState::FillMode: return static_cast<uint32_t>(Fill::Solid);
  case RenderState::ShadeMode: return static_cast<uint32_t>(Shade::Gouraud);
  case RenderState::ZEnable: return 1;
  case RenderState::ZWriteEnable: return 1;
  case RenderState::ZFunc: return static_cast<uint32_t>(Cmp::LessEqual);
  case RenderState::StencilFunc: return static_cast<uint32_t>(Cmp::Always);
  case RenderState::StencilMask:
  case RenderState::StencilWriteMask: return 0xFFFFFFFFu;
  case RenderState::StencilFail:
  case RenderState::StencilZFail:
  case RenderState::StencilPass: return static_cast<uint32_t>(StencilOp::Keep);
  case RenderState::AlphaFunc: return static_cast<uint32_t>(Cmp::Always);
  case RenderState::SrcBlend: return static_cast<uint32_t>(Blend::One);
  case RenderState::DestBlend: return static_cast<uint32_t>(Blend::Zero);
  case RenderState::BlendOp: return static_cast<uint32_t>(BlendOp::Add);
  case RenderState::ColorWriteEnable: return 0xF;
  case RenderState::PointSize:
  case RenderState::PointSizeMin:
  case RenderState::PointScaleA: return FloatBits(1.0f);
  case RenderState::PointSizeMax: return FloatBits(256.0f);
  case RenderState::PointScaleB:
  case RenderState::PointScaleC:
  case RenderState::DepthBias:
  case RenderState::SlopeScaleDepthBias: return FloatBits(0.0f);
  default: return 0;
  }
}

uint32_t DefaultSamplerState(SamplerState s) {
  switch (s) {
  case SamplerState::AddressU:
  case SamplerState::AddressV:
  case SamplerState::AddressW: return static_cast<uint32_t>(TextureAddress::Wrap);
  case SamplerState::MagFilter:
  case SamplerState::MinFilter: return static_cast<uint32_t>(TextureFilter::Point);
  case SamplerState::MipFilter: return static_cast<uint32_t>(TextureFilter::None);
  case SamplerState::MaxAnisotropy: return 1;
  default: return 0;
  }
}

uint32_t DeclTypeSize(DeclType t) {
  switch (t) {
  case DeclType::Float1: return 4;
  case DeclType::Float2: return 8;
  case DeclType::Float3: return 12;
  case DeclType::Float4: return 16;
  case DeclType::Color:
  case DeclType::UByte4:
  case DeclType::UByte4N:
  case DeclType::Short2:
  case DeclType::Short2N: return 4;
  case DeclType::Short4:
  case DeclType::Short4N: return 8;
  case DeclType::Unused: return 0;
  }
  return 0;
}

// Gives the fixed attribute slot for a vertex element, or -1 when there is none for it. The
// numbers must agree with the order of the names in AttributeName: TexCoord 3 gives 8 + 3 = 11,
// where vix_TexCoord3 stands.
int AttributeLocation(DeclUsage usage, uint32_t index) {
  switch (usage) {
  case DeclUsage::Position: return index == 0 ? 0 : -1;
  case DeclUsage::Normal: return index == 0 ? 1 : -1;
  case DeclUsage::Binormal: return index == 0 ? 2 : -1;
  case DeclUsage::Tangent: return index == 0 ? 3 : -1;
  case DeclUsage::Color: return index < 2 ? 4 + static_cast<int>(index) : -1;
  case DeclUsage::BlendIndices: return index == 0 ? 6 : -1;
  case DeclUsage::BlendWeight: return index == 0 ? 7 : -1;
  case DeclUsage::TexCoord: return index < 8 ? 8 + static_cast<int>(index) : -1;
  case DeclUsage::PSize: return -1;
  }
  return -1;
}

const char* AttributeName(int location) {
  static const char* const kNames[kAttributeCount] = {
      "vix_Position",  "vix_Normal",    "vix_Binormal",  "vix_Tangent",   "vix_Color0",    "vix_Color1",
      "vix_BlendIndices", "vix_BlendWeight", "vix_TexCoord0", "vix_TexCoord1", "vix_TexCoord2", "vix_TexCoord3",
      "vix_TexCoord4", "vix_TexCoord5", "vix_TexCoord6", "vix_TexCoord7",
  };
  return location >= 0 && location < kAttributeCount ? kNames[location] : "";
}

// Each entry holds the internal format, the transfer format and type, and the swizzle. The swizzle
// makes up for channels OpenGL stores elsewhere: A8 lives in a red texture and is read back as
// alpha, L8 spreads red over the three colours, and X8R8G8B8 always reads alpha as one.
const GlFormat& GlFormatOf(Format f) {
  static const GlFormat kNone{0, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false};
  static const GlFormat kTable[] = {
      kNone,                                                                                        // Unknown
      {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true},           // A8R8G8B8
      {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true},             // X8R8G8B8
      {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},
      {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false},     // R5G6B5
      {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false},                // A8
      {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false},                   // L8
      {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true},            // A16B16G16R16F
      {GL_RGBA32F, GL_RGBA, GL_FLOAT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true},                 // A32B32G32R32F
      {GL_R16F, GL_RED, GL_HALF_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}, true},                     // R16F
      {GL_R32F, GL_RED, GL_FLOAT, {GL_RED, GL_ONE, GL_ONE, GL_ONE}, true},                          // R32F
      {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},       // Dxt1
      {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},       // Dxt2
      {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},       // Dxt3
      {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},       // Dxt4
      {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false},       // Dxt5
      {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true},
  };
  uint32_t i = static_cast<uint32_t>(f);
  // Index16 and Index32 have no row, so they lie past the end of the table and get kNone, as a
  // value out of range does.
  return i < sizeof(kTable) / sizeof(kTable[0]) ? kTable[i] : kNone;
}

} // namespace plat::gfx
