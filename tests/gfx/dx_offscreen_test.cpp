// Offscreen Direct3D targets: their render texture, depth and texture object
// per buffer format, frames into them and back into the window, capture to
// memory and to image files, and the additional swap chain of SetSize.
#include "dx_test_support.h"
#include "fx_test_support.h"

#include "../testing/death.h"
#include "../testing/temp_folder.h"
#include "vix/asset/Asset.h"
#include "vix/file/path.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxmaterial.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"

#include "platform/d3dx9/file_bytes.h"
#include "platform/d3dx9/image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using namespace vixtest;
namespace pg = plat::gfx;
using vix::TVector4;

TEST_F(DxTargetTest, OffscreenTargetsWrapARenderTextureOfEachFormat) {
  struct Case {
    EBufferFormat format;
    pg::Format device;
    int bytes;
  };
  const Case cases[] = {{EBUFFMT_RGBA32, pg::Format::A8R8G8B8, 4},
                        {EBUFFMT_RGBA64, pg::Format::A16B16G16R16F, 8},
                        {EBUFFMT_RGBA128, pg::Format::A32B32G32R32F, 16},
                        {EBUFFMT_F16, pg::Format::R16F, 2},
                        {EBUFFMT_F32, pg::Format::R32F, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    std::unique_ptr<GfxBuffer> buffer = MakeOffscreen(24, 16, c.format);
    auto* dx = vix::rtti::downcast<GfxTargetDX*>(buffer->GetContextIfAny());
    EXPECT_TRUE(dx->IsOffscreen());
    EXPECT_EQ(dx->GetOwner(), buffer.get());
    EXPECT_EQ(dx->GetW(), 24);
    EXPECT_EQ(dx->GetH(), 16);
    pg::Texture* rt = dx->GetRenderTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->GetFormat(), c.device);
    EXPECT_EQ(rt->Width(), 24u);
    EXPECT_EQ(rt->Height(), 16u);
    EXPECT_EQ(rt->LevelCount(), 1u);
    EXPECT_EQ(rt->GetPool(), pg::Pool::Default);
    EXPECT_TRUE(rt->Usage() & pg::kUsageRenderTarget);
    ASSERT_NE(dx->GetDepthSurface(), nullptr);
    EXPECT_EQ(dx->GetDepthSurface()->GetFormat(), pg::Format::D24S8);
    EXPECT_EQ(dx->GetDepthSurface()->Width(), 24u);

    CTexture* texture = buffer->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, dx->GetOffscreenTexture());
    EXPECT_EQ(texture->GetWidth(), 24);
    EXPECT_EQ(texture->GetHeight(), 16);
    EXPECT_EQ(texture->GetDepth(), 1);
    EXPECT_EQ(texture->GetBytesPerTexel(), c.bytes);
    EXPECT_TRUE(texture->GetUploadBuffer().empty());
    DxTexturePackage* package = texture->GetTexturePackage();
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->GetKind(), EDXTEX_2D);
    EXPECT_EQ(package->GetTexture(), texture);
    EXPECT_EQ(package->GetDeviceTexture(), rt);
    EXPECT_EQ(package->GetDeviceFormat(), c.device);
  }
}

TEST_F(DxTargetDeathTest, OffscreenFormatsWithoutADeviceFormatStop) {
  for (int format : {3, 5, 7})
    EXPECT_DEATH(MakeOffscreen(8, 8, EBufferFormat(format)), AssertCondition("false"))
        << format;
}

// An offscreen frame draws into the target's own surfaces; the window's next
// frame draws into the window's back buffer and depth again.
TEST_F(DxTargetTest, OffscreenFramesDrawIntoTheirOwnTargetAndTheWindowIntoItsOwn) {
  std::unique_ptr<GfxBuffer> buffer = MakeOffscreen(32, 32, EBUFFMT_RGBA32);
  auto* dx = vix::rtti::downcast<GfxTargetDX*>(buffer->GetContextIfAny());
  pg::Surface* own = nullptr;
  ASSERT_EQ(dx->GetRenderTexture()->GetSurfaceLevel(0, &own), pg::Result::Ok);

  dx->SetClearColor(TVector4<float>(1, 0, 0, 1));
  buffer->GetTexture()->SetDirty(true);
  buffer->BeginFrame();
  pg::Surface* bound = nullptr;
  device->GetRenderTarget(0, &bound);
  EXPECT_EQ(bound, own);
  bound->Release();
  pg::Surface* depth = nullptr;
  device->GetDepthStencilSurface(&depth);
  EXPECT_EQ(depth, dx->GetDepthSurface());
  depth->Release();
  pg::Viewport vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.width, 32u);
  EXPECT_EQ(vp.height, 32u);
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
  // The upper left quarter in green.
  FillVertices(dx, vb, {{-1, 1}, {0, 1}, {0, 0}, {-1, 1}, {0, 0}, {-1, 0}}, 0xFF00FF00u);
  dx->BindMaterial(&material);
  dx->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  buffer->EndFrame();
  EXPECT_FALSE(buffer->IsDirty());
  EXPECT_FALSE(buffer->GetTexture()->IsDirty());
  EXPECT_FALSE(device->InScene());
  EXPECT_EQ(dx->GetViewportStackDepth(), 0);
  EXPECT_EQ(SurfacePixel(own, 4, 4), 0xFF00FF00u);
  EXPECT_EQ(SurfacePixel(own, 28, 28), 0xFFFF0000u);

  target->SetClearColor(TVector4<float>(0, 0, 1, 1));
  target->BeginFrame();
  pg::Surface* backbuffer = nullptr;
  device->GetBackBuffer(0, 0, &backbuffer);
  device->GetRenderTarget(0, &bound);
  EXPECT_EQ(bound, backbuffer);
  bound->Release();
  backbuffer->Release();
  device->GetDepthStencilSurface(&depth);
  EXPECT_NE(depth, dx->GetDepthSurface());
  EXPECT_EQ(depth->Width(), 64u);
  depth->Release();
  target->BindMaterial(&material);
  target->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  EXPECT_EQ(BackBufferPixel(4, 4), 0xFF00FF00u);
  EXPECT_EQ(BackBufferPixel(60, 40), 0xFF0000FFu);
  EXPECT_EQ(SurfacePixel(own, 28, 28), 0xFFFF0000u); // the offscreen target is left alone
  target->EndFrame();
  target->SetClearColor(TVector4<float>(0, 0, 0, 1));
  own->Release();
  dx->VtxBuf_Release(vb);
}

// The root widget of a window frame: runs the test's drawing in the frame's
// user-interface pass.
class NestedPassWidget : public CUIWidget {
public:
  NestedPassWidget() : CUIWidget("nested pass", 0, 0, 64, 48) {}
  void draw(GfxTarget* target) override { onDraw(target); }
  std::function<void(GfxTarget*)> onDraw;
};

// A render-to-texture pass of a buffer with a parent inside the window's
// frame, with text queued before and after it: the pass draws its own quad
// only, and the window's frame draws all of its text.
TEST_F(DxTargetTest, ANestedOffscreenFrameLeavesTheFontQueuesToTheWindowsFrame) {
  // The font's material over the engine's shaders, compiled for the device
  // (an earlier test may have loaded them under a null loader target).
  UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders/dx9/fx/");
  auto* ui = vix::asset::DeclareAsset<FxShader>(kUIShaderName);
  if (ui->IsLoaded() && ui->GetInternalHandle() == nullptr) {
    ASSERT_TRUE(target->FxLoadShaderAsset(ui));
  }
  GfxEnv::GetRef()->SetLoaderTarget(Env().window);
  CFontMan::Reset(target);
  CFontMan::AddDefaultFont(target);
  std::unique_ptr<CTexture> white(CTexture::CreateBlank(78, 96, 0));
  white->FillTexels(TVector4<float>(1, 1, 1, 1));
  CFontMan::GetRef().GetCurrentFont()->GetMaterial()->SetTexture(ETEXDEST_DIFFUSE,
                                                                  TextureContext(white.get(), 1.0f, 1.0f));
  vix::rtti::Class* saved = GfxEnv::GetTargetClass();
  GfxTargetDX::SetAsTargetClass();
  GfxBuffer child(Env().window, 0, 0, 32, 32, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "nested");
  auto* dx = vix::rtti::downcast<GfxTargetDX*>(child.GetContext());
  GfxEnv::SetTargetClass(saved);
  pg::Surface* own = nullptr;
  ASSERT_EQ(dx->GetRenderTexture()->GetSurfaceLevel(0, &own), pg::Result::Ok);
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);

  target->SetClearColor(TVector4<float>(0, 0, 0, 1));
  dx->SetClearColor(TVector4<float>(1, 0, 0, 1));
  NestedPassWidget widget;
  widget.onDraw = [&](GfxTarget* t) {
    CFontMan::DrawTextA(t, 2, 2, "AA"); // before the pass
    child.BeginFrame();
    // The lower right quarter of the child in green.
    FillVertices(dx, vb, {{0, 0}, {1, 0}, {1, -1}, {0, 0}, {1, -1}, {0, -1}}, 0xFF00FF00u);
    dx->BindMaterial(&material);
    dx->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
    child.EndFrame();
    CFontMan::DrawTextA(t, 2, 30, "BB"); // after it
  };
  Env().window->SetRootWidget(&widget);
  target->Draw();
  Env().window->SetRootWidget(nullptr);

  // The child: its clear colour and its quad, no glyph.
  EXPECT_EQ(SurfacePixel(own, 4, 6), 0xFFFF0000u);
  EXPECT_EQ(SurfacePixel(own, 24, 24), 0xFF00FF00u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_NE(SurfacePixel(own, x, y), 0xFFFFFFFFu) << x << "," << y;
  // The window: both lines of text in white.
  int before = 0, after = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (BackBufferPixel(x, y) == 0xFFFFFFFFu)
        ++(y < 20 ? before : after);
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  own->Release();
  dx->VtxBuf_Release(vb);
  CFontMan::Reset(target);
}

// Captures keep every texel of the target in the capture format of its
// device format, whatever its size.
TEST_F(DxTargetTest, CaptureToBufferConvertsEachFormatIntoStorageOfTheTargetSize) {
  // Clears pack the colour into bytes first: 255, 127, 63, 191.
  const TVector4<float> clear(1.0f, 0.5f, 0.25f, 0.75f);
  const std::vector<float> packed = {1.0f, 127 / 255.0f, 63 / 255.0f, 191 / 255.0f};
  struct Case {
    EBufferFormat format;
    int w, h;
    int capture;
    std::vector<float> floats; // expected components of every texel (float formats)
  };
  const Case cases[] = {
      {EBUFFMT_RGBA32, 20, 10, 0, {}},
      {EBUFFMT_RGBA64, 20, 10, 2, packed},
      {EBUFFMT_RGBA128, 600, 500, 2, packed}, // beyond 4 MiB
      {EBUFFMT_F32, 20, 10, 3, {1.0f}}, // R32F targets clear to all ones
  };
  CaptureBuffer capture; // one capture buffer for all: it grows and changes format
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    std::unique_ptr<GfxBuffer> buffer = MakeOffscreen(c.w, c.h, c.format);
    GfxTarget* t = buffer->GetContextIfAny();
    t->SetClearColor(clear);
    buffer->BeginFrame();
    buffer->EndFrame();
    t->CaptureToBuffer(capture);
    ASSERT_EQ(capture.GetWidth(), c.w);
    ASSERT_EQ(capture.GetHeight(), c.h);
    ASSERT_EQ(capture.GetFormat(), c.capture);
    const size_t texels = size_t(c.w) * size_t(c.h);
    if (c.capture == 0) {
      const auto* bytes = static_cast<const uint8_t*>(capture.GetData());
      for (size_t i = 0; i < texels; ++i) {
        ASSERT_EQ(bytes[4 * i + 0], 255) << i; // red
        ASSERT_EQ(bytes[4 * i + 1], 127) << i; // green
        ASSERT_EQ(bytes[4 * i + 2], 63) << i;  // blue
        ASSERT_EQ(bytes[4 * i + 3], 191) << i; // alpha
      }
    } else {
      const auto* floats = static_cast<const float*>(capture.GetData());
      const size_t n = c.floats.size();
      for (size_t i = 0; i < texels * n; ++i)
        ASSERT_NEAR(floats[i], c.floats[i % n], 1e-3) << i;
    }
  }
}

// A window target's capture is the frame it drew, at the target's size, rows
// from the top, as the window shows it: a red clear with a green lower right
// quarter.
TEST_F(DxTargetTest, AWindowTargetCapturesTheFrameItDrew) {
  DynamicVertexBuffer<SVtxV12C4T8> vb(6, 0, EPRIM_TRIANGLES);
  target->SetClearColor(TVector4<float>(1, 0, 0, 1));
  NestedPassWidget widget;
  widget.onDraw = [&](GfxTarget* t) {
    FillVertices(t, vb, {{0, 0}, {1, 0}, {1, -1}, {0, 0}, {1, -1}, {0, -1}}, 0xFF00FF00u);
    t->BindMaterial(&material);
    t->DrawPrimitive(vb, EPRIM_NONE, 0, 0);
  };
  Env().window->SetRootWidget(&widget);
  target->Draw();
  Env().window->SetRootWidget(nullptr);

  CaptureBuffer capture;
  target->CaptureToBuffer(capture);
  ASSERT_EQ(capture.GetWidth(), target->GetW());
  ASSERT_EQ(capture.GetHeight(), target->GetH());
  ASSERT_EQ(capture.GetFormat(), 0);
  const auto* bytes = static_cast<const uint8_t*>(capture.GetData());
  int red = 0, green = 0;
  for (int y = 0; y < target->GetH(); ++y)
    for (int x = 0; x < target->GetW(); ++x) {
      const uint8_t* p = bytes + 4 * (size_t(y) * size_t(target->GetW()) + size_t(x));
      const uint32_t shown = TargetWindowPixel(target, x, y); // 0xAARRGGBB
      ASSERT_EQ((uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2], shown)
          << x << "," << y;
      red += shown == 0xFFFF0000u;
      green += shown == 0xFF00FF00u;
    }
  EXPECT_EQ(TargetWindowPixel(target, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(TargetWindowPixel(target, target->GetW() - 1, target->GetH() - 1), 0xFF00FF00u);
  EXPECT_EQ(red + green, target->GetW() * target->GetH());
  EXPECT_EQ(green, (target->GetW() / 2) * (target->GetH() / 2));
  target->VtxBuf_Release(vb);
}

TEST_F(DxTargetDeathTest, CapturingASingleHalfFloatTargetStops) {
  EXPECT_DEATH(
      {
        std::unique_ptr<GfxBuffer> buffer = MakeOffscreen(8, 8, EBUFFMT_F16);
        CaptureBuffer capture;
        buffer->GetContextIfAny()->CaptureToBuffer(capture);
      },
      AssertCondition("false"));
}

TEST_F(DxTargetTest, CaptureWritesTgaOrDdsByTheExtension) {
  std::unique_ptr<GfxBuffer> buffer = MakeOffscreen(16, 8, EBUFFMT_RGBA32);
  GfxTarget* t = buffer->GetContextIfAny();
  t->SetClearColor(TVector4<float>(0, 1, 0, 1));
  buffer->BeginFrame();
  buffer->EndFrame();
  const vixtest::TempFolder folder;
  struct Case {
    const char* name;
    plat::dxx::ImageFileFormat format;
  };
  const Case cases[] = {{"shot.tga", plat::dxx::ImageFileFormat::kTga},
                        {"shot.dds", plat::dxx::ImageFileFormat::kDds},
                        {"shot.DDS", plat::dxx::ImageFileFormat::kDds},
                        {"shot.png", plat::dxx::ImageFileFormat::kTga}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Path() + "/" + c.name;
    testing::internal::CaptureStdout();
    t->Capture(vix::file::Path(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "GfxTargetDX::Capture<" + path + "> succeeded<1>\n");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::dxx::ReadFileBytes(path.c_str(), &bytes));
    plat::dxx::Image image;
    ASSERT_TRUE(plat::dxx::ReadImage(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.info.fileFormat, c.format);
    EXPECT_EQ(image.info.width, 16u);
    EXPECT_EQ(image.info.height, 8u);
    uint32_t texel = 0;
    std::memcpy(&texel, image.Data(image.Surface(0, 0)), 4);
    EXPECT_EQ(texel & 0x00FFFFFFu, 0x0000FF00u);
  }
  // A file that cannot be written is reported as not succeeded.
  const std::string bad = folder.Path() + "/missing/shot.tga";
  testing::internal::CaptureStdout();
  t->Capture(vix::file::Path(bad.c_str()));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("GfxTargetDX::Capture<" + bad + "> succeeded<0>\n"), std::string::npos) << out;
  // A window target has no texture to save: refused with a line saying so.
  testing::internal::CaptureStdout();
  target->Capture(vix::file::Path((folder.Path() + "/window.tga").c_str()));
  const std::string refused = testing::internal::GetCapturedStdout();
  EXPECT_EQ(refused.rfind("ERROR: the window target \"", 0), 0u) << refused;
  EXPECT_NE(refused.find("cannot be saved to <" + folder.Path() + "/window.tga>"), std::string::npos) << refused;
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/window.tga"));
}

// A window target whose full-screen flag is clear gets an additional swap
// chain and depth surface from SetSize and draws and presents through them.
class WindowedDxTarget : public GfxTargetDX {
public:
  void SetWindowed() { mbFullScreen = false; }
};

TEST_F(DxTargetTest, SetSizeMakesAnAdditionalSwapChainForAWindowedTarget) {
  GfxBuffer* main = GfxEnv::GetRef()->GetMainWindow();
  GfxWindow window(0, 0, 40, 30, "second");
  HiddenWindowCtx ctx(&window);
  GfxEnv::GetRef()->SetMainWindow(static_cast<GfxWindow*>(main));
  WindowedDxTarget second;
  second.InitializeContext(&window, &ctx);
  EXPECT_EQ(second.GetSwapChain(), nullptr); // full screen: none

  second.SetSize(0, 0, 40, 30);
  EXPECT_EQ(second.GetSwapChain(), nullptr);
  second.SetWindowed();
  second.SetSize(0, 0, 40, 30);
  ASSERT_NE(second.GetSwapChain(), nullptr);
  ASSERT_NE(second.GetDepthSurface(), nullptr);
  EXPECT_EQ(second.GetDepthSurface()->Width(), 40u);
  EXPECT_EQ(second.GetDepthSurface()->GetFormat(), pg::Format::D24S8);
  const pg::PresentParams& params = second.GetSwapChain()->GetPresentParams();
  EXPECT_EQ(params.backBufferWidth, 40u);
  EXPECT_EQ(params.backBufferHeight, 30u);
  EXPECT_TRUE(params.windowed);
  EXPECT_EQ(params.deviceWindow, ctx.mWindow);

  pg::Surface* chainbuffer = nullptr;
  second.GetSwapChain()->GetBackBuffer(0, &chainbuffer);
  second.SetClearColor(TVector4<float>(1, 1, 0, 1));
  second.BeginFrame();
  pg::Surface* bound = nullptr;
  device->GetRenderTarget(0, &bound);
  EXPECT_EQ(bound, chainbuffer);
  bound->Release();
  pg::Surface* depth = nullptr;
  device->GetDepthStencilSurface(&depth);
  EXPECT_EQ(depth, second.GetDepthSurface());
  depth->Release();
  second.EndFrame();
  EXPECT_EQ(SurfacePixel(chainbuffer, 20, 15), 0xFFFFFF00u);
  chainbuffer->Release();

  // The window's own frame is not drawn into the other chain.
  target->BeginFrame();
  device->GetRenderTarget(0, &bound);
  EXPECT_EQ(bound->Width(), 64u);
  bound->Release();
  target->EndFrame();

  second.SetSize(0, 0, 0, 0); // both released
  EXPECT_EQ(second.GetSwapChain(), nullptr);
  EXPECT_EQ(second.GetDepthSurface(), nullptr);
  ctx.SetTarget(nullptr);
}

// The device is made by whichever target comes first; an offscreen target
// gives it a hidden window of its own.
TEST(DxTargetFirstDeathTest, AnOffscreenTargetMadeFirstGivesTheDeviceAHiddenWindow) {
  EXPECT_EXIT(
      {
        GfxTargetDX::SetAsTargetClass();
        GfxBuffer buffer(nullptr, 0, 0, 16, 16, EBUFFMT_RGBA32, ETGTTYPE_MRT0, "first");
        buffer.GetContext();
        pg::Device* device = GfxTargetDX::GetDevice();
        const bool ok = device != nullptr && device->GetWindow() != nullptr &&
                        buffer.GetTexture() != nullptr;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
