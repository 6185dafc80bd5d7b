/*
 * Creates GL textures of three shapes and, where they can be locked, pairs each level with a copy
 * in system memory. A lock checks the region and returns a pointer straight into that copy; the
 * unlock sends the region to GL unless the lock was read-only. Uploads to level 0 also rebuild the
 * smaller levels when automatic generation is on. The base class owns the GL name and the derived
 * classes own the level data, so the base constructor has to create and bind the name before the
 * derived ones allocate levels. Once the name is freed, uploads and mip generation do nothing.
 */
#include "platform/d3d9/texture.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl_state.h"
#include "platform/d3d9/surface.h"

namespace plat::gfx {

namespace {

// Counts the levels down to 1x1(x1) by halving the largest extent: 256x64 gives 9, and 5x3 gives 3
// (5, 2, 1). Extents of 0 still give 1.
uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d = 1) {
  uint32_t m = w > h ? w : h;
  m = m > d ? m : d;
  uint32_t n = 1;
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

// Rows are block rows for compressed formats: an 8x8 Dxt1 level has 2 rows of 2 blocks of 8 bytes,
// 32 bytes in all.
uint32_t LevelBytes(Format f, uint32_t w, uint32_t h) { return RowPitch(f, w) * RowCount(f, h); }

// Checks a lock rectangle against a level and fills it in when null.
bool ResolveRect(Format f, uint32_t w, uint32_t h, const Rect* in, Rect* out) {
  if (!in) {
    *out = Rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return true;
  }
  // Empty and inverted rectangles are refused. Right and bottom are exclusive, so they may equal
  // the level's size.
  if (in->left < 0 || in->top < 0 || in->left >= in->right || in->top >= in->bottom ||
      in->right > static_cast<int32_t>(w) || in->bottom > static_cast<int32_t>(h)) {
    return false;
  }
  // OR-ing the two corners tests both for a multiple of 4 at once: 4 and 8 pass, while 4 and 6
  // give 6, whose low bits are not 0. Right and bottom are not tested, which lets a rectangle end
  // at the edge of a 2x2 level.
  if (IsCompressed(f) && ((in->left | in->top) & 3)) {
    return false;
  }
  *out = *in;
  return true;
}

// Finds the first byte of a rectangle inside a full level, so `w` is the level's width and not the
// rectangle's. With 4-byte texels and a pitch of 64, left 2 and top 3 give 3 * 64 + 2 * 4 = 200.
// Compressed formats count in blocks: Dxt1 with a pitch of 32, left 8 and top 4 gives 32 + 2 * 8 =
// 48.
uint8_t* RectStart(Format f, uint8_t* base, uint32_t w, const Rect& r) {
  uint32_t pitch = RowPitch(f, w);
  if (IsCompressed(f)) {
    return base + (r.top / 4) * pitch + (r.left / 4) * (f == Format::Dxt1 ? 8 : 16);
  }
  return base + r.top * pitch + r.left * BytesPerPixel(f);
}

// Uploads a rectangle of a level whose texels start at `texels` (full level).
void UploadRect(GLenum target, uint32_t level, Format f, uint32_t w, uint32_t h, const uint8_t* texels, const Rect& r) {
  const GlFormat& gf = GlFormatOf(f);
  // With GL's default alignment of 4, rows whose byte count is not a multiple of four would be
  // read as if padded.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (IsCompressed(f)) {
    // Compressed levels are sent whole.
    glCompressedTexSubImage2D(target, level, 0, 0, w, h, gf.internal, LevelBytes(f, w, h), texels);
    return;
  }
  // Makes GL step by whole level rows while it reads only the rectangle's width from each.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
  glTexSubImage2D(target, level, r.left, r.top, r.right - r.left, r.bottom - r.top, gf.format, gf.type,
                  RectStart(f, const_cast<uint8_t*>(texels), w, r));
  // Back to 0, so that later uploads take the row length from their own width again.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Defines the storage of one level of the texture bound to the target. A null `zero` reserves the
// storage and leaves its content undefined.
void Allocate2D(GLenum target, uint32_t level, Format f, uint32_t w, uint32_t h, const uint8_t* zero) {
  const GlFormat& gf = GlFormatOf(f);
  if (IsCompressed(f)) {
    glCompressedTexImage2D(target, level, gf.internal, w, h, 0, LevelBytes(f, w, h), zero);
  } else {
    glTexImage2D(target, level, gf.internal, w, h, 0, gf.format, gf.type, zero);
  }
}

// GL numbers the six face targets consecutively in the order of CubeFace, so NegativeY (3) is the
// positive X target plus 3.
GLenum FaceTarget(CubeFace face) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face); }

} // namespace

// --- BaseTexture -----------------------------------------------------------------

BaseTexture::BaseTexture(Device* device, ResourceKind kind, uint32_t glTarget, Format format, uint32_t levels,
                         uint32_t usage, Pool pool)
    : Resource(device), mKind(kind), mTarget(glTarget), mFormat(format), mLevels(levels), mUsage(usage), mPool(pool),
      mAutoGen((usage & kUsageAutoGenMipmap) != 0) {
  // Needs a current GL context, which this constructor doesn't set up itself.
  glGenTextures(1, &mName);
  // The derived constructors allocate their levels through this binding, so it must still be in
  // place when they run.
  mDevice->Gl().BindTexture(GlState::kScratchUnit, mTarget, mName);
  glTexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, 0);
  // GL's default maximum level is far higher, and a chain that stops before 1x1 would then count
  // as incomplete when sampled with mipmaps. Three levels give a maximum of 2.
  glTexParameteri(mTarget, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  glTexParameteriv(mTarget, GL_TEXTURE_SWIZZLE_RGBA, GlFormatOf(format).swizzle);
}

BaseTexture::~BaseTexture() {
  if (Attached()) {
    FreeGpu();
  }
}

void BaseTexture::FreeGpu() {
  if (mName) {
    // GL may hand out a deleted name again, so the device and its GL state are told to forget this
    // one before it goes.
    mDevice->ForgetTexture(this);
    mDevice->MakeCurrent();
    mDevice->Gl().ForgetTexture(mName);
    glDeleteTextures(1, &mName);
    // A zero name turns a second FreeGpu, later uploads and mip generation into no-ops.
    mName = 0;
  }
}

void BaseTexture::GenerateMipSubLevels() {
  // Returning here leaves mMipsStale as it was, so a stale chain stays marked until it has really
  // been rebuilt.
  if (!mAutoGen || !Attached() || !mName || IsCompressed(mFormat)) {
    return;
  }
  mDevice->MakeCurrent();
  mDevice->Gl().BindTexture(GlState::kScratchUnit, mTarget, mName);
  glGenerateMipmap(mTarget);
  mMipsStale = false;
}

void BaseTexture::RefreshMips() {
  if (mMipsStale) {
    GenerateMipSubLevels();
  }
}

Result BaseTexture::SetAutoGenFilterType(TextureFilter f) {
  // Nothing is stored: any filter but None is accepted and the chain is generated the same way.
  return f == TextureFilter::None ? Result::InvalidCall : Result::Ok;
}

// --- Texture ---------------------------------------------------------------------

Texture::Texture(Device* device, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool)
    : BaseTexture(device, ResourceKind::Texture, GL_TEXTURE_2D, format,
                  levels == 0 || (usage & kUsageAutoGenMipmap) ? FullChain(w, h) : levels, usage, pool),
      mWidth(w), mHeight(h), mLevelData(mLevels) {
  // Runs over mLevels and not LevelCount(), which is 1 with automatic generation although the
  // whole chain needs storage.
  for (uint32_t l = 0; l < mLevels; ++l) {
    uint32_t bytes = LevelBytes(format, Width(l), Height(l));
    if (Lockable()) {
      // The zeroed copy is also the initial upload, so system memory and GL start out with the
      // same texels.
      mLevelData[l].texels.assign(bytes, 0);
      Allocate2D(GL_TEXTURE_2D, l, format, Width(l), Height(l), mLevelData[l].texels.data());
    } else {
      Allocate2D(GL_TEXTURE_2D, l, format, Width(l), Height(l), nullptr);
    }
  }
}

Texture::~Texture() {
  // The level surfaces are deleted outright and not released. This runs before the base
  // destructor, so the GL texture still exists at this point.
  for (Level& l : mLevelData) {
    delete l.surface;
  }
}

Result Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (!desc || level >= LevelCount()) {
    return Result::InvalidCall;
  }
  *desc = SurfaceDesc{mFormat, ResourceKind::Surface, mUsage, mPool, Width(level), Height(level)};
  return Result::Ok;
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  // LevelCount() limits callers to level 0 when the smaller levels are generated automatically.
  if (!surface || level >= LevelCount()) {
    return Result::InvalidCall;
  }
  Level& l = mLevelData[level];
  // Later requests for the level get the same surface object, each with a reference of its own.
  if (!l.surface) {
    SurfaceDesc d;
    GetLevelDesc(level, &d);
    l.surface = new Surface(mDevice, this, level, CubeFace::PositiveX, d);
  }
  l.surface->AddRef();
  *surface = l.surface;
  return Result::Ok;
}

Result Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  // A level holds one lock at a time; a second one is refused until UnlockRect. Different levels
  // can be locked together.
  if (!locked || level >= LevelCount() || !Lockable() || mLevelData[level].locked) {
    return Result::InvalidCall;
  }
  Level& l = mLevelData[level];
  Rect r;
  if (!ResolveRect(mFormat, Width(level), Height(level), rect, &r)) {
    return Result::InvalidCall;
  }
  l.locked = true;
  // Kept for UnlockRect, which is given only the level and uploads just this rectangle.
  l.lockRect = r;
  l.lockFlags = flags;
  // The pitch is that of the whole level even for a partial lock, since `bits` points into the
  // full copy.
  locked->pitch = static_cast<int32_t>(RowPitch(mFormat, Width(level)));
  locked->bits = RectStart(mFormat, l.texels.data(), Width(level), r);
  return Result::Ok;
}

Result Texture::UnlockRect(uint32_t level) {
  if (level >= LevelCount() || !mLevelData[level].locked) {
    return Result::InvalidCall;
  }
  Level& l = mLevelData[level];
  l.locked = false;
  // Of the lock flags only kLockReadOnly matters here. Whatever is written under a read-only lock
  // stays in the system copy and is not sent by this unlock.
  if (!(l.lockFlags & kLockReadOnly)) {
    Upload(level, l.lockRect);
  }
  return Result::Ok;
}

void Texture::Upload(uint32_t level, const Rect& r) {
  // Without a GL texture the edit remains in system memory only; the unlock still reports Ok.
  if (!Attached() || !mName) {
    return;
  }
  mDevice->MakeCurrent();
  mDevice->Gl().BindTexture(GlState::kScratchUnit, GL_TEXTURE_2D, mName);
  UploadRect(GL_TEXTURE_2D, level, mFormat, Width(level), Height(level), mLevelData[level].texels.data(), r);
  if (level == 0 && mAutoGen) {
    GenerateMipSubLevels();
  }
}

// --- CubeTexture -------------------------------------------------------------------

CubeTexture::CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool)
    : BaseTexture(device, ResourceKind::CubeTexture, GL_TEXTURE_CUBE_MAP, format,
                  levels == 0 || (usage & kUsageAutoGenMipmap) ? FullChain(edge, edge) : levels, usage, pool),
      mEdge(edge), mLevelData(mLevels * 6) {
  for (uint32_t l = 0; l < mLevels; ++l) {
    for (uint32_t f = 0; f < 6; ++f) {
      // Entries lie level by level with six faces each: level 2, face 3 is entry 15.
      Level& lv = At(static_cast<CubeFace>(f), l);
      uint32_t e = EdgeLength(l);
      if (Lockable()) {
        lv.texels.assign(LevelBytes(format, e, e), 0);
      }
      // Render targets keep no texels, so their faces are allocated with undefined content.
      Allocate2D(FaceTarget(static_cast<CubeFace>(f)), l, format, e, e, lv.texels.empty() ? nullptr : lv.texels.data());
    }
  }
}

CubeTexture::~CubeTexture() {
  for (Level& l : mLevelData) {
    delete l.surface;
  }
}

Result CubeTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (!desc || level >= LevelCount()) {
    return Result::InvalidCall;
  }
  *desc = SurfaceDesc{mFormat, ResourceKind::Surface, mUsage, mPool, EdgeLength(level), EdgeLength(level)};
  return Result::Ok;
}

Result CubeTexture::GetCubeMapSurface(CubeFace face, uint32_t level, Surface** surface) {
  // At() does no range check, so face and level have to be tested before it is called.
  if (!surface || level >= LevelCount() || static_cast<uint32_t>(face) >= 6) {
    return Result::InvalidCall;
  }
  Level& l = At(face, level);
  if (!l.surface) {
    SurfaceDesc d;
    GetLevelDesc(level, &d);
    l.surface = new Surface(mDevice, this, level, face, d);
  }
  l.surface->AddRef();
  *surface = l.surface;
  return Result::Ok;
}

Result CubeTexture::LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  // The order matters: At() comes last and is reached only with a valid face and level. Locks are
  // per face and level, so the six faces can be locked together.
  if (!locked || level >= LevelCount() || static_cast<uint32_t>(face) >= 6 || !Lockable() || At(face, level).locked) {
    return Result::InvalidCall;
  }
  Level& l = At(face, level);
  Rect r;
  uint32_t e = EdgeLength(level);
  if (!ResolveRect(mFormat, e, e, rect, &r)) {
    return Result::InvalidCall;
  }
  l.locked = true;
  l.lockRect = r;
  l.lockFlags = flags;
  locked->pitch = static_cast<int32_t>(RowPitch(mFormat, e));
  locked->bits = RectStart(mFormat, l.texels.data(), e, r);
  return Result::Ok;
}

Result CubeTexture::UnlockRect(CubeFace face, uint32_t level) {
  if (level >= LevelCount() || static_cast<uint32_t>(face) >= 6 || !At(face, level).locked) {
    return Result::InvalidCall;
  }
  Level& l = At(face, level);
  l.locked = false;
  if (!(l.lockFlags & kLockReadOnly)) {
    Upload(face, level, l.lockRect);
  }
  return Result::Ok;
}

void CubeTexture::Upload(CubeFace face, uint32_t level, const Rect& r) {
  if (!Attached() || !mName) {
    return;
  }
  mDevice->MakeCurrent();
  mDevice->Gl().BindTexture(GlState::kScratchUnit, GL_TEXTURE_CUBE_MAP, mName);
  uint32_t e = EdgeLength(level);
  UploadRect(FaceTarget(face), level, mFormat, e, e, At(face, level).texels.data(), r);
  // glGenerateMipmap rebuilds all six faces, so unlocking level 0 of each face after writing runs
  // it six times.
  if (level == 0 && mAutoGen) {
    GenerateMipSubLevels();
  }
}

// --- VolumeTexture -----------------------------------------------------------------

VolumeTexture::VolumeTexture(Device* device, uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                             Format format, Pool pool)
    : BaseTexture(device, ResourceKind::VolumeTexture, GL_TEXTURE_3D, format,
                  levels == 0 || (usage & kUsageAutoGenMipmap) ? FullChain(w, h, d) : levels, usage, pool),
      mWidth(w), mHeight(h), mDepth(d), mLevelData(mLevels) {
  const GlFormat& gf = GlFormatOf(format);
  for (uint32_t l = 0; l < mLevels; ++l) {
    // Depth halves along with width and height: a 16x16x4 texture has an 8x8x2 level 1. With
    // 4-byte texels level 0 takes 16 * 4 * 16 * 4 = 4096 bytes.
    uint32_t bytes = LevelBytes(format, Width(l), Height(l)) * Depth(l);
    // Unlike the other two kinds, a volume keeps its texels whatever its usage, and LockBox relies
    // on that.
    mLevelData[l].texels.assign(bytes, 0);
    if (IsCompressed(format)) {
      glCompressedTexImage3D(GL_TEXTURE_3D, l, gf.internal, Width(l), Height(l), Depth(l), 0, bytes,
                             mLevelData[l].texels.data());
    } else {
      glTexImage3D(GL_TEXTURE_3D, l, gf.internal, Width(l), Height(l), Depth(l), 0, gf.format, gf.type,
                   mLevelData[l].texels.data());
    }
  }
}

Result VolumeTexture::GetLevelDesc(uint32_t level, VolumeDesc* desc) const {
  if (!desc || level >= LevelCount()) {
    return Result::InvalidCall;
  }
  *desc = VolumeDesc{mFormat, mUsage, mPool, Width(level), Height(level), Depth(level)};
  return Result::Ok;
}

Result VolumeTexture::LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) {
  if (!locked || level >= LevelCount() || mLevelData[level].locked) {
    return Result::InvalidCall;
  }
  // Box lists front and back last, hence the 0 and the depth at the end.
  Box b = box ? *box : Box{0, 0, Width(level), Height(level), 0, Depth(level)};
  // The fields are unsigned, so no test for negative values is needed. Only left and top must fall
  // on block corners; compressed blocks are one slice deep, so front may be any slice.
  if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.right > Width(level) ||
      b.bottom > Height(level) || b.back > Depth(level) || (IsCompressed(mFormat) && ((b.left | b.top) & 3))) {
    return Result::InvalidCall;
  }
  Level& l = mLevelData[level];
  l.locked = true;
  l.lockBox = b;
  l.lockFlags = flags;
  uint32_t row = RowPitch(mFormat, Width(level));
  uint32_t slice = row * RowCount(mFormat, Height(level));
  locked->rowPitch = static_cast<int32_t>(row);
  locked->slicePitch = static_cast<int32_t>(slice);
  // RectStart reads only left and top, so the other two can stay 0.
  Rect r{static_cast<int32_t>(b.left), static_cast<int32_t>(b.top), 0, 0};
  // With rows of 64 bytes, 16 rows to a slice and 4-byte texels, front 2, top 3 and left 1 give 2
  // * 1024 + 3 * 64 + 4 = 2244.
  locked->bits = RectStart(mFormat, l.texels.data() + b.front * slice, Width(level), r);
  return Result::Ok;
}

Result VolumeTexture::UnlockBox(uint32_t level) {
  if (level >= LevelCount() || !mLevelData[level].locked) {
    return Result::InvalidCall;
  }
  Level& l = mLevelData[level];
  l.locked = false;
  if (!(l.lockFlags & kLockReadOnly)) {
    Upload(level, l.lockBox);
  }
  return Result::Ok;
}

void VolumeTexture::Upload(uint32_t level, const Box& b) {
  if (!Attached() || !mName) {
    return;
  }
  mDevice->MakeCurrent();
  mDevice->Gl().BindTexture(GlState::kScratchUnit, GL_TEXTURE_3D, mName);
  const GlFormat& gf = GlFormatOf(mFormat);
  const uint8_t* texels = mLevelData[level].texels.data();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (IsCompressed(mFormat)) {
    // Compressed levels are sent whole, whatever box was locked.
    glCompressedTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, Width(level), Height(level), Depth(level), gf.internal,
                              static_cast<GLsizei>(mLevelData[level].texels.size()), texels);
  } else {
    uint32_t row = RowPitch(mFormat, Width(level));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, Width(level));
    // Without this GL would take the box's height as the number of rows between slices and read
    // later slices from the wrong place.
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, Height(level));
    // The same address that LockBox handed out: whole slices counted as rows, then rows, then
    // texels.
    const uint8_t* start = texels + (b.front * Height(level) + b.top) * row + b.left * BytesPerPixel(mFormat);
    glTexSubImage3D(GL_TEXTURE_3D, level, b.left, b.top, b.front, b.right - b.left, b.bottom - b.top, b.back - b.front,
                    gf.format, gf.type, start);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  }
  if (level == 0 && mAutoGen) {
    GenerateMipSubLevels();
  }
}

} // namespace plat::gfx
