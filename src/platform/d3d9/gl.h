// OpenGL 3.3 core entry points (internal to the drawing layer).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif
#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

#include "platform/d3d9/types.h"

namespace plat::gfx {

// How a format is stored and transferred in OpenGL.
struct GlFormat {
  GLenum internal;  // 0: not a texture format
  GLenum format;    // transfer format (0 for compressed)
  GLenum type;      // transfer type
  GLint swizzle[4]; // sampling swizzle
  bool renderable;
};
const GlFormat& GlFormatOf(Format f);

} // namespace plat::gfx
