// Offscreen targets of the Direct3D target: their render texture and depth
// surface, the additional swap chain of SetSize, binding a target's own
// surfaces, and reading pixels back (capture buffers and image files).
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"

#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3dx9/half.h"
#include "platform/d3dx9/texture_io.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace vix::lev2 {

using namespace plat::gfx;

namespace {

// Device formats of the buffer formats an offscreen target accepts.
Format OffscreenFormatOf(EBufferFormat format) {
  switch (format) {
  case EBUFFMT_RGBA32:
    // In memory an A8R8G8B8 texel is stored as blue, green, red, alpha, which is why
    // CaptureConvertRow swaps bytes for this format when the pixels are read back.
    return Format::A8R8G8B8;
  case EBUFFMT_RGBA64:
    return Format::A16B16G16R16F;
  case EBUFFMT_RGBA128:
    return Format::A32B32G32R32F;
  case EBUFFMT_F16:
    return Format::R16F;
  case EBUFFMT_F32:
    return Format::R32F;
  default:
    VIX_ASSERT(false);
  }
}

} // namespace

// Makes a texture with a single mip level and takes its level-0 surface for binding. Direct3D 9
// accepts render targets only in the default pool. Both out pointers carry a reference that the
// caller must release.
void GfxTargetDX::CreateRenderTexture(int w, int h, Format format, Texture** texture,
                                      Surface** surface) {
  Device* device = DeviceRef();
  Result hr = device->CreateTexture(uint32_t(w), uint32_t(h), 1, kUsageRenderTarget, format,
                                    Pool::Default, texture);
  VIX_ASSERT_MSG(hr == Result::Ok, "D3D_OK == hr");
  hr = (*texture)->GetSurfaceLevel(0, surface);
  VIX_ASSERT_MSG(hr == Result::Ok, "D3D_OK == hr");
}

// Describes a device texture as an engine texture without copying pixels. Bytes per texel follow
// the format: 4 for A8R8G8B8, 8 for A16B16G16R16F. The caller owns the returned object and deletes
// it, and still releases its own reference to the device texture, because the package is given one
// of its own.
CTexture* GfxTargetDX::WrapRenderTexture(Texture* texture) {
  auto* wrapper = new CTexture();
  wrapper->SetWidth(int(texture->Width()));
  wrapper->SetHeight(int(texture->Height()));
  wrapper->SetDepth(1);
  wrapper->SetMipLevels(1);
  wrapper->SetBytesPerTexel(int(BytesPerPixel(texture->GetFormat())));
  auto* package = new DxTexturePackage(wrapper);
  package->SetKind(EDXTEX_2D);
  package->SetDeviceFormat(texture->GetFormat());
  texture->AddRef(); // the record's own reference
  package->SetDeviceTexture(texture);
  wrapper->SetTexturePackage(package);
  return wrapper;
}

void GfxTargetDX::InitializeContext(GfxBuffer* buffer) {
  miX = 0;
  miY = 0;
  miW = buffer->GetBufferW();
  miH = buffer->GetBufferH();
  // The size must be set before this call: if no device exists yet, CreateDevice sizes the hidden
  // window and the back buffer from miW and miH.
  CreateDevice();
  mpOwner = buffer;
  mbOffscreen = true;
  meRenderFormat = OffscreenFormatOf(buffer->GetBufferFormat());
  CreateRenderTexture(miW, miH, meRenderFormat, &mpRenderTexture, &mpRenderSurface);
  // The depth surface has the same size as the render texture, since Direct3D 9 does not allow one
  // smaller than the color target bound with it.
  const Result hr = DeviceRef()->CreateDepthStencilSurface(uint32_t(miW), uint32_t(miH),
                                                           Format::D24S8, &mpDepthSurface);
  VIX_ASSERT_MSG(hr == Result::Ok, "D3D_OK == hr");
  mpOffscreenTexture = WrapRenderTexture(mpRenderTexture);
  // The buffer only borrows this texture. The target keeps ownership and takes it back in
  // ReleaseOffscreen.
  buffer->SetTexture(mpOffscreenTexture);
  CreateUIVertexBuffer();
}

// mpDepthSurface serves both kinds of target: beside the swap chain for a window, beside the
// render texture for an offscreen one. ReleaseOffscreen therefore calls this too.
void GfxTargetDX::ReleaseSwapChain() {
  SafeRelease(mpSwapChain);
  SafeRelease(mpDepthSurface);
}

void GfxTargetDX::ReleaseOffscreen() {
  ReleaseSwapChain();
  // The owner is detached before the delete so that it does not keep a dangling pointer, and only
  // if it still shows this texture, so one set since then stays. The owner is read here, so it
  // must outlive the target.
  if (mpOwner != nullptr && mpOwner->GetTexture() == mpOffscreenTexture)
    mpOwner->SetTexture(nullptr);
  delete mpOffscreenTexture;
  mpOffscreenTexture = nullptr;
  SafeRelease(mpRenderSurface);
  SafeRelease(mpRenderTexture);
}

// Records the new rectangle and, for a window target, rebuilds the swap chain and depth surface to
// match. An offscreen target takes over the numbers only.
void GfxTargetDX::SetSize(int x, int y, int w, int h) {
  miX = x;
  miY = y;
  miW = w;
  miH = h;
  mPresentParams.backBufferWidth = uint32_t(w);
  mPresentParams.backBufferHeight = uint32_t(h);
  mPresentParams.windowed = !mbFullScreen;
  // Offscreen targets keep their own surfaces; the swap chain is a window's.
  if (mbOffscreen)
    return;
  // The old pair goes first, because the calls below overwrite both pointers and the references in
  // them would be lost.
  ReleaseSwapChain();
  // With zero width or in full screen no swap chain is made, and BindOwnTargets and EndFrame then
  // fall back on the device's own back buffer.
  if (w > 0 && !mbFullScreen) {
    Result hr = DeviceRef()->CreateDepthStencilSurface(uint32_t(miW), uint32_t(miH),
                                                       Format::D24S8, &mpDepthSurface);
    VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
    hr = DeviceRef()->CreateAdditionalSwapChain(mPresentParams, &mpSwapChain);
    VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
  }
}

// Binds the surfaces the target draws into when no group is set. In Direct3D 9, setting render
// target 0 resets the viewport to the whole surface, so callers set or restore their viewport
// after this call, not before.
void GfxTargetDX::BindOwnTargets() {
  Device* device = DeviceRef();
  if (mbOffscreen) {
    device->SetRenderTarget(0, mpRenderSurface);
    device->SetDepthStencilSurface(mpDepthSurface);
  } else if (mpSwapChain != nullptr) {
    Surface* backbuffer = nullptr;
    if (Succeeded(mpSwapChain->GetBackBuffer(0, &backbuffer))) {
      device->SetRenderTarget(0, backbuffer);
      // GetBackBuffer added a reference. The device holds its own while the surface is bound, so
      // this one is dropped at once; kept, it would leak on each bind.
      backbuffer->Release();
    }
    device->SetDepthStencilSurface(mpDepthSurface);
  } else {
    Surface* backbuffer = nullptr;
    if (Succeeded(device->GetBackBuffer(0, 0, &backbuffer))) {
      device->SetRenderTarget(0, backbuffer);
      backbuffer->Release();
    }
    device->SetDepthStencilSurface(s_pDeviceDepth);
  }
  // Targets above 0 may still be bound from a group with several targets and would go on receiving
  // output, so they are cleared. Target 0 is left out because it may not be null.
  for (uint32_t i = 1; i < kMaxRenderTargets; ++i)
    device->SetRenderTarget(i, nullptr);
}

///////////////////////////////////////////////////////////////////////////////
// Read-back.

namespace {

// Converts one row of device texels into capture-buffer texels.
void CaptureConvertRow(Format format, const uint8_t* src, uint8_t* dst, int w) {
  // dst must have room for w converted texels: 4 bytes each for A8R8G8B8 and R32F, 16 for the two
  // four-channel float formats.
  switch (format) {
  case Format::A8R8G8B8: // blue, green, red, alpha bytes to red, green, blue, alpha
    for (int x = 0; x < w; ++x) {
      // Bytes 10 20 30 FF in the source come out as 30 20 10 FF.
      dst[4 * x + 0] = src[4 * x + 2];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x + 0];
      dst[4 * x + 3] = src[4 * x + 3];
    }
    break;
  case Format::A16B16G16R16F: {
    // Half floats are widened to full floats, so a row doubles in size: 2 texels are 8 halves, 16
    // bytes in and 32 bytes out. The vectors give the conversion properly aligned and typed arrays
    // in place of the raw byte pointers.
    std::vector<uint16_t> halves(size_t(w) * 4);
    std::memcpy(halves.data(), src, halves.size() * 2);
    std::vector<float> floats(halves.size());
    plat::dxx::HalfToFloatArray(floats.data(), halves.data(), halves.size());
    std::memcpy(dst, floats.data(), floats.size() * 4);
    break;
  }
  case Format::A32B32G32R32F:
    std::memcpy(dst, src, size_t(w) * 16);
    break;
  case Format::R32F:
    std::memcpy(dst, src, size_t(w) * 4);
    break;
  default:
    VIX_ASSERT(false);
  }
}

// The number goes to SetFormat, and the buffer's stride sizes the rows, so it must agree with what
// CaptureConvertRow writes. Both four-channel float formats share 2 because halves are widened to
// floats.
int CaptureFormatOf(Format format) {
  switch (format) {
  case Format::A8R8G8B8:
    return 0;
  case Format::A16B16G16R16F:
  case Format::A32B32G32R32F:
    return 2;
  case Format::R32F:
    return 3;
  default:
    VIX_ASSERT(false);
  }
}

} // namespace

void GfxTargetDX::CaptureToBuffer(CaptureBuffer& cb) {
  // The size is cleared first so that the early returns below leave a 0 by 0 buffer instead of the
  // size of an earlier capture.
  cb.SetWidth(0);
  cb.SetHeight(0);
  // An offscreen target reads its render texture; a window target the back
  // buffer its frames are drawn into (its swap chain's, or the device's own),
  // as far as the target reaches into it.
  Surface* surface = mpRenderSurface;
  int w = 0, h = 0;
  if (mpRenderTexture != nullptr) {
    w = int(mpRenderTexture->Width());
    h = int(mpRenderTexture->Height());
  } else {
    const Result got = mpSwapChain != nullptr ? mpSwapChain->GetBackBuffer(0, &surface)
                                              : DeviceRef()->GetBackBuffer(0, 0, &surface);
    if (!Succeeded(got) || surface == nullptr) {
      vixprintf("ERROR: the window target \"%s\" cannot be captured: it has no back buffer to read\n",
                mpOwner != nullptr ? mpOwner->GetName().c_str() : "");
      return;
    }
    // The target and the back buffer can differ in size, and the smaller extent wins: an 800 by
    // 600 target on a 1024 by 768 back buffer reads 800 by 600 pixels from the top left corner.
    w = std::min(miW, int(surface->Width()));
    h = std::min(miH, int(surface->Height()));
    if (surface->GetFormat() != Format::A8R8G8B8) {
      vixprintf("ERROR: the window target \"%s\" cannot be captured: its back buffer's format %d has no "
                "capture format\n",
                mpOwner != nullptr ? mpOwner->GetName().c_str() : "", int(surface->GetFormat()));
      surface->Release();
      return;
    }
  }
  const Format format = surface->GetFormat();
  cb.SetWidth(w);
  cb.SetHeight(h);
  cb.SetFormat(CaptureFormatOf(format));
  Device* device = DeviceRef();
  Surface* copy = nullptr;
  // A default-pool render target cannot be locked directly, so its pixels go through a
  // system-memory surface. GetRenderTargetData demands the same size and format on both sides,
  // hence the full surface size here and not w by h.
  Result hr = device->CreateOffscreenPlainSurface(surface->Width(), surface->Height(), format, Pool::SystemMem, &copy);
  VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
  hr = device->GetRenderTargetData(surface, copy);
  VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
  LockedRect locked{};
  hr = copy->LockRect(&locked, nullptr, kLockReadOnly);
  VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
  // The stride depends on the capture format, so SetFormat has to come before this line.
  const size_t row = size_t(w) * size_t(cb.GetStride());
  std::vector<uint8_t> pixels(row * size_t(h));
  // Source rows are stepped by the locked pitch, which can be larger than the texels need, while
  // the output rows are packed without gaps.
  for (int y = 0; y < h; ++y)
    CaptureConvertRow(format, static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                      pixels.data() + size_t(y) * row, w);
  copy->UnlockRect();
  copy->Release();
  // Only a back buffer fetched above carries a reference to give back. The render surface stays
  // with the target.
  if (surface != mpRenderSurface)
    surface->Release();
  cb.CopyData(pixels.data(), int(pixels.size()));
}

void GfxTargetDX::Capture(const file::Path& path) {
  if (mpRenderTexture == nullptr) {
    vixprintf("ERROR: the window target \"%s\" cannot be saved to <%s>: only an offscreen target's texture is "
              "saved (CaptureToBuffer reads a window's pixels)\n",
              mpOwner != nullptr ? mpOwner->GetName().c_str() : "", path.c_str());
    return;
  }
  char extension[256];
  path.GetExtension(extension);
  // The extension is compared without regard to case, and any name that does not end in dds is
  // written as TGA, whatever its extension says.
  const plat::dxx::ImageFileFormat format = strcasecmp(extension, "dds") == 0
                                                ? plat::dxx::ImageFileFormat::kDds
                                                : plat::dxx::ImageFileFormat::kTga;
  file::Path absolute;
  path.ToAbsolute(absolute, file::Path::EPATHTYPE_NATIVE);
  // A failed save is not passed to the caller; it shows only as succeeded<0> in the printed line.
  const Result hr = plat::dxx::SaveTextureToFile(absolute.c_str(), format, mpRenderTexture);
  vixprintf("GfxTargetDX::Capture<%s> succeeded<%d>\n", path.c_str(), Succeeded(hr) ? 1 : 0);
}

} // namespace vix::lev2
