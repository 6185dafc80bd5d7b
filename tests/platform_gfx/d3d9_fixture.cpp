/*
 * Gives each test a hidden window with its own device, along with helpers to build programs, draw
 * and read pixels back. Pixels travel from a render target into a system memory surface and from
 * there into a vector, which PixelAt indexes. The plain colour program and its vertex layout are
 * built on first use and kept until TearDown, while programs and layouts from the other builders
 * belong to the caller, who has to release them.
 */
#include "d3d9_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// This also runs when SetUp stopped early, hence the null checks. What the device created goes
// first, then the device and the driver, and the window they were set up with goes last.
void GfxDeviceTest::TearDown() {
  if (mColorProgram) {
    mColorProgram->Release();
  }
  if (mColorDecl) {
    mColorDecl->Release();
  }
  if (mDevice) {
    mDevice->Release();
  }
  if (mDriver) {
    mDriver->Release();
  }
  delete mWindow;
}

// Returns an empty vector if any step fails. The target needs four bytes per pixel, since the rows
// are copied as 32-bit words.
std::vector<uint32_t> ReadSurface(Device* device, Surface* target) {
  Surface* mem = nullptr;
  if (device->CreateOffscreenPlainSurface(target->Width(), target->Height(), target->GetFormat(), Pool::SystemMem,
                                          &mem) != Result::Ok) {
    return {};
  }
  LockedRect lr{};
  std::vector<uint32_t> out;
  if (device->GetRenderTargetData(target, mem) == Result::Ok && mem->LockRect(&lr, nullptr, kLockReadOnly) == Result::Ok) {
    out.resize(target->Width() * target->Height());
    for (uint32_t y = 0; y < target->Height(); ++y) {
      // Rows are copied one at a time because the pitch may be larger than width * 4.
      const uint8_t* row = static_cast<const uint8_t*>(lr.bits) + y * static_cast<uint32_t>(lr.pitch);
      std::memcpy(&out[y * target->Width()], row, target->Width() * 4);
    }
    mem->UnlockRect();
  }
  mem->Release();
  return out;
}

// A null target means the back buffer, whose reference is taken and released here; a surface
// passed in stays the caller's.
std::vector<uint32_t> GfxDeviceTest::ReadBack(Surface* target) {
  Surface* rt = target;
  if (!rt) {
    EXPECT_EQ(Result::Ok, mDevice->GetBackBuffer(0, 0, &rt));
  }
  std::vector<uint32_t> out = ReadSurface(mDevice, rt);
  EXPECT_FALSE(out.empty()) << "the surface cannot be read";
  // After a failed read this yields zeros of the full size, so callers can still index the result.
  out.resize(rt->Width() * rt->Height());
  if (!target) {
    rt->Release();
  }
  return out;
}

// Each call copies the whole surface, so use ReadBack once when many pixels are needed. The
// position must lie inside the surface.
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
  // The offsets must follow ColorVertex: three floats fill bytes 0 to 11 and the packed colour
  // starts at 12.
  const VertexElement elements[] = {
      {0, 0, DeclType::Float3, DeclUsage::Position, 0},
      {0, 12, DeclType::Color, DeclUsage::Color, 0},
  };
  VertexDecl* d = nullptr;
  EXPECT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 2, &d));
  return d;
}

// Despite its name, fragmentBody is the complete fragment shader. It receives uv from the vertex
// stage, and its sampler must be called tex to be tied to sampler 0.
Program* GfxDeviceTest::TexturedProgram(const char* fragmentBody) {
  Program* p = MakeProgram(R"(
out vec2 uv;
void main() { gl_Position = vec4(vix_Position.xy, 0.5, 1.0); uv = vix_TexCoord0.xy; }
)",
                           fragmentBody);
  if (p) {
    p->SetSampler(p->FindUniform("tex"), 0);
  }
  return p;
}

VertexDecl* GfxDeviceTest::PositionTexCoordDecl() {
  const VertexElement elements[] = {{0, 0, DeclType::Float2, DeclUsage::Position, 0},
                                    {0, 8, DeclType::Float2, DeclUsage::TexCoord, 0}};
  VertexDecl* d = nullptr;
  EXPECT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 2, &d));
  return d;
}

Program* GfxDeviceTest::MakeProgram(const char* vs, const char* fs) {
  Program* p = nullptr;
  std::string messages;
  EXPECT_EQ(Result::Ok, mDevice->CreateProgram(vs, fs, &p, &messages)) << messages;
  return p;
}

void GfxDeviceTest::UseColorProgram() {
  if (!mColorProgram) {
    mColorProgram = ColorProgram();
    mColorDecl = PositionColorDecl();
  }
  mDevice->SetProgram(mColorProgram);
  mDevice->SetVertexDeclaration(mColorDecl);
}

void GfxDeviceTest::DrawUP(Primitive p, const ColorVertex* v, uint32_t primCount) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(p, primCount, v, sizeof(ColorVertex)));
}

void GfxDeviceTest::FillScreen(uint32_t color, float z) {
  UseColorProgram();
  // The long edge from (3, 1) to (-1, -3) passes through the corner (1, -1), so one triangle
  // covers the whole target without a seam.
  ColorVertex tri[3] = {{-1, 1, z, color}, {3, 1, z, color}, {-1, -3, z, color}};
  DrawUP(Primitive::TriangleList, tri, 1);
}

// Compares all four channels, alpha included, and a difference equal to tol still passes: 0x10 and
// 0x12 match with a tolerance of 2.
bool ColorNear(uint32_t a, uint32_t b, int tol) {
  for (int shift = 0; shift < 32; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF);
    int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tol) {
      return false;
    }
  }
  return true;
}

std::string Hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", c);
  return text;
}

} // namespace vixtest
