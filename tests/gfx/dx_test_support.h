// The Direct3D target's test fixture: one window, context and device for the
// whole program, a one-pass material drawing vertex colours through the
// device's built-in program, offscreen buffers, and pixel read-back.
#pragma once

#include "dx_window.h"
#include "gfx_test_support.h"

#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/gfxbuffer.h"

#include "platform/d3d9/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace vixtest {

// The program's one window (64 x 48) and device.
DxWindow& Env();

// Points the device back at the window's back buffer and the device's depth:
// draws made outside a frame go there, whatever target an earlier frame
// (an offscreen one, say) left bound.
void BindWindowSurfaces();

// A one-pass material that binds its raster state.
class RasterMaterial : public CountingMaterial {
public:
  RasterMaterial() { SetNumPasses(1); }
  bool BeginPass(vix::lev2::GfxTarget* target, int ipass) override {
    target->BindRasterState(mRasterState, false);
    return CountingMaterial::BeginPass(target, ipass);
  }
};

// An offscreen buffer of that size and format whose target is a Direct3D one.
std::unique_ptr<vix::lev2::GfxBuffer> MakeOffscreen(
    int w, int h, vix::lev2::EBufferFormat format,
    vix::lev2::ETargetType type = vix::lev2::ETGTTYPE_MRT0, const char* name = "offscreen");

// Clip-space vertices of one colour, written into the buffer (replacing what
// it held).
void FillVertices(vix::lev2::GfxTarget* target,
                  vix::lev2::CVtxBuffer<vix::lev2::SVtxV12C4T8>& vb,
                  std::initializer_list<std::pair<float, float>> points, uint32_t color);
// Full-target quads in clip space with one vertex colour.
void FillQuad(vix::lev2::GfxTarget* t, vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8>& vb,
              uint32_t color, int quads);

class DxTargetTest : public GfxTest {
protected:
  void SetUp() override;
  vix::lev2::GfxTargetDX* target = nullptr;
  plat::gfx::Device* device = nullptr;
  RasterMaterial material;
};
using DxTargetDeathTest = DxTargetTest;

} // namespace vixtest
