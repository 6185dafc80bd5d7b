// Shared pieces of the menu tests: a data folder with the menu file, empty
// texture files, two fonts, the cursor sound bank and English texts; a
// drawing target with a viewport and a renderer that keeps what it draws; an
// audio device that records sounds and pauses; input presses on device 0.
#pragma once

#include "common/application/tolvapplication.h"
#include "common/menu/menumanager.h"
#include "scene_testing.h"
#include "shell_testing.h"
#include "testing/silent_renderer.h"
#include "testing/temp_folder.h"

#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace menutest {

// The font fixtures: every character from 32 to 126 one 8 x 16 glyph; the
// decorative font advances 10 with lines of 20, the plain one 12 and 24.
constexpr float kDecorativeAdvance = 10.0f;
constexpr float kDecorativeLine = 20.0f;
constexpr float kPlainAdvance = 12.0f;
constexpr float kPlainLine = 24.0f;

// Writes the data folder once and serves it as "data://": the menu file, an
// empty file for every texture (the null loader target loads any file), the
// fonts, the cursor bank and the English language with the texts
// "text <key>" for keys 0 to 47 (21 "Choose", 28 "Carry on", 15 "Empty",
// 16 "Slot", 19 "Locked", 20 "World"). Texture pages are 256 texels square.
void PrepareMenuData();
// The full name of a file under the served folder.
std::string DataFile(const std::string& name);
// Writes the bytes under the served folder.
void WriteDataFile(const std::string& name, const std::string& bytes);

// A dummy target whose viewport is 640 x 480.
class ViewportTarget : public vix::lev2::GfxTargetDummy {
public:
  ViewportTarget() { SetViewport(0, 0, 640, 480); }
  void SetViewport(int x, int y, int w, int h) override {
    miVPX = x;
    miVPY = y;
    miVPW = w;
    miVPH = h;
  }
};

// Keeps a copy of each glyph renderable it draws, in the order they were queued.
class GlyphRecorder : public vixtest::SilentRenderer {
public:
  using SilentRenderer::SilentRenderer;
  void RenderGlyphs(const vix::lev2::CGlyphsRenderable& r) const override { drawn.insert(drawn.begin(), r); }
  // Draws the queue and answers what it drew.
  std::vector<vix::lev2::CGlyphsRenderable>& Flush() {
    drawn.clear();
    DrawQueue();
    return drawn;
  }
  mutable std::vector<vix::lev2::CGlyphsRenderable> drawn;
};

// Records the sounds played (program and the menu flag), pause changes and
// updates.
class SoundRecorder : public vix::lev2::AudioDeviceNULL {
public:
  void DoPlaySound(vix::lev2::AudioInstrumentPlayback* playback) override;
  void SetPauseState(bool pause) override { mPauses.push_back(pause); }
  void Update(float dt) override { mUpdates.push_back(dt); }
  std::vector<std::string> mSounds;
  std::vector<bool> mMenuFlags;
  std::vector<bool> mPauses;
  std::vector<float> mUpdates;
};

// Presses the triggers on input device 0 (their pressed edge this frame);
// Release lets them go without leaving an edge.
void Press(const std::vector<int>& triggers);
void Release();

// The menus started as the game starts them, from the fixture file, with the
// recording device, a game application made current (profiles file under a
// temporary folder) and a loaded scene for scene changes. Torn down again:
// menus dropped, device and application put back.
class MenuTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // One frame: the triggers pressed, the manager updated, then released.
  void Frame(const std::vector<int>& triggers);
  std::vector<std::string> StackNames() const;
  tolv::TolvGameProfile& Profile(int i) { return mApp.GetProfile(unsigned(i)); }
  std::string NextScene() const;
  tolv::Menu* Page(const char* name) { return MenuManager::FindMenu(vix::AddPooledString(name)); }
  // The manager drawn into the recorder.
  std::vector<vix::lev2::CGlyphsRenderable>& DrawMenus();

  vixtest::TempFolder mTemp;
  shelltest::ScopedEnv mAppData{"APPDATA", mTemp.Path()};
  tolv::TolvApplication mApp;
  shelltest::LoadedScene mScene;
  SoundRecorder* mpSound = nullptr;
  vix::lev2::AudioDevice* mpSavedDevice = nullptr;
  ViewportTarget mTarget;
  GlyphRecorder mRenderer{&mTarget};
  // What the item callbacks were given, in order.
  static std::vector<std::string> sActions;
};

// The texts of the glyph renderables' quads are not kept: tests compare
// positions, so these read the first vertex of a quad.
inline const vix::lev2::SVtxV12C4T8& Corner(const vix::lev2::CGlyphsRenderable& r, int quad, int corner) {
  return r.mVerts[quad * 4 + corner];
}

} // namespace menutest
