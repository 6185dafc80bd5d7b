// One frame of the game viewport over a running scene of 1,000 model entities
// of 4 clusters each (all visible to the world camera), with a menu page and
// the heads-up display on top, through the Direct3D target over offscreen GL. Baseline: the same
// drawables, menu page and display queued and drawn through the same kind of
// renderer directly, with the same head light, without the viewport's camera,
// light, matrix and checkpoint work.
#include "../tests/gfx/dx_window.h"
#include "../tests/testing/font_file.h"
#include "../tests/testing/temp_folder.h"
#include "common/application/gameviewport.h"
#include "common/components/camera/CameraComponent.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "model_description.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/Localization/LocalizationManager.h"
#include "vix/file/file_env.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"
#include "vix/mem/memmanager.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Compares a whole viewport draw with the same content queued by hand to a bare renderer. Text
// builders produce a model and a scene, which one shared world writes to a temporary folder, loads
// and keeps for both benchmarks. Every iteration runs between the world's BeginFrame and EndFrame,
// which pause the timer, so the scene update and the target's own frame calls stay out of the
// result. The drawables are read after BeginFrame, because the update there comes first.
constexpr int kEntities = 1000;

// A model of four meshes, one cluster each, under the basic material.
std::string ModelDescription() {
  std::string text = "material solid MaterialBasic\ntechnique /modvtx EBLENDING_OFF\n";
  for (int m = 0; m < 4; ++m) {
    text += "mesh part" + std::to_string(m) + "\nsubmesh solid\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n";
    // The quads stand side by side: mesh 0 covers x from -2 to -1 and mesh 3 covers 1 to 2, all
    // with y from -1 to 1.
    const float x0 = float(m) - 2.0f;
    const float corners[4][2] = {{x0, -1}, {x0 + 1, -1}, {x0 + 1, 1}, {x0, 1}};
    for (const auto& c : corners)
      text += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0 0 0 -1 0 1 0 0 0 i:-1\n";
    // Two triangles share the diagonal between corners 0 and 2, so four vertices are enough for
    // the quad.
    text += "group EPRIM_TRIANGLES 0 2 1 0 3 2\n";
  }
  return text;
}

// The world (camera and lighting manager) and 1,000 always-visible statues.
std::string SceneText() {
  // The fixed part uses ids 0 to 7. Archetypes 1 and 6 are the ones that the backreferences name,
  // so renumbering them means changing those references as well.
  std::string text = R"(<object type='Ent3dSceneData' id='0'><property name='SceneObjects'>
<item key='worldkind'><reference category='ObjectClass'><object type='ModelArchetype' id='1'>
<property name='Components'>
<item key='frustum'><reference category='ComponentDataClass'><object type='CameraComponentData' id='2'></object></reference></item>
<item key='light'><reference category='ComponentDataClass'><object type='LightingManagerComponentData' id='3'>
<property name='Manager'><object type='LightManagerData' id='4'></object></property></object></reference></item>
</property></object></reference></item>
<item key='world'><reference category='ObjectClass'><object type='Ent3dEntData' id='5'>
<property name='Archetype'><backreference id='1'/></property></object></reference></item>
<item key='statue_kind'><reference category='ObjectClass'><object type='ModelArchetype' id='6'>
<property name='Components'><item key='drawable'><reference category='ComponentDataClass'>
<object type='ModelComponentData' id='7'><property name='Model'><reference category='AssetClass'>"xgmodel" "data://bench/quad4"</reference></property>
<property name='AlwaysVisible'>true</property></object></reference></item></property>
</object></reference></item>
)";
  for (int i = 0; i < kEntities; ++i) {
    char item[512];
    // Each statue takes two ids from 8 upwards and a place in rows of 40, spaced 10 apart. Statue
    // 41 gets ids 90 and 91 at x -190, z 10; the last, 999, gets 2006 and 2007 at x 190, z 240. An
    // item must stay below 512 characters, or snprintf cuts it and the XML no longer closes.
    std::snprintf(item, sizeof(item),
                  "<item key='statue%d'><reference category='ObjectClass'><object type='Ent3dEntData' id='%d'>"
                  "<property name='DagNode'><object type='Ent3dDagNode' id='%d'><property name='TransformNode'>"
                  "1 0 0 0 0 1 0 0 0 0 1 0 %d 0 %d 1</property></object></property>"
                  "<property name='Archetype'><backreference id='6'/></property></object></reference></item>\n",
                  i, 8 + 2 * i, 9 + 2 * i, (i % 40) * 10 - 200, (i / 40) * 10);
    text += item;
  }
  return text + "</property></object>\n";
}

// Holds what both benchmarks draw. Members are destroyed in reverse order of declaration, so those
// that point at others are declared after them: the scene after its data, the viewport after the
// scene, and the light manager after the light.
struct ViewportWorld {
  ViewportWorld() {
    vix::lev2::AudioDevice::SetNoAudio(true);
    vix::rtti::Class::InitializeClasses();
    vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
    // The window's Direct3D target over offscreen GL, the loader target with
    // the engine's shaders.
    window = vixtest::MakeDxWindow(640, 480, "game viewport bench");
    vixtest::UseEngineShaders(window.window, std::string(VIX_SOURCE_DIR) + "/data/");
    target = window.target;
    vix::SFileDevContext data;
    data.SetFilesystemBase(folder.Path() + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);

    // English texts "text <key>", the two menu fonts over an empty page
    // texture (the null target loads any file).
    std::string texts, map;
    for (int key = 0; key < 64; ++key) {
      // The map stores the byte offset at which each text begins, so it is extended before the
      // text is added. "text 0" and its closing zero take 7 bytes, which puts key 1 at 7; keys 10
      // and 11 start at 70 and 78.
      vixtest::AppendInt32(map, int32_t(texts.size()));
      texts += "text " + std::to_string(key);
      texts += '\0';
    }
    folder.Write("loc/languages.txt", "en");
    folder.Write("loc/en.lang", texts);
    folder.Write("loc/source.en.map", map);
    vix::LocalizationManager::Instance().Init("en");
    // A TGA header is 18 bytes long. This one declares a picture of 1 by 1 at 32 bits, so the four
    // bytes appended below are the whole image.
    std::string page(18, '\0');
    page[2] = 2;
    page[12] = page[14] = 1;
    page[16] = 32;
    page[17] = 0x28;
    page += std::string(4, char(0xFF));
    folder.Write("bench/page.tga", page);
    folder.Write("fonts/Vera/vera.fbin", vixtest::OneGlyphFontBytes(20, 10, "bench/page"));
    folder.Write("fonts/demonnight/demon_night.fbin", vixtest::OneGlyphFontBytes(20, 10, "bench/page"));

    std::istringstream in(ModelDescription());
    vixtools::XgmModelDesc model;
    std::string error;
    if (!vixtools::ParseModelDescription(in, model, error))
      std::fprintf(stderr, "model: %s\n", error.c_str());
    const std::vector<unsigned char> bytes = vixtools::BuildModel(model);
    folder.Write("bench/quad4.xgm", std::string(bytes.begin(), bytes.end()));
    const std::string scenefile = folder.Write("bench/scene.qsx", SceneText());
    sceneData.reset(dynamic_cast<vix::ent::SceneData*>(vix::LoadObject(scenefile.c_str())));
    sceneData->SetSceneArchetypesPrepared();
    // The instance gets a plain pointer; sceneData keeps ownership and has to outlive it.
    scene = std::make_unique<tolv::TolvSceneInst>(sceneData.get());
    scene->SetMode(2);
    // The name must match the "world" key in SceneText, whose archetype is the one with the camera
    // component.
    camera = scene->FindEntity(vix::AddPooledLiteral("world"))->GetTypedComponent<tolv::ent::CameraComponentInst>();
    // The eye is 100 above the ground and 300 in front of the first row at z 0, and it looks at z
    // 200, inside the rows that end at z 240.
    camera->SetEye(vix::TVector3<float>(0, 100, -300));
    camera->SetLookat(vix::TVector3<float>(0, 0, 200));

    // The menus from the menu test file, its pause page on top; the display
    // on the scene.
    std::ifstream menus(std::string(VIX_SOURCE_DIR) + "/tests/data/menus/menu.xml");
    const std::string menuText((std::istreambuf_iterator<char>(menus)), std::istreambuf_iterator<char>());
    folder.Write("bench/menu.xml", menuText);
    // The path is given without the extension of the file just written, and before Init. The page
    // is pushed only after Init.
    viewport.SetMenuPath("data://bench/menu");
    viewport.Init(target);
    MenuManager::PushMenu(vix::AddPooledLiteral("Pause"));
    HUDManager::GetRef().Init(&viewport);
    HUDManager::GetRef().AttachScene(scene.get());
    HUDManager::GetRef().mbEnabled = true;
    HUDManager::GetRef().mbShowHud = true;
    viewport.mpScene = scene.get();
    baseline.Init(target);

    headData.SetColor(vix::TVector3<float>(1, 1, 1));
    headManager.GetLightContainer().AddLight(&head);
    head.SetLightBit(1);
    // The baseline loop does no light gathering of its own, so the light is put on the active list
    // by hand as well as in the container.
    headManager.RefActiveLights().push_back(&head);
  }

  // The scene's update inside the frame's temporary state, outside the timing.
  void BeginFrame(benchmark::State& state) {
    state.PauseTiming();
    // Pushed here and popped in EndFrame, so the two calls must come in pairs, once per iteration.
    vix::GetCurrentMemoryManager()->PushTemp(__FILE__, __LINE__);
    scene->Update();
    camera->GetCameraData().SetGfxTarget(target);
    target->BeginFrame();
    state.ResumeTiming();
  }
  void EndFrame(benchmark::State& state) {
    state.PauseTiming();
    target->EndFrame();
    // The scene's frame lists are cleared while the temporary state is still in place; only then
    // is that state popped.
    tolv::ent::CameraComponentInst::ClearSceneFrameLists(*scene);
    vix::GetCurrentMemoryManager()->PopTemp();
    state.ResumeTiming();
  }

  vixtest::TempFolder folder;
  vixtest::DxWindow window{};
  std::unique_ptr<vix::ent::SceneData> sceneData;
  std::unique_ptr<tolv::TolvSceneInst> scene;
  tolv::ent::CameraComponentInst* camera = nullptr;
  vix::lev2::GfxTarget* target = nullptr;
  tolv::TolvVP viewport{0, 0, 640, 480};
  tolv::TolvRenderer baseline;
  vix::lev2::HeadLightData headData;
  vix::TMatrix4<float> headWorld;
  vix::lev2::HeadLight head{&headWorld, &headData};
  vix::lev2::LightManagerData headManagerData;
  vix::lev2::LightManager headManager{&headManagerData};
};

ViewportWorld& World() {
  // An object rather than a pointer, so its destructor runs at program exit.
  static ViewportWorld sWorld;
  return sWorld;
}

void BM_GameViewportFrame(benchmark::State& state) {
  ViewportWorld& world = World();
  size_t drawables = 0;
  for (auto _ : state) {
    world.BeginFrame(state);
    // Keeps the count of the last frame for the counter below, which shows whether the camera
    // really saw the kEntities statues that the item rate assumes.
    drawables = world.camera->GetVisibleDrawables()->size();
    world.viewport.draw(world.target);
    world.EndFrame(state);
  }
  state.counters["drawables"] = double(drawables);
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_GameViewportFrame)->Unit(benchmark::kMicrosecond);

void BM_RendererDirectBaseline(benchmark::State& state) {
  ViewportWorld& world = World();
  tolv::TolvRenderer& renderer = world.baseline;
  const vix::TMatrix4<float> identity;
  for (auto _ : state) {
    world.BeginFrame(state);
    vix::lev2::CameraData& camera = world.camera->GetCameraData();
    renderer.RewindVertexBuffer();
    renderer.SetCameraData(&camera);
    // The viewport is not involved here, so the frame info gets its lights and camera directly,
    // before anything is queued or drawn.
    renderer.GetFrameInfo().mpLightManager = &world.headManager;
    renderer.GetFrameInfo().mpCameraData = &camera;
    for (vix::ent::Drawable* drawable : *world.camera->GetVisibleDrawables())
      drawable->QueueToRenderer(&renderer);
    // The camera's matrices cover only the first DrawQueue, which draws the models. They are
    // popped in reverse order before the menu and displays are queued, and the second DrawQueue
    // then draws those over the models without the camera's view.
    world.target->PushVMatrix(camera.GetVMatrix());
    world.target->PushPMatrix(camera.GetPMatrix());
    renderer.DrawQueue();
    world.target->PopPMatrix();
    world.target->PopVMatrix();
    MenuManager::Draw(&renderer);
    HUDManager::GetRef().Draw(&renderer);
    LevelEndScreen::GetRef().Draw(&renderer);
    renderer.DrawQueue();
    world.EndFrame(state);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RendererDirectBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
