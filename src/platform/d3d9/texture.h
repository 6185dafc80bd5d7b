// Textures: two-dimensional (with mip levels), cube and volume. Textures that
// are not render targets keep their texels in system memory as well, so that
// any level can be locked (reading or writing) with its row pitch; unlocking
// uploads what was locked. Render-target textures are drawn into through their
// level surfaces and read back with Device::GetRenderTargetData.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class Surface;

class BaseTexture : public Resource {
public:
  ResourceKind Kind() const { return mKind; }
  Format GetFormat() const { return mFormat; }
  uint32_t Usage() const { return mUsage; }
  Pool GetPool() const { return mPool; }
  // Levels a caller can lock: 1 for textures with automatic mip generation.
  uint32_t LevelCount() const { return mAutoGen ? 1 : mLevels; }
  // Rebuilds the mip chain from level 0 (textures with automatic generation).
  void GenerateMipSubLevels();
  // Accepted for completeness: mip levels are always filtered linearly.
  Result SetAutoGenFilterType(TextureFilter f);

  uint32_t GlName() const { return mName; }
  uint32_t GlTarget() const { return mTarget; }
  // Called by the device when the texture is bound after its level 0 changed
  // (render targets with automatic mip generation).
  void MarkMipsStale() { mMipsStale = true; }
  void RefreshMips();

protected:
  BaseTexture(Device* device, ResourceKind kind, uint32_t glTarget, Format format, uint32_t levels, uint32_t usage,
              Pool pool);
  ~BaseTexture() override;
  void FreeGpu() override;

  // Level size of a base extent.
  static uint32_t LevelExtent(uint32_t base, uint32_t level) { return base >> level ? base >> level : 1; }
  bool Lockable() const { return (mUsage & (kUsageRenderTarget | kUsageDepthStencil)) == 0; }

  ResourceKind mKind;
  uint32_t mTarget;
  uint32_t mName = 0;
  Format mFormat;
  uint32_t mLevels;
  uint32_t mUsage;
  Pool mPool;
  bool mAutoGen;
  bool mMipsStale = false;
};

class Texture final : public BaseTexture {
public:
  uint32_t Width(uint32_t level = 0) const { return LevelExtent(mWidth, level); }
  uint32_t Height(uint32_t level = 0) const { return LevelExtent(mHeight, level); }
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // The surface of one level (one reference added).
  Result GetSurfaceLevel(uint32_t level, Surface** surface);
  // rect null: the whole level.
  Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  Result UnlockRect(uint32_t level);

private:
  friend class Device;
  friend class Surface;
  Texture(Device* device, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool);

  struct Level {
    HeapVector<uint8_t> texels; // empty for render targets
    Surface* surface = nullptr;  // created on first request, owned
    bool locked = false;
    Rect lockRect{};
    uint32_t lockFlags = 0;
  };
  ~Texture() override;
  void Upload(uint32_t level, const Rect& r);

  uint32_t mWidth, mHeight;
  HeapVector<Level> mLevelData;
};

class CubeTexture final : public BaseTexture {
public:
  uint32_t EdgeLength(uint32_t level = 0) const { return LevelExtent(mEdge, level); }
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  Result GetCubeMapSurface(CubeFace face, uint32_t level, Surface** surface);
  Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  Result UnlockRect(CubeFace face, uint32_t level);

private:
  friend class Device;
  friend class Surface;
  CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool);
  ~CubeTexture() override;

  struct Level {
    HeapVector<uint8_t> texels;
    Surface* surface = nullptr;
    bool locked = false;
    Rect lockRect{};
    uint32_t lockFlags = 0;
  };
  Level& At(CubeFace face, uint32_t level) { return mLevelData[level * 6 + static_cast<uint32_t>(face)]; }
  void Upload(CubeFace face, uint32_t level, const Rect& r);

  uint32_t mEdge;
  HeapVector<Level> mLevelData; // level-major, six faces each
};

class VolumeTexture final : public BaseTexture {
public:
  uint32_t Width(uint32_t level = 0) const { return LevelExtent(mWidth, level); }
  uint32_t Height(uint32_t level = 0) const { return LevelExtent(mHeight, level); }
  uint32_t Depth(uint32_t level = 0) const { return LevelExtent(mDepth, level); }
  Result GetLevelDesc(uint32_t level, VolumeDesc* desc) const;
  // box null: the whole level.
  Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags);
  Result UnlockBox(uint32_t level);

private:
  friend class Device;
  VolumeTexture(Device* device, uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, Format format,
                Pool pool);

  struct Level {
    HeapVector<uint8_t> texels;
    bool locked = false;
    Box lockBox{};
    uint32_t lockFlags = 0;
  };
  void Upload(uint32_t level, const Box& b);

  uint32_t mWidth, mHeight, mDepth;
  HeapVector<Level> mLevelData;
};

} // namespace plat::gfx
