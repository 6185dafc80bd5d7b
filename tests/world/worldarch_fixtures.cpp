/*
 * Serves the data files the world archetype's tests read, builds their scenes and records their
 * drawing. A level passes through fixed stages: classes are set up, streams, mesh and scripts are
 * written to the served folder, the level file is read into a scene description, and a scene of
 * the chosen class is made over it. Start then takes the entities through their life, and the
 * destructor stops them before scene and description go. Scenes placed in code take the same path
 * through the base class, with archetypes left uncomposed until the start.
 */
#include "worldarch_fixtures.h"

#include "world_testing.h"

#include "common/components/control/ScriptControllable.h"
#include "common/scene/tolvsceneinst.h"
#include "nav_description.h"

#include "testing/set_up_once.h"

#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/object/LoadObject.h"
#include "vix/rtti/Class.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace worldarch {

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// text, not an error.
std::string ReadTestFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  return text.str();
}

// An archetype that adds nothing of its own.
class PlainArchetype : public vix::rtti::RTTI<PlainArchetype, vix::ent::Archetype> {
public:
  void DoCompose() override {}
  void DoStartEntity(vix::ent::SceneInst*, const vix::TMatrix4<float>&, vix::ent::Entity*) const override {}
};

// Each stage covers the whole scene before the next begins, so no entity is activated while
// another is still waiting to be linked or started.
void StartScene(vix::ent::SceneInst& scene) {
  scene.ComposeEntities();
  scene.LinkEntities();
  scene.StartEntities();
  for (auto& item : scene.GetEntities())
    scene.ActivateEntity(item.second);
}

} // namespace

// The static's initialiser runs the set-up at the first call; later calls do nothing, so any test
// may call this first.
void InitializeOnce() {
  static bool sDone = [] {
    worldtest::InitializeOnce();
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

// A description that does not parse fails the calling test with the parser's message; the
// assertion returns from here, so no mesh file is written.
void ServeNavMesh(const std::string& name, const std::string& description) {
  std::istringstream text(description);
  vixtools::NavDescription mesh;
  std::string error;
  ASSERT_TRUE(vixtools::ParseNavDescription(text, mesh, error)) << error;
  const auto bytes = vixtools::BuildNav(mesh);
  vixtest::ServedDataFolder().Write("nav/" + name + ".nav", std::string(bytes.begin(), bytes.end()));
}

void ServeScript(const char* file) {
  vixtest::ServedDataFolder().Write(std::string("script/") + file,
                                    ReadTestFile(std::string(VIX_TEST_DATA_DIR) + "/script/" + file));
}

// The previous application is remembered before this one replaces it, so nested instances restore
// correctly when destroyed in reverse order.
CurrentApplication::CurrentApplication() : mpPrevious(vix::AppContextStack::GetRef().GetCurrentApplication()) {
  vix::AppContextStack::GetRef().SetCurrentApplication(&mApp);
}

CurrentApplication::~CurrentApplication() { vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious); }

///////////////////////////////////////////////////////////////////////////////

WorldLevel::WorldLevel(SceneKind kind) {
  InitializeOnce();
  ServeSkullStreams();
  ServeNavMesh("worldarch", ReadTestFile(std::string(VIX_TEST_DATA_DIR) + "/world/worldarch.navdesc"));
  ServeScript("worldarch_startup.qsc");
  ServeScript("worldarch_debugcine.qsc");
  testing::internal::CaptureStdout();
  vix::Object* object = vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/world/worldarch_level.qsx").c_str());
  const std::string printed = testing::internal::GetCapturedStdout();
  auto* data = dynamic_cast<vix::ent::SceneData*>(object);
  EXPECT_NE(data, nullptr) << printed;
  // Either nothing was read or the object is of another class. The object is deleted here, as no
  // owner has it yet, and mScene stays null, which the destructor checks for.
  if (data == nullptr) {
    delete object;
    return;
  }
  data->SetSceneArchetypesPrepared();
  mData.reset(data);
  if (kind == SceneKind::Game)
    mScene = std::make_unique<tolv::TolvSceneInst>(data);
  else
    mScene = std::make_unique<vix::ent::SceneInst>(data);
}

// The scene was made from a plain pointer to the description, so it is stopped and destroyed while
// mData still holds that description.
WorldLevel::~WorldLevel() {
  if (mScene != nullptr)
    mScene->StopEntities();
  mScene.reset();
  mData.reset();
}

std::string WorldLevel::Start() {
  testing::internal::CaptureStdout();
  StartScene(*mScene);
  return testing::internal::GetCapturedStdout();
}

void WorldLevel::RunScripts() {
  if (auto* scripts = World()->GetTypedComponent<tolv::ent::ScriptControllableInst>())
    scripts->Update(mScene.get());
}

vix::ent::Entity* WorldLevel::World() const { return mScene->FindEntity(P("world")); }

tolv::WorldControllerInst& WorldLevel::Controller() const {
  return *World()->GetTypedComponent<tolv::WorldControllerInst>();
}

///////////////////////////////////////////////////////////////////////////////

CodeScene::CodeScene() { AddWorld(); }

// The datas go straight into the archetype's table, so the base class gets an empty list and is
// told not to compose.
vix::ent::Archetype* CodeScene::AddArchetype(const char* name, std::vector<vix::ent::ComponentData*> data,
                                             vix::ent::Archetype* archetype) {
  if (archetype == nullptr)
    archetype = new PlainArchetype();
  for (vix::ent::ComponentData* item : data)
    archetype->GetComponentDataTable().AddComponent(item);
  return WorldScene::AddArchetype(archetype, name, {}, false);
}

///////////////////////////////////////////////////////////////////////////////

void RecordingTarget::ImmDrawPrimUP(const void* vertices, int count, vix::lev2::EPrimitiveType type) {
  // The vertices are copied because the caller's memory need not outlive the call. They must be
  // packed four-float vectors, as the cast takes them for that.
  const auto* first = static_cast<const vix::TVector4<float>*>(vertices);
  mPrimitives.push_back({type, std::vector<vix::TVector4<float>>(first, first + count)});
}

void RecordingTarget::ImmDrawLine3D(const Vec3&, const Vec3&) { ++miLines; }

} // namespace worldarch

VIX_RTTI_IMPLEMENT(worldarch::PlainArchetype, "WorldArchTestPlain");
