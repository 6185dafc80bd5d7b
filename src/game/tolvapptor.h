// The game driver: owner of the game window with its viewport, the window's
// drawing target, the pending scene path and the running scene. `init` runs
// the start-up once; `update` runs one frame. The game's states follow from
// whether a scene runs, the menu manager's pause flag and the scene's end
// flag. WinApptor<TolvApptor> (winapptor.h) adds the platform window.
#pragma once

#include "common/application/gameviewport.h"
#include "common/application/gamewindow.h"
#include "game/displayconfig.h"

#include "vix/kernel/fixed_string.h"
#include "vix/kernel/string_pool.h"

#include <cstdint>

namespace vix {
class ApplicationContext;
}
namespace vix::ent {
class SceneData;
}
namespace vix::lev2 {
class GfxTarget;
}
namespace tolv {
class TolvApplication;
class TolvFileWatcher;
class TolvSceneInst;
} // namespace tolv

class LegalScreens;

// Set by the level-end screen's completion; cleared when the scene has ended.
extern bool gbLevelEndDone;
// The pooled name of the entity carrying the world controller and camera.
extern vix::PoolString gWorldEntityName;
// The loading watcher, made by TolvApptor::init.
extern tolv::TolvFileWatcher* gpLoadingWatcher;

class TolvApptor {
public:
  static constexpr int kMaxPathLength = 128;
  static constexpr int kStartupPauseMs = 2000;
  // The pause of the start-up (kStartupPauseMs); programs that measure the
  // rest of the start-up set it to 0.
  static int siStartupPauseMs;
  using PathString = vix::InlineString<kMaxPathLength>;

  // The window has the configured size; the pending path is the first level
  // (ChooseFirstScene). The context is not used.
  TolvApptor(vix::ApplicationContext* context, int argc, char** argv);
  virtual ~TolvApptor();
  TolvApptor(const TolvApptor&) = delete;
  TolvApptor& operator=(const TolvApptor&) = delete;

  // Creates the window's drawing target and binds the window context.
  virtual void CreateContext() = 0;
  // Work that needs the target, after the preload lists are declared.
  virtual void PostInit() {}
  // Pending platform messages, at the end of every frame.
  virtual void PumpMessages() {}
  // Draws one frame of the window.
  virtual void draw() = 0;

  // The start-up, once after construction.
  void init();
  // One frame.
  void update();
  // Starts the pending level (pushing "Main" first for a menu level).
  void level_select();
  // Reads a scene file and makes it the running scene.
  void StartScene(const char* path);
  // A frame of a scene whose end flag is set.
  void update_endscene();
  // Releases the running scene with the application context it was loaded in.
  void EndScene();
  // A frame of the menu level: focus lost or Escape pauses.
  void update_inmenu();
  // The legal screens, as the start-up shows them (after the pause, before
  // the preload phase); `eachFrame`, when given, runs after every frame of
  // theirs (for tests that press keys at chosen frames).
  using LegalFrameHook = void (*)(const LegalScreens& legal);
  void ShowLegalScreens(LegalFrameHook eachFrame = nullptr);
  // Run after each frame of the legal screens the start-up shows (none when
  // null): a program that plays on a clock of its own steps it there.
  static LegalFrameHook spStartupLegalFrame;
  // The hand-over from one screen to the next (the legal screens ending, a
  // loading phase ending): the presses of every key and button held now are
  // held over, so a press acts only in the screen that was on top when it
  // went down, while what is held reads as it stands (a held direction walks
  // in the next screen's first frame).
  static void HandOverInput();

  bool IsQuit() const { return mbQuit; }
  // The exit status of the quit: 0 for the window closed, 128 plus the
  // signal's number for a quit signal.
  int GetExitCode() const { return miExitCode; }
  tolv::TolvSceneInst* GetScene() const { return mpSceneInst; }
  vix::ent::SceneData* GetSceneData() const { return mpSceneData; }
  vix::lev2::GfxTarget* GetTarget() const { return mpTarget; }
  tolv::TolvVP& GetViewport() { return mWindow.GetViewport(); }
  const char* GetPendingScenePath() const { return mPendingScenePath.c_str(); }
  // The first level: the menu level, or "data://" and argument 2 when
  // argument 1 is "-scene" and that file exists (then true: the legal screens
  // are skipped). A named scene that does not exist or does not fit starts the
  // menu level, with an "ERROR: " line.
  static bool ChooseFirstScene(int argc, char** argv, PathString& path);
  // False, keeping the pending path, for a path longer than it can hold.
  bool SetPendingScenePath(const char* path);
  int32_t GetFrameCount() const { return miFrameCount; }
  int32_t GetNumLevels() const { return miNumLevels; }
  bool IsSkipLegal() const { return mbSkipLegal; }
  // How long the legal screens showed, in seconds (0 when skipped).
  float GetLegalScreensSeconds() const { return mfLegalScreensSeconds; }
  bool IsPausedThisFrame() const { return mbPausedThisFrame; }

protected:
  tolv::TestGfxWindow<tolv::TolvVP> mWindow;
  vix::lev2::GfxTarget* mpTarget = nullptr;
  int32_t miArgc = 0;
  char** mpArgv = nullptr;
  vix::ent::SceneData* mpSceneData = nullptr;
  tolv::TolvSceneInst* mpSceneInst = nullptr;
  PathString mPendingScenePath;
  PathString mScratchPath;
  bool mbSkipLegal = false;
  float mfLegalScreensSeconds = 0.0f;
  int32_t miFrameCount = 0;
  bool mbPausedThisFrame = false;
  bool mbQuit = false;
  int miExitCode = 0;
  int32_t miNumLevels = 0;
  bool mbTempFramePushed = false;
  bool mbSceneEnding = false;
  tolv::TolvApplication* mpApplication = nullptr;

private:
  void PushTempFrame();
  void PopTempFrame();
  void Preload();
};
