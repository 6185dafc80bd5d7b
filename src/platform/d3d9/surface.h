// Surfaces: a level (or cube face level) of a texture, a depth-stencil buffer,
// a swap chain's back buffer, or an offscreen plain surface in system memory
// (the destination of render-target read-back). Lockable surfaces give their
// texels with the row pitch; locking a level surface locks its texture level.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class BaseTexture;

class Surface final : public Resource {
public:
  // The surface's own reference count rides on its container's when it is a
  // texture level, so that holding a level keeps the texture alive.
  const SurfaceDesc& GetDesc() const { return mDesc; }
  uint32_t Width() const { return mDesc.width; }
  uint32_t Height() const { return mDesc.height; }
  Format GetFormat() const { return mDesc.format; }
  // The texture this surface is a level of, or null (no reference added).
  BaseTexture* Container() const { return mContainer; }
  uint32_t Level() const { return mLevel; }
  CubeFace Face() const { return mFace; }

  // rect null: the whole surface; right and bottom are exclusive.
  Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
  Result UnlockRect();

  // OpenGL attachment: a texture (level, face) or a renderbuffer.
  uint32_t GlTexture() const;
  uint32_t GlTextureTarget() const; // the face target for cube levels
  uint32_t GlRenderbuffer() const { return mRenderbuffer; }
  bool IsDepthStencil() const { return mDesc.format == Format::D24S8; }
  bool IsRenderTarget() const { return (mDesc.usage & kUsageRenderTarget) != 0; }
  // System-memory texels of a plain surface.
  uint8_t* PlainData() { return mPlain.data(); }
  uint32_t PlainPitch() const { return RowPitch(mDesc.format, mDesc.width); }

private:
  friend class Device;
  friend class Texture;
  friend class CubeTexture;
  friend class SwapChain;
  // Level of a texture.
  Surface(Device* device, BaseTexture* container, uint32_t level, CubeFace face, const SurfaceDesc& desc);
  // Standalone: renderbuffer (depth-stencil, back buffer) or plain memory.
  Surface(Device* device, const SurfaceDesc& desc);
  ~Surface() override;
  void FreeGpu() override;

  SurfaceDesc mDesc;
  BaseTexture* mContainer = nullptr;
  uint32_t mLevel = 0;
  CubeFace mFace = CubeFace::PositiveX;
  uint32_t mRenderbuffer = 0;
  HeapVector<uint8_t> mPlain;
  bool mLocked = false;
};

} // namespace plat::gfx
