// The frame a player waits for in levels 1_1 and 1_7, against its floor.
//
// The game runs as grix runs it: its driver started with "-scene" naming the
// level, in the data folder, in a 640 x 480 window (offscreen), a settings
// folder of its own; on the test programs' game clock (testing/game_clock.h):
// each frame is a thirtieth of a second of the scene's, the system timer's
// and the sound's time (the mixer's output held, each frame's sound mixed on
// the program's thread, so that the cinematics timed by their streams move
// on with the frames), its random draws seeded alike, so that the level
// reaches the same state on any machine and in any run: 1_1, then 1_7
// (reached through the game's own scene change), each at its 150th frame of
// play: its opening cinematic watched through, as a player who does not skip
// it, and the heads-up display shown with no fade. The level then stands
// still (no sound is mixed for a standing frame):
//
// - BM_GameFrame/<level>: the game's frame of that view: the world camera's
//   update (its lists of what is visible) and the window's frame drawn by the
//   driver (the game viewport's world, display and menus, the present), as the
//   driver draws a paused frame; glFinish. Process CPU time: the software
//   rasteriser's threads (LP_NUM_THREADS) are counted.
// - BM_ReplayFrame/<level> (baseline): the same frame as recorded from the
//   game's own OpenGL calls ("bench/data/frames/<level>.glf"), drawn again in
//   plain OpenGL in a context of its own on the same window: the same
//   programs, textures, buffers, clears, buffer writes, draws with the same
//   state, and present, with no engine in between; glFinish. A frame file that
//   does not read prints an "ERROR: " line and the benchmark skips, naming
//   the reason. Counters: "draws", "pixels_shaded" (the fragment shader's
//   invocations over the frame's draws, counted by OpenGL's pipeline
//   statistics; samples passed when the driver has none, as the label says)
//   and "overdraw" (pixels shaded per pixel of the window).
// - BM_PlayFrame/<level>: one whole frame of play (the driver's update: input,
//   menus, display, the scene's update, the draw), the level moving on.
//
// With VIX_FRAME_RECORD set, the program records each level's frame into its
// file under bench/data/frames instead (the files the replay reads).
#include "game/gamemain.h"
#include "game/tolvapptor.h"

#include "common/application/tolvapplication.h"
#include "common/components/camera/CameraComponent.h"
#include "common/menu/hud.h"
#include "common/scene/tolvsceneinst.h"
#include "platform/d3d9/frame_recorder.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/gl_frame.h"
#include "platform/d3d9/gl_frame_replay.h"
#include "vix/application/app_context.h"
#include "vix/mem/memmanager.h"

#include "../tests/testing/game_clock.h"
#include "../tests/testing/process_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSettleFrames = 150;
// Frames a level may take to show play: its change, loading and cinematic.
constexpr int kMostFrames = 3000;

struct Level {
  const char* name;  // as the benchmarks and frame files are named
  const char* scene; // as the game names it
};
constexpr Level kLevels[] = {{"1_1", "levels/1/1/1_1"}, {"1_7", "levels/1/7/1_7"}};

// The game's settings folder, removed when the program ends.
vixtest::ProcessFolder& Settings() {
  static vixtest::ProcessFolder folder("grix-level-frame");
  return folder;
}

// Play shows: no cinematic's letterbox bars, the heads-up display shown and
// no fade.
bool PlayShows() {
  const HUDManager& hud = HUDManager::GetRef();
  return !hud.mbLetterbox && hud.mbShowHud && hud.meFadeMode == HUDManager::EFADE_NONE;
}

std::string FrameFile(const char* level) {
  return std::string(VIX_SOURCE_DIR) + "/bench/data/frames/" + level + ".glf";
}

// The game, started once at the first level; Show moves it on to a level.
class Game {
public:
  static Game& Get() {
    static Game sGame;
    return sGame;
  }

  // Runs the game's frames until the level has run its settling frames.
  bool Show(const Level& level) {
    if (mShown == level.scene) {
      return true;
    }
    // No heap strings here: what is allocated inside a level goes with it.
    char path[128];
    std::snprintf(path, sizeof path, "data://%s.qsx", level.scene);
    for (int frame = 0; frame < 100 && mDriver->GetScene() == nullptr; ++frame)
      Step();
    tolv::TolvSceneInst* running = mDriver->GetScene();
    if (running != nullptr && std::strcmp(path, running->mCurrentScenePath.c_str()) != 0) {
      auto* application = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
      application->GotoScene(vix::AddPooledString(level.scene));
    }
    // The change takes frames (the scene ending, the loading screen, the
    // level's opening cinematic); the level counts its settling frames from
    // the first that shows play.
    int settled = 0;
    for (int frame = 0; frame < kMostFrames && settled < kSettleFrames; ++frame) {
      Step();
      tolv::TolvSceneInst* scene = mDriver->GetScene();
      if (scene != nullptr && !scene->mbEndScene && scene->mCurrentScenePath.c_str() != nullptr &&
          std::strcmp(path, scene->mCurrentScenePath.c_str()) == 0 && (settled > 0 || PlayShows()))
        ++settled;
    }
    if (settled < kSettleFrames) {
      std::printf("ERROR: level_frame: the game did not reach play in %s\n", level.scene);
      return false;
    }
    mShown = level.scene;
    return true;
  }

  // One frame of play.
  void Step() {
    gametest::GameClock::BeforeFrame();
    mDriver->update();
    gametest::GameClock::AfterFrame();
  }

  // The standing level's frame, as the driver draws a paused one.
  void StillFrame() {
    vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
    memory->PushTemp(__FILE__, __LINE__);
    tolv::TolvSceneInst* scene = mDriver->GetScene();
    auto* camera = scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>("world");
    if (camera != nullptr)
      camera->Update(scene);
    mDriver->draw();
    if (camera != nullptr)
      camera->ClearFrameLists();
    memory->PopTemp();
  }

private:
  Game() {
    // A settings folder of the bench's own; the data folder as grix's.
    ::setenv("APPDATA", Settings().Path().c_str(), 1);
    const fs::path data = fs::path(VIX_SOURCE_DIR) / "data";
    if (::chdir(data.c_str()) != 0)
      std::printf("ERROR: level_frame: no data folder %s\n", data.c_str());
    gametest::GameClock::Start(false);
    TolvApptor::siStartupPauseMs = 0;
    static char arg0[] = "grix", arg1[] = "-scene";
    static char arg2[64];
    std::snprintf(arg2, sizeof arg2, "%s.qsx", kLevels[0].scene);
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    mDriver = tolv::StartGame(3, argv);
    gametest::GameClock::Seed();
    vix::GetCurrentMemoryManager()->PushContext(0, __FILE__, __LINE__);
  }

  WinApptor<TolvApptor>* mDriver = nullptr;
  const char* mShown = nullptr; // the scene of the level shown
};

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
    if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), name) == 0)
      return true;
  return false;
}

void BM_GameFrame(benchmark::State& state) {
  const Level& level = kLevels[state.range(0)];
  Game& game = Game::Get();
  if (!game.Show(level)) {
    state.SkipWithError("the game did not reach play in the level");
    return;
  }
  for (auto _ : state) {
    game.StillFrame();
    glFinish();
  }
  state.SetLabel(level.name);
}

void BM_PlayFrame(benchmark::State& state) {
  const Level& level = kLevels[state.range(0)];
  Game& game = Game::Get();
  if (!game.Show(level)) {
    state.SkipWithError("the game did not reach play in the level");
    return;
  }
  for (auto _ : state) {
    game.Step();
    glFinish();
  }
  state.SetLabel(level.name);
}

void BM_ReplayFrame(benchmark::State& state) {
  const Level& level = kLevels[state.range(0)];
  // The game's window is the one the replay draws on.
  if (!Game::Get().Show(level)) {
    state.SkipWithError("the game did not reach play in the level");
    return;
  }
  plat::gfx::GlFrame frame;
  std::string error;
  if (!plat::gfx::ReadGlFrame(FrameFile(level.name), &frame, &error)) {
    std::printf("ERROR: level_frame: %s\n", error.c_str());
    std::fflush(stdout);
    state.SkipWithError(("no recorded frame: " + error).c_str());
    return;
  }
  plat::gfx::GlFrameReplay replay;
  if (!replay.Setup(frame, &error)) {
    std::printf("ERROR: level_frame: %s: %s\n", FrameFile(level.name).c_str(), error.c_str());
    std::fflush(stdout);
    state.SkipWithError(("the recorded frame does not replay: " + error).c_str());
    return;
  }
  replay.Enter();
  // The pixels one frame shades, counted by OpenGL draw by draw over one
  // more frame.
  const bool statistics = HasExtension("GL_ARB_pipeline_statistics_query");
  uint64_t pixels = 0;
  for (uint64_t drawn : replay.DrawFrameCounted(statistics ? GL_FRAGMENT_SHADER_INVOCATIONS : GL_SAMPLES_PASSED))
    pixels += drawn;
  for (auto _ : state) {
    replay.DrawFrame();
    glFinish();
  }
  replay.Leave();
  state.counters["draws"] = double(replay.Draws());
  state.counters["pixels_shaded"] = double(pixels);
  state.counters["overdraw"] = double(pixels) / (double(frame.width) * double(frame.height));
  state.SetLabel(std::string(level.name) + (statistics ? "" : " (samples passed: no pipeline statistics)"));
}

// Records each level's still frame into its file.
int Record() {
  Game& game = Game::Get();
  int failed = 0;
  for (const Level& level : kLevels) {
    if (!game.Show(level))
      return 1;
    game.StillFrame();
    fs::create_directories(fs::path(FrameFile(level.name)).parent_path());
    plat::gfx::FrameRecorder::Arm(FrameFile(level.name));
    game.StillFrame();
    std::string error;
    if (plat::gfx::FrameRecorder::Result(&error)) {
      std::printf("level_frame: recorded %s\n", FrameFile(level.name).c_str());
    } else {
      std::printf("ERROR: level_frame: %s not recorded: %s\n", level.name, error.c_str());
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

} // namespace

// Level by level, in the order the game reaches them: the still frame, its
// replay, then play moves the level on.
#define LEVEL_FRAME(level)                                                                                      \
  BENCHMARK(BM_GameFrame)->Arg(level)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();                   \
  BENCHMARK(BM_ReplayFrame)->Arg(level)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();                 \
  BENCHMARK(BM_PlayFrame)->Arg(level)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()
LEVEL_FRAME(0);
LEVEL_FRAME(1);

// The game's driver and application are never destroyed (as in grix): the
// program ends without the static destructors that would outlive them.
int main(int argc, char** argv) {
  int status = 0;
  if (std::getenv("VIX_FRAME_RECORD") != nullptr) {
    status = Record();
  } else {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  Settings().Remove();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
