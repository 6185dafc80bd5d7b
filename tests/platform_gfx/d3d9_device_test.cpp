/*
 * Exercises the graphics layer from the outside: device tests clear or draw and read pixels back,
 * others follow the device through loss, reset and release, and the rest check the driver, the
 * window and the timing of presents. Surfaces, buffers and chains handed out by the device carry a
 * reference that the test must release. Where a count is checked, Release returns the references
 * that remain, so 0 shows that nothing else still held the object.
 */
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "d3d9_fixture.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

TEST_F(GfxDeviceTest, ClearFillsTheBackBuffer) {
  ASSERT_EQ(Result::Ok, mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer | kClearStencil, 0xFF336699, 1.0f, 0));
  std::vector<uint32_t> px = ReadBack();
  // The first and the last pixel are opposite corners, so a clear of only part of the buffer
  // shows.
  EXPECT_EQ(0xFF336699u, px.front());
  EXPECT_EQ(0xFF336699u, px.back());
}

TEST_F(GfxDeviceTest, DrawsATriangle) {
  Program* prog = ColorProgram();
  VertexDecl* decl = PositionColorDecl();
  mDevice->SetProgram(prog);
  mDevice->SetVertexDeclaration(decl);
  // Without culling, the order of the corners below does not matter.
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  // One triangle covers the whole target: its slanted edge, where x + y = 2, just touches the
  // corner (1, 1) of the visible square from -1 to 1. Its depth of 0.5 lies in front of the
  // cleared 1.0.
  ColorVertex tri[3] = {{-1, -1, 0.5f, 0xFFFF0000}, {-1, 3, 0.5f, 0xFFFF0000}, {3, -1, 0.5f, 0xFFFF0000}};
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, sizeof(ColorVertex)));
  EXPECT_EQ(0xFFFF0000u, PixelAt(10, 10));
  prog->Release();
  decl->Release();
}

} // namespace
} // namespace vixtest

namespace vixtest {
namespace {

using namespace plat::gfx;

// Run in a fresh process: nothing before main, and no driver, starts video.
TEST(GfxDriver, NothingStartsVideoBeforeTheFirstWindow) {
  // The threadsafe style runs the test program anew for the child instead of only forking, so
  // video started by earlier tests is not carried into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int status = SDL_WasInit(SDL_INIT_VIDEO) ? 1 : 0;
        Driver* d = Driver::Create(32);
        Caps caps{};
        if (d->GetDeviceCaps(0, &caps) != Result::Ok || SDL_WasInit(SDL_INIT_VIDEO)) {
          // Bit 1 means video ran before the driver was made, bit 2 that the query failed or that
          // video was running after it. Only 0 passes.
          status |= 2;
        }
        d->Release();
        std::exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(GfxDriver, ReportsOneAdapterWithHardwareTransform) {
  Driver* d = Driver::Create(32);
  Caps caps{};
  ASSERT_EQ(Result::Ok, d->GetDeviceCaps(0, &caps));
  EXPECT_TRUE(caps.hardwareTransformAndLight);
  EXPECT_GE(caps.vertexShaderVersion, ShaderVersion(1, 1));
  EXPECT_EQ(1u, d->AdapterCount());
  EXPECT_EQ(1u, d->AdapterGroupSize(0));
  // Adapters are numbered from 0, so with one adapter the index 1 is already out of range.
  EXPECT_EQ(Result::InvalidCall, d->GetDeviceCaps(1, &caps));
  d->Release();
}

TEST_F(GfxDeviceTest, DeviceReportsItsCapabilitiesAndPresentation) {
  const Caps& caps = mDevice->GetCaps();
  EXPECT_TRUE(caps.hardwareTransformAndLight);
  EXPECT_EQ(ShaderVersion(3, 0), caps.vertexShaderVersion);
  EXPECT_EQ(4u, caps.numSimultaneousRTs);
  EXPECT_GE(caps.maxTextureWidth, 2048u);
  EXPECT_EQ(kCreateHardwareVertexProcessing, mDevice->BehaviorFlags());
  EXPECT_EQ(kWidth, mParams.backBufferWidth);
  Surface* bb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->GetBackBuffer(0, 0, &bb));
  EXPECT_EQ(kWidth, bb->Width());
  EXPECT_EQ(kHeight, bb->Height());
  EXPECT_EQ(Format::A8R8G8B8, bb->GetFormat());
  // There is one back buffer, number 0. The refused call must leave bb as it was, because bb is
  // released right after it.
  EXPECT_EQ(Result::InvalidCall, mDevice->GetBackBuffer(0, 1, &bb));
  bb->Release();
  Surface* depth = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->GetDepthStencilSurface(&depth));
  EXPECT_EQ(Format::D24S8, depth->GetFormat());
  depth->Release();
}

TEST_F(GfxDeviceTest, SceneBracketsAndPresent) {
  // Scenes neither nest nor end twice: an end without a begin and a second begin are both refused,
  // and the refused begin leaves the open scene to be ended normally.
  EXPECT_EQ(Result::InvalidCall, mDevice->EndScene());
  EXPECT_EQ(Result::Ok, mDevice->BeginScene());
  EXPECT_EQ(Result::InvalidCall, mDevice->BeginScene());
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(Result::Ok, mDevice->EndScene());
  EXPECT_EQ(Result::Ok, mDevice->Present(nullptr, nullptr, nullptr));
  Rect half{0, 0, 32, 24};
  EXPECT_EQ(Result::Ok, mDevice->Present(&half, &half, nullptr));
  // Presenting leaves the back buffer and the states as they were.
  EXPECT_EQ("ff00ff00", Hex(PixelAt(5, 5)));
  FillScreen(0xFF0000FF);
  EXPECT_EQ("ff0000ff", Hex(PixelAt(5, 5)));
}

// Walks the device through its states: lost, then not reset, then working again after a successful
// Reset. While it is lost, Clear still reports Ok, so a caller learns of the loss from Present or
// TestCooperativeLevel.
TEST_F(GfxDeviceTest, LostDeviceSkipsWorkUntilReset) {
  UseColorProgram();
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(3 * sizeof(ColorVertex), kUsageWriteOnly, Pool::Managed, &vb));
  void* mem = nullptr;
  vb->Lock(0, 0, &mem, 0);
  // Covers the whole target, its slanted edge x - y = 2 touching the corner (1, -1). The corners
  // run clockwise on the screen, so Cull::CCW, the default in force after the reset, does not drop
  // it.
  ColorVertex tri[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {3, 1, 0.5f, 0xFFFF0000}, {-1, -3, 0.5f, 0xFFFF0000}};
  std::memcpy(mem, tri, sizeof tri);
  vb->Unlock();
  mDevice->SetRenderState(RenderState::CullMode, Cull::CCW);
  // Moved off its default, so that the 0 read after the reset shows the states were restored.
  mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);

  mDevice->SimulateLost(true);
  EXPECT_EQ(Result::DeviceLost, mDevice->TestCooperativeLevel());
  EXPECT_EQ(Result::Ok, mDevice->Clear(0, nullptr, kClearTarget, 0xFFFFFFFF, 1.0f, 0));
  EXPECT_EQ(Result::DeviceLost, mDevice->Present(nullptr, nullptr, nullptr));
  // A copy, because the size is changed below and mParams should keep the one the device was made
  // with.
  PresentParams p = mParams;
  EXPECT_EQ(Result::DeviceLost, mDevice->Reset(&p)) << "no reset while lost";
  mDevice->SimulateLost(false);
  // The end of the loss alone is not enough: the device asks for a Reset before it reports Ok.
  EXPECT_EQ(Result::DeviceNotReset, mDevice->TestCooperativeLevel());

  p.backBufferWidth = 32;
  p.backBufferHeight = 16;
  ASSERT_EQ(Result::Ok, mDevice->Reset(&p));
  EXPECT_EQ(Result::Ok, mDevice->TestCooperativeLevel());
  EXPECT_EQ(32u, p.backBufferWidth);
  // States are back at their defaults; bindings are gone.
  EXPECT_EQ(static_cast<uint32_t>(Cull::CCW), mDevice->GetRenderState(RenderState::CullMode));
  EXPECT_EQ(0u, mDevice->GetRenderState(RenderState::AlphaBlendEnable));
  EXPECT_EQ(nullptr, mDevice->GetProgram());
  Surface* bb = nullptr;
  // Fetched only after the reset, so no reference to a back buffer is held across it; this one has
  // the new size of 32 by 16.
  mDevice->GetBackBuffer(0, 0, &bb);
  EXPECT_EQ(32u, bb->Width());
  EXPECT_EQ(16u, bb->Height());
  Viewport vp{};
  mDevice->GetViewport(&vp);
  // The viewport follows the new back buffer instead of keeping the old height.
  EXPECT_EQ(16u, vp.height);

  // The buffer made before the loss still draws.
  UseColorProgram();
  // The reset dropped the bindings, so the program and the stream have to be set again; the
  // contents of the managed buffer did not need to be written again.
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitive(Primitive::TriangleList, 0, 1));
  // The last pixel of 32 by 16, close to the corner that the slanted edge runs through: a triangle
  // or viewport of the wrong size would miss it first.
  EXPECT_EQ("ffff0000", Hex(PixelAt(31, 15, bb)));
  EXPECT_EQ(Result::Ok, mDevice->Present(nullptr, nullptr, nullptr));
  bb->Release();
  vb->Release();
}

TEST_F(GfxDeviceTest, DriverErrorIsReportedAndNotReset) {
  mDevice->SimulateDriverError();
  EXPECT_EQ(Result::DriverInternalError, mDevice->TestCooperativeLevel());
  PresentParams p = mParams;
  EXPECT_EQ(Result::DriverInternalError, mDevice->Reset(&p));
  // In the loss test this call leads to DeviceNotReset; after a driver error it changes nothing,
  // so the error outranks the lost state and stays.
  mDevice->SimulateLost(false);
  EXPECT_EQ(Result::DriverInternalError, mDevice->TestCooperativeLevel());
}

TEST_F(GfxDeviceTest, AdditionalSwapChainDrawsAndPresentsToItsWindow) {
  plat::WindowDesc desc;
  desc.caption = "second";
  desc.width = 40;
  desc.height = 30;
  desc.visible = false;
  plat::Window* second = plat::Window::Create(desc);
  ASSERT_NE(nullptr, second);
  PresentParams p;
  // Only the window is given; the back buffer's size is left at its default and comes from the
  // window, 40 by 30.
  p.deviceWindow = second;
  SwapChain* chain = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateAdditionalSwapChain(p, &chain));
  EXPECT_EQ(40u, chain->GetPresentParams().backBufferWidth) << "the window's size when none is given";
  Surface* bb = nullptr;
  ASSERT_EQ(Result::Ok, chain->GetBackBuffer(0, &bb));
  Surface* depth = nullptr;
  // The depth surface is made to the size of the chain's back buffer, since the two are bound
  // together for the draw.
  ASSERT_EQ(Result::Ok, mDevice->CreateDepthStencilSurface(40, 30, Format::D24S8, &depth));
  mDevice->SetRenderTarget(0, bb);
  mDevice->SetDepthStencilSurface(depth);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
  FillScreen(0xFF00FFFF);
  // The last pixel of 40 by 30, which shows that the fill covered the chain's whole buffer.
  EXPECT_EQ("ff00ffff", Hex(PixelAt(39, 29, bb)));
  EXPECT_EQ(Result::Ok, chain->Present(nullptr, nullptr, nullptr));
  // The device's own window is current again.
  Surface* own = nullptr;
  mDevice->GetBackBuffer(0, 0, &own);
  mDevice->SetRenderTarget(0, own);
  // Clears the colour only: the depth surface bound at this point is still the 40 by 30 one made
  // for the chain.
  mDevice->Clear(0, nullptr, kClearTarget, 0xFF123456, 1.0f, 0);
  EXPECT_EQ(Result::Ok, mDevice->Present(nullptr, nullptr, nullptr));
  EXPECT_EQ("ff123456", Hex(PixelAt(1, 1)));
  own->Release();
  depth->Release();
  bb->Release();
  chain->Release();
  // The window goes last, after the chain that presents to it.
  delete second;
}

TEST_F(GfxDeviceTest, ResourcesOutlivingTheDeviceAreEmptyShells) {
  VertexBuffer* vb = nullptr;
  Texture* t = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(64, 0, Pool::Managed, &vb));
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  // Bound when the device goes away: the device has to give up its hold on the texture, or the
  // final Release below would not return 0.
  mDevice->SetTexture(0, t);
  mDevice->Release();
  // The test has used up the fixture's reference, so the pointer must not be used again.
  mDevice = nullptr;
  EXPECT_EQ(nullptr, vb->GetDevice());
  void* mem = nullptr;
  // Locking still works without a device, so code that holds a resource for longer need not check
  // for one first.
  EXPECT_EQ(Result::Ok, vb->Lock(0, 0, &mem, 0));
  EXPECT_EQ(Result::Ok, vb->Unlock());
  LockedRect lr{};
  EXPECT_EQ(Result::Ok, t->LockRect(0, &lr, nullptr, 0));
  EXPECT_EQ(Result::Ok, t->UnlockRect(0));
  EXPECT_EQ(0u, vb->Release());
  EXPECT_EQ(0u, t->Release());
}

// A shell made over shared bytes keeps its share until it is released: a
// read of it never reaches freed memory.
TEST_F(GfxDeviceTest, AnEmptyShellOverSharedBytesKeepsThemUntilReleased) {
  auto bytes = std::make_shared<const uint8_t>(uint8_t(7));
  VertexBuffer* before = nullptr;
  VertexBuffer* shared = nullptr;
  VertexBuffer* after = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(4, 0, Pool::Managed, &before));
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBufferOver(1, 0, bytes, &shared));
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(4, 0, Pool::Managed, &after));
  // Released and made again between two ordinary buffers, so the device has to forget a buffer
  // from the middle of those it made and give its share of the bytes back at once.
  shared->Release();
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBufferOver(1, 0, bytes, &shared));
  mDevice->Release();
  mDevice = nullptr;
  for (VertexBuffer* vb : {before, shared, after})
    EXPECT_EQ(nullptr, vb->GetDevice());
  // One share is the test's own, the other the living shell's. A count of 3 would mean that the
  // released buffer kept its share, 1 that the device's end took the shell's share away.
  EXPECT_EQ(2, bytes.use_count());
  void* mem = nullptr;
  // Locked for reading only, because the bytes are const and shared with their other owner.
  ASSERT_EQ(Result::Ok, shared->Lock(0, 0, &mem, kLockReadOnly));
  EXPECT_EQ(7, *static_cast<const uint8_t*>(mem));
  EXPECT_EQ(Result::Ok, shared->Unlock());
  for (VertexBuffer* vb : {before, shared, after})
    EXPECT_EQ(0u, vb->Release());
  EXPECT_EQ(1, bytes.use_count());
}

TEST(GfxWindow, KeepsItsClassCaptionSizeAndStyle) {
  plat::WindowDesc desc;
  desc.className = "Direct3D";
  desc.caption = "GrixPC";
  desc.width = 320;
  desc.height = 200;
  desc.borderless = true;
  desc.hideCursor = true;
  desc.visible = false;
  plat::Window* w = plat::Window::Create(desc);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ("Direct3D", w->ClassName());
  EXPECT_EQ("GrixPC", w->Caption());
  // The caption is checked twice, in the window object's own record and in SDL's window, since the
  // two could drift apart.
  EXPECT_STREQ("GrixPC", SDL_GetWindowTitle(w->Sdl()));
  EXPECT_EQ(320, w->Width());
  EXPECT_EQ(200, w->Height());
  EXPECT_TRUE(w->IsBorderless());
  EXPECT_NE(0u, SDL_GetWindowFlags(w->Sdl()) & SDL_WINDOW_BORDERLESS);
  EXPECT_NE(0u, SDL_GetWindowFlags(w->Sdl()) & SDL_WINDOW_OPENGL);
  EXPECT_TRUE(w->IsCursorHidden());
  // SDL keeps the cursor's visibility for the whole program, not for each window, so the test
  // shows the cursor again before it ends.
  EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
  w->SetBorderless(false);
  EXPECT_FALSE(w->IsBorderless());
  // Switching to full screen may be refused by a headless display; the window
  // reports what took effect.
  bool on = w->SetFullScreen(true);
  EXPECT_EQ(on, w->IsFullScreen());
  w->SetFullScreen(false);
  EXPECT_FALSE(w->IsFullScreen());
  w->HideCursor(false);
  EXPECT_EQ(SDL_ENABLE, SDL_ShowCursor(SDL_QUERY));
  w->SetCaption("other");
  EXPECT_STREQ("other", SDL_GetWindowTitle(w->Sdl()));
  delete w;
}

// The desktop's size, width first: the headless drivers' one display is
// 1024 by 768; another driver's is its first display's mode.
TEST(GfxWindow, TheDesktopSizeIsTheFirstDisplaysWidthAndHeight) {
  int width = 0, height = 0;
  ASSERT_TRUE(plat::Window::DesktopSize(width, height));
  // Asked after DesktopSize on purpose: SDL names no driver until video is started, so the check
  // for null also shows that DesktopSize started it when nothing had before.
  const char* driver = SDL_GetCurrentVideoDriver();
  ASSERT_NE(driver, nullptr);
  if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
  } else {
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    EXPECT_EQ(width, mode.w) << driver;
    EXPECT_EQ(height, mode.h) << driver;
  }
}

} // namespace
} // namespace vixtest

namespace {

// The presentation interval as a swap interval: immediate never waits, the
// default and one wait for the vertical blank (late frames at once), two to
// four wait that many; headless drivers never wait.
TEST(PresentationInterval, GivesTheSwapInterval) {
  using namespace plat::gfx;
  struct Case {
    uint32_t interval;
    const char* driver;
    int swap;
  };
  // In SDL a swap interval of -1 waits for the vertical blank but lets a late frame through at
  // once. A headless driver's name outweighs the interval asked for, a missing name counts as a
  // driver that can wait, and an interval that is none of the known values gives 0.
  const Case cases[] = {
      {kPresentIntervalImmediate, "x11", 0},  {kPresentIntervalDefault, "x11", -1},
      {kPresentIntervalOne, "wayland", -1},   {kPresentIntervalTwo, "x11", 2},
      {kPresentIntervalThree, "x11", 3},      {kPresentIntervalFour, "x11", 4},
      {kPresentIntervalDefault, "offscreen", 0}, {kPresentIntervalOne, "dummy", 0},
      {kPresentIntervalDefault, nullptr, -1}, {0x40u, "x11", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SwapIntervalFor(c.interval, c.driver), c.swap) << c.interval << " " << (c.driver ? c.driver : "none");
  EXPECT_EQ(PresentParams{}.presentationInterval, kPresentIntervalDefault);
}

// Pacing where the driver cannot wait: one present a period, late presents
// start the count again instead of bunching up.
TEST(PresentationInterval, ThePacerKeepsOnePresentAPeriod) {
  // Due takes the present time in seconds, returns how long to wait and plans the next present one
  // period on. With 0.016 the plan runs 1.000, 1.016, 1.032, 1.048, 1.064: asked at 1.001 it
  // answers 1.016 - 1.001 = 0.015, and at 1.056 it answers 1.064 - 1.056 = 0.008.
  plat::gfx::PresentPacer pacer;
  EXPECT_EQ(pacer.Due(1.0), 0.0); // not pacing
  pacer.SetPeriod(0.016);
  EXPECT_EQ(pacer.Due(1.0), 0.0);            // the first present goes at once
  EXPECT_NEAR(pacer.Due(1.001), 0.015, 1e-9); // a fast frame waits out the period
  EXPECT_NEAR(pacer.Due(1.017), 0.015, 1e-9); // so does the next: planned from when it was due
  EXPECT_NEAR(pacer.Due(1.048), 0.0, 1e-9);   // on time
  EXPECT_NEAR(pacer.Due(1.056), 0.008, 1e-9);
  EXPECT_EQ(pacer.Due(2.0), 0.0);             // late by far: the count starts again
  // The plan now counts from 2.0, not from the missed 1.080, so a second present at the same
  // moment waits a full period; otherwise dozens of overdue presents would go out without a wait.
  EXPECT_NEAR(pacer.Due(2.0), 0.016, 1e-9);
  // A negative period turns pacing off, and Due answers 0 as it did before a period was set.
  pacer.SetPeriod(-1.0);
  EXPECT_EQ(pacer.Due(2.0), 0.0);
}

} // namespace
