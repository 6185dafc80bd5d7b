/*
 * Turns image files held in memory into 2D, cube and volume textures or surface texels, and writes
 * textures out as DDS or TGA files. A load decodes the file into an Image, whose surface records
 * point by offset into one byte vector; the 2D path reshapes and converts that image before a
 * device texture is created and filled row by row under a lock. A save goes the other way: each
 * wanted level is locked, packed into an Image, encoded and written. The functions share no state
 * beyond the objects passed in, and a texture that cannot be filled is released before the error
 * is returned.
 */
#include "platform/d3dx9/texture_io.h"

#include "platform/d3dx9/file_bytes.h"
#include "platform/d3dx9/image_write.h"
#include "platform/d3dx9/pixelformat.h"

#include "vix/kernel/debug.h"

#include <algorithm>
#include <cstring>

namespace plat::dxx {

using plat::gfx::BaseTexture;
using plat::gfx::CubeFace;
using plat::gfx::CubeTexture;
using plat::gfx::Device;
using plat::gfx::Surface;
using plat::gfx::Texture;
using plat::gfx::VolumeTexture;

namespace {

// Prints and hands back r, so a caller can report and leave in one statement. The default is for
// bad arguments or content; NotAvailable is passed for requests that are not supported.
Result Fail(const char* call, const char* what, Result r = Result::InvalidCall) {
  vixprintf("ERROR: %s: %s\n", call, what);
  return r;
}

// Copies row by row because the two pitches may differ: locked memory can have padding after each
// row, and only rowBytes of it are written. Callers pass the layout's row count, not the texel
// height, since a DXT row covers four lines of texels.
void CopyRows(uint8_t* dst, size_t dstPitch, const uint8_t* src, size_t srcPitch, size_t rowBytes, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(dst + y * dstPitch, src + y * srcPitch, rowBytes);
}

// Counts halvings of the largest side down to 1, so 256×64 gives 9 levels and 5×3 gives 3 (5, 2,
// 1). The smaller sides are taken to stay at 1 once they reach it.
uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d = 1) {
  uint32_t levels = 1;
  for (uint32_t m = std::max({w, h, d}); m > 1; m >>= 1)
    ++levels;
  return levels;
}

// Keeps face 0 and, of a volume, slice 0 of each level: a 2D image.
void KeepFirstFace(Image* image) {
  // Built as a separate image because dropping faces and slices moves every later offset.
  Image out;
  out.info = image->info;
  out.info.depth = 1;
  out.info.resourceKind = ResourceKind::Texture;
  for (uint32_t level = 0; level < image->info.mipLevels; ++level) {
    ImageSurface s = image->Surface(0, level);
    // Must be taken before s.offset is rewritten, as from then on s describes a place in the new
    // byte vector.
    const uint8_t* texels = image->Data(s);
    s.depth = 1;
    s.offset = out.bytes.size();
    // slicePitch is the size of one slice, so copying just that many bytes is what drops the
    // deeper slices of a volume level.
    out.bytes.insert(out.bytes.end(), texels, texels + s.slicePitch);
    out.surfaces.push_back(s);
  }
  *image = std::move(out);
}

// Rebuilds a 2D image in another uncompressed format.
bool ConvertImage(Image* image, Format format) {
  // Collected aside and moved in at the end, so a failure leaves the caller's image as it was. One
  // slice is converted per surface, which is why KeepFirstFace has to run first.
  Image out;
  out.info = image->info;
  out.info.format = format;
  for (const ImageSurface& s : image->surfaces) {
    SurfaceLayout layout;
    if (!ComputeSurfaceLayout(format, s.width, s.height, &layout))
      return false;
    std::vector<float> rgba(static_cast<size_t>(s.width) * s.height * 4);
    // Floats with four channels are the common form between any two formats. The source may also
    // be DXT: the fallback for devices without compressed textures decodes its blocks here.
    DecodeToFloat4(image->info.format, image->Data(s), s.rowPitch, s.width, s.height, rgba.data());
    ImageSurface d = s;
    d.rowPitch = layout.rowPitch;
    d.slicePitch = layout.size;
    d.offset = out.bytes.size();
    // The vector grows before its data pointer is taken for the encoder, since growing can move
    // the storage.
    out.bytes.resize(out.bytes.size() + layout.size);
    if (!EncodeFromFloat4(format, rgba.data(), s.width, s.height, out.bytes.data() + d.offset, d.rowPitch))
      return false;
    out.surfaces.push_back(d);
  }
  *image = std::move(out);
  return true;
}

// Appends levels to a 2D image of an uncompressed format, each the 2×2 average of the one above.
bool AddMipLevels(Image* image, uint32_t levels) {
  // Each round reads the last surface, including one added by the round before, so surfaces must
  // be in level order. An image that already has enough levels is left alone. Levels are added in
  // place, so those finished before a failure remain.
  while (image->info.mipLevels < levels) {
    const ImageSurface src = image->surfaces.back();
    std::vector<float> above(static_cast<size_t>(src.width) * src.height * 4);
    // Decoded into its own buffer before the byte vector grows below, so no pointer into the old
    // storage is used afterwards.
    DecodeToFloat4(image->info.format, image->Data(src), src.rowPitch, src.width, src.height, above.data());
    ImageSurface d;
    // Each side halves on its own and stops at 1: 8×1 is followed by 4×1, 2×1 and 1×1.
    d.width = std::max(1u, src.width / 2);
    d.height = std::max(1u, src.height / 2);
    SurfaceLayout layout;
    if (!ComputeSurfaceLayout(image->info.format, d.width, d.height, &layout))
      return false;
    std::vector<float> below(static_cast<size_t>(d.width) * d.height * 4);
    for (uint32_t y = 0; y < d.height; ++y) {
      for (uint32_t x = 0; x < d.width; ++x) {
        // The clamp matters when a side is already 1: x is 0, x1 would be 1 and becomes 0, so the
        // single column counts twice and the weights still add up to one. With an odd width of 5
        // the new width is 2, which reads columns 0 to 3 and leaves out column 4.
        const uint32_t x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
        const uint32_t y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        for (int c = 0; c < 4; ++c) {
          const auto at = [&](uint32_t ax, uint32_t ay) { return above[(static_cast<size_t>(ay) * src.width + ax) * 4 + c]; };
          below[(static_cast<size_t>(y) * d.width + x) * 4 + c] = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1)) * 0.25f;
        }
      }
    }
    d.rowPitch = layout.rowPitch;
    d.slicePitch = layout.size;
    d.offset = image->bytes.size();
    image->bytes.resize(image->bytes.size() + layout.size);
    EncodeFromFloat4(image->info.format, below.data(), d.width, d.height, image->bytes.data() + d.offset, d.rowPitch);
    image->surfaces.push_back(d);
    // This count ends the loop and must keep step with the surfaces pushed.
    ++image->info.mipLevels;
  }
  return true;
}

// Reads the image of a file in memory, with the "ERROR: " line of the reader on failure.
bool LoadImage(const void* data, size_t size, Image* image) { return ReadImage(data, size, image); }

// Fills the levels that both the texture and the image have. The image must already be in the
// texture's format, as rows are copied without conversion. On a failed lock the levels copied so
// far stay, and the caller releases the texture.
Result Upload2D(Texture* texture, const Image& image) {
  for (uint32_t level = 0; level < texture->LevelCount() && level < image.info.mipLevels; ++level) {
    const ImageSurface& s = image.Surface(0, level);
    SurfaceLayout layout;
    ComputeSurfaceLayout(image.info.format, s.width, s.height, &layout);
    plat::gfx::LockedRect locked;
    const Result r = texture->LockRect(level, &locked, nullptr, plat::gfx::kLockNone);
    if (r != Result::Ok)
      return r;
    // The image's rows are packed, so its pitch is also the number of bytes to copy.
    CopyRows(static_cast<uint8_t*>(locked.bits), static_cast<size_t>(locked.pitch), image.Data(s), s.rowPitch,
             s.rowPitch, layout.rows);
    texture->UnlockRect(level);
  }
  // Comes after the copy because the generated levels are derived from the texels just uploaded.
  if (texture->Usage() & plat::gfx::kUsageAutoGenMipmap)
    texture->GenerateMipSubLevels();
  return Result::Ok;
}

} // namespace

Result GetImageInfoFromFileInMemory(const void* data, size_t size, ImageInfo* info) {
  if (info == nullptr)
    return Fail("GetImageInfo", "no place for the information");
  return ReadImageInfo(data, size, info) ? Result::Ok : Result::InvalidCall;
}

// Reads the whole file into memory even though only its information is wanted, then shares the
// path of the in-memory variant.
Result GetImageInfoFromFile(const char* path, ImageInfo* info) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes))
    return Result::InvalidCall;
  return GetImageInfoFromFileInMemory(bytes.data(), bytes.size(), info);
}

Result CreateTexture(Device* device, uint32_t width, uint32_t height, uint32_t mipLevels, uint32_t usage,
                     Format format, plat::gfx::Pool pool, Texture** out) {
  if (device == nullptr || out == nullptr)
    return Fail("CreateTexture", "no device or no place for the texture");
  *out = nullptr;
  if (width == 0 || height == 0 || width > kMaxImageDimension || height > kMaxImageDimension)
    return Fail("CreateTexture", "bad texture size");
  // Zero levels and more levels than the size allows both mean the full chain: 64×16 asked for
  // with 10 levels gets 7.
  const uint32_t full = FullChain(width, height);
  return device->CreateTexture(width, height, mipLevels == 0 || mipLevels > full ? full : mipLevels, usage, format,
                               pool, out);
}

// Works in a fixed order: decode, report, reduce to 2D, convert, create the texture, add levels,
// upload. *out is set only after the upload has succeeded and stays null on later failures.
Result CreateTextureFromFileInMemoryEx(Device* device, const void* data, size_t size,
                                       const TextureLoadOptions& options, ImageInfo* info, Texture** out) {
  const char* call = "CreateTextureFromFileInMemory";
  if (device == nullptr || out == nullptr)
    return Fail(call, "no device or no place for the texture");
  *out = nullptr;
  Image image;
  if (!LoadImage(data, size, &image))
    return Result::InvalidCall;
  // Copied before the image is reduced or converted, so the caller sees the file's own kind,
  // depth, format and level count. It is filled even if a later step fails.
  if (info)
    *info = image.info;
  if ((options.width && options.width != image.info.width) || (options.height && options.height != image.info.height))
    return Fail(call, "scaling images is not supported", Result::NotAvailable);
  KeepFirstFace(&image);

  Format format = options.format == Format::Unknown ? image.info.format : options.format;
  // Remembered now because ConvertImage changes the image's format.
  const bool compressedFile = BlockBytes(image.info.format) != 0;
  if (format != image.info.format) {
    // Only reached when the formats differ, so a DXT file asked for in its own format passes
    // through with its blocks untouched.
    if (BlockBytes(format) != 0)
      return Fail(call, "cannot compress into a DXT format", Result::NotAvailable);
    if (!ConvertImage(&image, format))
      return Fail(call, "cannot convert into the requested format", Result::NotAvailable);
  }
  const uint32_t full = FullChain(image.info.width, image.info.height);
  // For a 256×256 file: a request of 0 gives 9 levels if the file has one and 4 if it has four,
  // while a request of 20 is cut to 9.
  uint32_t levels = options.mipLevels == 0 ? (image.info.mipLevels > 1 ? image.info.mipLevels : full)
                                           : std::min(options.mipLevels, full);

  Texture* texture = nullptr;
  // New levels cannot be encoded into DXT blocks, so a compressed texture gets no more levels than
  // the file holds; otherwise some would stay unfilled.
  Result r = device->CreateTexture(image.info.width, image.info.height,
                                   BlockBytes(format) ? std::min(levels, image.info.mipLevels) : levels,
                                   options.usage, format, options.pool, &texture);
  // Retries only when the refused format is the file's own DXT format. Other failures go back to
  // the caller.
  if (r == Result::NotAvailable && compressedFile && format == image.info.format) {
    // No compressed textures on this device: decode the blocks.
    format = Format::A8R8G8B8;
    if (!ConvertImage(&image, format))
      return Fail(call, "cannot decode the DXT image", Result::NotAvailable);
    // The image is uncompressed now, so the limit to the file's levels no longer applies and
    // AddMipLevels can build the rest.
    r = device->CreateTexture(image.info.width, image.info.height, levels, options.usage, format, options.pool,
                              &texture);
  }
  if (r != Result::Ok)
    return r;
  // Bounded by the texture's own level count, so no level is built that Upload2D would not copy.
  if (BlockBytes(format) == 0 && !AddMipLevels(&image, std::min(levels, texture->LevelCount()))) {
    texture->Release();
    return Fail(call, "cannot build the mip levels", Result::NotAvailable);
  }
  r = Upload2D(texture, image);
  if (r != Result::Ok) {
    texture->Release();
    return r;
  }
  *out = texture;
  return Result::Ok;
}

Result CreateTextureFromFileInMemory(Device* device, const void* data, size_t size, Texture** out) {
  return CreateTextureFromFileInMemoryEx(device, data, size, TextureLoadOptions{}, nullptr, out);
}

// Passes the file's format and levels straight to the device: nothing is converted, no levels are
// added, and there is no fallback when the device refuses the format.
Result CreateCubeTextureFromFileInMemory(Device* device, const void* data, size_t size, CubeTexture** out) {
  const char* call = "CreateCubeTextureFromFileInMemory";
  if (device == nullptr || out == nullptr)
    return Fail(call, "no device or no place for the texture");
  *out = nullptr;
  Image image;
  if (!LoadImage(data, size, &image))
    return Result::InvalidCall;
  if (image.info.resourceKind != ResourceKind::CubeTexture)
    return Fail(call, "the file holds no cube map");
  CubeTexture* texture = nullptr;
  Result r = device->CreateCubeTexture(image.info.width, image.info.mipLevels, plat::gfx::kUsageNone,
                                       image.info.format, plat::gfx::Pool::Managed, &texture);
  if (r != Result::Ok)
    return r;
  // Both loops test r, so a failed lock, which breaks only the inner one, also ends the outer one
  // before the texture is released. The image's face numbers are used directly as CubeFace values,
  // so the two orders must agree.
  for (uint32_t face = 0; face < 6 && r == Result::Ok; ++face) {
    for (uint32_t level = 0; level < image.info.mipLevels && r == Result::Ok; ++level) {
      const ImageSurface& s = image.Surface(face, level);
      SurfaceLayout layout;
      ComputeSurfaceLayout(image.info.format, s.width, s.height, &layout);
      plat::gfx::LockedRect locked;
      r = texture->LockRect(static_cast<CubeFace>(face), level, &locked, nullptr, plat::gfx::kLockNone);
      if (r != Result::Ok)
        break;
      CopyRows(static_cast<uint8_t*>(locked.bits), static_cast<size_t>(locked.pitch), image.Data(s), s.rowPitch,
               s.rowPitch, layout.rows);
      texture->UnlockRect(static_cast<CubeFace>(face), level);
    }
  }
  if (r != Result::Ok) {
    texture->Release();
    return r;
  }
  *out = texture;
  return Result::Ok;
}

Result CreateVolumeTextureFromFileInMemory(Device* device, const void* data, size_t size, VolumeTexture** out) {
  const char* call = "CreateVolumeTextureFromFileInMemory";
  if (device == nullptr || out == nullptr)
    return Fail(call, "no device or no place for the texture");
  *out = nullptr;
  Image image;
  if (!LoadImage(data, size, &image))
    return Result::InvalidCall;
  // Only cube maps are turned away; a plain 2D image goes on as a volume with its own depth value.
  if (image.info.resourceKind == ResourceKind::CubeTexture)
    return Fail(call, "the file holds a cube map");
  VolumeTexture* texture = nullptr;
  Result r = device->CreateVolumeTexture(image.info.width, image.info.height, image.info.depth, image.info.mipLevels,
                                         plat::gfx::kUsageNone, image.info.format, plat::gfx::Pool::Managed, &texture);
  if (r != Result::Ok)
    return r;
  for (uint32_t level = 0; level < image.info.mipLevels; ++level) {
    const ImageSurface& s = image.Surface(0, level);
    SurfaceLayout layout;
    ComputeSurfaceLayout(image.info.format, s.width, s.height, &layout);
    plat::gfx::LockedBox locked;
    r = texture->LockBox(level, &locked, nullptr, plat::gfx::kLockNone);
    if (r != Result::Ok)
      break;
    // s.depth is the slice count of this level. Source and target step by their own slice pitches,
    // as the locked box may be padded between slices as well as between rows.
    for (uint32_t z = 0; z < s.depth; ++z)
      CopyRows(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(z) * static_cast<size_t>(locked.slicePitch),
               static_cast<size_t>(locked.rowPitch), image.Data(s) + static_cast<size_t>(z) * s.slicePitch,
               s.rowPitch, s.rowPitch, layout.rows);
    texture->UnlockBox(level);
  }
  if (r != Result::Ok) {
    texture->Release();
    return r;
  }
  *out = texture;
  return Result::Ok;
}

Result LoadSurfaceFromFileInMemory(Surface* surface, const void* data, size_t size, ImageInfo* info) {
  const char* call = "LoadSurfaceFromFileInMemory";
  if (surface == nullptr)
    return Fail(call, "no surface");
  const plat::gfx::SurfaceDesc& desc = surface->GetDesc();
  SurfaceLayout layout;
  // The surface is checked before the file is decoded, so an unsuitable target costs no decoding.
  // Compressed surfaces are refused because the texels are written through EncodeFromFloat4.
  if (BlockBytes(desc.format) != 0 || !ComputeSurfaceLayout(desc.format, desc.width, desc.height, &layout))
    return Fail(call, "the surface's format cannot be written", Result::NotAvailable);
  Image image;
  if (!LoadImage(data, size, &image))
    return Result::InvalidCall;
  if (info)
    *info = image.info;
  const ImageSurface& s = image.Surface(0, 0);
  std::vector<float> src(static_cast<size_t>(s.width) * s.height * 4);
  DecodeToFloat4(image.info.format, image.Data(s), s.rowPitch, s.width, s.height, src.data());
  // Zero in all four channels is what makes the texels outside the image transparent black.
  std::vector<float> dst(static_cast<size_t>(desc.width) * desc.height * 4, 0.0f);
  // The overlap, anchored at the top left. A 100×50 image on a 64×64 surface gives w = 64 and h =
  // 50: columns from 64 on are dropped and rows 50 to 63 stay zero.
  const uint32_t w = std::min(desc.width, s.width), h = std::min(desc.height, s.height);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&dst[static_cast<size_t>(y) * desc.width * 4], &src[static_cast<size_t>(y) * s.width * 4],
                static_cast<size_t>(w) * 4 * sizeof(float));
  // Encoded into a packed buffer first, so the lock is held only for the row copy.
  std::vector<uint8_t> texels(layout.size);
  EncodeFromFloat4(desc.format, dst.data(), desc.width, desc.height, texels.data(), layout.rowPitch);
  plat::gfx::LockedRect locked;
  const Result r = surface->LockRect(&locked, nullptr, plat::gfx::kLockNone);
  if (r != Result::Ok)
    return Fail(call, "the surface cannot be locked", r);
  CopyRows(static_cast<uint8_t*>(locked.bits), static_cast<size_t>(locked.pitch), texels.data(), layout.rowPitch,
           layout.rowPitch, layout.rows);
  surface->UnlockRect();
  return Result::Ok;
}

namespace {

// Appends one level surface's texels to the image (read back from the device for render targets).
Result ReadSurface(Surface* surface, Image* image, uint32_t width, uint32_t height) {
  const Format format = surface->GetFormat();
  SurfaceLayout layout;
  if (!ComputeSurfaceLayout(format, width, height, &layout))
    return Fail("SaveTextureToFile", "the texture's format cannot be saved", Result::NotAvailable);
  Surface* source = surface;
  Surface* plain = nullptr;
  // A render target is copied into a system-memory surface of the same size and format, and that
  // copy is locked in its place.
  if (surface->IsRenderTarget()) {
    Device* device = surface->GetDevice();
    Result r = device->CreateOffscreenPlainSurface(width, height, format, plat::gfx::Pool::SystemMem, &plain);
    if (r == Result::Ok)
      r = device->GetRenderTargetData(surface, plain);
    if (r != Result::Ok) {
      plat::gfx::SafeRelease(plain);
      return Fail("SaveTextureToFile", "the render target cannot be read back", r);
    }
    source = plain;
  }
  plat::gfx::LockedRect locked;
  Result r = source->LockRect(&locked, nullptr, plat::gfx::kLockReadOnly);
  if (r == Result::Ok) {
    ImageSurface s;
    s.width = width;
    s.height = height;
    s.rowPitch = layout.rowPitch;
    s.slicePitch = layout.size;
    s.offset = image->bytes.size();
    // Offset first, then growth, then the pointer: the offset is the old end of the vector, and
    // the pointer must come from the grown storage.
    image->bytes.resize(image->bytes.size() + layout.size);
    CopyRows(image->bytes.data() + s.offset, layout.rowPitch, static_cast<const uint8_t*>(locked.bits),
             static_cast<size_t>(locked.pitch), layout.rowPitch, layout.rows);
    image->surfaces.push_back(s);
    source->UnlockRect();
  } else {
    // Used only to print; the device's own result in r is what the caller receives.
    Fail("SaveTextureToFile", "the texture cannot be read");
  }
  // Reached whether or not the lock worked. plain is null when the surface was locked directly.
  plat::gfx::SafeRelease(plain);
  return r;
}

} // namespace

Result SaveTextureToFile(const char* path, ImageFileFormat fileFormat, BaseTexture* texture) {
  const char* call = "SaveTextureToFile";
  if (texture == nullptr || path == nullptr)
    return Fail(call, "no texture or no file name");
  if (fileFormat == ImageFileFormat::kPng)
    return Fail(call, "PNG files cannot be written", Result::NotAvailable);
  // Decides how much is gathered below: DDS takes all levels, faces and slices, TGA just the first
  // of each.
  const bool all = fileFormat == ImageFileFormat::kDds;
  Image image;
  image.info.format = texture->GetFormat();
  image.info.fileFormat = fileFormat;
  Result r = Result::Ok;
  switch (texture->Kind()) {
  case plat::gfx::ResourceKind::Texture: {
    Texture* t = static_cast<Texture*>(texture);
    image.info.width = t->Width();
    image.info.height = t->Height();
    image.info.mipLevels = all ? t->LevelCount() : 1;
    for (uint32_t level = 0; level < image.info.mipLevels && r == Result::Ok; ++level) {
      Surface* s = nullptr;
      r = t->GetSurfaceLevel(level, &s);
      if (r == Result::Ok)
        r = ReadSurface(s, &image, t->Width(level), t->Height(level));
      // Each surface obtained is released in the same round, also when reading it failed.
      plat::gfx::SafeRelease(s);
    }
    break;
  }
  case plat::gfx::ResourceKind::CubeTexture: {
    CubeTexture* t = static_cast<CubeTexture*>(texture);
    image.info.width = image.info.height = t->EdgeLength();
    image.info.mipLevels = all ? t->LevelCount() : 1;
    image.info.resourceKind = all ? ResourceKind::CubeTexture : ResourceKind::Texture;
    // Surfaces are appended face by face with the levels inside, the same order in which the cube
    // loader walks them.
    image.faces = all ? 6 : 1;
    for (uint32_t face = 0; face < image.faces && r == Result::Ok; ++face) {
      for (uint32_t level = 0; level < image.info.mipLevels && r == Result::Ok; ++level) {
        Surface* s = nullptr;
        r = t->GetCubeMapSurface(static_cast<CubeFace>(face), level, &s);
        if (r == Result::Ok)
          r = ReadSurface(s, &image, t->EdgeLength(level), t->EdgeLength(level));
        plat::gfx::SafeRelease(s);
      }
    }
    break;
  }
  case plat::gfx::ResourceKind::VolumeTexture: {
    VolumeTexture* t = static_cast<VolumeTexture*>(texture);
    image.info.width = t->Width();
    image.info.height = t->Height();
    image.info.depth = all ? t->Depth() : 1;
    image.info.mipLevels = all ? t->LevelCount() : 1;
    image.info.resourceKind = all ? ResourceKind::VolumeTexture : ResourceKind::Texture;
    for (uint32_t level = 0; level < image.info.mipLevels && r == Result::Ok; ++level) {
      // Worked out before the lock, so leaving on an unsupported format leaves nothing locked.
      SurfaceLayout layout;
      if (!ComputeSurfaceLayout(image.info.format, t->Width(level), t->Height(level), &layout))
        return Fail(call, "the texture's format cannot be saved", Result::NotAvailable);
      plat::gfx::LockedBox locked;
      r = t->LockBox(level, &locked, nullptr, plat::gfx::kLockReadOnly);
      if (r != Result::Ok)
        return Fail(call, "the texture cannot be read", r);
      ImageSurface s;
      s.width = t->Width(level);
      s.height = t->Height(level);
      s.depth = all ? t->Depth(level) : 1;
      s.rowPitch = layout.rowPitch;
      s.slicePitch = layout.size;
      s.offset = image.bytes.size();
      // Room for all slices of the level at once: 4 slices of 1024 bytes add 4096, and slice z
      // starts at offset + z * 1024.
      image.bytes.resize(image.bytes.size() + static_cast<size_t>(layout.size) * s.depth);
      for (uint32_t z = 0; z < s.depth; ++z)
        CopyRows(image.bytes.data() + s.offset + static_cast<size_t>(z) * layout.size, layout.rowPitch,
                 static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(z) * static_cast<size_t>(locked.slicePitch),
                 static_cast<size_t>(locked.rowPitch), layout.rowPitch, layout.rows);
      image.surfaces.push_back(s);
      t->UnlockBox(level);
    }
    break;
  }
  default:
    return Fail(call, "not a texture");
  }
  if (r != Result::Ok)
    return r;
  std::vector<uint8_t> file;
  const bool encoded = all ? EncodeDds(image, &file) : EncodeTga(image, &file);
  // The file is written only if encoding succeeded, so a failed encode does not touch the path.
  if (!encoded || !WriteFileBytes(path, file))
    return Result::InvalidCall;
  return Result::Ok;
}

} // namespace plat::dxx
