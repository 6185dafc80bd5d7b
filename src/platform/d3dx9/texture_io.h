// Texture services over the device: image information, textures (2D, cube,
// volume) created from image files in memory, surfaces loaded from image
// files, and textures saved as TGA or DDS files.
//
// File bytes are outside input (see image.h): a file that cannot be read
// fails with an "ERROR: " line and InvalidCall, never reading out of bounds.
#pragma once

#include "platform/d3d9/device.h"
#include "platform/d3dx9/image.h"

#include <cstddef>
#include <cstdint>

namespace plat::dxx {

using plat::gfx::Result;

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info);
Result GetImageInfoFromFile(const char* path, ImageInfo* info);

// Options of texture creation; zero members take the file's value.
struct TextureLoadOptions {
  uint32_t width = 0;     // must match the file when given (no scaling here)
  uint32_t height = 0;
  uint32_t mipLevels = 0; // 0: the file's levels, or a full chain when the file has one level
  uint32_t usage = plat::gfx::kUsageNone;
  plat::gfx::Format format = plat::gfx::Format::Unknown; // Unknown: the file's format
  plat::gfx::Pool pool = plat::gfx::Pool::Managed;
};

// Creates a texture from a 2D image file (a cube or volume file gives its
// first face or slice). Missing mip levels are made by averaging 2×2 texels
// of the level above; DXT files give only the levels they hold. A requested
// format other than the file's converts the texels (not into DXT formats).
// `info` (optional) receives the file's image information.
Result CreateTextureFromFileInMemoryEx(plat::gfx::Device* device, const void* data, size_t size,
                                       const TextureLoadOptions& options, ImageInfo* info,
                                       plat::gfx::Texture** out);
Result CreateTextureFromFileInMemory(plat::gfx::Device* device, const void* data, size_t size,
                                     plat::gfx::Texture** out);
// From a cube-map DDS file only.
Result CreateCubeTextureFromFileInMemory(plat::gfx::Device* device, const void* data, size_t size,
                                         plat::gfx::CubeTexture** out);
// From a volume DDS file (or a 2D file, which gives a volume one slice deep).
Result CreateVolumeTextureFromFileInMemory(plat::gfx::Device* device, const void* data, size_t size,
                                           plat::gfx::VolumeTexture** out);

// Creates an empty texture (forwarded to the device after checking the size).
Result CreateTexture(plat::gfx::Device* device, uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t usage,
                     plat::gfx::Format format, plat::gfx::Pool pool, plat::gfx::Texture** out);

// Loads level 0 of an image file into a lockable surface of an uncompressed
// format, converting the texels. Without filtering: the image is not scaled;
// surface texels outside it become transparent black, image texels outside
// the surface are dropped.
Result LoadSurfaceFromFileInMemory(plat::gfx::Surface* surface, const void* data, size_t size, ImageInfo* info);

// Writes a texture to a file: TGA (level 0 of the first face) or DDS (every
// level and face). Render-target textures are read back from the device.
Result SaveTextureToFile(const char* path, ImageFileFormat format, plat::gfx::BaseTexture* texture);

} // namespace plat::dxx
