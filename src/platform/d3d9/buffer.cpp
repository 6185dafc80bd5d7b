/*
 * Keeps a buffer's bytes in system memory and brings its OpenGL object up to date from them. mData
 * points at either an allocation of the buffer's own or the shared bytes, and the rest of the code
 * reads through it. Lock records the range and flags, and Unlock uses them to choose between no
 * upload, a partial one, a full one, or leaving it to DrawName. A false mGlStorage means that the
 * next upload must send the whole content.
 */
#include "platform/d3d9/buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/device.h"
#include "platform/d3d9/frame_recorder.h"
#include "platform/d3d9/gl_state.h"

namespace plat::gfx {

namespace {

GLenum GlUsage(uint32_t usage) { return usage & kUsageDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW; }

} // namespace

// A zero length still allocates one byte, because malloc(0) may return null and would be taken for
// a failed allocation.
BufferBase::BufferBase(Device* device, uint32_t glTarget, uint32_t length, uint32_t usage, Pool pool)
    : Resource(device), mTarget(glTarget), mLength(length), mUsage(usage), mPool(pool),
      mShadow(static_cast<uint8_t*>(std::malloc(length != 0 ? length : 1))), mData(mShadow.get()) {
  if (!mShadow) {
    throw std::bad_alloc();
  }
  glGenBuffers(1, &mName);
}

BufferBase::BufferBase(Device* device, uint32_t glTarget, uint32_t length, uint32_t usage, Pool pool,
                       std::shared_ptr<const uint8_t> contents)
    : Resource(device), mTarget(glTarget), mLength(length), mUsage(usage), mPool(pool), mShared(std::move(contents)),
      // Never written through while shared: a lock that may write copies first.
      mData(const_cast<uint8_t*>(mShared.get())) {
  glGenBuffers(1, &mName);
  MakeGlStorage();
}

BufferBase::~BufferBase() {
  if (Attached()) {
    FreeGpu();
  }
}

// Clearing the name makes a second call do nothing, and keeps Unlock and DrawName from uploading
// afterwards. The system copy stays.
void BufferBase::FreeGpu() {
  if (mName) {
    mDevice->ForgetBuffer(this);
    mDevice->MakeCurrent();
    // Forgotten before the deletion, since OpenGL may give the same name to a later buffer.
    mDevice->Gl().ForgetBuffer(mName);
    glDeleteBuffers(1, &mName);
    mName = 0;
  }
}

void BufferBase::MakeGlStorage() {
  mDevice->MakeCurrent();
  // Uploads go through the copy-write binding, which no vertex array records.
  glBindBuffer(GL_COPY_WRITE_BUFFER, mName);
  glBufferData(GL_COPY_WRITE_BUFFER, mLength, mData, GlUsage(mUsage));
  mGlStorage = true;
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->BufferWritten(mName, 0, mLength);
  }
}

void BufferBase::TakePrivateCopy() {
  std::unique_ptr<uint8_t[], FreeShadow> copy(static_cast<uint8_t*>(std::malloc(mLength)));
  if (!copy) {
    throw std::bad_alloc();
  }
  // Copied before the share is dropped: mData still points into the shared bytes, and this may be
  // their last owner.
  std::memcpy(copy.get(), mData, mLength);
  mShadow = std::move(copy);
  mShared.reset();
  mData = mShadow.get();
}

uint32_t BufferBase::DrawName() {
  if (!mGlStorage && mName && Attached()) {
    MakeGlStorage();
  }
  return mName;
}

Result BufferBase::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || mLocked || offset > mLength) {
    return Result::InvalidCall;
  }
  if (size == 0) {
    size = mLength - offset;
  }
  // Subtracting avoids the overflow that offset + size could have; the offset is already known to
  // be within the length. With length 100 and offset 60, size 40 passes and 41 fails.
  if (size > mLength - offset) {
    return Result::InvalidCall;
  }
  if (mShared && !(flags & kLockReadOnly)) {
    TakePrivateCopy();
  }
  mLocked = true;
  mLockOffset = offset;
  mLockSize = size;
  mLockFlags = flags;
  *data = mData + offset;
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
  // A discard of only part of the buffer does not count: locking 64 bytes of 256 takes the upload
  // paths below.
  const bool wholeDiscard =
      (mLockFlags & kLockDiscard) && (mUsage & kUsageDynamic) && mLockOffset == 0 && mLockSize == mLength;
  if (wholeDiscard) {
    // New storage with the whole copy, made when a draw first reads the
    // buffer (draws still reading the old one are not waited for): a buffer
    // filled again and again with nothing drawn from it is never copied.
    mGlStorage = false;
    return Result::Ok;
  }
  // With no current storage a partial upload would leave the other bytes undefined or stale, for
  // instance after a whole discard that no draw has read yet, so everything is sent whatever range
  // was locked.
  if (!mGlStorage) {
    MakeGlStorage();
    return Result::Ok;
  }
  mDevice->MakeCurrent();
  glBindBuffer(GL_COPY_WRITE_BUFFER, mName);
  glBufferSubData(GL_COPY_WRITE_BUFFER, mLockOffset, mLockSize, mData + mLockOffset);
  if (FrameRecorder* recorder = FrameRecorder::Active()) {
    recorder->BufferWritten(mName, mLockOffset, mLockSize);
  }
  return Result::Ok;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, Pool pool)
    : BufferBase(device, GL_ARRAY_BUFFER, length, usage, pool) {}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, std::shared_ptr<const uint8_t> contents)
    : BufferBase(device, GL_ARRAY_BUFFER, length, usage, Pool::Managed, std::move(contents)) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
    : BufferBase(device, GL_ELEMENT_ARRAY_BUFFER, length, usage, pool), mFormat(format) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format,
                         std::shared_ptr<const uint8_t> contents)
    : BufferBase(device, GL_ELEMENT_ARRAY_BUFFER, length, usage, Pool::Managed, std::move(contents)),
      mFormat(format) {}

} // namespace plat::gfx
