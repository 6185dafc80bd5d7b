/*
 * Gives texture levels, renderbuffers and system-memory images one surface interface. A level
 * surface owns no storage: locks and OpenGL names go to its container, as do its reference counts.
 * A standalone surface holds either zeroed bytes, which can be locked, or a renderbuffer, which
 * can't.
 */
#include "platform/d3d9/surface.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl_state.h"
#include "platform/d3d9/texture.h"

namespace plat::gfx {

Surface::Surface(Device* device, BaseTexture* container, uint32_t level, CubeFace face, const SurfaceDesc& desc)
    : Resource(device), mDesc(desc), mContainer(container), mLevel(level), mFace(face) {
  mForward = container;
}

Surface::Surface(Device* device, const SurfaceDesc& desc) : Resource(device), mDesc(desc) {
  if (desc.pool == Pool::SystemMem) {
    mPlain.assign(static_cast<size_t>(RowPitch(desc.format, desc.width)) * RowCount(desc.format, desc.height), 0);
    return;
  }
  glGenRenderbuffers(1, &mRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, mRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GlFormatOf(desc.format).internal, desc.width, desc.height);
}

Surface::~Surface() {
  // After a detach mDevice is null and the OpenGL objects are already gone, so nothing is freed
  // twice.
  if (Attached()) {
    FreeGpu();
  }
}

void Surface::FreeGpu() {
  if (mDevice) {
    mDevice->ForgetSurface(this);
  }
  if (mRenderbuffer) {
    mDevice->MakeCurrent();
    glDeleteRenderbuffers(1, &mRenderbuffer);
    mRenderbuffer = 0;
  }
}

uint32_t Surface::GlTexture() const { return mContainer ? mContainer->GlName() : 0; }

uint32_t Surface::GlTextureTarget() const {
  if (mContainer && mContainer->Kind() == ResourceKind::CubeTexture) {
    // OpenGL numbers the six face targets consecutively, so CubeFace must keep that order: value 2
    // gives positive Y.
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(mFace);
  }
  return GL_TEXTURE_2D;
}

Result Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (mContainer) {
    if (mContainer->Kind() == ResourceKind::CubeTexture) {
      return static_cast<CubeTexture*>(mContainer)->LockRect(mFace, mLevel, locked, rect, flags);
    }
    // Any container that isn't a cube texture is cast to Texture unchecked.
    return static_cast<Texture*>(mContainer)->LockRect(mLevel, locked, rect, flags);
  }
  // A renderbuffer surface has no bytes and fails here, as does a second lock before UnlockRect.
  if (!locked || mPlain.empty() || mLocked) {
    return Result::InvalidCall;
  }
  Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(mDesc.width), static_cast<int32_t>(mDesc.height)};
  // Compressed formats store 4x4 blocks, so left and top must be multiples of 4.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > static_cast<int32_t>(mDesc.width) ||
      r.bottom > static_cast<int32_t>(mDesc.height) || (IsCompressed(mDesc.format) && ((r.left | r.top) & 3))) {
    return Result::InvalidCall;
  }
  uint32_t pitch = PlainPitch();
  // For Dxt1, left 8 and top 4 give one pitch plus 2 * 8 = 16 bytes.
  uint32_t offset = IsCompressed(mDesc.format)
                        ? (r.top / 4) * pitch + (r.left / 4) * (mDesc.format == Format::Dxt1 ? 8 : 16)
                        : r.top * pitch + r.left * BytesPerPixel(mDesc.format);
  mLocked = true;
  locked->pitch = static_cast<int32_t>(pitch);
  locked->bits = mPlain.data() + offset;
  return Result::Ok;
}

Result Surface::UnlockRect() {
  if (mContainer) {
    if (mContainer->Kind() == ResourceKind::CubeTexture) {
      return static_cast<CubeTexture*>(mContainer)->UnlockRect(mFace, mLevel);
    }
    return static_cast<Texture*>(mContainer)->UnlockRect(mLevel);
  }
  if (!mLocked) {
    return Result::InvalidCall;
  }
  mLocked = false;
  return Result::Ok;
}

} // namespace plat::gfx
