/*
 * Builds small live scenes for the script tests and drives them by hand. Describe collects
 * archetypes and entity descriptions in the scene data, Start turns that data into running
 * entities, and Frame steps them, so the three are called in that order; Frame and Find use the
 * scene that Start creates. Linking is where scripts get prepared, so script and marker files have
 * to be in the served folder before Start.
 */
#include "script_fixtures.h"

#include "common/components/control/ChsmControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "description.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiodevice.h"

#include <fstream>
#include <sstream>

namespace scripttest {

namespace {
void LinkAsTheGameDoes(vix::ent::Entity* entity) {
  if (auto* chsm = entity->GetTypedComponent<tolv::ent::ChsmControllableInst>())
    chsm->BindMachine();
  if (auto* scripts = entity->GetTypedComponent<tolv::ent::ScriptControllableInst>())
    scripts->PrepareScripts();
}
} // namespace

void PropArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const { LinkAsTheGameDoes(entity); }

void PlayerArchetype::DoLinkEntity(vix::ent::SceneInst*, vix::ent::Entity* entity) const { LinkAsTheGameDoes(entity); }

// The previous application is saved before this one takes its place, and the destructor puts it
// back, so nested instances have to end in reverse order.
ContextApplication::ContextApplication()
    : mpPrevious(vix::AppContextStack::GetRef().GetCurrentApplication()) {
  vix::AppContextStack::GetRef().SetCurrentApplication(this);
}

ContextApplication::~ContextApplication() { vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious); }

ScriptScene::ScriptScene() { comptest::InitializeOnce(); }

ScriptScene::~ScriptScene() {
  // Without a call to Start there is no scene to stop. Otherwise the entities stop while the
  // instance and the data it points to still exist.
  if (mScene != nullptr)
    mScene->StopEntities();
  mScene.reset();
}

void ScriptScene::Describe(const char* name, Kind kind, std::initializer_list<vix::ent::ComponentData*> data) {
  vix::ent::Archetype* archetype =
      kind == Kind::Player ? static_cast<vix::ent::Archetype*>(new PlayerArchetype()) : new PropArchetype();
  // The prefix keeps the archetype's name apart from the entity's, as both objects go into the
  // same scene data.
  archetype->SetName((std::string("arch_") + name).c_str());
  for (vix::ent::ComponentData* item : data)
    archetype->GetComponentDataTable().AddComponent(item);
  mData.AddSceneObject(archetype);
  auto* description = new vix::ent::EntData();
  description->SetName(name);
  description->SetArchetype(archetype);
  mData.AddSceneObject(description);
}

void ScriptScene::Start() {
  mScene = std::make_unique<vix::ent::SceneInst>(&mData);
  mScene->ComposeEntities();
  mScene->LinkEntities();
  mScene->StartEntities();
  for (auto& item : mScene->GetEntities())
    mScene->ActivateEntity(item.second);
}

void ScriptScene::Frame(float dt) {
  // Set before the updates, because a component receives the scene and no step of its own.
  mScene->mfDeltaTime = dt;
  for (const char* family : {"control", "chsm"}) {
    // Copied: a component may activate or deactivate entities.
    const auto list = mScene->GetFamilyComponents(vix::AddPooledString(family));
    for (vix::ent::ComponentInst* component : list)
      component->Update(mScene.get());
  }
  vix::lev2::AudioDevice::GetDevice()->Update(dt);
}

vix::ent::Entity* ScriptScene::Find(const char* name) const { return mScene->FindEntity(vix::AddPooledString(name)); }

std::string ScriptPath(const char* file) { return std::string(VIX_TEST_DATA_DIR) + "/script/" + file; }

std::string ServeScript(const char* file) {
  std::ifstream input(ScriptPath(file), std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  comptest::WriteDataFile(std::string("script/") + file, text.str());
  return std::string("data://script/") + file;
}

void WriteMarkers(const std::string& stem, const std::string& description) {
  std::istringstream text("raw\n" + description);
  vixtools::ChunkWriter writer;
  std::string error;
  // A failed parse leaves this helper before a file is written, but the calling test goes on.
  ASSERT_TRUE(vixtools::ParseDescription(text, writer, error)) << error;
  auto bytes = writer.Build();
  comptest::WriteDataFile(stem + ".mkr", std::string(bytes.begin(), bytes.end()));
}

} // namespace scripttest

VIX_RTTI_IMPLEMENT(scripttest::PropArchetype, "ScriptTestPropArchetype");
VIX_RTTI_IMPLEMENT(scripttest::PlayerArchetype, "ScriptTestPlayerArchetype");
