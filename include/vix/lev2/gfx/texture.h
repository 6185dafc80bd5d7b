// The texture asset "lev2tex": a texture loaded from an image file by name,
// created in memory, or wrapping an offscreen target's render texture. The
// drawing target does all device work on it and keeps its own record of the
// device side (the null target keeps none).
#pragma once

#include "vix/asset/Asset.h"
#include "vix/math/vector.h"

#include <cstdint>
#include <vector>

namespace vix::lev2 {

class DxTexturePackage;

// Where a texture's pixels come from.
enum ETextureDataKind : int32_t {
  ETEXDATA_FILE = 0,     // the image file held by the device record
  ETEXDATA_RAW = 2,      // raw pixels in the upload buffer
  ETEXDATA_FILEDATA = 3, // an image file whose texels are also kept on the CPU as floats
  ETEXDATA_NONE = 4,     // nothing yet
};

class CTexture : public rtti::RTTI<CTexture, asset::Asset> {
public:
  static void Describe();

  // An empty texture: no pixels, no device record, dirty.
  CTexture() = default;
  // Frees the device record and the CPU-side pixels.
  ~CTexture() override;
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  // An in-memory texture (data kind ETEXDATA_RAW) of w x h texels: format
  // codes 0 and 3 give 4 bytes per texel, 2 gives 16, each with a
  // zero-filled upload buffer; any other code makes no buffer.
  static CTexture* CreateBlank(int w, int h, int formatcode);
  // An empty texture made by the environment's loader target; null when there
  // is no loader target.
  static CTexture* Create();

  // Writes blue, green, red, alpha bytes (each component x 255, truncated)
  // into every texel of the upload buffer, or into the texel at the texture
  // coordinates wrapped into [0, 1) (u across, v down from the top row), and
  // marks the texture dirty. The texture must have an upload buffer of 4
  // bytes per texel ("texels of 4 bytes").
  void FillTexels(const TVector4<float>& color);
  void SetTexel(const TVector4<float>& color, const TVector2<float>& uv);

  ETextureDataKind GetDataKind() const { return meDataKind; }
  void SetDataKind(ETextureDataKind kind) { meDataKind = kind; }
  int GetWidth() const { return miWidth; }
  int GetHeight() const { return miHeight; }
  int GetDepth() const { return miDepth; }
  int GetMipLevels() const { return miMipLevels; }
  int GetBytesPerTexel() const { return miBytesPerTexel; }
  void SetWidth(int w) { miWidth = w; }
  void SetHeight(int h) { miHeight = h; }
  void SetDepth(int d) { miDepth = d; }
  void SetMipLevels(int levels) { miMipLevels = levels; }
  void SetBytesPerTexel(int bytes) { miBytesPerTexel = bytes; }

  // The texels kept on the CPU (the float copy of a file kept as data);
  // empty when there are none.
  std::vector<uint8_t>& RefCpuImage() { return mCpuImage; }
  const std::vector<uint8_t>& GetCpuImage() const { return mCpuImage; }
  // Raw pixels of an in-memory texture, width x height x bytes per texel;
  // empty when there are none.
  std::vector<uint8_t>& RefUploadBuffer() { return mUploadBuffer; }
  const std::vector<uint8_t>& GetUploadBuffer() const { return mUploadBuffer; }

  // The drawing target's record of the device side, null until the texture
  // is loaded or first bound. The texture owns it from then on; setting
  // another frees the one held before.
  DxTexturePackage* GetTexturePackage() const { return mpPackage; }
  void SetTexturePackage(DxTexturePackage* package);

  // The device texture must be (re)made from the pixels before use.
  bool IsDirty() const { return mbDirty; }
  void SetDirty(bool dirty) { mbDirty = dirty; }

private:
  ETextureDataKind meDataKind = ETEXDATA_NONE;
  int miWidth = 0;
  int miHeight = 0;
  int miDepth = 0;
  int miMipLevels = 0;
  int miBytesPerTexel = 0;
  std::vector<uint8_t> mCpuImage;
  DxTexturePackage* mpPackage = nullptr;
  bool mbDirty = true;
  std::vector<uint8_t> mUploadBuffer;
};

} // namespace vix::lev2
