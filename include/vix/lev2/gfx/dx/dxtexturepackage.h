// The Direct3D target's record of a texture's device side: the image file's
// header and bytes (textures loaded from files), the kind and format of the
// device texture, and the device texture itself once resident.
#pragma once

#include "platform/d3d9/texture.h"
#include "platform/d3dx9/image.h"

#include <cstdint>
#include <vector>

namespace vix::lev2 {

class CTexture;

// What the device texture is.
enum EDxTextureKind : int32_t {
  EDXTEX_2D = 0,
  EDXTEX_VOLUME = 1,
  EDXTEX_CUBE = 2,
  EDXTEX_UNINITIALISED = 3, // before the first initialisation
};

class DxTexturePackage {
public:
  // A record of the texture, not resident, kind EDXTEX_UNINITIALISED.
  explicit DxTexturePackage(CTexture* texture) : mpTexture(texture) {}
  // Releases the file bytes and the device texture.
  ~DxTexturePackage() { Release(); }
  DxTexturePackage(const DxTexturePackage&) = delete;
  DxTexturePackage& operator=(const DxTexturePackage&) = delete;

  // Releases the file bytes and the device texture, each when present.
  void Release();

  // The header read from the file before loading.
  plat::dxx::ImageInfo& RefImageInfo() { return mImageInfo; }
  const plat::dxx::ImageInfo& GetImageInfo() const { return mImageInfo; }

  // The whole file's bytes.
  void SetFileBytes(std::vector<uint8_t>&& bytes) { mFileBuffer = std::move(bytes); }
  bool HasFileBuffer() const { return !mFileBuffer.empty(); }
  const uint8_t* GetFileData() const { return mFileBuffer.data(); }
  uint32_t GetFileSize() const { return static_cast<uint32_t>(mFileBuffer.size()); }

  EDxTextureKind GetKind() const { return meKind; }
  void SetKind(EDxTextureKind kind) { meKind = kind; }
  // Format of level 0 of the device texture.
  plat::gfx::Format GetDeviceFormat() const { return meDeviceFormat; }
  void SetDeviceFormat(plat::gfx::Format format) { meDeviceFormat = format; }

  // The device texture, null until resident. Setting one takes over the
  // caller's reference and releases the texture held before.
  plat::gfx::BaseTexture* GetDeviceTexture() const { return mpDeviceTexture; }
  void SetDeviceTexture(plat::gfx::BaseTexture* texture);
  bool IsResident() const { return mpDeviceTexture != nullptr; }

  // The texture this record belongs to (not owned).
  CTexture* GetTexture() const { return mpTexture; }
  void SetTexture(CTexture* texture) { mpTexture = texture; }

private:
  plat::dxx::ImageInfo mImageInfo;
  std::vector<uint8_t> mFileBuffer;
  EDxTextureKind meKind = EDXTEX_UNINITIALISED;
  plat::gfx::Format meDeviceFormat = plat::gfx::Format::Unknown;
  plat::gfx::BaseTexture* mpDeviceTexture = nullptr;
  CTexture* mpTexture;
};

} // namespace vix::lev2
