// Base of every object the device hands out: reference counted, owned by whoever
// holds a reference. Create* calls return an object with one reference;
// Get* calls that return an object add one. Release drops one and destroys the
// object when none is left.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/d3d9/types.h"
#include "platform/heap_allocator.h"

namespace plat::gfx {

class Device;


class Resource {
public:
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  // Device objects live on the C heap, as a driver's own objects do: one
  // made while a level's memory is current may be held past the level's end
  // (an effect keeps the texture bound to it).
  static void* operator new(size_t size) {
    if (void* p = std::malloc(size))
      return p;
    throw std::bad_alloc();
  }
  static void operator delete(void* p) { std::free(p); }

  uint32_t AddRef() { return mForward ? mForward->AddRef() : ++mRefs; }
  uint32_t Release() {
    if (mForward) {
      return mForward->Release();
    }
    uint32_t left = --mRefs;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  uint32_t RefCount() const { return mForward ? mForward->RefCount() : mRefs; }
  Device* GetDevice() const { return mDevice; }

protected:
  // Registers with the device, which detaches every live resource when it is
  // destroyed first.
  explicit Resource(Device* device);
  virtual ~Resource();

  // Frees the OpenGL objects; called once, by the destructor or by the device
  // going away (the resource then stays as an empty shell until released).
  virtual void FreeGpu() {}
  bool Attached() const { return mDevice != nullptr; }

  Device* mDevice;
  // A part of another resource (a texture level) counts its references there.
  Resource* mForward = nullptr;

private:
  friend class Device;
  void Detach();

  uint32_t mRefs = 1;
  // The device's list of its live resources (see Device::Track).
  Resource* mTrackPrev = nullptr;
  Resource* mTrackNext = nullptr;
};

// Releases *p when set and clears it.
template <class T> void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Makes `slot` hold `value`, adding a reference to the new object and
// dropping the old one's.
template <class T> void Hold(T*& slot, T* value) {
  if (slot == value) {
    return;
  }
  if (value) {
    value->AddRef();
  }
  T* old = slot;
  slot = value;
  if (old) {
    old->Release();
  }
}

} // namespace plat::gfx
