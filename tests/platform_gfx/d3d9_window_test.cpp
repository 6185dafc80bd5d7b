// The implicit back buffer drawn straight into the window: a frame reads back
// the right way up, through the window itself and through the device, the
// same as one drawn off-screen and copied to the window; a window resized
// between two frames leaves the next one off-screen.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <SDL.h>

#include "d3d9_fixture.h"
#include "platform/win32/messages.h"
#include "testing/run_afresh.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

class WindowFrameTest : public GfxDeviceTest {
protected:
  // What the window shows after the present, 0xAARRGGBB words, row 0 at the
  // top; the device's reading framebuffer is put back.
  std::vector<uint32_t> WindowPixels() {
    GLint savedFramebuffer = 0, savedBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glGetIntegerv(GL_READ_BUFFER, &savedBuffer);
    glReadBuffer(GL_BACK);
    std::vector<uint32_t> rows(kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glReadBuffer(GLenum(savedBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(savedFramebuffer));
    std::vector<uint32_t> out(rows.size());
    for (uint32_t y = 0; y < kHeight; ++y) {
      std::memcpy(&out[y * kWidth], &rows[(kHeight - 1 - y) * kWidth], kWidth * 4);
    }
    return out;
  }

  // Draws a render target's 16 x 16 texels 1:1 at pixels x 40..55, y 24..39.
  void DrawTarget(Texture* target) {
    Program* p = TexturedProgram("uniform sampler2D tex;\nin vec2 uv;\nvoid main() { vix_FragColor = texture(tex, uv); }");
    ASSERT_NE(nullptr, p);
    VertexDecl* d = PositionTexCoordDecl();
    const float l = 40.0f / 32 - 1, r = 56.0f / 32 - 1, t = 1 - 24.0f / 24, b = 1 - 40.0f / 24;
    const float quad[16] = {l, t, 0, 0, r, t, 1, 0, l, b, 0, 1, r, b, 1, 1};
    mDevice->SetProgram(p);
    mDevice->SetVertexDeclaration(d);
    mDevice->SetTexture(0, target);
    mDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    mDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, 16));
    mDevice->SetTexture(0, nullptr);
    p->Release();
    d->Release();
  }

  // A point sprite of 8 pixels at x 8..15, y 32..39 whose colour is its
  // sprite coordinate: black at its top-left, red at the top-right, green at
  // the bottom-left.
  void DrawSprite() {
    Program* p = MakeProgram("void main() { gl_Position = vec4(vix_Position.xyz, 1.0); }",
                             "void main() { vix_FragColor = vec4(vix_SpriteCoord(vec2(0.5)), 0.0, 1.0); }");
    ASSERT_NE(nullptr, p);
    const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0}};
    VertexDecl* d = nullptr;
    mDevice->CreateVertexDeclaration(el, 1, &d);
    mDevice->SetProgram(p);
    mDevice->SetVertexDeclaration(d);
    const float pt[3] = {12.0f / 32 - 1, 1 - 36.0f / 24, 0.5f};
    mDevice->SetRenderState(RenderState::PointSpriteEnable, 1u);
    mDevice->SetRenderState(RenderState::PointSize, FloatBits(8.0f));
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::PointList, 1, pt, 12));
    mDevice->SetRenderState(RenderState::PointSpriteEnable, 0u);
    p->Release();
    d->Release();
  }

  // One frame with a turn for every part of the target's row order: a clear
  // rectangle, an off-centre viewport, culling, an off-centre scissor
  // rectangle, a render target drawn and then shown, and a point sprite.
  void DrawFrame(Texture* target) {
    Surface* backBuffer = nullptr;
    ASSERT_EQ(Result::Ok, mDevice->GetBackBuffer(0, 0, &backBuffer));
    Surface* level = nullptr;
    ASSERT_EQ(Result::Ok, target->GetSurfaceLevel(0, &level));
    ASSERT_EQ(Result::Ok, mDevice->BeginScene());
    mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    const Rect strip{20, 42, 36, 46};
    mDevice->Clear(1, &strip, kClearTarget, 0xFFFFFFFF, 1.0f, 0);

    // The render target (with no depth surface: the window's cannot pair
    // with it): red over green, a blue triangle over its top-left quarter's
    // upper-left half.
    Surface* depth = nullptr;
    ASSERT_EQ(Result::Ok, mDevice->GetDepthStencilSurface(&depth));
    ASSERT_EQ(Result::Ok, mDevice->SetDepthStencilSurface(nullptr));
    ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(0, level));
    const Rect top{0, 0, 16, 8}, bottom{0, 8, 16, 16};
    mDevice->Clear(1, &top, kClearTarget, 0xFFFF0000, 1.0f, 0);
    mDevice->Clear(1, &bottom, kClearTarget, 0xFF00FF00, 1.0f, 0);
    UseColorProgram();
    mDevice->SetRenderState(RenderState::CullMode, Cull::CCW);
    const ColorVertex corner[3] = {{-1, 1, 0.5f, 0xFF0000FF}, {0, 1, 0.5f, 0xFF0000FF}, {-1, 0, 0.5f, 0xFF0000FF}};
    DrawUP(Primitive::TriangleList, corner, 1);

    // Back in the back buffer: rows 4..35 of the viewport; a clockwise
    // triangle over its top-left (kept) and a counter-clockwise one over its
    // bottom-right (culled).
    ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(0, backBuffer));
    ASSERT_EQ(Result::Ok, mDevice->SetDepthStencilSurface(depth));
    depth->Release();
    ASSERT_EQ(Result::Ok, mDevice->SetViewport(Viewport{0, 4, kWidth, 32, 0.0f, 1.0f}));
    const ColorVertex kept[3] = {{-1, 1, 0.5f, 0xFFFFFF00}, {0, 1, 0.5f, 0xFFFFFF00}, {-1, 0, 0.5f, 0xFFFFFF00}};
    const ColorVertex culled[3] = {{0, -1, 0.5f, 0xFFFF00FF}, {1, -1, 0.5f, 0xFFFF00FF}, {1, 0, 0.5f, 0xFFFF00FF}};
    DrawUP(Primitive::TriangleList, kept, 1);
    DrawUP(Primitive::TriangleList, culled, 1);
    mDevice->SetRenderState(RenderState::ScissorTestEnable, 1u);
    ASSERT_EQ(Result::Ok, mDevice->SetScissorRect(Rect{40, 10, 60, 16}));
    FillScreen(0xFF00FFFF);
    mDevice->SetRenderState(RenderState::ScissorTestEnable, 0u);
    ASSERT_EQ(Result::Ok, mDevice->SetViewport(Viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
    DrawTarget(target);
    DrawSprite();
    ASSERT_EQ(Result::Ok, mDevice->EndScene());
    ASSERT_EQ(Result::Ok, mDevice->Present(nullptr, nullptr, nullptr));
    level->Release();
    backBuffer->Release();
  }
};

struct Sample {
  int x, y;
  uint32_t color;
  const char* what;
};

const Sample kSamples[] = {
    {20, 42, 0xFFFFFFFF, "the cleared strip's top-left"},
    {35, 45, 0xFFFFFFFF, "the cleared strip's bottom-right"},
    {20, 41, 0xFF000000, "above the cleared strip"},
    {20, 46, 0xFF000000, "below the cleared strip"},
    {2, 5, 0xFFFFFF00, "the clockwise triangle at the viewport's top-left"},
    {2, 3, 0xFF000000, "above the viewport"},
    {58, 34, 0xFF000000, "the counter-clockwise triangle, culled"},
    {50, 10, 0xFF00FFFF, "the scissor rectangle's top"},
    {59, 15, 0xFF00FFFF, "the scissor rectangle's bottom-right"},
    {50, 9, 0xFF000000, "above the scissor rectangle"},
    {50, 16, 0xFF000000, "below the scissor rectangle"},
    {36, 20, 0xFF000000, "the viewport outside everything drawn"},
    {40, 24, 0xFF0000FF, "the render target's blue corner"},
    {52, 26, 0xFFFF0000, "the render target's red top"},
    {44, 36, 0xFF00FF00, "the render target's green bottom"},
    {55, 39, 0xFF00FF00, "the render target's bottom-right"},
};

void ExpectFrame(const std::vector<uint32_t>& px, const char* read) {
  ASSERT_EQ(px.size(), size_t(GfxDeviceTest::kWidth) * GfxDeviceTest::kHeight) << read;
  for (const Sample& s : kSamples) {
    EXPECT_EQ(Hex(s.color), Hex(px[size_t(s.y) * GfxDeviceTest::kWidth + size_t(s.x)]))
        << read << ": " << s.what << " at " << s.x << ", " << s.y;
  }
  auto red = [](uint32_t c) { return int((c >> 16) & 0xFF); };
  auto green = [](uint32_t c) { return int((c >> 8) & 0xFF); };
  const uint32_t topLeft = px[32 * GfxDeviceTest::kWidth + 8], topRight = px[32 * GfxDeviceTest::kWidth + 15],
                 bottomLeft = px[39 * GfxDeviceTest::kWidth + 8];
  EXPECT_TRUE(red(topLeft) < 20 && green(topLeft) < 20) << read << ": the sprite's top-left " << Hex(topLeft);
  EXPECT_TRUE(red(topRight) > 235 && green(topRight) < 20) << read << ": the sprite's top-right " << Hex(topRight);
  EXPECT_TRUE(red(bottomLeft) < 20 && green(bottomLeft) > 235)
      << read << ": the sprite's bottom-left " << Hex(bottomLeft);
}

TEST_F(WindowFrameTest, AFrameReadsBackTheRightWayUpInTheWindowAndOffScreenAlike) {
  // The software rasteriser's headless window can take the back buffer.
  ASSERT_TRUE(mDevice->DrawsIntoWindow());
  Texture* target = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(16, 16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &target));

  DrawFrame(target);
  const std::vector<uint32_t> shown = WindowPixels();
  const std::vector<uint32_t> read = ReadBack();
  ExpectFrame(shown, "drawn into the window, the window");
  ExpectFrame(read, "drawn into the window, the back buffer read");
  EXPECT_TRUE(shown == read) << "the window and the back buffer read differ";
  EXPECT_TRUE(mDevice->DrawsIntoWindow()) << "a render target with its own depth leaves the window as it is";

  // A present of a part of the image needs the back buffer off-screen: the
  // image moves there, as it was, and frames are drawn there from then on.
  const Rect whole{0, 0, int32_t(kWidth), int32_t(kHeight)};
  ASSERT_EQ(Result::Ok, mDevice->Present(&whole, &whole, nullptr));
  EXPECT_FALSE(mDevice->DrawsIntoWindow());
  EXPECT_TRUE(ReadBack() == read) << "the image changed when it moved off-screen";

  DrawFrame(target);
  const std::vector<uint32_t> copied = WindowPixels();
  ExpectFrame(copied, "drawn off-screen, the window");
  ExpectFrame(ReadBack(), "drawn off-screen, the back buffer read");
  EXPECT_TRUE(copied == shown) << "the frame drawn off-screen differs from the one drawn into the window";
  target->Release();
}

// Resizes the device's window to w x h as the game would, through SDL (which
// waits until the display server has it).
bool ResizeThroughSdl(plat::Window* window, int w, int h) {
  window->SetSize(w, h);
  return true;
}

// Resizes the window as another client of the display server would (a
// window manager), and pumps the events once, as the game's loop does before
// every frame.
bool ResizeThroughServer(plat::Window*, int w, int h) {
  using OpenDisplay = void* (*)(const char*);
  using ResizeWindow = int (*)(void*, unsigned long, unsigned int, unsigned int);
  using Sync = int (*)(void*, int);
  using CloseDisplay = int (*)(void*);
  using CurrentDisplay = void* (*)();
  using CurrentDrawable = unsigned long (*)();
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  auto display = reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
  auto drawable = reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
  if (xlib == nullptr || display == nullptr || drawable == nullptr || display() == nullptr || drawable() == 0)
    return false;
  auto open = reinterpret_cast<OpenDisplay>(::dlsym(xlib, "XOpenDisplay"));
  auto resize = reinterpret_cast<ResizeWindow>(::dlsym(xlib, "XResizeWindow"));
  auto sync = reinterpret_cast<Sync>(::dlsym(xlib, "XSync"));
  auto close = reinterpret_cast<CloseDisplay>(::dlsym(xlib, "XCloseDisplay"));
  void* other = open != nullptr ? open(nullptr) : nullptr;
  if (other == nullptr || resize == nullptr || sync == nullptr || close == nullptr)
    return false;
  resize(other, drawable(), unsigned(w), unsigned(h));
  sync(other, 0);
  close(other);
  // A round trip on SDL's own connection: the server's notice is in its queue.
  sync(display(), 0);
  plat::PumpEvents();
  return true;
}

// Says why the process fails, for the death test's output; gives `status`.
__attribute__((format(printf, 2, 3))) int Failed(int status, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  return status;
}

// One frame cleared to a colour and presented; false when a call fails.
bool ClearedFrame(Device* device, uint32_t color) {
  return device->BeginScene() == Result::Ok &&
         device->Clear(0, nullptr, kClearTarget | kClearZBuffer, color, 1.0f, 0) == Result::Ok &&
         device->EndScene() == Result::Ok && device->Present(nullptr, nullptr, nullptr) == Result::Ok;
}

// A window of the back buffer's size takes the frames until it is resized;
// a resize between two frames is noticed as the next one begins, before it
// draws anything, and that frame is drawn off-screen. A full-screen window
// with no window manager to make it so keeps its size on the server while
// SDL records the desktop's: the frames stay in the window, and the server's
// resize to the size SDL already records is noticed as well.
int ResizedBetweenFrames(bool fullScreen, bool (*resize)(plat::Window*, int, int)) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  plat::WindowDesc desc;
  desc.caption = "resized window";
  desc.width = int(GfxDeviceTest::kWidth);
  desc.height = int(GfxDeviceTest::kHeight);
  desc.fullScreen = fullScreen;
  plat::Window* window = plat::Window::Create(desc);
  Driver* driver = window != nullptr ? Driver::Create(32) : nullptr;
  PresentParams params;
  params.backBufferWidth = GfxDeviceTest::kWidth;
  params.backBufferHeight = GfxDeviceTest::kHeight;
  params.deviceWindow = window;
  Device* device = nullptr;
  if (driver == nullptr || driver->CreateDevice(0, window, kCreateHardwareVertexProcessing, &params, &device) != Result::Ok)
    return Failed(3, "no device on the X display\n");
  if (!device->DrawsIntoWindow())
    return Failed(4, "the X window cannot take the back buffer\n");
  for (int frame = 0; frame < 3; ++frame)
    if (!ClearedFrame(device, 0xFFFF0000) || !device->DrawsIntoWindow())
      return Failed(5, "frame %d of the window's own size left the window\n", frame);

  int w = int(GfxDeviceTest::kWidth) + 16, h = int(GfxDeviceTest::kHeight) + 12;
  if (fullScreen) {
    SDL_GetWindowSize(window->Sdl(), &w, &h);
    if (w == int(GfxDeviceTest::kWidth) && h == int(GfxDeviceTest::kHeight))
      return Failed(12, "SDL records the full-screen window at its own size\n");
  }
  if (!resize(window, w, h))
    return Failed(6, "the window was not resized\n");
  if (device->BeginScene() != Result::Ok)
    return Failed(7, "the frame after the resize does not begin\n");
  if (device->DrawsIntoWindow())
    return Failed(8, "the frame after the resize begins in the window\n");
  const bool drawn = device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF00FF00, 1.0f, 0) == Result::Ok &&
                     device->EndScene() == Result::Ok && device->Present(nullptr, nullptr, nullptr) == Result::Ok;
  Surface* backBuffer = nullptr;
  if (!drawn || device->GetBackBuffer(0, 0, &backBuffer) != Result::Ok)
    return Failed(9, "the frame after the resize is not drawn\n");
  const std::vector<uint32_t> pixels = ReadSurface(device, backBuffer);
  backBuffer->Release();
  if (pixels.size() != size_t(GfxDeviceTest::kWidth) * GfxDeviceTest::kHeight)
    return Failed(10, "the back buffer cannot be read\n");
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != 0xFF00FF00)
      return Failed(11, "pixel %zu of the frame drawn off-screen is %08x\n", i, pixels[i]);
  std::fprintf(stderr, "drawn off-screen from the frame after the resize\n");
  return 0;
}

// On an X display of the test's own, with no window manager: the test runs
// itself afresh under tests/testing/with-xvfb, and there each case in a fresh
// process whose video starts on X. (The program's other tests draw without a
// display; a process of this program that opens one keeps a block of the
// system's message-bus library to its end, which the sanitizer build's leak
// check reports: the cases end without exit handlers.)
TEST(WindowResizeDeathTest, AResizeBetweenFramesIsNoticedAsTheNextFrameBegins) {
  if (std::getenv("VIX_OWN_XVFB") == nullptr) {
    const std::string wrapper = std::string(VIX_TEST_DATA_DIR) + "/../testing/with-xvfb";
    const std::string test = gametest::CurrentTestName();
    EXPECT_EQ(gametest::RunAloneAfresh(test, wrapper.c_str(), "VIX_OWN_XVFB=1"), 0)
        << test << " run afresh under " << wrapper << " failed (its output is above)";
    return;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* window;
    bool fullScreen;
    bool (*resize)(plat::Window*, int, int);
  };
  for (const Case& c : {Case{"a window resized by the game, through SDL", false, ResizeThroughSdl},
                        Case{"a window resized by another client of the server", false, ResizeThroughServer},
                        Case{"a full-screen window given the desktop's size by another client", true,
                             ResizeThroughServer}}) {
    EXPECT_EXIT(std::_Exit(ResizedBetweenFrames(c.fullScreen, c.resize)), ::testing::ExitedWithCode(0),
                "drawn off-screen from the frame after the resize\n")
        << c.window;
  }
}

} // namespace
} // namespace vixtest
