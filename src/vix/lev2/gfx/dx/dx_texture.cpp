// The Direct3D target's texture operations: image files read into device
// records, device textures made from them or from raw pixels, uploads of
// changed pixels, four-float textures from captures, and TGA saves.
#include "dx_results.h"
#include "vix/file/file.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3d9/surface.h"
#include "platform/d3dx9/texture_io.h"

#include <cstring>
#include <vector>

namespace vix::lev2 {

using plat::gfx::Format;
using plat::gfx::Result;

namespace {

// Bytes per texel recorded for a file's pixel format.
int TexBytesPerTexelOfFile(Format format) {
  // These are the counts the engine records, not storage sizes: X8R8G8B8 takes four bytes per
  // texel on the device but records 3, and the block-compressed formats record 3 as well. A format
  // not listed records 0.
  switch (format) {
  case Format::X8R8G8B8: return 3;
  case Format::A1R5G5B5: return 2;
  case Format::R32F: return 4;
  case Format::Dxt1:
  case Format::Dxt2:
  case Format::Dxt3:
  case Format::Dxt4:
  case Format::Dxt5: return 3;
  default: return 0;
  }
}

// The range test relies on Dxt1 to Dxt5 being neighbours in Format, with no other format between
// them.
bool TexIsDxt(Format format) { return format >= Format::Dxt1 && format <= Format::Dxt5; }

// The first of the path's ".tga", ".dds" and ".png" forms that opens, read
// whole; false when none opens. `readFailed` tells of a read of the file that
// failed (a damaged disc): the bytes are then empty.
bool TexReadFirstImage(const file::Path& path, file::Path& found, std::vector<uint8_t>& bytes, bool& readFailed) {
  // The order decides when several forms exist: with both wall.tga and wall.dds on disc, the TGA
  // is taken and the DDS is not opened. The first file that opens ends the search, even if it is
  // empty or its read fails, so a failed read does not fall back to the next form.
  for (const char* extension : {"tga", "dds", "png"}) {
    file::Path candidate(path);
    candidate.SetExtension(extension);
    CFile file(candidate, EFM_READ);
    if (!file.IsOpen())
      continue;
    int length = 0;
    file.GetLength(length);
    bytes.assign(size_t(length > 0 ? length : 0), 0);
    int read = 0;
    readFailed = false;
    if (length > 0) {
      readFailed = file.Read(bytes.data(), length) != EFEC_FILE_OK;
      read = readFailed ? 0 : length;
    }
    // After a failed read this drops the zero-filled buffer, so that its zeros cannot pass for
    // image data.
    bytes.resize(size_t(read));
    file.Close();
    found = candidate;
    return true;
  }
  return false;
}

// The float texels of an R32F file kept on the CPU.
void TexKeepFloatImage(plat::gfx::Device* device, DxTexturePackage& package, CTexture& texture) {
  // The file's bytes are decoded into a temporary system-memory surface, whose texels are then
  // copied to the texture's CPU image. The device texture is a separate matter, left to TexInit.
  const int iw = texture.GetWidth(), ih = texture.GetHeight();
  plat::gfx::Surface* surface = nullptr;
  Result hr = device->CreateOffscreenPlainSurface(uint32_t(iw), uint32_t(ih), Format::R32F,
                                                  plat::gfx::Pool::SystemMem, &surface);
  VIX_ASSERT(SUCCEEDED( hr ));
  hr = plat::dxx::LoadSurfaceFromFileInMemory(surface, package.GetFileData(), package.GetFileSize(), nullptr);
  VIX_ASSERT(SUCCEEDED( hr ));
  plat::gfx::LockedRect locked{};
  hr = surface->LockRect(&locked, nullptr, plat::gfx::kLockReadOnly);
  VIX_ASSERT(SUCCEEDED( hr ));
  const int ipitch = locked.pitch;
  // A single memcpy moves the whole image, so the rows must be packed: for 64 x 32 texels the
  // pitch has to be 64 * 4 = 256, and 8192 bytes are copied. A padded pitch would shift the rows
  // and write past the end of the vector.
  VIX_ASSERT((ipitch*ih) == (iw*ih*int(sizeof(float))));
  std::vector<uint8_t>& image = texture.RefCpuImage();
  image.assign(size_t(iw) * size_t(ih) * sizeof(float), 0);
  std::memcpy(image.data(), locked.bits, size_t(ipitch) * size_t(ih));
  surface->UnlockRect();
  surface->Release();
}

} // namespace

// Loading stops at the file's bytes and header; TexInit makes the device texture from them when
// the texture is first needed. Each path returns true, so a failure shows only in that no new
// record was set. A missing file is passed over silently, while an unreadable one prints an error
// line.
bool GfxTargetDX::LoadTexture(const file::Path& path, CTexture* texture) {
  file::Path found;
  std::vector<uint8_t> bytes;
  bool readFailed = false;
  if (!TexReadFirstImage(path, found, bytes, readFailed)) {
    texture->SetDirty(true);
    return true;
  }
  file::Path absolute;
  found.ToAbsolute(absolute, file::Path::EPATHTYPE_NATIVE);
  if (readFailed) {
    // Nothing was read: the texture stays without a device record, as for a
    // damaged image.
    vixprintf("ERROR: texture <%s>: a read of <%s> failed\n", path.c_str(), absolute.c_str());
    texture->SetDirty(true);
    return true;
  }
  // The header is checked before a record is allocated, so an unreadable image leaves nothing to
  // undo.
  plat::dxx::ImageInfo header{};
  const Result hr = plat::dxx::GetImageInfoFromFile(absolute.c_str(), &header);
  if (!SUCCEEDED(hr)) {
    // A damaged image is no image: the texture stays without a device record,
    // as when no file is found.
    vixprintf("ERROR: texture <%s>: the image header of <%s> cannot be read\n", path.c_str(), absolute.c_str());
    texture->SetDirty(true);
    return true;
  }
  auto* package = new DxTexturePackage(texture);
  texture->SetTexturePackage(package);
  plat::dxx::ImageInfo& info = package->RefImageInfo();
  info = header;
  package->SetFileBytes(std::move(bytes));

  texture->SetWidth(int(info.width));
  texture->SetHeight(int(info.height));
  texture->SetDepth(int(info.depth));
  texture->SetMipLevels(int(info.mipLevels));
  texture->SetBytesPerTexel(TexBytesPerTexelOfFile(info.format));
  // The kind must be read before it is overwritten below. ETEXDATA_FILEDATA asks for the CPU copy
  // of an R32F file's texels, and once loaded the texture has to be ETEXDATA_FILE for TexInit to
  // build it from the kept bytes.
  const bool IsData = texture->GetDataKind() == ETEXDATA_FILEDATA;
  if (info.format == Format::R32F && IsData)
    TexKeepFloatImage(DeviceRef(), *package, *texture);
  else if (TexIsDxt(info.format))
    VIX_ASSERT(IsData==false);
  texture->SetDataKind(ETEXDATA_FILE);
  texture->SetDirty(true);
  return true;
}

bool GfxTargetDX::LoadTexture(CTexture* texture) {
  return LoadTexture(file::Path(texture->GetName()), texture);
}

CTexture* GfxTargetDX::TexCreate(void*) {
  auto* texture = new CTexture;
  LoadTexture(texture);
  return texture;
}

void GfxTargetDX::TexCheckPackage(CTexture* texture) {
  DxTexturePackage* package = texture->GetTexturePackage();
  VIX_ASSERT(package!=0);
}

bool GfxTargetDX::TexHasPackage(CTexture* texture) {
  DxTexturePackage* package = texture->GetTexturePackage();
  VIX_ASSERT(package!=0);
  return true;
}

// Brings the device texture up to date according to the data kind. A file texture is decoded once
// from the bytes LoadTexture kept, and must not be resident yet. A raw texture may come here
// repeatedly: it is created on the first call and refilled whenever it is dirty. Other kinds are
// left as they are.
void GfxTargetDX::TexInit(CTexture* texture) {
  DxTexturePackage* package = texture->GetTexturePackage();
  VIX_ASSERT(package!=0);
  plat::gfx::Device* device = DeviceRef();
  switch (texture->GetDataKind()) {
  case ETEXDATA_FILE: {
    VIX_ASSERT(false == package->IsResident());
    const plat::dxx::ImageInfo& info = package->GetImageInfo();
    switch (info.resourceKind) {
    case plat::gfx::ResourceKind::VolumeTexture: package->SetKind(EDXTEX_VOLUME); break;
    case plat::gfx::ResourceKind::CubeTexture: package->SetKind(EDXTEX_CUBE); break;
    default: package->SetKind(EDXTEX_2D); break;
    }
    switch (package->GetKind()) {
    case EDXTEX_2D: {
      plat::dxx::TextureLoadOptions options;
      options.format = info.format;
      // Direct3D 9 keeps a system-memory copy of managed textures, so they survive a device reset
      // without being decoded again.
      options.pool = plat::gfx::Pool::Managed;
      plat::gfx::Texture* made = nullptr;
      const Result hr = plat::dxx::CreateTextureFromFileInMemoryEx(
          device, package->GetFileData(), package->GetFileSize(), options, nullptr, &made);
      VIX_ASSERT(SUCCEEDED( hr ));
      // A 2D texture keeps the size from the file header, while volume and cube textures take
      // theirs from level 0 of the device texture that was made.
      texture->SetWidth(int(info.width));
      texture->SetHeight(int(info.height));
      package->SetDeviceFormat(made->GetFormat());
      package->SetDeviceTexture(made);
      break;
    }
    case EDXTEX_VOLUME: {
      plat::gfx::VolumeTexture* made = nullptr;
      const Result hr = plat::dxx::CreateVolumeTextureFromFileInMemory(device, package->GetFileData(),
                                                                        package->GetFileSize(), &made);
      VIX_ASSERT(SUCCEEDED( hr ));
      plat::gfx::VolumeDesc desc{};
      made->GetLevelDesc(0, &desc);
      texture->SetWidth(int(desc.width));
      texture->SetHeight(int(desc.height));
      texture->SetDepth(int(desc.depth));
      package->SetDeviceFormat(desc.format);
      package->SetDeviceTexture(made);
      break;
    }
    case EDXTEX_CUBE: {
      plat::gfx::CubeTexture* made = nullptr;
      const Result hr = plat::dxx::CreateCubeTextureFromFileInMemory(device, package->GetFileData(),
                                                                      package->GetFileSize(), &made);
      VIX_ASSERT(SUCCEEDED( hr ));
      plat::gfx::SurfaceDesc desc{};
      made->GetLevelDesc(0, &desc);
      texture->SetWidth(int(desc.width));
      texture->SetHeight(int(desc.height));
      // The depth of a cube texture counts its faces.
      texture->SetDepth(6);
      package->SetDeviceFormat(desc.format);
      package->SetDeviceTexture(made);
      break;
    }
    default:
      VIX_ASSERT(false);
    }
    texture->SetDirty(false);
    break;
  }
  case ETEXDATA_RAW: {
    const int iw = texture->GetWidth(), ih = texture->GetHeight();
    const int ibpp = texture->GetBytesPerTexel();
    if (!package->IsResident()) {
      plat::gfx::Texture* made = nullptr;
      // Direct3D 9 does not allow dynamic usage in the managed pool, hence the default pool here.
      // The level count of 0 asks for a full mip chain, of which only level 0 is written by the
      // CPU.
      const Result hr = plat::dxx::CreateTexture(device, uint32_t(iw), uint32_t(ih), 0,
                                                 plat::gfx::kUsageDynamic | plat::gfx::kUsageAutoGenMipmap,
                                                 Format::A8R8G8B8, plat::gfx::Pool::Default, &made);
      VIX_ASSERT(SUCCEEDED( hr ));
      package->SetKind(EDXTEX_2D);
      package->SetDeviceFormat(Format::A8R8G8B8);
      package->SetDeviceTexture(made);
      // The new device texture holds no pixels yet, so the upload below must run even if the
      // caller had marked the texture clean.
      texture->SetDirty(true);
    }
    if (texture->IsDirty()) {
      auto* made = static_cast<plat::gfx::Texture*>(package->GetDeviceTexture());
      plat::gfx::LockedRect locked{};
      Result hr = made->LockRect(0, &locked, nullptr, plat::gfx::kLockNone);
      VIX_ASSERT(SUCCEEDED( hr ));
      const int DPitch = locked.pitch;
      // The pixels go over in one copy, so the device rows must be as tight as the source rows.
      // The device format has four bytes per texel: a width of 256 needs 4 bytes per texel in the
      // source and a pitch of 1024.
      VIX_ASSERT((ibpp*iw) == DPitch);
      const std::vector<uint8_t>& pixels = texture->GetUploadBuffer();
      const size_t bytes = size_t(iw) * size_t(ih) * size_t(ibpp);
      VIX_ASSERT(pixels.size() >= bytes);
      std::memcpy(locked.bits, pixels.data(), bytes);
      hr = made->UnlockRect(0);
      VIX_ASSERT(SUCCEEDED( hr ));
      // The filter is chosen first because generating the sublevels uses it; they must be rebuilt
      // after each upload or the smaller mips would show the old pixels.
      made->SetAutoGenFilterType(plat::gfx::TextureFilter::Linear);
      made->GenerateMipSubLevels();
      texture->SetDirty(false);
    }
    break;
  }
  default:
    break;
  }
}

// Returns the device texture to bind, creating or refreshing it through TexInit as needed, or null
// when there is nothing to bind. Raw textures get their record here on first use, since no file
// load makes one for them. The record keeps its reference, so the caller must not release the
// result.
plat::gfx::BaseTexture* GfxTargetDX::TexMakeResident(CTexture* texture) {
  DxTexturePackage* package = texture->GetTexturePackage();
  if (package == nullptr && texture->GetDataKind() == ETEXDATA_RAW) {
    package = new DxTexturePackage(texture);
    package->SetKind(EDXTEX_2D);
    texture->SetTexturePackage(package);
  }
  // Without record (its file was not found) the texture binds as none.
  if (package == nullptr)
    return nullptr;
  if (!package->IsResident()) {
    TexInit(texture);
    if (!package->IsResident())
      return nullptr;
  }
  // TexInit leaves a texture it has just built clean, so this serves raw textures whose pixels
  // changed after their device texture was made.
  if (texture->IsDirty())
    TexInit(texture);
  return package->GetDeviceTexture();
}

// Raw textures are answered by the base class; the others are made resident if need be and read
// back from level 0 as 32-bit words with alpha in the top byte. Cube and volume textures and other
// pixel formats give false, with the output vector left as it was.
bool GfxTargetDX::TexReadTexels(CTexture* texture, std::vector<uint32_t>& texels) {
  if (texture == nullptr)
    return false;
  if (texture->GetDataKind() == ETEXDATA_RAW)
    return GfxTarget::TexReadTexels(texture, texels);
  plat::gfx::BaseTexture* resident = TexMakeResident(texture);
  if (resident == nullptr || resident->Kind() != plat::gfx::ResourceKind::Texture)
    return false;
  auto* made = static_cast<plat::gfx::Texture*>(resident);
  const Format format = made->GetFormat();
  if (format != Format::A8R8G8B8 && format != Format::X8R8G8B8 && format != Format::A32B32G32R32F)
    return false;
  plat::gfx::LockedRect locked{};
  if (!SUCCEEDED(made->LockRect(0, &locked, nullptr, plat::gfx::kLockReadOnly)))
    return false;
  // The size comes from the device texture that is locked, not from the CTexture, whose width and
  // height may hold the file header's values.
  const uint32_t w = made->Width(), h = made->Height();
  texels.resize(size_t(w) * size_t(h));
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
    uint32_t* out = texels.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      if (format == Format::A32B32G32R32F) {
        // Red, green, blue, alpha floats, each truncated to 0..255.
        float c[4];
        std::memcpy(c, row + size_t(x) * 16, sizeof c);
        // Values outside the range are clamped and a NaN ends up as 0. Red 1.0, green 0.5, blue
        // 0.0 and alpha 1.0 become 255, 127, 0 and 255, packed as 0xFFFF7F00.
        auto byte = [](float v) { return uint32_t(v >= 1.0f ? 255.0f : v > 0.0f ? v * 255.0f : 0.0f); };
        out[x] = byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
      } else {
        uint32_t word = 0;
        std::memcpy(&word, row + size_t(x) * 4, sizeof word);
        // The top byte of X8R8G8B8 carries no meaning, so it is made opaque: 0x00102030 is
        // returned as 0xFF102030.
        out[x] = format == Format::X8R8G8B8 ? word | 0xFF000000u : word;
      }
    }
  }
  made->UnlockRect(0);
  return true;
}

// Saves the device texture the record holds at this moment; it does not call TexMakeResident, so
// the texture has to be resident beforehand.
void GfxTargetDX::SaveTexture(const file::Path& path, CTexture* texture) {
  DxTexturePackage* package = texture->GetTexturePackage();
  VIX_ASSERT(package);
  file::Path absolute;
  path.ToAbsolute(absolute, file::Path::EPATHTYPE_NATIVE);
  const Result hr =
      plat::dxx::SaveTextureToFile(absolute.c_str(), plat::dxx::ImageFileFormat::kTga, package->GetDeviceTexture());
  VIX_ASSERT(SUCCEEDED( hr ));
}

bool GfxTargetDX::TexInitFromBuffer(CaptureBuffer& buffer, CTexture* texture) {
  const int iw = buffer.GetWidth(), ih = buffer.GetHeight();
  auto* package = new DxTexturePackage(texture);
  texture->SetTexturePackage(package);
  texture->SetWidth(iw);
  texture->SetHeight(ih);
  texture->SetDepth(1);
  texture->SetMipLevels(0); // the new record has read no file
  // A capture of another format, or an empty one, still leaves the texture with a new record and
  // its size, but without a device texture.
  if (buffer.GetFormat() != 2 || iw <= 0 || ih <= 0 || buffer.GetData() == nullptr)
    return true;
  plat::gfx::Device* device = DeviceRef();
  plat::gfx::Texture* made = nullptr;
  Result hr = device->CreateTexture(uint32_t(iw), uint32_t(ih), 0, plat::gfx::kUsageAutoGenMipmap,
                                    Format::A32B32G32R32F, plat::gfx::Pool::Managed, &made);
  VIX_ASSERT(SUCCEEDED( hr ));
  package->SetKind(EDXTEX_2D);
  package->SetDeviceFormat(Format::A32B32G32R32F);
  package->SetDeviceTexture(made);
  plat::gfx::LockedRect locked{};
  hr = made->LockRect(0, &locked, nullptr, plat::gfx::kLockNone);
  VIX_ASSERT(SUCCEEDED( hr ));
  // Each texel is four floats, 16 bytes, so a capture 100 wide has rows of 1600 bytes. Rows are
  // copied one by one because the device pitch may be larger than that.
  const size_t row = size_t(iw) * 16;
  for (int y = 0; y < ih; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch),
                static_cast<const uint8_t*>(buffer.GetData()) + size_t(y) * row, row);
  hr = made->UnlockRect(0);
  VIX_ASSERT(SUCCEEDED( hr ));
  // With the flag clear, TexMakeResident hands out this texture directly and does not send it
  // through TexInit.
  texture->SetDirty(false);
  return true;
}

} // namespace vix::lev2
