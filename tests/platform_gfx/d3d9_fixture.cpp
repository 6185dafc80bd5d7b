#include "d3d9_fixture.h"

namespace vixtest {

using namespace plat::gfx;

void GfxDeviceTest::SetUp() {
  plat::WindowDesc desc;
  desc.className = "Direct3D";
  desc.caption = "gfx test";
  desc.width = kWidth;
  desc.height = kHeight;
  desc.visible = false;
  mWindow = plat::Window::Create(desc);
  ASSERT_NE(nullptr, mWindow);
  mDriver = Driver::Create(32);
  mParams.backBufferWidth = kWidth;
  mParams.backBufferHeight = kHeight;
  mParams.deviceWindow = mWindow;
  ASSERT_EQ(Result::Ok, mDriver->CreateDevice(0, mWindow, kCreateHardwareVertexProcessing, &mParams, &mDevice));
}

void GfxDeviceTest::TearDown() {
  if (mDevice) {
    mDevice->Release();
  }
  if (mDriver) {
    mDriver->Release();
  }
  delete mWindow;
}

std::vector<uint32_t> GfxDeviceTest::ReadBack(Surface* target) {
  Surface* rt = target;
  if (!rt) {
    EXPECT_EQ(Result::Ok, mDevice->GetBackBuffer(0, 0, &rt));
  }
  Surface* mem = nullptr;
  EXPECT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(rt->Width(), rt->Height(), rt->GetFormat(),
                                                              Pool::SystemMem, &mem));
  EXPECT_EQ(Result::Ok, mDevice->GetRenderTargetData(rt, mem));
  LockedRect lr{};
  EXPECT_EQ(Result::Ok, mem->LockRect(&lr, nullptr, kLockReadOnly));
  std::vector<uint32_t> out(rt->Width() * rt->Height());
  for (uint32_t y = 0; y < rt->Height(); ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + y * static_cast<uint32_t>(lr.pitch);
    std::memcpy(&out[y * rt->Width()], row, rt->Width() * 4);
  }
  mem->UnlockRect();
  mem->Release();
  if (!target) {
    rt->Release();
  }
  return out;
}

uint32_t GfxDeviceTest::PixelAt(int x, int y, Surface* target) {
  std::vector<uint32_t> px = ReadBack(target);
  uint32_t w = target ? target->Width() : kWidth;
  return px[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
}

Program* GfxDeviceTest::ColorProgram() {
  static const char kVs[] = R"(
vix_shade out vec4 vColor;
void main() { gl_Position = vec4(vix_Position.xyz, 1.0); vColor = vix_Color0; }
)";
  static const char kFs[] = R"(
vix_shade in vec4 vColor;
void main() { vix_FragColor = vColor; }
)";
  Program* p = nullptr;
  std::string messages;
  EXPECT_EQ(Result::Ok, mDevice->CreateProgram(kVs, kFs, &p, &messages)) << messages;
  return p;
}

VertexDecl* GfxDeviceTest::PositionColorDecl() {
  const VertexElement elements[] = {
      {0, 0, DeclType::Float3, DeclUsage::Position, 0},
      {0, 12, DeclType::Color, DeclUsage::Color, 0},
  };
  VertexDecl* d = nullptr;
  EXPECT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 2, &d));
  return d;
}

} // namespace vixtest
