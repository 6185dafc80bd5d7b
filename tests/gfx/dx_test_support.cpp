/*
 * Makes the one window and device that the Direct3D tests share, along with helpers that bind
 * surfaces and fill vertex buffers. The first Env() call creates them and saves the bound depth
 * surface, which BindWindowSurfaces() later restores together with the back buffer. Both that
 * function and MakeOffscreen() call Env() first, so the device exists before they use it. SetUp()
 * hands each test the shared target and device and turns off culling and depth testing in its
 * material.
 */
#include "dx_test_support.h"

namespace vixtest {

using namespace vix::lev2;
namespace pg = plat::gfx;

namespace {
// The device's own depth surface, as the first window left it bound.
pg::Surface*& DeviceDepth() {
  static pg::Surface* sDepth = nullptr;
  return sDepth;
}
} // namespace

DxWindow& Env() {
  static DxWindow sEnv = [] {
    DxWindow made = MakeDxWindow(64, 48, "dx target test");
    GfxTargetDX::GetDevice()->GetDepthStencilSurface(&DeviceDepth()); // kept for the program
    return made;
  }();
  return sEnv;
}

void BindWindowSurfaces() {
  Env();
  pg::Device* device = GfxTargetDX::GetDevice();
  pg::Surface* backbuffer = nullptr;
  if (device->GetBackBuffer(0, 0, &backbuffer) == pg::Result::Ok) {
    device->SetRenderTarget(0, backbuffer);
    // GetBackBuffer() added a reference for the caller, which is given back here.
    backbuffer->Release();
  }
  device->SetDepthStencilSurface(DeviceDepth());
}

std::unique_ptr<GfxBuffer> MakeOffscreen(int w, int h, EBufferFormat format, ETargetType type,
                                         const char* name) {
  Env();
  vix::rtti::Class* saved = GfxEnv::GetTargetClass();
  GfxTargetDX::SetAsTargetClass();
  auto buffer = std::make_unique<GfxBuffer>(nullptr, 0, 0, w, h, format, type, name);
  // Called before the saved class is restored, so that a context made by this call gets a Direct3D
  // target.
  buffer->GetContext();
  GfxEnv::SetTargetClass(saved);
  return buffer;
}

void FillVertices(GfxTarget* target, CVtxBuffer<SVtxV12C4T8>& vb,
                  std::initializer_list<std::pair<float, float>> points, uint32_t color) {
  vb.SetNumVertices(0);
  target->VtxBuf_Lock(vb, 0, 0);
  for (auto [x, y] : points)
    vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), color));
  target->VtxBuf_UnLock(vb);
}

void FillQuad(GfxTarget* t, DynamicVertexBuffer<SVtxV12C4T8>& vb, uint32_t color, int quads) {
  vb.miNumVerts = 0;
  t->VtxBuf_Lock(vb, 0, 0);
  for (int q = 0; q < quads; ++q) {
    for (auto [x, y] : {std::pair{-1.f, 1.f}, {1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}})
      vb.AddVertex(SVtxV12C4T8(vix::TVector3<float>(x, y, 0), vix::TVector2<float>(0, 0), color));
  }
  t->VtxBuf_UnLock(vb);
}

void DxTargetTest::SetUp() {
  GfxTest::SetUp();
  target = Env().target;
  device = GfxTargetDX::GetDevice();
  ASSERT_NE(device, nullptr);
  material.RefRasterState().SetCullTest(ECULLTEST_OFF);
  material.RefRasterState().SetDepthTest(EDEPTHTEST_OFF);
}

} // namespace vixtest
