// Scene changes of the application: to a named level, to the target of a
// level's exit and back to the menu. The driver carries them out on its next
// frame, when it sees the running scene's end flag.
#include "common/application/levels.h"
#include "common/application/invokationcontext.h"
#include "common/application/tolvapplication.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"
#include "common/scene/tolvsceneinst.h"

#include "vix/kernel/debug.h"
#include "vix/lev2/input/input_manager.h"

#include <cstdio>
#include <cstring>

namespace tolv {

namespace {

constexpr size_t kNameLength = 128;
constexpr const char kFirstLevel[] = "levels/1/0/1_0";
constexpr int kExitTriggers[] = {182, 180, 114};

// Who asked for the scene change, for its error lines: the entity whose
// script or machine runs (else the invocation context's receiver) and the
// file that asked.
struct SceneRequest {
  const char* mEntity = "";
  const char* mFile = nullptr;
};

SceneRequest CurrentSceneRequest() {
  SceneRequest request;
  request.mFile = ent::ScriptRequestSource::Current();
  const vix::ent::Entity* entity = ent::ScriptRequestSource::CurrentEntity();
  if (entity == nullptr)
    if (const TolvScriptInvokationContext* context = ent::CurrentInvokationContext())
      entity = context->GetReceiver();
  if (entity != nullptr && entity->GetName().c_str() != nullptr)
    request.mEntity = entity->GetName().c_str();
  return request;
}

} // namespace

void TolvApplication::GotoScene(vix::PoolString name) {
  if (mpSceneInst == nullptr)
    return;
  char bare[kNameLength] = {};
  if (name.c_str() != nullptr)
    std::strncpy(bare, name.c_str(), kNameLength - 1);
  HUDManager::GetRef().mbShowSkipNotice = false;
  mpSceneInst->mbEndScene = true;
  char* out = bare;
  for (const char* in = bare; *in != '\0'; ++in)
    if (*in != '"')
      *out++ = *in;
  *out = '\0';
  // Only a level name may become a path: anything else could name any file.
  const SceneRequest request = CurrentSceneRequest();
  const char* asker = request.mFile != nullptr ? request.mFile : "the program";
  if (!IsLevelName(bare)) {
    vixprintf("ERROR: GotoScene: Entity '%s' asks for \"%s\", which is not a level name (asked by %s); going to %s\n",
              request.mEntity, bare, asker, kFirstLevel);
    std::snprintf(bare, sizeof(bare), "%s", kFirstLevel);
  }
  char full[kNameLength + sizeof("data://.qsx")]; // holds any bare name whole
  std::snprintf(full, sizeof(full), "data://%s.qsx", bare);
  // A level asked for by a script or machine (an exit's target) must exist.
  if (request.mFile != nullptr && !SceneFileExists(full))
    vixprintf("ERROR: GotoScene: Entity '%s' asks for the level \"%s\", which does not exist (asked by %s)\n",
              request.mEntity, bare, asker);
  const vix::PoolString path = vix::AddPooledString(full);
  vixprintf("\nGoto Scene %s\n", path.c_str());
  mpSceneInst->mNextScenePath = path;
  GetProfile(unsigned(miCurrentProfile)).OnSceneChange(vix::AddPooledString(bare), mpSceneInst);
  SaveProfiles();
}

void TolvApplication::GotoExitTarget() {
  if (mpSceneInst == nullptr)
    return;
  auto* variables = mpSceneInst->FindTypedEntityComponent<ent::VariablesComponentInst>("exit");
  if (variables == nullptr)
    return;
  const vix::PoolString target = variables->GetVariable(vix::AddPooledLiteral("target"));
  HUDManager::GetRef().mbShowSkipNotice = false;
  GotoScene(target);
}

void TolvApplication::ReturnToMenu() {
  if (mpSceneInst == nullptr)
    return;
  RestoreProfiles();
  mpSceneInst->mNextScenePath = GetMenuScenePath();
  HUDManager::GetRef().mbShowSkipNotice = false;
  mpSceneInst->mbEndScene = true;
}

void TolvApplication::Update() {
  vix::lev2::CInputDevice* device = vix::lev2::CInputManager::GetRef().GetInputDevice(0);
  if (device == nullptr)
    return;
  // The chord acts once per press: in the frame its last key goes down, not
  // in every frame it is held (a held chord would leave the next level too).
  const vix::lev2::InputState& state = device->RefInputState();
  const vix::lev2::TriggerRemapTable& table = vix::lev2::GetTriggerRemapTable();
  bool pressed = false;
  for (int trigger : kExitTriggers) {
    if (!state.GetLatch(trigger, table))
      return;
    pressed = pressed || state.GetPressed(trigger, table);
  }
  if (pressed)
    GotoExitTarget();
}

} // namespace tolv
