// Render-target groups on the Direct3D target: the group's device record,
// binding and unbinding, and reading pixels back from its targets.
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/rtgroup.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3dx9/half.h"

#include <cmath>
#include <cstring>

namespace vix::lev2 {

using namespace plat::gfx;

namespace {

// The Direct3D side of a group: per target a render texture, its level-0
// surface, its texture object and a read-back surface made on demand; one
// depth surface for all.
class DxRtGroupRecord : public RtGroupRecord {
public:
  // Each material goes before the texture it shows, and each texture object before the device
  // texture it wraps. Slots beyond the group's target count are still null from their
  // initializers, so the loop can run over the full arrays.
  ~DxRtGroupRecord() override {
    for (int i = 0; i < RtGroup::kmaxmrts; ++i) {
      delete mpMaterials[i];
      SafeRelease(mpReadback[i]);
      SafeRelease(mpSurfaces[i]);
      delete mpTextures[i];
      SafeRelease(mpDeviceTextures[i]);
    }
    SafeRelease(mpDepth);
  }

  Surface* mpSurfaces[RtGroup::kmaxmrts] = {};
  // Null until GetPixel first asks for that target. From then on SetRtGroup(nullptr) refreshes the
  // copy whenever the group is unbound.
  Surface* mpReadback[RtGroup::kmaxmrts] = {};
  Texture* mpDeviceTextures[RtGroup::kmaxmrts] = {};
  // Owned here and lent to the group's buffers through SetTexture.
  CTexture* mpTextures[RtGroup::kmaxmrts] = {};
  GfxMaterialUITextured* mpMaterials[RtGroup::kmaxmrts] = {};
  Surface* mpDepth = nullptr;
};

// Formats other than the two float ones fall back on A8R8G8B8 without an assertion.
Format RtGroupFormatOf(EBufferFormat format) {
  switch (format) {
  case EBUFFMT_RGBA64:
    return Format::A16B16G16R16F;
  case EBUFFMT_RGBA128:
    return Format::A32B32G32R32F;
  default:
    return Format::A8R8G8B8;
  }
}

} // namespace

// Binds a group, or ends the current one when given null. Binding pushes a viewport and a scissor
// and the null call pops them, so the two must come in pairs; a stray null call would pop the
// enclosing frame's entries.
void GfxTargetDX::SetRtGroup(RtGroup* group) {
  Device* device = DeviceRef();
  if (group == nullptr) {
    // This comes before the pops because binding target 0 resets the device's viewport, which
    // would undo a restored one.
    BindOwnTargets();
    PopViewport();
    PopScissor();
    if (mpCurrentRtGroup != nullptr && mpCurrentRtGroup->GetRecord() != nullptr) {
      auto* record = static_cast<DxRtGroupRecord*>(mpCurrentRtGroup->GetRecord());
      // Copies that already exist are brought up to date with what was just drawn. Targets never
      // asked for by GetPixel have no copy and skip this costly transfer.
      for (int i = 0; i < RtGroup::kmaxmrts; ++i)
        if (record->mpReadback[i] != nullptr)
          device->GetRenderTargetData(record->mpSurfaces[i], record->mpReadback[i]);
    }
    mpCurrentRtGroup = nullptr;
    return;
  }
  const int w = group->GetW(), h = group->GetH(), count = group->GetNumTargets();
  // The device objects are made on the first bind, with the group's size at that moment, and
  // reused on later binds.
  if (group->GetRecord() == nullptr) {
    auto record = std::make_unique<DxRtGroupRecord>();
    const Result hr =
        device->CreateDepthStencilSurface(uint32_t(w), uint32_t(h), Format::D24S8, &record->mpDepth);
    VIX_ASSERT_MSG(hr == Result::Ok, "D3D_OK == hr");
    for (int i = 0; i < count; ++i) {
      GfxBuffer* buffer = group->GetMrt(i);
      CreateRenderTexture(w, h, RtGroupFormatOf(buffer->GetBufferFormat()),
                          &record->mpDeviceTextures[i], &record->mpSurfaces[i]);
      record->mpTextures[i] = WrapRenderTexture(record->mpDeviceTextures[i]);
      buffer->SetTexture(record->mpTextures[i]);
      // The buffer's material shows this texture.
      record->mpMaterials[i] = new GfxMaterialUITextured(this, "uitextured");
      record->mpMaterials[i]->SetTexture(ETEXDEST_DIFFUSE,
                                         TextureContext(record->mpTextures[i], 1.0f, 1.0f));
      buffer->SetMaterial(record->mpMaterials[i]);
    }
    group->SetRecord(std::move(record));
  }
  // Fetched again from the group because the move above left the local pointer empty. The cast
  // relies on the group's record having been made by this function.
  auto* record = static_cast<DxRtGroupRecord*>(group->GetRecord());
  device->SetDepthStencilSurface(record->mpDepth);
  // The loop covers all slots, not just count, so that targets left from a larger group are
  // unbound.
  for (int i = 0; i < RtGroup::kmaxmrts; ++i)
    device->SetRenderTarget(uint32_t(i), i < count ? record->mpSurfaces[i] : nullptr);
  const SRect rect{0, 0, w, h, w, h};
  PushViewport(rect);
  PushScissor(rect);
  // Clear reaches only the current viewport, so it has to follow the push. Color starts as zero in
  // all channels, depth as 1 and stencil as 0.
  device->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0, 1.0f, 0);
  BindRasterState(SRasterState(), true);
  mpCurrentRtGroup = group;
}

namespace {

// The pixel (x, y) of a read-back surface, read from the locked 3 x 3 block
// around it (its second pixel of the second row).
TVector4<float> RtGroupReadPixel(Surface* readback, int x, int y, int mode) {
  // The right and bottom edges are exclusive: for x 10 and y 20 this locks columns 9 and 10 of
  // rows 19 and 20. Both x and y must be at least 1, which GetPixel checks.
  const Rect rect{x - 1, y - 1, x + 1, y + 1};
  LockedRect locked{};
  const Result hr = readback->LockRect(&locked, &rect, kLockReadOnly);
  VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
  // One pitch further is the second locked row. The wanted pixel then lies one texel in: 4 bytes
  // for A8R8G8B8, 8 for A16B16G16R16F.
  const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + locked.pitch;
  TVector4<float> color(0.0f, 0.0f, 0.0f, 0.0f);
  switch (readback->GetFormat()) {
  case Format::A8R8G8B8: {
    uint32_t word = 0;
    std::memcpy(&word, row + 4, 4);
    vixprintf("%08x\n", word);
    // The word holds alpha in its top byte, then red, green and blue: 80FF4000 gives red 1.0,
    // green 0.251, blue 0 and alpha 0.502.
    color = TVector4<float>(float((word >> 16) & 0xFF) / 255.0f, float((word >> 8) & 0xFF) / 255.0f,
                            float(word & 0xFF) / 255.0f, float(word >> 24) / 255.0f);
    break;
  }
  case Format::A16B16G16R16F: {
    uint16_t halves[4];
    std::memcpy(halves, row + 8, sizeof halves);
    float f[4];
    plat::dxx::HalfToFloatArray(f, halves, 4);
    // Rounds each channel up to the next multiple of 1/256: 0.3 times 256 is 76.8, which becomes
    // 77/256, about 0.3008.
    if (mode == GetPixelContext::EREAD_ROUNDUP) {
      for (float& v : f)
        v = std::ceil(v * 256.0f) / 256.0f;
    } else if (mode != GetPixelContext::EREAD_RAW) {
      VIX_ASSERT(false);
    }
    color = TVector4<float>(f[0], f[1], f[2], f[3]);
    break;
  }
  case Format::A32B32G32R32F:
    break;
  default:
    VIX_ASSERT(false);
  }
  readback->UnlockRect();
  return color;
}

} // namespace

// Reads the pixel at a position given as a fraction of the target's size: 0.5 across 640 pixels is
// column 320. Column 0 and row 0 are refused, because the read also locks the neighbors above and
// to the left. On the early returns the pick colors mostly stay as the caller left them; a window
// target instead zeroes the first.
void GfxTargetDX::GetPixel(const TVector2<float>& at, GetPixelContext& ctx) {
  const int x = int(at.GetX() * float(miW)), y = int(at.GetY() * float(miH));
  if (!(x > 0 && x < miW && y > 0 && y < miH))
    return;
  if (!mbOffscreen) {
    ctx.mPickColors[0] = TVector4<float>(0.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  if (ctx.mMrtGroup == nullptr)
    return;
  auto* record = static_cast<DxRtGroupRecord*>(ctx.mMrtGroup->GetRecord());
  bool visited[RtGroup::kmaxmrts] = {};
  uint32_t mask = ctx.miMrtMask;
  // One bit is cleared per pass, so the loop stops after the highest bit set in the mask.
  for (int MrtIndex = 0; mask != 0; ++MrtIndex) {
    mask &= ~(1u << MrtIndex);
    VIX_ASSERT(MrtIndex<ctx.mMrtGroup->GetNumTargets());
    visited[MrtIndex] = true;
    // The first request makes the system-memory copy and fills it at once. Later requests use it
    // as it is, since SetRtGroup(nullptr) renews it after each drawing pass.
    if (record != nullptr && record->mpReadback[MrtIndex] == nullptr) {
      Surface* target = record->mpSurfaces[MrtIndex];
      Result hr = DeviceRef()->CreateOffscreenPlainSurface(
          target->Width(), target->Height(), target->GetFormat(), Pool::SystemMem,
          &record->mpReadback[MrtIndex]);
      VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
      hr = DeviceRef()->GetRenderTargetData(target, record->mpReadback[MrtIndex]);
      VIX_ASSERT_MSG(Succeeded(hr), "SUCCEEDED(hr)");
    }
  }
  // A group that was never bound has no record, and so no pixels to read.
  if (record == nullptr)
    return;
  for (int i = 0; i < RtGroup::kmaxmrts; ++i)
    if (visited[i] && record->mpReadback[i] != nullptr)
      ctx.mPickColors[i] = RtGroupReadPixel(record->mpReadback[i], x, y, ctx.miReadMode[i]);
}

} // namespace vix::lev2
