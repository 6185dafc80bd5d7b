// Loading a level of the sample world headless: level 1_1 from its scene file
// to its first updated frame, in the phases the game's scene start takes
// ("read" the scene file into its description, "compose" the entities,
// "link" and "start" them with their activation, "frame" the first update).
// Baseline in the same run: plain reads (std::ifstream) of the files the
// start opened through the file layer, but for those the object reader opens
// itself (the scene file, the navigation mesh), and of the files of the audio
// streams it loaded (the mixer reads those itself: of a WAV file, every chunk
// but its samples, which it reads when the stream first plays; an MP3 file
// whole), plus the object reader on the scene file; cold against cold and warm
// against warm. The first start
// in the program is cold (no asset of the level loaded yet) and is compared
// with reads of every file it opened; the later starts are warm (the model,
// texture, clip and stream assets stay in their asset sets, as they stay
// loaded in the game once preloaded) and their mean is compared with the
// mean of each one's reads (a warm start still reads the voice-over streams
// the world's start draws for the first time). The start runs before its
// baseline to record the lists; run alone, the baseline reads every file of
// the level's folders (cold) and the scene file (warm) instead.
//
// Stress levels made here (1,000, 10,000 and 100,000 placed entities over ten
// archetypes of walkers on the 1_0 mesh, a world entity with its default
// components) are started the same way; each size reports its phases and
// its frame per entity ("*_per_entity_us"), so that the three sizes show the
// growth of every cost. The frame is measured against the same component
// updates the frame makes (the families walked whole, the world camera's
// selection, its far list), called with DoUpdate in a plain loop inside the
// same temporary state. Its frame as the game shows it, the scene's update
// and then the window's frame drawn through the game viewport at 640 x 480
// (offscreen) with the world camera over the field, is measured against the
// same component updates in a plain loop (the world camera's among them,
// which sorts out what it shows) and then the models of the drawables the
// camera shows drawn in hand-written OpenGL inside the same frame of the
// window (its clear and present): one program (the model's world, view and
// projection, a head light's Lambert term, the diffuse texture), and for each
// cluster of each shown model its vertex buffer, three attribute pointers
// and an indexed draw per primitive group (no scene update, no queue, no
// menus or display).
//
// Every time is the calling thread's CPU time.
#include "bench_main.h"
#include "gfx/dx_window.h"

#include "common/application/gameviewport.h"
#include "common/application/tolvapplication.h"
#include "common/components/camera/CameraComponent.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/component.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "pkg/ent/scene.h"
#include "vix/Localization/LocalizationManager.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/buffer.h"
#include "platform/d3d9/texture.h"
#include "vix/application/app_context.h"
#include "vix/asset/AssetSet.h"
#include "vix/asset/FileAsset.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/file/file.h"
#include "vix/file/file_dev.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxvtxbuf.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
std::string DataFolder() { return std::string(VIX_SOURCE_DIR) + "/data/"; }

// The calling thread's CPU time (see vixbench::ThreadSeconds).
struct Clock {
  using time_point = double;
  static double now() { return vixbench::ThreadSeconds(); }
};

double Since(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = now - mark;
  mark = now;
  return seconds;
}

// The 640 x 480 headless window, made once.
vixtest::DxWindow& Window() {
  static vixtest::DxWindow sWindow = [] {
    // The rasteriser takes a 64 KiB block from the C heap for every draw and
    // gives it back: with the heap's thresholds left to adapt, the heap's top
    // can go back to the kernel and be faulted in again draw after draw, a
    // cost that swings with the machine's load. Fixed thresholds keep the
    // frames and their baselines in the same mode.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
    return vixtest::MakeDxWindow(640, 480, "level load");
  }();
  return sWindow;
}

// The engine as the game sets it up, once: the headless window over the data
// folder, English, and the game's application object made current.
tolv::TolvApplication* Engine() {
  static tolv::TolvApplication* sApplication = [] {
    vixtest::UseEngineShaders(Window().window, DataFolder());
    vix::SFileDevContext data;
    data.SetFilesystemBase(DataFolder());
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    vix::CFileEnv::RegisterUrlBase("lev2://", data);
    vix::AddPooledString("data://loc/source");
    vix::LocalizationManager::Instance().Init("en");
    auto* application = new tolv::TolvApplication;
    vix::AppContextStack::GetRef().SetCurrentApplication(application);
    application->Init(0, nullptr);
    return application;
  }();
  return sApplication;
}

// The game scene with the base start's steps timed one by one.
class TimedScene : public tolv::TolvSceneInst {
public:
  using TolvSceneInst::TolvSceneInst;
  void OnStart() override {
    Clock::time_point mark = Clock::now();
    OnBeginStart();
    ComposeEntities();
    compose = Since(mark);
    LinkEntities();
    link = Since(mark);
    StartEntities();
    for (const auto& item : GetEntities())
      ActivateEntity(item.second);
    start = Since(mark);
  }
  double compose = 0, link = 0, start = 0;
};

// A started level and its phases' times.
struct Started {
  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<TimedScene> scene;
  double read = 0, compose = 0, link = 0, start = 0, frame = 0;
};

void Start(Started& level, const std::string& path) {
  tolv::TolvApplication* application = Engine();
  Clock::time_point mark = Clock::now();
  level.data.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(path.c_str())));
  level.data->SetSceneArchetypesPrepared();
  level.read = Since(mark);
  level.scene = std::make_unique<TimedScene>(level.data.get());
  application->mpSceneInst = level.scene.get();
  level.scene->mCurrentScenePath = vix::AddPooledString(path.c_str());
  level.scene->SetMode(2);
  level.compose = level.scene->compose;
  level.link = level.scene->link;
  level.start = level.scene->start;
  Since(mark);
  // The first frame, as every frame of the game, inside the frame's
  // temporary state: what it leaves there goes when the state is popped.
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  application->Update();
  level.scene->Update();
  level.frame = Since(mark);
  tolv::ent::CameraComponentInst::ClearSceneFrameLists(*level.scene);
  memory->PopTemp();
}

void Stop(Started& level) {
  level.scene->SetMode(4);
  Engine()->mpSceneInst = nullptr;
  level.scene.reset();
  level.data.reset();
}

// The files level 1_1 loads: its scene and what it names, one level down
// into archetypes and machines; models with their textures and clips.
std::vector<std::string> LevelFiles() {
  std::vector<std::string> files = {"levels/1/1/1_1.qsx", "models/levels/1_1.xgm", "models/levels/1_1.nav",
                                    "audio/banks/effects.xab", "audio/streams/music/world1.wav"};
  const fs::path root(DataFolder());
  for (const char* folder : {"archetypes", "chsms", "scripts", "models/chars", "models/props", "models/levels",
                             "audio/streams/randomvo/skulls"})
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".qsx" || ext == ".qsc" || ext == ".xgm" || ext == ".xga" ||
                                      ext == ".tga" || ext == ".wav"))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  return files;
}

// The files the file layer opens while one is installed, in the order
// opened. It only notes their names while it watches (a start it watches is
// timed): Names() makes them absolute paths and keeps the ones that exist.
class OpenedFiles final : public vix::FileProgressWatcher {
public:
  OpenedFiles() : mDevice(vix::CFileEnv::GetRef().GetDefaultDevice()), mPrevious(mDevice->GetProgressWatcher()) {
    mDevice->SetProgressWatcher(this);
  }
  ~OpenedFiles() override { mDevice->SetProgressWatcher(mPrevious); }
  void Begin() override {}
  void End() override {}
  void OnFileOpened(vix::CFile& file) override { mOpened.push_back(file.GetFileName()); }
  void OnFileClosed(vix::CFile&) override {}
  void OnFileRead(vix::CFile&, int) override {}
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const vix::file::Path& path : mOpened) {
      vix::file::Path absolute;
      path.ToAbsolute(absolute, vix::file::Path::EPATHTYPE_NATIVE);
      if (fs::is_regular_file(absolute.c_str()))
        names.emplace_back(absolute.c_str());
    }
    return names;
  }

private:
  vix::CFileDev* mDevice;
  vix::FileProgressWatcher* mPrevious;
  std::vector<vix::file::Path> mOpened;
};

// The audio streams loaded now, by name. The mixer reads a stream's file
// itself, not through the file layer, so the watcher above does not see it.
std::set<std::string> LoadedStreams() {
  std::set<std::string> names;
  const vix::asset::AssetSet& set = vix::lev2::AudioStream::GetClassStatic()->GetAssetSet();
  for (const vix::asset::AssetSetLevel* level = set.GetTopLevel(); level != nullptr; level = level->Below())
    for (const vix::asset::AssetSetEntry* entry : level->Entries())
      if (entry->IsLoaded() && entry->GetAsset() != nullptr)
        names.insert(entry->GetAsset()->GetName().c_str());
  return names;
}

// The absolute paths of the files of the streams loaded since `before`.
std::vector<std::string> StreamFilesSince(const std::set<std::string>& before) {
  std::vector<std::string> files;
  vix::asset::AssetClass* clazz = vix::lev2::AudioStream::GetClassStatic();
  for (const std::string& name : LoadedStreams()) {
    if (before.count(name) != 0)
      continue;
    const vix::PieceString piece(name.c_str(), name.size());
    const auto* loader = dynamic_cast<const vix::asset::FileAssetLoader*>(clazz->FindLoader(piece));
    vix::file::Path path, absolute;
    if (loader == nullptr || !loader->ResolvePath(piece, path))
      continue;
    path.ToAbsolute(absolute, vix::file::Path::EPATHTYPE_NATIVE);
    files.emplace_back(absolute.c_str());
  }
  return files;
}

// The files one start opened through the file layer, and the files of the
// streams it loaded.
struct OpenedByStart {
  std::vector<std::string> files, streams;
};

// What level 1_1's first (cold) start opened and what each later (warm)
// start opened. A warm start can still load streams: the world's start draws
// voice-over streams at random, and one drawn for the first time is opened.
struct Level11Opened {
  OpenedByStart cold;
  std::vector<OpenedByStart> warm;
  bool coldRecorded = false;
};
Level11Opened& Level11Files() {
  static Level11Opened sOpened;
  return sOpened;
}

void BM_Level11_StartToFirstFrame(benchmark::State& state) {
  double read = 0, compose = 0, link = 0, start = 0, frame = 0, cold = 0;
  int64_t run = 0;
  Engine();
  Level11Opened& opened = Level11Files();
  for (auto _ : state) {
    Started level;
    {
      const std::set<std::string> streams = LoadedStreams();
      OpenedFiles watcher;
      vixbench::Quiet([&] { Start(level, "data://levels/1/1/1_1.qsx"); });
      state.PauseTiming();
      OpenedByStart files{watcher.Names(), StreamFilesSince(streams)};
      if (run == 0 && !opened.coldRecorded) {
        opened.cold = std::move(files);
        opened.coldRecorded = true;
      } else if (run > 0) {
        opened.warm.push_back(std::move(files));
      }
      state.ResumeTiming();
    }
    const double total = level.read + level.compose + level.link + level.start + level.frame;
    if (run++ == 0) {
      cold = total;
    } else {
      read += level.read;
      compose += level.compose;
      link += level.link;
      start += level.start;
      frame += level.frame;
    }
    vixbench::Quiet([&] { Stop(level); });
  }
  // The phases are the warm starts' means (the cold one's alone when it ran
  // once).
  const double n = run > 1 ? double(run - 1) : 1.0;
  if (run == 1) {
    read = compose = link = start = frame = 0;
    state.counters["warm_total"] = 0;
  }
  state.counters["cold_total"] = cold;
  state.counters["read"] = read / n;
  state.counters["compose"] = compose / n;
  state.counters["link"] = link / n;
  state.counters["start"] = start / n;
  state.counters["frame"] = frame / n;
  if (run > 1)
    state.counters["warm_total"] = (read + compose + link + start + frame) / n;
}

// A WAV file's chunks read plainly but its samples, which are passed over;
// answers the bytes read.
size_t ReadWavChunks(std::ifstream& in) {
  char riff[12];
  if (!in.read(riff, sizeof riff))
    return 0;
  size_t bytes = sizeof riff;
  char header[8];
  std::vector<char> body;
  while (in.read(header, sizeof header)) {
    uint32_t length = 0;
    std::memcpy(&length, header + 4, 4);
    length += length & 1; // pad byte
    bytes += sizeof header;
    if (std::memcmp(header, "data", 4) == 0) {
      in.seekg(length, std::ios::cur);
      continue;
    }
    body.resize(length);
    if (!in.read(body.data(), std::streamsize(length)))
      break;
    bytes += length;
  }
  return bytes;
}

// Plain reads of what a start read: its files, every byte into memory, and
// its streams as the mixer opens them; answers the bytes.
size_t ReadPlainly(const OpenedByStart& opened) {
  size_t bytes = 0;
  for (const std::string& name : opened.files) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    bytes += content.str().size();
  }
  for (const std::string& name : opened.streams) {
    std::ifstream in(name, std::ios::binary);
    if (fs::path(name).extension() == ".wav") {
      bytes += ReadWavChunks(in);
      continue;
    }
    std::ostringstream content;
    content << in.rdbuf();
    bytes += content.str().size();
  }
  return bytes;
}

// `files` without one of its entries for each of `read` (the files the
// object reader opened).
void WithoutReaderFiles(std::vector<std::string>& files, const std::vector<std::string>& read) {
  for (const std::string& name : read) {
    const auto found = std::find(files.begin(), files.end(), name);
    if (found != files.end())
      files.erase(found);
  }
}

void BM_Level11_Baseline(benchmark::State& state) {
  Engine();
  const Level11Opened& opened = Level11Files();
  OpenedByStart cold = opened.cold;
  std::vector<OpenedByStart> warm = opened.warm;
  if (!opened.coldRecorded) {
    for (const std::string& name : LevelFiles())
      (fs::path(name).extension() == ".wav" ? cold.streams : cold.files).push_back(DataFolder() + name);
    state.SetLabel("start not run first: every file of the level's folders");
  }
  if (warm.empty())
    warm = {OpenedByStart{{DataFolder() + "levels/1/1/1_1.qsx"}, {}}};
  // The object reader below reads its own files (the scene file and what
  // its objects read as they are made, such as the navigation mesh): a start
  // read each of those once, so the plain reads leave them out.
  std::vector<std::string> readerFiles;
  {
    OpenedFiles watcher;
    vixbench::Quiet([] { delete vix::LoadObject("data://levels/1/1/1_1.qsx"); });
    readerFiles = watcher.Names();
  }
  WithoutReaderFiles(cold.files, readerFiles);
  for (OpenedByStart& files : warm)
    WithoutReaderFiles(files.files, readerFiles);
  size_t bytes = 0, warmFiles = 0;
  for (const auto& files : warm)
    warmFiles += files.files.size() + files.streams.size();
  double coldSeconds = 0, warmSeconds = 0;
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    bytes += ReadPlainly(cold);
    vixbench::Quiet([] { delete vix::LoadObject("data://levels/1/1/1_1.qsx"); });
    coldSeconds += Since(mark);
    // Every warm start's files and the object reader once for each: their
    // mean is set against the warm starts' mean.
    for (const auto& files : warm) {
      bytes += ReadPlainly(files);
      vixbench::Quiet([] { delete vix::LoadObject("data://levels/1/1/1_1.qsx"); });
    }
    warmSeconds += Since(mark) / double(warm.size());
  }
  const double n = double(state.iterations());
  state.counters["files_cold"] = double(cold.files.size() + cold.streams.size());
  state.counters["files_warm"] = double(warmFiles) / double(warm.size());
  state.counters["cold_total"] = coldSeconds / n;
  state.counters["warm_total"] = warmSeconds / n;
  benchmark::DoNotOptimize(bytes);
}

// A stress level: ten walker archetypes, the entities on a 50-unit grid of 40
// columns over the 1_0 field, written once per size into the temporary folder
// under the program's process number (two programs running at once each read
// their own) and removed when the program ends.
std::string StressLevel(int entities) {
  struct Paths : std::map<int, std::string> {
    ~Paths() {
      for (const auto& item : *this)
        if (!item.second.empty())
          ::unlink(item.second.c_str());
    }
  };
  static Paths sPaths;
  std::string& path = sPaths[entities];
  if (path.empty()) path = [entities] {
    const fs::path file = fs::temp_directory_path() /
                          ("vix_stress_level_" + std::to_string(::getpid()) + "_" + std::to_string(entities) + ".qsx");
    std::ofstream out(file);
    int counter = 0;
    auto next = [&counter] { return counter++; };
    out << "<object type='Ent3dSceneData' id='" << next() << "'>\n<property name='SceneObjects'>\n";
    const int worldKind = counter;
    out << "<item key='world_kind'><reference category='ObjectClass'><object type='WorldArchetype' id='" << next()
        << "'><property name='Components'><item key='navmesh'><reference category='ComponentDataClass'>"
           "<object type='NavMeshData' id='"
        << next() << "'><property name='NavMesh'>\"data://models/levels/1_0\"</property></object>"
                   "</reference></item></property></object></reference></item>\n";
    out << "<item key='world'><reference category='ObjectClass'><object type='Ent3dEntData' id='" << next()
        << "'><property name='Archetype'><backreference id='" << worldKind << "'/></property></object></reference></item>\n";
    int kinds[10];
    for (int k = 0; k < 10; ++k) {
      kinds[k] = counter;
      out << "<item key='walker" << k << "'><reference category='ObjectClass'><object type='PropArchetype' id='" << next()
          << "'><property name='Components'><item key='model'><reference category='ComponentDataClass'>"
             "<object type='ModelComponentData' id='"
          << next() << "'><property name='Model'><reference category='AssetClass'>\"xgmodel\" \"data://models/props/"
          << (k % 3 == 0 ? "skull" : k % 3 == 1 ? "salvage" : "powercell")
          << "\"</reference></property></object></reference></item>"
             "<item key='motion'><reference category='ComponentDataClass'><object type='GroundControllableData' id='"
          << next() << "'><property name='WalkSpeed'>" << 100 + 10 * k << "</property></object></reference></item>"
          << "</property></object></reference></item>\n";
    }
    for (int e = 0; e < entities; ++e) {
      const float x = -975.0f + 50.0f * float(e % 40), z = -975.0f + 50.0f * float(e / 40) * 0.6f;
      out << "<item key='e" << e << "'><reference category='ObjectClass'><object type='Ent3dEntData' id='" << next()
          << "'><property name='DagNode'><object type='Ent3dDagNode' id='" << next()
          << "'><property name='TransformNode'>1 0 0 0 0 1 0 0 0 0 1 0 " << x << " 0 " << z
          << " 1</property></object></property><property name='Archetype'><backreference id='" << kinds[e % 10]
          << "'/></property></object></reference></item>\n";
    }
    out << "</property>\n</object>\n";
    return file.string();
  }();
  return path;
}

// One frame as the game shell runs it, inside the frame's temporary state.
template <typename Body> void InFrame(Started& level, Body body) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  body();
  // As the game's frame ends: the world camera forgets its lists.
  if (auto* camera = level.scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>("world"))
    camera->ClearFrameLists();
  memory->PopTemp();
}

void StartCounters(benchmark::State& state, const Started& level) {
  const double entities = double(level.scene->GetEntities().size());
  state.counters["entities"] = entities;
  const std::pair<const char*, double> phases[] = {
      {"read", level.read}, {"compose", level.compose}, {"link", level.link}, {"start", level.start}};
  double total = 0;
  for (const auto& [name, seconds] : phases) {
    state.counters[name] = seconds;
    total += seconds;
  }
  state.counters["start_per_entity_us"] = total / entities * 1e6;
}

void BM_StressLevel_StartAndFrame(benchmark::State& state) {
  Engine();
  Started level;
  vixbench::Quiet([&] { Start(level, StressLevel(int(state.range(0)))); });
  double frames = 0;
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    InFrame(level, [&] { level.scene->Update(); });
    const double seconds = Since(mark);
    frames += seconds;
    state.SetIterationTime(seconds);
  }
  StartCounters(state, level);
  state.counters["frame_per_entity_us"] =
      frames / double(state.iterations()) / double(level.scene->GetEntities().size()) * 1e6;
  vixbench::Quiet([&] { Stop(level); });
}

// The component instances one frame updates, in the frame's order: the whole
// families, the world camera's selection and far list as the frame left them.
std::vector<vix::ent::ComponentInst*> FrameUpdates(Started& level) {
  std::vector<vix::ent::ComponentInst*> updates;
  InFrame(level, [&] {
    level.scene->Update();
    auto all = [&](const char* family) {
      for (vix::ent::ComponentInst* component : level.scene->GetFamilyComponents(vix::AddPooledString(family)))
        updates.push_back(component);
    };
    auto* camera = level.scene->FindTypedEntityComponent<tolv::ent::CameraComponentInst>("world");
    auto subset = [&](const char* family) {
      if (camera != nullptr)
        for (vix::ent::ComponentInst* component :
             tolv::TolvSceneInst::GetFamilySubset(*camera, vix::AddPooledString(family)))
          updates.push_back(component);
    };
    for (const char* family : {"control", "chsm", "motion", "physics", "navigate", "vishack", "camera", "frustum"})
      all(family);
    for (const char* family : {"light", "animate", "attach"})
      subset(family);
    all("collide");
    if (camera != nullptr && camera->GetFarAudioComponents() != nullptr)
      for (vix::ent::ComponentInst* component : *camera->GetFarAudioComponents())
        updates.push_back(component);
    all("audio");
  });
  return updates;
}

// The same frame's component updates in a plain loop.
void BM_StressLevel_PlainLoopBaseline(benchmark::State& state) {
  Engine();
  Started level;
  vixbench::Quiet([&] { Start(level, StressLevel(int(state.range(0)))); });
  const std::vector<vix::ent::ComponentInst*> components = FrameUpdates(level);
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    InFrame(level, [&] {
      for (vix::ent::ComponentInst* component : components)
        component->DoUpdate(level.scene.get());
    });
    state.SetIterationTime(Since(mark));
  }
  state.counters["components"] = double(components.size());
  vixbench::Quiet([&] { Stop(level); });
}

// The stress level started and shown by the game viewport on the window, the
// world camera looking over the whole field.
struct ShownStress {
  Started level;
  tolv::TolvVP viewport{0, 0, 640, 480};
  tolv::ent::CameraComponentInst* camera = nullptr;

  explicit ShownStress(int entities) {
    Engine();
    vixbench::Quiet([&] {
      Start(level, StressLevel(entities));
      viewport.Init(Window().target);
    });
    viewport.mpScene = level.scene.get();
    viewport.mpSceneData = level.data.get();
    Window().window->SetRootWidget(&viewport);
    camera = level.scene->FindEntity(vix::AddPooledString("world"))->GetTypedComponent<tolv::ent::CameraComponentInst>();
    camera->SetEye(vix::TVector3<float>(0, 1400, -2300));
    camera->SetLookat(vix::TVector3<float>(0, 0, -600));
    // The camera learns the window's aspect in its first drawn frame.
    Frame();
    Frame();
  }
  ~ShownStress() {
    Window().window->SetRootWidget(nullptr);
    vixbench::Quiet([&] { Stop(level); });
  }
  // One frame as the game shell runs it, inside the frame's temporary state;
  // answers the update's and the draw's seconds and the visible drawables.
  int Frame(double* update = nullptr, double* draw = nullptr) {
    vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
    memory->PushTemp(__FILE__, __LINE__);
    Clock::time_point mark = Clock::now();
    level.scene->Update();
    const double updated = Since(mark);
    const int visible = camera->GetVisibleDrawables() != nullptr ? int(camera->GetVisibleDrawables()->size()) : 0;
    Window().target->Draw();
    glFinish();
    const double drawn = Since(mark);
    tolv::ent::CameraComponentInst::ClearSceneFrameLists(*level.scene);
    memory->PopTemp();
    if (update != nullptr)
      *update += updated;
    if (draw != nullptr)
      *draw += drawn;
    return visible;
  }
};

void BM_StressLevel_DrawnFrame(benchmark::State& state) {
  ShownStress shown(int(state.range(0)));
  double update = 0, draw = 0;
  int visible = 0;
  for (auto _ : state) {
    double u = 0, d = 0;
    visible = shown.Frame(&u, &d);
    update += u;
    draw += d;
    state.SetIterationTime(u + d);
  }
  const double n = double(state.iterations());
  state.counters["visible"] = double(visible);
  state.counters["update"] = update / n;
  state.counters["draw"] = draw / n;
  const double entities = double(shown.level.scene->GetEntities().size());
  state.counters["update_per_entity_us"] = update / n / entities * 1e6;
  state.counters["draw_per_entity_us"] = draw / n / entities * 1e6;
}

// The vertex layout of the props' models: position, normal and texture
// coordinates first, 40 bytes a vertex.
constexpr GLsizei kPropVertexBytes = 40;

GLuint PlainProgram() {
  const char* vs = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 wvp;
uniform mat4 world;
uniform vec3 toLight;
out vec2 vUv;
out float vLight;
void main() {
  vec4 p = wvp * vec4(position, 1.0);
  gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  vec3 n = normalize((world * vec4(normal, 0.0)).xyz);
  vLight = max(dot(n, toLight), 0.0);
  vUv = uv;
}
)";
  const char* fs = R"(#version 330 core
in vec2 vUv;
in float vLight;
uniform sampler2D diffuse;
out vec4 color;
void main() { color = vec4(texture(diffuse, vUv).rgb * vLight, 1.0); }
)";
  const GLuint program = glCreateProgram();
  for (int stage = 0; stage < 2; ++stage) {
    const GLuint shader = glCreateShader(stage ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    glShaderSource(shader, 1, stage ? &fs : &vs, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

// The OpenGL state the hand-written frame changes, put back afterwards so
// that the device's record of the context stays true.
struct SavedGl {
  GLint program = 0, vao = 0, arrayBuffer = 0, activeUnit = 0, texture = 0, sampler = 0, depthFunc = 0;
  GLboolean depthMask = GL_TRUE, depth = GL_FALSE, blend = GL_FALSE, cull = GL_FALSE;
  SavedGl() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    depth = glIsEnabled(GL_DEPTH_TEST);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
  }
  ~SavedGl() {
    glUseProgram(GLuint(program));
    glBindVertexArray(GLuint(vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glBindSampler(0, GLuint(sampler));
    glActiveTexture(GLenum(activeUnit));
    glDepthFunc(GLenum(depthFunc));
    glDepthMask(depthMask);
    Enable(GL_DEPTH_TEST, depth);
    Enable(GL_BLEND, blend);
    Enable(GL_CULL_FACE, cull);
  }
  static void Enable(GLenum cap, GLboolean on) {
    if (on)
      glEnable(cap);
    else
      glDisable(cap);
  }
};

// A model's draws in hand-written OpenGL: its diffuse texture and, for each
// cluster of its meshes, its vertex buffer and index buffer.
struct PlainModel {
  struct Draw {
    GLuint vertices, indices;
    GLsizei count;
  };
  GLuint texture = 0;
  std::vector<Draw> draws;
};

// The plain draws of every model drawable of the level, by drawable;
// `skipped` counts the clusters and groups of a layout other than the props'.
std::unordered_map<const vix::ent::Drawable*, PlainModel> PlainModels(Started& level, size_t& skipped) {
  std::unordered_map<const vix::ent::Drawable*, PlainModel> models;
  for (const auto& item : level.scene->GetEntities()) {
    auto* component = item.second->GetTypedComponent<vix::ent::ModelComponentInst>();
    if (component == nullptr || component->GetModelDrawable().GetModelInst() == nullptr)
      continue;
    vix::ent::ModelDrawable& drawable = component->GetModelDrawable();
    const vix::lev2::XgmModel* xgm = drawable.GetModelInst()->GetXgmModel();
    PlainModel model;
    for (int m = 0; m < xgm->GetNumMeshes(); ++m) {
      vix::lev2::XgmMesh* mesh = xgm->GetMesh(m);
      for (int sm = 0; sm < mesh->GetNumSubMeshes(); ++sm) {
        vix::lev2::XgmSubMesh* submesh = mesh->GetSubMesh(sm);
        if (vix::lev2::GfxMaterial* material = submesh->GetMaterial())
          if (vix::lev2::CTexture* texture = material->GetTexture(vix::lev2::ETEXDEST_DIFFUSE).mpTexture)
            if (texture->GetTexturePackage() != nullptr && texture->GetTexturePackage()->GetDeviceTexture())
              model.texture = texture->GetTexturePackage()->GetDeviceTexture()->GlName();
        for (int c = 0; c < submesh->GetNumClusters(); ++c) {
          vix::lev2::XgmCluster& cluster = submesh->RefCluster(c);
          vix::lev2::VertexBufferBase* vb = cluster.GetVertexBuffer();
          if (vb == nullptr || vb->GetHandle() == nullptr || vb->GetVtxSize() != kPropVertexBytes) {
            ++skipped;
            continue;
          }
          for (int g = 0; g < cluster.GetNumPrimGroups(); ++g) {
            vix::lev2::XgmPrimGroup& group = cluster.RefPrimGroup(g);
            if (group.GetPrimType() != vix::lev2::EPRIM_TRIANGLES || group.GetIndexBuffer() == nullptr ||
                group.GetIndexBuffer()->GetHandle() == nullptr) {
              ++skipped;
              continue;
            }
            auto* vertices = static_cast<plat::gfx::VertexBuffer*>(vb->GetHandle());
            auto* indices = static_cast<plat::gfx::IndexBuffer*>(group.GetIndexBuffer()->GetHandle());
            model.draws.push_back({vertices->DrawName(), indices->DrawName(), GLsizei(group.GetNumIndices())});
          }
        }
      }
    }
    models.emplace(&drawable, std::move(model));
  }
  return models;
}

// The game's frame without the engine's own cost, in one frame of the
// window: the same component updates in a plain loop (the world camera's
// among them, which sorts out the visible drawables), then the models of the
// drawables the camera shows drawn in hand-written OpenGL, each at its
// transform of the frame.
void BM_StressLevel_PlainDrawBaseline(benchmark::State& state) {
  ShownStress shown(int(state.range(0)));
  vix::lev2::GfxTarget* target = Window().target;
  const std::vector<vix::ent::ComponentInst*> updates = FrameUpdates(shown.level);
  size_t skipped = 0;
  const std::unordered_map<const vix::ent::Drawable*, PlainModel> models = PlainModels(shown.level, skipped);
  const GLuint program = PlainProgram();
  const GLint wvpAt = glGetUniformLocation(program, "wvp"), worldAt = glGetUniformLocation(program, "world"),
              lightAt = glGetUniformLocation(program, "toLight"), diffuseAt = glGetUniformLocation(program, "diffuse");
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  size_t drawn = 0, shownModels = 0;
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    memory->PushTemp(__FILE__, __LINE__);
    for (vix::ent::ComponentInst* component : updates)
      component->DoUpdate(shown.level.scene.get());
    const vix::lev2::CameraData& camera = shown.camera->GetCameraData();
    const vix::TMatrix4<float> viewProjection = camera.GetVMatrix() * camera.GetPMatrix();
    // The head light shines from the eye along the view.
    const vix::TMatrix4<float>& iv = camera.GetIVMatrix();
    vix::TVector3<float> toLight(-iv.GetElemYX(2, 0), -iv.GetElemYX(2, 1), -iv.GetElemYX(2, 2));
    toLight.Normalize();
    target->BeginFrame();
    {
      SavedGl saved;
      glUseProgram(program);
      glBindVertexArray(vao);
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      glEnableVertexAttribArray(2);
      glUniform3f(lightAt, toLight.x, toLight.y, toLight.z);
      glUniform1i(diffuseAt, 0);
      glBindSampler(0, 0);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      drawn = shownModels = 0;
      if (const auto* visible = shown.camera->GetVisibleDrawables())
        for (const vix::ent::Drawable* drawable : *visible) {
          const auto found = models.find(drawable);
          if (found == models.end())
            continue;
          const PlainModel& model = found->second;
          vix::TMatrix4<float> world;
          drawable->GetDrawTransform()->GetMatrix(world);
          const vix::TMatrix4<float> wvp = world * viewProjection;
          glUniformMatrix4fv(wvpAt, 1, GL_FALSE, wvp.GetArray());
          glUniformMatrix4fv(worldAt, 1, GL_FALSE, world.GetArray());
          glBindTexture(GL_TEXTURE_2D, model.texture);
          for (const PlainModel::Draw& draw : model.draws) {
            glBindBuffer(GL_ARRAY_BUFFER, draw.vertices);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kPropVertexBytes, nullptr);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kPropVertexBytes, reinterpret_cast<void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kPropVertexBytes, reinterpret_cast<void*>(24));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.indices);
            glDrawElements(GL_TRIANGLES, draw.count, GL_UNSIGNED_SHORT, nullptr);
            ++drawn;
          }
          ++shownModels;
        }
    }
    target->EndFrame();
    glFinish();
    tolv::ent::CameraComponentInst::ClearSceneFrameLists(*shown.level.scene);
    memory->PopTemp();
    state.SetIterationTime(Since(mark));
  }
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  state.counters["models"] = double(shownModels);
  state.counters["draws"] = double(drawn);
  state.counters["skipped"] = double(skipped);
  state.counters["components"] = double(updates.size());
}

} // namespace

// The start first: its first iteration is the program's cold start, and it
// records the files its baseline reads.
BENCHMARK(BM_Level11_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));
BENCHMARK(BM_Level11_Baseline)->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));
// The stress sizes, smallest first; a size's frames run for at least a second.
void StressSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(
      vixbench::Seconds(1.0));
}
BENCHMARK(BM_StressLevel_StartAndFrame)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_PlainLoopBaseline)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_DrawnFrame)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_PlainDrawBaseline)->Apply(StressSizes);

// The stress level of 100,000 entities needs a block of 1 GiB.
VIXBENCH_MAIN_WITH_MEMORY(1024)
