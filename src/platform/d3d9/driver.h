// Entry point of the drawing layer: reports the capabilities of the one
// adapter and creates devices. Creating a driver touches nothing; SDL's video
// subsystem starts with the first device.
#pragma once

#include <cstdint>

#include "platform/d3d9/device.h"

namespace plat::gfx {

class Driver {
public:
  // `version` is accepted for the caller's records.
  static Driver* Create(uint32_t version);
  uint32_t AddRef() { return ++mRefs; }
  uint32_t Release();

  uint32_t AdapterCount() const { return 1; }
  // Adapters presenting together with adapter 0 (1 here).
  uint32_t AdapterGroupSize(uint32_t adapter) const { return adapter == 0 ? 1 : 0; }
  Result GetDeviceCaps(uint32_t adapter, Caps* caps) const;
  // Creates the device for a window with one presentation block per adapter of
  // the group. Fails (NotAvailable) when no OpenGL 3.3 core context can be had.
  Result CreateDevice(uint32_t adapter, plat::Window* window, uint32_t behavior, PresentParams* params,
                      Device** out);

private:
  Driver() = default;
  uint32_t mRefs = 1;
};

} // namespace plat::gfx
