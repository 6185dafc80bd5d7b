// One frame of OpenGL calls as the drawing device issued them, kept as data:
// the programs' sources, the textures' and buffers' contents as the frame
// found them, and in order the clears, the buffer writes, the draws (each
// with the whole state it drew with) and the present. The frame recorder
// writes it; a replay draws the same frame in plain OpenGL from it.
//
// The file ("VIXGLFRM", version 2) holds the same in little-endian words;
// ReadGlFrame checks every length, count and index against what the file and
// the frame hold, so a damaged file is refused with a reason, never read
// past its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {

// A uniform of a program: its name (arrays without "[0]"), OpenGL type,
// element count and the bytes of all elements (4 per component).
struct GlFrameUniform {
  std::string name;
  uint32_t type = 0;
  uint32_t size = 0;
  uint32_t bytes = 0;
};

struct GlFrameProgram {
  std::string vertex, fragment;
  std::vector<GlFrameUniform> uniforms;
};

// One image of a texture: a mip level (of one face for cube maps).
struct GlFrameImage {
  uint32_t target = 0; // GL_TEXTURE_2D, a cube face or GL_TEXTURE_3D
  uint32_t level = 0, width = 0, height = 0, depth = 0;
  uint32_t compressed = 0, format = 0, type = 0; // transfer format and type (uncompressed)
  std::vector<uint8_t> bytes;
};

struct GlFrameTexture {
  uint32_t target = 0, internalFormat = 0;
  int32_t swizzle[4] = {};
  int32_t baseLevel = 0, maxLevel = 0;
  std::vector<GlFrameImage> images;
};

struct GlFrameBuffer {
  std::vector<uint8_t> bytes;
};

// Fixed-function state of a draw (all words, no padding).
struct GlFrameRaster {
  uint32_t depthTest, depthFunc, depthMask;
  uint32_t blend, blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
  uint32_t cull, cullFace, frontFace, polygonMode;
  uint32_t stencilTest, stencilFunc, stencilRef, stencilValueMask, stencilFail, stencilZFail, stencilPass,
      stencilWriteMask;
  uint32_t colorMask; // bits 0..3: red, green, blue, alpha
  uint32_t scissorTest;
  int32_t scissor[4], viewport[4];
  float depthRange[2];
  uint32_t polygonOffsetFill;
  float offsetFactor, offsetUnits;
  uint32_t programPointSize;
  float pointSize;
  uint32_t provokingVertex, spriteOrigin;
};

// A vertex attribute: its buffer (index + 1, 0 for none) and layout when
// enabled, the current value otherwise.
struct GlFrameAttrib {
  uint32_t enabled, buffer, size, type, normalized, stride, offset;
  float current[4];
};

// A texture unit a program samples: texture (index + 1, 0 for none) and its
// sampler's parameters.
struct GlFrameUnit {
  uint32_t unit, texture;
  int32_t wrapS, wrapT, wrapR, minFilter, magFilter;
  float minLod, maxLod, anisotropy;
  float border[4];
};

// New values of uniforms of the draw's program: uniform index and its bytes.
struct GlFrameUniformSet {
  uint32_t uniform = 0;
  std::vector<uint8_t> bytes;
};

constexpr uint32_t kGlFrameAttribs = 16;

struct GlFrameDraw {
  uint32_t program = 0;
  GlFrameRaster raster{};
  GlFrameAttrib attribs[kGlFrameAttribs]{};
  uint32_t elementBuffer = 0; // index + 1, 0 for none
  std::vector<GlFrameUnit> units;
  std::vector<GlFrameUniformSet> uniforms;
  // glDrawElementsBaseVertex (indexed) or glDrawArrays.
  uint32_t indexed = 0, mode = 0, count = 0, indexType = 0, first = 0;
  int32_t baseVertex = 0;
};

struct GlFrameClear {
  uint32_t bits = 0;
  float color[4] = {};
  float depth = 1;
  int32_t stencil = 0;
  int32_t scissor[4] = {}; // the cleared rectangle (the scissor box)
};

// Bytes written into a buffer between two draws.
struct GlFrameUpdate {
  uint32_t buffer = 0, offset = 0;
  std::vector<uint8_t> bytes;
};

// The frame's end: the back buffer copied to the window, turned over (no
// copy, all rectangles empty, for a frame drawn into the window itself).
struct GlFramePresent {
  int32_t source[4] = {}, dest[4] = {};
  uint32_t filter = 0;
};

enum class GlFrameOp : uint8_t { Clear = 1, Update = 2, Draw = 3, Present = 4 };

struct GlFrameCommand {
  GlFrameOp op;
  uint32_t index; // into the list of its kind
};

struct GlFrame {
  uint32_t width = 0, height = 0; // the back buffer
  // 1: drawn straight into the window's framebuffer, clip space's origin at
  // the upper left; 0: into an off-screen back buffer.
  uint32_t window = 0;
  std::vector<GlFrameProgram> programs;
  std::vector<GlFrameTexture> textures;
  std::vector<GlFrameBuffer> buffers;
  std::vector<GlFrameClear> clears;
  std::vector<GlFrameUpdate> updates;
  std::vector<GlFrameDraw> draws;
  std::vector<GlFramePresent> presents;
  std::vector<GlFrameCommand> commands;
};

// The transfer format and type a frame keeps an uncompressed texture's
// images in and their bytes per texel; 0 for a format it does not keep.
uint32_t GlFrameTransfer(uint32_t internalFormat, uint32_t* format, uint32_t* type);
// Components of a uniform of that OpenGL type (samplers: one integer); 0 for
// a type a frame does not keep.
uint32_t GlFrameUniformComponents(uint32_t type);

// Writes the frame; false with the reason when the file cannot be written.
bool WriteGlFrame(const GlFrame& frame, const std::string& path, std::string* error);
// Reads a frame; false with the reason (the file's name, what is wrong and
// where) when the file is missing, damaged or names what it does not hold.
bool ReadGlFrame(const std::string& path, GlFrame* frame, std::string* error);
// The same over bytes in memory.
bool ParseGlFrame(const uint8_t* data, size_t size, GlFrame* frame, std::string* error);

} // namespace plat::gfx
