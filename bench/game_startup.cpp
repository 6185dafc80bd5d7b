// The game's start-up, headless, from nothing to the first drawn frame of the
// menu level: the driver made with "-scene" naming the menu level (no legal
// screens) on the driver tests' fixture game folder, with the start-up's
// pause set to 0. Baseline: a bare program that makes the same window and
// drawing target, loads the three effects and presents one cleared frame.
//
// Each run is a process of its own (forked before anything touches SDL or
// the engine), since a process makes its device, classes and window once; the
// child reports its times (its thread's CPU time) through a pipe. Counters
// split the time: "setup" (display configuration, classes, application, URL
// bases), "window" (the driver with its window and target), "init" (the
// driver's start-up) and "frame" (the first frame: the menu level read,
// started and drawn); for the baseline "window", "effects" and "frame".
#include "game/gamemain.h"

#include "common/application/tolvapplication.h"

#include "vix/application/app_context.h"
#include "vix/asset/Asset.h"
#include "vix/file/file_env.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/dx/gfxtarget_dx.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/rtti/Class.h"

#include "platform/win32/window.h"

#include "bench_main.h"
#include "../tests/testing/process_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace gametest {
// The folder the build writes the fixture's language files into.
const char* FixtureBuildDir();
} // namespace gametest

namespace {

namespace fs = std::filesystem;
using Clock = vixbench::ThreadCpuClock;

constexpr int kParts = 4;

struct Times {
  double part[kParts] = {};
  bool ok = false;
};

double Since(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

// The fixture's game folder (levels, menus, language files) with the engine's shaders, made
// once in the parent; the settings folder beside it.
const std::string& GameFolder() {
  static vixtest::ProcessFolder made("grix-bench");
  static const std::string folder = [] {
    const fs::path root = made.Path();
    const fs::path source = fs::path(VIX_SOURCE_DIR);
    fs::create_directory_symlink(source / "tests/data/game/levels", root / "levels");
    fs::create_directory_symlink(source / "tests/data/game/menuhud", root / "menuhud");
    fs::create_directory_symlink(source / "data/shaders", root / "shaders");
    fs::create_directory_symlink(fs::path(gametest::FixtureBuildDir()) / "loc", root / "loc");
    fs::create_directories(root / "settings");
    return root.string();
  }();
  return folder;
}

// Runs the body in a child process in the game folder; the body fills the times.
template <typename Body> Times InChild(Body body) {
  int pipeEnds[2];
  Times times;
  const std::string& folder = GameFolder(); // made here, in the parent
  if (::pipe(pipeEnds) != 0)
    return times;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::setenv("APPDATA", (folder + "/settings").c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    Times measured;
    if (::chdir(folder.c_str()) == 0) {
      body(measured);
      measured.ok = true;
    }
    const ssize_t written = ::write(pipeEnds[1], &measured, sizeof measured);
    ::_exit(written == ssize_t(sizeof measured) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  const bool read = ::read(pipeEnds[0], &times, sizeof times) == ssize_t(sizeof times);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  times.ok = read && times.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return times;
}

void Report(benchmark::State& state, const Times& times, const char* const* names) {
  if (!times.ok) {
    state.SkipWithError("the child process failed");
    return;
  }
  double total = 0;
  for (int i = 0; i < kParts && names[i] != nullptr; ++i) {
    total += times.part[i];
    state.counters[names[i]] += times.part[i];
  }
  state.SetIterationTime(total);
}

void Finish(benchmark::State& state) {
  for (auto& counter : state.counters)
    counter.second = benchmark::Counter(counter.second.value / double(state.iterations()));
}

void BM_GameStartup(benchmark::State& state) {
  static const char* const kNames[kParts] = {"setup", "window", "init", "frame"};
  for (auto _ : state) {
    const Times times = InChild([](Times& t) {
      TolvApptor::siStartupPauseMs = 0;
      Clock::time_point mark = Clock::now();
      tolv::LoadDisplayConfig();
      tolv::RegisterGameClasses();
      auto* application = new tolv::TolvApplication;
      vix::AppContextStack::GetRef().SetCurrentApplication(application);
      application->Init(0, nullptr);
      tolv::RegisterGameUrlBases();
      t.part[0] = Since(mark);
      static char arg0[] = "grix", arg1[] = "-scene", arg2[] = "levels/menu/menu.qsx";
      static char* argv[] = {arg0, arg1, arg2, nullptr};
      auto* driver = new WinApptor<TolvApptor>(vix::AppContextStack::GetRef().GetCurrent(), 3, argv,
                                               tolv::giDisplayWidth, tolv::giDisplayHeight);
      t.part[1] = Since(mark);
      driver->init();
      t.part[2] = Since(mark);
      driver->update();
      t.part[3] = Since(mark);
    });
    Report(state, times, kNames);
  }
  Finish(state);
}

void BM_BareWindowBaseline(benchmark::State& state) {
  static const char* const kNames[kParts] = {"window", "effects", "frame", nullptr};
  for (auto _ : state) {
    const Times times = InChild([](Times& t) {
      Clock::time_point mark = Clock::now();
      vix::rtti::Class::InitializeClasses();
      vix::lev2::GfxClassLink();
      vix::SFileDevContext lev2;
      lev2.SetFilesystemBase("./");
      vix::CFileEnv::RegisterUrlBase("lev2://", lev2);
      plat::WindowDesc desc;
      desc.className = "Direct3D";
      desc.caption = "GrixPC";
      desc.width = tolv::kDefaultDisplayWidth;
      desc.height = tolv::kDefaultDisplayHeight;
      desc.borderless = true;
      desc.hideCursor = true;
      plat::Window* native = plat::Window::Create(desc);
      auto* window = new vix::lev2::GfxWindow(0, 0, desc.width, desc.height, "yo");
      auto* ctx = new Win32Ctx(window, native);
      vix::lev2::GfxTarget* target = window->GetContext();
      vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(window);
      t.part[0] = Since(mark);
      for (const char* shader : {"tessorshader://ui", "tessorshader://solid", "tessorshader://basic"})
        vix::asset::LoadAsset<vix::lev2::FxShader>(shader);
      t.part[1] = Since(mark);
      target->BeginFrame();
      target->EndFrame();
      t.part[2] = Since(mark);
      (void)ctx;
    });
    Report(state, times, kNames);
  }
  Finish(state);
}

} // namespace

BENCHMARK(BM_BareWindowBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));
BENCHMARK(BM_GameStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));

BENCHMARK_MAIN();
