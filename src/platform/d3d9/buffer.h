// Vertex and index buffers. The content lives in system memory as well as in an
// OpenGL buffer object: Lock hands out the system copy, Unlock uploads the
// locked range (a Discard lock of a dynamic buffer orphans the old storage).
// The OpenGL storage is made by the first unlock (or the first draw that reads
// the buffer) from the whole system copy, so a buffer filled once is uploaded
// once.
//
// A managed buffer may instead be made over bytes its creator shares with it
// (Device::CreateVertexBufferOver, CreateIndexBufferOver): they are its system
// copy, uploaded when it is made and never copied; the buffer holds a share
// of them for its life. A lock that may write first gives the buffer a
// private copy, so the shared bytes never change.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class BufferBase : public Resource {
public:
  uint32_t Length() const { return mLength; }
  uint32_t Usage() const { return mUsage; }
  Pool GetPool() const { return mPool; }
  bool IsLocked() const { return mLocked; }

  // Locks `size` bytes from `offset` (size 0: to the end) and returns them in
  // *data. Fails (InvalidCall) on a range outside the buffer or a second lock.
  Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  Result Unlock();

  uint32_t GlName() const { return mName; }
  // The OpenGL buffer for a draw, its storage made first when no unlock has
  // made it yet.
  uint32_t DrawName();
  // Start of the system copy (valid for the buffer's life, or until a lock
  // that may write takes a private copy of shared bytes).
  const uint8_t* Data() const { return mData; }
  // Whether the system copy is still the bytes the buffer was made over.
  bool SharesData() const { return mShared != nullptr; }

protected:
  BufferBase(Device* device, uint32_t glTarget, uint32_t length, uint32_t usage, Pool pool);
  // Over shared bytes (at least `length` of them), its OpenGL storage made
  // from them at once.
  BufferBase(Device* device, uint32_t glTarget, uint32_t length, uint32_t usage, Pool pool,
             std::shared_ptr<const uint8_t> contents);
  ~BufferBase() override;
  void FreeGpu() override;

private:
  struct FreeShadow {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // Gives the OpenGL buffer its storage, filled from the system copy.
  void MakeGlStorage();
  // Replaces shared bytes by a private copy of them.
  void TakePrivateCopy();

  uint32_t mTarget;
  uint32_t mName = 0;
  uint32_t mLength;
  uint32_t mUsage;
  Pool mPool;
  bool mLocked = false;
  bool mDiscard = false;
  bool mGlStorage = false;
  uint32_t mLockOffset = 0, mLockSize = 0, mLockFlags = 0;
  // The driver's own memory (not the program's allocator): what a lock hands
  // out before anything is written is undefined, as with the device.
  std::unique_ptr<uint8_t[], FreeShadow> mShadow;
  // Or the bytes the buffer was made over.
  std::shared_ptr<const uint8_t> mShared;
  // The system copy: one of the two above.
  uint8_t* mData = nullptr;
};

class VertexBuffer final : public BufferBase {
public:
  ResourceKind Kind() const { return ResourceKind::VertexBuffer; }

private:
  friend class Device;
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, Pool pool);
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, std::shared_ptr<const uint8_t> contents);
};

class IndexBuffer final : public BufferBase {
public:
  ResourceKind Kind() const { return ResourceKind::IndexBuffer; }
  Format GetFormat() const { return mFormat; } // Index16 or Index32
  uint32_t IndexSize() const { return mFormat == Format::Index32 ? 4 : 2; }

private:
  friend class Device;
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool);
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format,
              std::shared_ptr<const uint8_t> contents);
  Format mFormat;
};

} // namespace plat::gfx
