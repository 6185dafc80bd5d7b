// A swap chain: a back buffer (a colour surface of the presentation size) that
// Present copies to a window, the right way up. The device owns one for its
// own window; further ones draw to other windows sharing the device.
#pragma once

#include "platform/d3d9/resource.h"

namespace plat::gfx {

class Surface;

// The swap interval for a presentation interval: 0 for the immediate one, n
// for intervals two to four, and for the default and one the next vertical
// blank (late frames shown at once where the driver offers that, SDL's
// interval -1). Headless video drivers ("offscreen", "dummy") have no
// vertical blank to wait for: they always get 0. Returns the interval set
// (what the GL driver accepted).
int SwapIntervalFor(uint32_t presentationInterval, const char* videoDriver);
// Sets the swap interval of the current context. Where the GL driver cannot
// wait for the vertical blank at all, presents are paced to the display's
// refresh rate instead (PacePresent), so a frame still costs a refresh and
// not a spinning core.
int ApplyPresentationInterval(uint32_t presentationInterval);
// After each swap: waits out the rest of the refresh period when presents are
// paced here, at once otherwise.
void PacePresent();

// The pacing itself, on a clock of seconds: Due gives the seconds to wait
// before the present at `now` may go. A present late by more than a period
// starts the count again, so late frames never bunch up afterwards.
class PresentPacer {
public:
  // A period of 0 (or less) paces nothing.
  void SetPeriod(double seconds);
  double Period() const { return mPeriod; }
  double Due(double now);

private:
  double mPeriod = 0.0;
  double mNext = -1.0;
};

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
