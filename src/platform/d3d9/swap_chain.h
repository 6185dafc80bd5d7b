// A swap chain: a back buffer (a colour surface of the presentation size) that
// Present copies to a window, the right way up. The device owns one for its
// own window; further ones draw to other windows sharing the device.
#pragma once

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class Surface;

class SwapChain final : public Resource {
public:
  const PresentParams& GetPresentParams() const { return mParams; }
  // Only back buffer 0 exists.
  Result GetBackBuffer(uint32_t index, Surface** surface);
  // Copies the back buffer (or its `src` part) to the window (or `dst` part of
  // it); `window` replaces the presentation window when set.
  Result Present(const Rect* src, const Rect* dst, plat::Window* window);

private:
  friend class Device;
  SwapChain(Device* device, const PresentParams& params);
  ~SwapChain() override;
  void FreeGpu() override;
  Result Build(); // (re)creates the back buffer for mParams

  PresentParams mParams;
  Surface* mBackBuffer = nullptr;
};

} // namespace plat::gfx
