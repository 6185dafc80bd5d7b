#include "platform/d3d9/buffer.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/gl_state.h"

namespace plat::gfx {

namespace {

GLenum GlUsage(uint32_t usage) { return usage & kUsageDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW; }

} // namespace

BufferBase::BufferBase(Device* device, uint32_t glTarget, uint32_t length, uint32_t usage, Pool pool)
    : Resource(device), mTarget(glTarget), mLength(length), mUsage(usage), mPool(pool), mShadow(length, 0) {
  glGenBuffers(1, &mName);
  // Uploads go through the copy-write binding, which no vertex array records.
  glBindBuffer(GL_COPY_WRITE_BUFFER, mName);
  glBufferData(GL_COPY_WRITE_BUFFER, length, mShadow.data(), GlUsage(usage));
}

BufferBase::~BufferBase() {
  if (Attached()) {
    FreeGpu();
  }
}

void BufferBase::FreeGpu() {
  if (mName) {
    mDevice->ForgetBuffer(this);
    mDevice->MakeCurrent();
    mDevice->Gl().ForgetBuffer(mName);
    glDeleteBuffers(1, &mName);
    mName = 0;
  }
}

Result BufferBase::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || mLocked || offset > mLength) {
    return Result::InvalidCall;
  }
  if (size == 0) {
    size = mLength - offset;
  }
  if (size > mLength - offset) {
    return Result::InvalidCall;
  }
  mLocked = true;
  mLockOffset = offset;
  mLockSize = size;
  mLockFlags = flags;
  *data = mShadow.data() + offset;
  return Result::Ok;
}

Result BufferBase::Unlock() {
  if (!mLocked) {
    return Result::InvalidCall;
  }
  mLocked = false;
  if ((mLockFlags & kLockReadOnly) || mLockSize == 0 || !Attached() || !mName) {
    return Result::Ok;
  }
  mDevice->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, mName);
  if ((mLockFlags & kLockDiscard) && (mUsage & kUsageDynamic) && mLockOffset == 0 && mLockSize == mLength) {
    // New storage: draws still reading the old one are not waited for.
    glBufferData(GL_COPY_WRITE_BUFFER, mLength, mShadow.data(), GlUsage(mUsage));
  } else {
    glBufferSubData(GL_COPY_WRITE_BUFFER, mLockOffset, mLockSize, mShadow.data() + mLockOffset);
  }
  return Result::Ok;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, Pool pool)
    : BufferBase(device, GL_ARRAY_BUFFER, length, usage, pool) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
    : BufferBase(device, GL_ELEMENT_ARRAY_BUFFER, length, usage, pool), mFormat(format) {}

} // namespace plat::gfx
