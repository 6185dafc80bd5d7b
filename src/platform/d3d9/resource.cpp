/*
 * Ties each resource to its device's tracking; detaching runs FreeGpu first, while mDevice is
 * still set.
 */
#include "platform/d3d9/resource.h"

#include "platform/d3d9/device.h"

namespace plat::gfx {

Resource::Resource(Device* device) : mDevice(device) {
  if (mDevice) {
    mDevice->Track(this);
  }
}

Resource::~Resource() {
  if (mDevice) {
    mDevice->Untrack(this);
  }
}

void Resource::Detach() {
  FreeGpu();
  mDevice = nullptr;
}

} // namespace plat::gfx
