#include "platform/d3d9/swap_chain.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/surface.h"
#include "platform/win32/window.h"

namespace plat::gfx {

SwapChain::SwapChain(Device* device, const PresentParams& params) : Resource(device), mParams(params) {}

SwapChain::~SwapChain() {
  if (Attached()) {
    FreeGpu();
  }
}

void SwapChain::FreeGpu() {
  if (mBackBuffer) {
    Surface* s = mBackBuffer;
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
