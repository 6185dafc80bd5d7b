// The loading watcher and the legal screens, on the window's target with a
// clock the test moves: loading frames drawn from inside file reads at most
// 30 a second and never inside another frame, the image sequence, the dark
// frame of a failed read; the legal screens' states and timing, skips by key
// and the final fade.
#include "menu_testing.h"
#include "render_testing.h"
#include "testing/death.h"
#include "testing/null_loader.h"
#include "testing/served_folder.h"

#include "common/application/loadingscreen.h"
#include "common/application/loadingscreen_legal.h"
#include "common/menu/menumanager.h"

#include "vix/file/file.h"
#include "vix/file/file_dev.h"
#include "vix/file/file_env.h"
#include "vix/kernel/system_timer.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"
#include "vix/lev2/ui/ui.h"

#include "platform/d3d9/gl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using rendertest::Channel;
using rendertest::WindowPixel;

uint32_t gTicks = 0;
uint32_t TestTicks() { return gTicks; }

// A legal logo as the game's are: a 640 x 480 image (red, with a blue
// 32-pixel square in its bottom-right corner) in the top-left of a
// 1024 x 512 texture whose rest is green.
constexpr int kLogoW = 1024, kLogoH = 512;
std::vector<uint32_t> LogoTexels() {
  std::vector<uint32_t> texels(size_t(kLogoW) * kLogoH, 0xFF00FF00u);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      texels[size_t(y) * kLogoW + x] = x >= 608 && y >= 448 ? 0xFF0000FFu : 0xFFFF0000u;
  return texels;
}

// The loading images 01 to 10 (1 x 1, image n has red n * 20), the gears and
// a legal logo (above) and the controls screen (green), once.
void WriteLoadingTextures() {
  static const bool sWritten = [] {
    for (int n = 1; n <= 10; ++n) {
      char name[64];
      std::snprintf(name, sizeof(name), "menuhud/textures/loading/loadingscrn_%02d.tga", n);
      rendertest::WriteTga(name, 1, 1, {0xFF000000u | (uint32_t(n * 20) << 16)});
    }
    for (int g = 0; g < 3; ++g)
      rendertest::WriteTga("menuhud/textures/loader_gear" + std::to_string(g) + ".tga", 1, 1, {0xFF0000FFu});
    rendertest::WriteTga("menuhud/textures/legal/logo_a.tga", kLogoW, kLogoH, LogoTexels());
    rendertest::WriteTga("menuhud/textures/legal/controls_pc.tga", 1, 1, {0xFF00FF00u});
    // The sting: what the file holds is not read by the recording device.
    vixtest::ServedDataFolder().Write("audio/streams/legal/logos.wav", std::string("RIFF"));
    return true;
  }();
  (void)sWritten;
}

// The window's target with the English texts, the test clock at 10 s and no
// menu font.
class LoadingTest : public rendertest::DxTest {
protected:
  void SetUp() override {
    menutest::PrepareMenuData(); // the English texts
    DxTest::SetUp();
    WriteLoadingTextures();
    gTicks = 10000;
    vix::SetTimerTickSource(TestTicks);
    mpSavedFont = MenuManager::GetCurrentFont();
    MenuManager::SetCurrentFont(nullptr);
  }
  void TearDown() override {
    vix::SetTimerTickSource(nullptr);
    MenuManager::SetCurrentFont(mpSavedFont);
    DxTest::TearDown();
  }
  MenuFont* mpSavedFont = nullptr;
};

using LoadingWatcher = LoadingTest;

TEST_F(LoadingWatcher, LoadingImagesFollowEachOtherFrom01To10AndAgain) {
  tolv::TolvFileWatcher watcher(target);
  tolv::TolvFileWatcher::SetImageCounter(0);
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    watcher.Begin();
    ASSERT_NE(watcher.GetLoadingImage(), nullptr) << i;
    const std::string name = watcher.GetLoadingImage()->GetName().c_str();
    names.push_back(name.substr(name.size() - 2));
    watcher.End();
    EXPECT_EQ(watcher.GetLoadingImage(), nullptr);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "01", "02"}));
  EXPECT_EQ(tolv::TolvFileWatcher::GetImageCounter(), 12);
}

// A file read in small pieces while the clock moves 1 ms a piece, over one
// second: the watcher installed on the default device draws from inside the
// reads, never twice within 1/30 s, and nothing in the first 1/30 s after
// the file opened.
TEST_F(LoadingWatcher, ReadsOverOneSecondDrawAtMost31Frames) {
  const std::string bytes(4000, 'x');
  vixtest::ServedDataFolder().Write("viewport/slow.bin", bytes);
  tolv::TolvFileWatcher watcher(target);
  watcher.LoadGears();
  watcher.Begin();
  watcher.DrawFrame(0); // the target's first frame reads its debug font
  watcher.mbEnable = true;
  vix::CFileDev* device = vix::CFileEnv::GetRef().GetDefaultDevice();
  vix::FileProgressWatcher* saved = device->GetProgressWatcher();
  device->SetProgressWatcher(&watcher);
  std::vector<int> framesAt;
  {
    vix::CFile file("data://viewport/slow.bin", vix::EFM_READ);
    ASSERT_TRUE(file.IsOpen());
    char piece[4];
    for (int ms = 1; ms <= 1000; ++ms) {
      gTicks += 1;
      const int before = watcher.GetFramesDrawn();
      ASSERT_EQ(file.Read(piece, 4), vix::EFEC_FILE_OK);
      if (watcher.GetFramesDrawn() != before)
        framesAt.push_back(ms);
    }
  }
  device->SetProgressWatcher(saved);
  watcher.End();
  EXPECT_EQ(watcher.GetTotalBytes(), 4000);
  ASSERT_FALSE(framesAt.empty());
  EXPECT_LE(framesAt.size(), 31u);
  EXPECT_GE(framesAt.size(), 25u);
  EXPECT_GE(framesAt[0], 34); // 1/30 s after the open
  for (size_t i = 1; i < framesAt.size(); ++i)
    EXPECT_GE(framesAt[i] - framesAt[i - 1], 34) << i;
  EXPECT_EQ(watcher.GetFramesRefused(), 0);
}

TEST_F(LoadingWatcher, ADisabledWatcherCountsBytesAndDrawsNothing) {
  tolv::TolvFileWatcher watcher(target);
  vix::CFile file;
  watcher.OnFileOpened(file);
  gTicks += 500;
  watcher.OnFileRead(file, 100);
  watcher.OnFileRead(file, 20);
  EXPECT_EQ(watcher.GetTotalBytes(), 120);
  EXPECT_EQ(watcher.GetFramesDrawn(), 0);
}

// A widget whose draw reads: the read comes while the window's frame is being
// drawn, so the watcher begins no frame of its own.
class ReadingWidget : public vix::lev2::CUIWidget {
public:
  explicit ReadingWidget(tolv::TolvFileWatcher& watcher) : CUIWidget("reader", 0, 0, 8, 8), mWatcher(watcher) {}
  void draw(vix::lev2::GfxTarget*) override {
    gTicks += 100;
    vix::CFile file;
    mWatcher.OnFileRead(file, 10);
  }
  tolv::TolvFileWatcher& mWatcher;
};

TEST_F(LoadingWatcher, AReadInsideAFrameDrawsNoFrameOfItsOwn) {
  tolv::TolvFileWatcher watcher(target);
  watcher.Begin();
  watcher.mbEnable = true;
  ReadingWidget widget(watcher);
  window->SetRootWidget(&widget);
  target->Draw();
  window->SetRootWidget(nullptr);
  EXPECT_EQ(watcher.GetFramesRefused(), 1);
  EXPECT_EQ(watcher.GetFramesDrawn(), 0);
  EXPECT_EQ(watcher.GetTotalBytes(), 10);
  EXPECT_EQ(target->GetMStackDepth(), 0);
  EXPECT_EQ(target->GetModColorStackDepth(), 0);
  // Outside a frame the same read draws.
  gTicks += 100;
  vix::CFile file;
  watcher.OnFileRead(file, 10);
  EXPECT_EQ(watcher.GetFramesDrawn(), 1);
  watcher.End();
}

// The loading image fills the window, the first gear turns around (W - 72,
// H - 72); a gear without its texture is drawn untextured, white. A failed
// read shows the image darkened and no gears.
TEST_F(LoadingWatcher, AFailedReadDarkensTheLoadingImage) {
  tolv::TolvFileWatcher watcher(target);
  tolv::TolvFileWatcher::SetImageCounter(9); // image 10: red 200
  watcher.Begin();
  ASSERT_NE(watcher.GetLoadingImage(), nullptr);
  // The read-back sees the frame before the last presented one: each frame
  // is drawn twice.
  auto frame = [&](int bytes) {
    watcher.DrawFrame(bytes);
    watcher.DrawFrame(bytes);
    return std::pair<uint32_t, uint32_t>(WindowPixel(target, 60, 44),
                                         WindowPixel(target, target->GetW() - 72, target->GetH() - 72));
  };
  const auto [shown, untextured] = frame(512);
  watcher.LoadGears();
  ASSERT_NE(watcher.GetGear(0), nullptr);
  const auto [shownAgain, gear] = frame(512);
  const auto [dark, darkUnderGear] = frame(-1);
  watcher.End();
  EXPECT_NEAR(Channel(shown, 16), 200, 3) << std::hex << shown;
  EXPECT_EQ(Channel(shown, 8), 0) << std::hex << shown;
  EXPECT_EQ(untextured, 0xFFFFFFFFu) << std::hex << untextured;
  EXPECT_EQ(gear, 0xFF0000FFu) << std::hex << gear;
  EXPECT_NEAR(Channel(dark, 16), 200 * 0x22 / 255, 3) << std::hex << dark;
  EXPECT_EQ(Channel(dark, 8), 0) << std::hex << dark;
  EXPECT_EQ(darkUnderGear, dark) << std::hex << darkUnderGear;
  EXPECT_EQ(watcher.GetFramesDrawn(), 6);
  (void)shownAgain;
}

// Gear corners: corner i at the centre plus the half-diagonal times
// (sin, cos) of the angle plus i quarter turns; corners 0 1 2, 0 2 3.
TEST(LoadingGears, AGearQuadIsASquareTurnedByItsAngle) {
  vix::lev2::DynamicVertexBuffer<vix::lev2::SVtxV12C4T8> vb(6, 0, vix::lev2::EPRIM_TRIANGLES);
  std::vector<vix::lev2::SVtxV12C4T8> storage(6);
  vb.mpVertices = storage.data();
  tolv::DrawGearQuad(vb, 100.0f, 50.0f, 10.0f, 0.5f);
  ASSERT_EQ(vb.GetNumVertices(), 6);
  const int corner[6] = {0, 1, 2, 0, 2, 3};
  const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    const float a = 0.5f + float(corner[i]) * 1.5707964f;
    EXPECT_NEAR(storage[i].mX, 100.0f + 10.0f * std::sin(a), 1e-4f) << i;
    EXPECT_NEAR(storage[i].mY, 50.0f + 10.0f * std::cos(a), 1e-4f) << i;
    EXPECT_FLOAT_EQ(storage[i].mZ, 0.5f);
    EXPECT_EQ(storage[i].mU, u[corner[i]]);
    EXPECT_EQ(storage[i].mV, v[corner[i]]);
    EXPECT_EQ(storage[i].mColor, 0xFFFFFFFFu);
  }
}

// The keyboard's Enter key, as the window system delivers it.
void SendEnter(bool down) {
  vix::lev2::CInputManager::GetRef();
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&event);
}

// Records the streams the legal screens start and stop; a stream lasts three
// seconds. One device for the program's run, as the stream asset is loaded
// once through the device current then.
class StreamRecorder : public vix::lev2::AudioDeviceNULL {
public:
  vix::lev2::AudioStreamHandle DoPlayStream(vix::lev2::AudioStream* stream) override {
    mPlayed.push_back(stream);
    mpLast = AudioDeviceNULL::DoPlayStream(stream);
    return mpLast;
  }
  void DoStopStream(vix::lev2::AudioStreamHandle handle) override {
    mStopped.push_back(handle);
    AudioDeviceNULL::DoStopStream(handle);
  }
  float GetStreamLength(vix::lev2::AudioStream*) override { return 3.0f; }
  std::vector<vix::lev2::AudioStream*> mPlayed;
  std::vector<vix::lev2::AudioStreamHandle> mStopped;
  vix::lev2::AudioStreamHandle mpLast = nullptr;
};

StreamRecorder& Streams() {
  static StreamRecorder* sRecorder = new StreamRecorder;
  return *sRecorder;
}

class LegalScreensTest : public LoadingTest {
protected:
  void SetUp() override {
    LoadingTest::SetUp();
    LegalScreens::RestartClock();
    mpSavedDevice = vix::lev2::AudioDevice::ReplaceDevice(&Streams());
    Streams().mPlayed.clear();
    Streams().mStopped.clear();
  }
  // The keyboard device sees Enter up again, and no edge is left over for
  // the next test.
  void TearDown() override {
    SendEnter(false);
    vix::lev2::CInputManager::GetRef().Poll();
    vix::lev2::CInputManager::GetRef().GetInputDevice(0)->RefInputState().ClearEdges();
    legal.reset();
    vix::lev2::AudioDevice::ReplaceDevice(mpSavedDevice);
    LoadingTest::TearDown();
  }
  vix::lev2::AudioDevice* mpSavedDevice = nullptr;
  // Moves the clock and updates; with `press`, Enter goes down before the
  // update and up after it.
  void Step(float seconds, bool press = false) {
    gTicks += uint32_t(std::lround(seconds * 1000.0f));
    if (press)
      SendEnter(true);
    legal->Update();
    if (press) {
      SendEnter(false);
      legal->Update(); // the release: no edge, no time
    }
  }
  std::unique_ptr<LegalScreens> legal;
};

TEST_F(LegalScreensTest, TheFourScreensAreTheLogosAndTheControls) {
  legal = std::make_unique<LegalScreens>(target);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEIN);
  EXPECT_EQ(legal->GetCurrentIndex(), 0);
  EXPECT_EQ(legal->GetNextIndex(), -2);
  const auto& entries = legal->GetEntries();
  ASSERT_EQ(entries.size(), 4u);
  struct Row {
    float min, max;
    int timeout, button;
    bool texture, overlay;
  };
  // Only the first logo and the controls screen have files here.
  const Row rows[4] = {{0.5f, 5.0f, 1, 1, true, false},
                       {0.5f, 5.0f, 2, 2, false, false},
                       {0.5f, 5.0f, 3, 3, false, false},
                       {0.0f, 60.0f, -1, -1, true, true}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].mfMinTime, rows[i].min) << i;
    EXPECT_EQ(entries[i].mfMaxTime, rows[i].max) << i;
    EXPECT_EQ(entries[i].miNextOnTimeout, rows[i].timeout) << i;
    EXPECT_EQ(entries[i].miNextOnButton, rows[i].button) << i;
    EXPECT_EQ(entries[i].mfWidth, 640.0f);
    EXPECT_EQ(entries[i].mfHeight, 480.0f);
    EXPECT_EQ(entries[i].mpTexture != nullptr, rows[i].texture) << i;
    EXPECT_EQ(entries[i].mpOverlay != nullptr, rows[i].overlay) << i;
  }
}

// The whole sequence against the clock: fades of 0.5 s, the blank gap of
// 0.2 s, a press too early, a press after the minimum, timeouts of 5 s and
// 60 s, and the final fade to black over 0.55 s.
TEST_F(LegalScreensTest, TheSequenceFollowsTheClockAndTheKeys) {
  legal = std::make_unique<LegalScreens>(target);
  Step(0.0f); // reads the clock
  Step(0.25f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEIN);
  EXPECT_NEAR(legal->GetModColor().w, 0.5f, 0.01f);
  Step(0.25f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  EXPECT_EQ(legal->GetModColor().w, 1.0f);
  Step(0.3f, true); // before the minimum of 0.5 s: ignored
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  Step(0.3f, true);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEOUT);
  EXPECT_EQ(legal->GetNextIndex(), 1);
  Step(0.25f);
  EXPECT_NEAR(legal->GetModColor().w, 0.5f, 0.01f);
  Step(0.25f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_GAP);
  EXPECT_EQ(legal->GetModColor().w, 0.0f);
  Step(0.2f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_GAP);
  Step(0.01f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEIN);
  EXPECT_EQ(legal->GetCurrentIndex(), 1);
  Step(0.5f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  Step(4.99f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING); // not beyond 5 s yet
  Step(0.02f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEOUT);
  EXPECT_EQ(legal->GetNextIndex(), 2);
  for (float s : {0.5f, 0.21f, 0.5f, 5.01f, 0.5f, 0.21f, 0.5f})
    Step(s);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  EXPECT_EQ(legal->GetCurrentIndex(), 3);
  Step(59.99f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  Step(0.02f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEOUT);
  EXPECT_EQ(legal->GetNextIndex(), -1);
  Step(0.5f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FINALFADE);
  Step(0.25f);
  EXPECT_NEAR(legal->GetBackgroundColor().x, 0.5f, 0.01f);
  Step(0.29f);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FINALFADE);
  Step(0.01f);
  EXPECT_TRUE(legal->IsDone());
  EXPECT_EQ(legal->GetBackgroundColor(), vix::TVector4<float>(0, 0, 0, 1));
}

// The controls screen has no minimum: a key skips it at once and the
// sequence ends after the final fade.
TEST_F(LegalScreensTest, TheControlsScreenEndsTheSequenceOnAKey) {
  legal = std::make_unique<LegalScreens>(target);
  for (int i = 0; i < 3; ++i) {
    Step(0.0f);
    Step(0.5f); // faded in
    Step(0.0f); // input is read while a screen shows: the last release
    Step(0.6f, true);
    Step(0.5f); // faded out
    Step(0.21f);
    EXPECT_EQ(legal->GetCurrentIndex(), i + 1);
  }
  Step(0.5f);
  Step(0.0f);
  ASSERT_EQ(legal->GetState(), LegalScreens::ESTATE_SHOWING);
  Step(0.0f, true);
  EXPECT_EQ(legal->GetState(), LegalScreens::ESTATE_FADEOUT);
  EXPECT_EQ(legal->GetNextIndex(), -1);
}

// The screens have a sound of their own: the sting starts with the first
// logo's fade-in.
TEST_F(LegalScreensTest, TheStingStartsWithTheFirstLogo) {
  legal = std::make_unique<LegalScreens>(target);
  ASSERT_EQ(Streams().mPlayed.size(), 1u);
  ASSERT_NE(Streams().mPlayed[0], nullptr);
  EXPECT_STREQ(Streams().mPlayed[0]->GetName().c_str(), LegalScreens::kSoundStream);
  EXPECT_NE(Streams().mpLast, nullptr);
}

// Screens left while the sting sounds stop it (the mixer ramps it out);
// screens that end after it has played out leave its playback alone, which
// the device may have given to another stream by then.
TEST_F(LegalScreensTest, TheStingIsStoppedOnlyWhileItSounds) {
  legal = std::make_unique<LegalScreens>(target);
  Step(0.0f);
  Step(1.0f);
  legal.reset();
  ASSERT_EQ(Streams().mStopped.size(), 1u);
  EXPECT_EQ(Streams().mStopped[0], Streams().mpLast);

  Streams().mStopped.clear();
  LegalScreens::RestartClock();
  legal = std::make_unique<LegalScreens>(target);
  Step(0.0f);
  for (int i = 0; i < 4 && legal->GetState() != LegalScreens::ESTATE_DONE; ++i) {
    Step(0.5f);  // faded in
    Step(61.0f); // past the screen's time
    Step(0.5f);  // faded out
    Step(0.21f);
  }
  Step(0.6f);
  ASSERT_EQ(legal->GetState(), LegalScreens::ESTATE_DONE);
  legal.reset();
  EXPECT_TRUE(Streams().mStopped.empty());
}

// Frames of the first logo: its image over the white background, faded in
// by the modulation colour's alpha; the final fade's background greys.
TEST_F(LegalScreensTest, FramesShowTheLogoFadingInOverTheBackground) {
  legal = std::make_unique<LegalScreens>(target);
  // The read-back sees the frame before the last presented one: each frame
  // is drawn twice at the same time.
  legal->Draw(); // reads the clock; the background becomes the clear colour
  gTicks += 250;
  legal->Draw();
  legal->Draw();
  const uint32_t half = WindowPixel(target, 320, 240);
  gTicks += 300;
  legal->Draw(); // shown from now on
  legal->Draw();
  legal->Draw();
  const uint32_t full = WindowPixel(target, 320, 240);
  EXPECT_EQ(Channel(half, 16), 255) << std::hex << half;
  EXPECT_NEAR(Channel(half, 8), 128, 8) << std::hex << half;
  EXPECT_EQ(full, 0xFFFF0000u) << std::hex << full;
}

// The pixel the window itself shows, rows from the top: its surface read
// right after a present (headless, the surface keeps what was copied into
// it). The device's reading framebuffer is put back.
uint32_t ShownPixel(int x, int y, int windowH) {
  GLint savedFramebuffer = 0, savedBuffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_READ_BUFFER, &savedBuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  uint8_t rgba[4] = {};
  glReadPixels(x, windowH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(savedFramebuffer));
  glReadBuffer(GLenum(savedBuffer));
  return 0xFF000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]);
}

// The window shows the logo at its pixel size, whole. The window asked for
// full screen, which the window system reports at once as the desktop's
// size while nothing enlarges the window (headless here, or an X server
// without a window manager): copied over that reported size, the image came
// out magnified and cut at the right and bottom.
TEST_F(LegalScreensTest, TheWindowShowsTheWholeLogoAtItsPixelSize) {
  // The test window is hidden, and a hidden window's full screen waits for
  // it to show: shown, it takes full screen again; hidden again afterwards,
  // it is back to its own size.
  struct ShownFullScreen {
    explicit ShownFullScreen(plat::Window* window) : mWindow(window) {
      mWindow->Show(true);
      mWindow->SetFullScreen(false);
      mWindow->SetFullScreen(true);
    }
    ~ShownFullScreen() { mWindow->Show(false); }
    plat::Window* mWindow;
  } shown(rendertest::ShellDxWindow().ctx->mWindow);
  legal = std::make_unique<LegalScreens>(target);
  legal->Draw(); // reads the clock
  gTicks += 600;
  legal->Draw(); // faded in
  const int w = target->GetW(), h = target->GetH();
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  struct Probe {
    int x, y;
    uint32_t shown;
  };
  const Probe probes[] = {{4, 4, 0xFFFF0000u},       {600, 440, 0xFFFF0000u}, {612, 452, 0xFF0000FFu},
                          {w - 2, h - 2, 0xFF0000FFu}, {4, h - 2, 0xFFFF0000u},  {w - 2, 4, 0xFFFF0000u}};
  for (const Probe& probe : probes)
    EXPECT_EQ(ShownPixel(probe.x, probe.y, h), probe.shown) << probe.x << ", " << probe.y;
}

TEST_F(LegalScreensTest, AnUnknownStateStops) {
  legal = std::make_unique<LegalScreens>(target);
  legal->SetState(6);
  EXPECT_DEATH(legal->Update(), vixtest::AssertCondition("0"));
}

} // namespace
