// Loading a level of the sample world headless: level 1_1 from its scene file
// to its first updated frame, in the phases the game's scene start takes
// ("read" the scene file into its description, "compose" the entities,
// "link" and "start" them with their activation, "frame" the first update).
// Baseline in the same run: plain reads of every file the level loads (its
// scene, archetypes, machines, scripts, models, clips, textures, mesh, bank
// and streams) plus the object reader on the scene file alone.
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
// same models drawn in a plain loop: each cluster of each entity's model
// straight to the device, in one frame with the same camera and head light
// (no update, no culling, no queue, no menus or display).
//
// Level 1_1's start is warm after its first iteration (the model, texture,
// clip and stream assets stay in their asset sets, as they stay loaded in the
// game once preloaded) while its baseline reads every file each time: its
// ratio is an upper bound of the start's own cost.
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
#include "vix/application/app_context.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string DataFolder() { return std::string(VIX_SOURCE_DIR) + "/data/"; }

double Since(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

// The 640 x 480 headless window, made once.
vixtest::DxWindow& Window() {
  static vixtest::DxWindow sWindow = [] {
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

// Silences the engine's prints while the body runs.
template <typename Body> void Quiet(Body body) {
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  body();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(null);
  ::close(saved);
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

void BM_Level11_Baseline(benchmark::State& state) {
  Engine();
  const std::vector<std::string> files = LevelFiles();
  size_t bytes = 0;
  double reads = 0, objects = 0;
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    for (const std::string& name : files) {
      std::ifstream in(DataFolder() + name, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      bytes += content.str().size();
    }
    reads += Since(mark);
    Quiet([] { delete vix::LoadObject("data://levels/1/1/1_1.qsx"); });
    objects += Since(mark);
  }
  const double n = double(state.iterations());
  state.counters["files"] = double(files.size());
  state.counters["reads"] = reads / n;
  state.counters["object_reader"] = objects / n;
  state.counters["total"] = (reads + objects) / n;
  benchmark::DoNotOptimize(bytes);
}

void BM_Level11_StartToFirstFrame(benchmark::State& state) {
  double read = 0, compose = 0, link = 0, start = 0, frame = 0;
  for (auto _ : state) {
    Started level;
    Quiet([&] { Start(level, "data://levels/1/1/1_1.qsx"); });
    read += level.read;
    compose += level.compose;
    link += level.link;
    start += level.start;
    frame += level.frame;
    Quiet([&] { Stop(level); });
  }
  const double n = double(state.iterations());
  state.counters["read"] = read / n;
  state.counters["compose"] = compose / n;
  state.counters["link"] = link / n;
  state.counters["start"] = start / n;
  state.counters["frame"] = frame / n;
  state.counters["total"] = (read + compose + link + start + frame) / n;
}

// A stress level: ten walker archetypes, the entities on a 50-unit grid of 40
// columns over the 1_0 field, written once per size into the temporary folder.
std::string StressLevel(int entities) {
  static std::map<int, std::string> sPaths;
  std::string& path = sPaths[entities];
  if (path.empty()) path = [entities] {
    const fs::path file = fs::temp_directory_path() / ("vix_stress_level_" + std::to_string(entities) + ".qsx");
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
  Quiet([&] { Start(level, StressLevel(int(state.range(0)))); });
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
  Quiet([&] { Stop(level); });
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
  Quiet([&] { Start(level, StressLevel(int(state.range(0)))); });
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
  Quiet([&] { Stop(level); });
}

// The stress level started and shown by the game viewport on the window, the
// world camera looking over the whole field.
struct ShownStress {
  Started level;
  tolv::TolvVP viewport{0, 0, 640, 480};
  tolv::ent::CameraComponentInst* camera = nullptr;

  explicit ShownStress(int entities) {
    Engine();
    Quiet([&] {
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
    Quiet([&] { Stop(level); });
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

// The same models in one frame of the window, drawn in a plain loop.
void BM_StressLevel_PlainDrawBaseline(benchmark::State& state) {
  ShownStress shown(int(state.range(0)));
  vix::lev2::GfxTarget* target = Window().target;
  vix::lev2::CameraData& camera = shown.camera->GetCameraData();
  struct Model {
    const vix::lev2::XgmModel* model;
    vix::lev2::XgmModelInst* inst;
    vix::TMatrix4<float> world;
  };
  std::vector<Model> models;
  for (const auto& item : shown.level.scene->GetEntities())
    if (auto* component = item.second->GetTypedComponent<vix::ent::ModelComponentInst>()) {
      vix::ent::ModelDrawable& drawable = component->GetModelDrawable();
      if (drawable.GetModelInst() == nullptr)
        continue;
      Model model{drawable.GetModelInst()->GetXgmModel(), drawable.GetModelInst(), {}};
      drawable.GetDrawTransform()->GetMatrix(model.world);
      models.push_back(model);
    }
  vix::lev2::HeadLightData lightData;
  lightData.SetColor(vix::TVector3<float>(1, 1, 1));
  vix::TMatrix4<float> lightWorld = camera.GetIVMatrix();
  vix::lev2::HeadLight light(&lightWorld, &lightData);
  vix::lev2::LightManagerData managerData;
  vix::lev2::LightManager manager(&managerData);
  manager.GetLightContainer().AddLight(&light);
  light.SetLightBit(1u);
  manager.RefActiveLights().push_back(&light);
  tolv::TolvRenderer& renderer = shown.viewport.GetRenderer();
  const vix::TVector4<float> white(1, 1, 1, 1);
  const vix::TMatrix4<float> identity;
  for (auto _ : state) {
    Clock::time_point mark = Clock::now();
    target->SetRenderFrameInfo(&renderer.GetFrameInfo());
    renderer.GetFrameInfo().mpCameraData = &camera;
    renderer.GetFrameInfo().mpLightManager = &manager;
    target->BeginFrame();
    target->PushMMatrix(identity);
    target->PushVMatrix(camera.GetVMatrix());
    target->PushPMatrix(camera.GetPMatrix());
    vix::lev2::LightMask lights(1u, &manager);
    for (const Model& model : models) {
      vix::lev2::RenderDrawContext context;
      context.Clear();
      context.mpMaterialInstState = &model.inst->RefMaterialState();
      context.mpRenderer = &renderer;
      context.mpLightMask = &lights;
      for (int m = 0; m < model.model->GetNumMeshes(); ++m) {
        vix::lev2::XgmMesh* mesh = model.model->GetMesh(m);
        for (int s = 0; s < mesh->GetNumSubMeshes(); ++s) {
          vix::lev2::XgmSubMesh* submesh = mesh->GetSubMesh(s);
          for (int c = 0; c < submesh->GetNumClusters(); ++c) {
            vix::lev2::XgmClusterSelection selection;
            selection.mpMesh = mesh;
            selection.mpSubMesh = submesh;
            selection.mpCluster = &submesh->RefCluster(c);
            model.model->RenderRigid(white, model.world, target, &context, &selection);
          }
        }
      }
    }
    target->PopPMatrix();
    target->PopVMatrix();
    target->PopMMatrix();
    target->EndFrame();
    glFinish();
    renderer.GetFrameInfo().mpCameraData = nullptr;
    renderer.GetFrameInfo().mpLightManager = nullptr;
    target->SetRenderFrameInfo(nullptr);
    state.SetIterationTime(Since(mark));
  }
  state.counters["models"] = double(models.size());
}

} // namespace

BENCHMARK(BM_Level11_Baseline)->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));
BENCHMARK(BM_Level11_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(vixbench::Iterations(5));
// The stress sizes, smallest first; a size's frames run for at least a second.
void StressSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(
      vixbench::Seconds(1.0));
}
BENCHMARK(BM_StressLevel_StartAndFrame)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_PlainLoopBaseline)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_DrawnFrame)->Apply(StressSizes);
BENCHMARK(BM_StressLevel_PlainDrawBaseline)->Apply(StressSizes);

BENCHMARK_MAIN();
