/*
 * Decides how long presents wait, and keeps the back buffer that a swap chain shows.
 * ApplyPresentationInterval asks SDL for a swap interval and, when every waiting one is refused,
 * gives the file-wide pacer a period; PacePresent then sleeps until that pacer's next due time.
 * Build has to succeed before GetBackBuffer can return a surface, and Present hands the copying
 * itself to the device.
 */
#include "platform/d3d9/swap_chain.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/surface.h"
#include "platform/win32/window.h"

#include <SDL.h>

#include <cstring>

namespace plat::gfx {

int SwapIntervalFor(uint32_t presentationInterval, const char* videoDriver) {
  if (videoDriver != nullptr && (std::strcmp(videoDriver, "offscreen") == 0 || std::strcmp(videoDriver, "dummy") == 0)) {
    return 0;
  }
  switch (presentationInterval) {
  case kPresentIntervalImmediate:
    return 0;
  case kPresentIntervalDefault:
  case kPresentIntervalOne:
    return -1;
  case kPresentIntervalTwo:
    return 2;
  case kPresentIntervalThree:
    return 3;
  case kPresentIntervalFour:
    return 4;
  default:
    return 0;
  }
}

void PresentPacer::SetPeriod(double seconds) {
  mPeriod = seconds > 0.0 ? seconds : 0.0;
  // A negative mNext means no present is scheduled yet, so the next one goes at once.
  mNext = -1.0;
}

double PresentPacer::Due(double now) {
  if (mPeriod <= 0.0) {
    return 0.0;
  }
  if (mNext < 0.0 || now > mNext + mPeriod) {
    mNext = now + mPeriod;
    return 0.0;
  }
  const double wait = mNext > now ? mNext - now : 0.0;
  // The schedule moves on from the due time, not from `now`, so small delays don't add up. With a
  // period of 0.010, Due(5.000) gives 0, Due(5.004) waits 0.006 and Due(5.025) gives 0, leaving
  // mNext at 5.030; Due(5.045) is more than a period late and restarts it at 5.055.
  mNext += mPeriod;
  return wait;
}

namespace {

PresentPacer gPacer;

double NowSeconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

double RefreshPeriod(int intervals) {
  SDL_DisplayMode mode;
  int hz = 60;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  return double(intervals) / double(hz);
}

} // namespace

int ApplyPresentationInterval(uint32_t presentationInterval) {
  const int wanted = SwapIntervalFor(presentationInterval, SDL_GetCurrentVideoDriver());
  // Cleared first, so the early returns below leave no pacing on top of the driver's own wait.
  gPacer.SetPeriod(0.0);
  if (SDL_GL_SetSwapInterval(wanted) == 0) {
    return wanted;
  }
  // Without late swaps, the plain wait for the vertical blank; without that,
  // no wait by the driver: the presents are paced here.
  if (wanted == -1 && SDL_GL_SetSwapInterval(1) == 0) {
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  if (wanted != 0) {
    // The late-swap interval -1 counts as one refresh; 2 at 60 Hz gives a period of 1/30 s.
    gPacer.SetPeriod(RefreshPeriod(wanted < 0 ? 1 : wanted));
  }
  return 0;
}

void PacePresent() {
  const double wait = gPacer.Due(NowSeconds());
  if (wait > 0.0) {
    SDL_Delay(Uint32(wait * 1000.0));
  }
}

SwapChain::SwapChain(Device* device, const PresentParams& params) : Resource(device), mParams(params) {}

SwapChain::~SwapChain() {
  if (Attached()) {
    FreeGpu();
  }
}

void SwapChain::FreeGpu() {
  if (mBackBuffer) {
    Surface* s = mBackBuffer;
    // Cleared before the release, so a second FreeGpu finds nothing to release.
    mBackBuffer = nullptr;
    s->Release();
  }
}

Result SwapChain::Build() {
  if (mParams.backBufferWidth == 0 && mParams.deviceWindow) {
    mParams.backBufferWidth = static_cast<uint32_t>(mParams.deviceWindow->Width());
  }
  if (mParams.backBufferHeight == 0 && mParams.deviceWindow) {
    mParams.backBufferHeight = static_cast<uint32_t>(mParams.deviceWindow->Height());
  }
  if (mParams.backBufferWidth == 0 || mParams.backBufferHeight == 0 || mParams.multiSampleType != 0) {
    return Result::InvalidCall;
  }
  if (mParams.backBufferFormat != Format::A8R8G8B8 && mParams.backBufferFormat != Format::X8R8G8B8) {
    return Result::NotAvailable;
  }
  // The old buffer goes only after all checks, so refused parameters leave it in place.
  FreeGpu();
  SurfaceDesc d{mParams.backBufferFormat, ResourceKind::Surface, kUsageRenderTarget, Pool::Default,
                mParams.backBufferWidth, mParams.backBufferHeight};
  mDevice->MakeCurrent();
  mBackBuffer = new Surface(mDevice, d);
  return Result::Ok;
}

Result SwapChain::GetBackBuffer(uint32_t index, Surface** surface) {
  if (!surface || index != 0 || !mBackBuffer) {
    return Result::InvalidCall;
  }
  mBackBuffer->AddRef();
  *surface = mBackBuffer;
  return Result::Ok;
}

Result SwapChain::Present(const Rect* src, const Rect* dst, plat::Window* window) {
  if (!Attached()) {
    return Result::InvalidCall;
  }
  return mDevice->PresentChain(this, src, dst, window);
}

} // namespace plat::gfx
