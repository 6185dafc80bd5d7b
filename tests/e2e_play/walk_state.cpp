// What the play-through's walk keeps and what it reads of the game (see
// walk_state.h).
#include "walk_state.h"

#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "pkg/chsm/machine.h"
#include "vix/application/app_context.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace playthrough {

namespace {

// The characters' health at the level's start.
float gHealthAtStart[4];

} // namespace

// At the header's rate of one point every tenth of a second, 16384 points hold about 1638 seconds,
// some 27 minutes of game time.
TrailPoint gTrail[16384];
int gTrailLength = 0;
// Held as a bare address because it is only compared with the running scene, never read through.
const void* gLevelScene = nullptr;
float gLowestHealth[4];

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

const char* LevelName() {
  const char* path = ScenePath();
  const char* slash = std::strrchr(path, '/');
  static char name[8];
  std::snprintf(name, sizeof name, "%.3s", slash != nullptr ? slash + 1 : path);
  return name;
}

tolv::TolvApplication* App() {
  // The cast gives null when the running application is of another type, so callers have to check.
  return dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
}

vix::ent::Entity* Find(const char* name) {
  tolv::TolvSceneInst* scene = Scene();
  return scene != nullptr ? scene->FindEntity(vix::AddPooledString(name)) : nullptr;
}

bool IsActive(const vix::ent::Entity* entity) {
  tolv::TolvSceneInst* scene = Scene();
  if (scene == nullptr || entity == nullptr)
    return false;
  const auto& active = scene->GetActiveEntities();
  // Only addresses are compared; the entity itself is not read.
  return std::find(active.begin(), active.end(), entity) != active.end();
}

// Goes through the order slots, not the characters: with mPlayerOrder {2, 0, 1, 3} and a
// controller on slot 0 alone, index 2 gives "/player/quorr". A slot whose index is outside 0 to 3
// is passed over.
vix::ent::Entity* ActiveCharacter() {
  static const char* const kNames[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};
  tolv::TolvApplication* app = App();
  if (app == nullptr)
    return nullptr;
  for (size_t slot = 0; slot < app->mPlayerOrder.size() && slot < app->mPlayerHasController.size(); ++slot) {
    const int index = app->mPlayerOrder[slot];
    if (app->mPlayerHasController[slot] && index >= 0 && index < 4)
      return Find(kNames[index]);
  }
  return nullptr;
}

// A null entity yields a default vector, which looks like any other position; where absence
// matters, test the pointer first.
Vec3 PositionOf(const vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(); }

float Flat(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

int Variable(const char* name) {
  tolv::TolvSceneInst* scene = Scene();
  // The conversion drops the fraction, so 2.9 reads as 2. A missing scene reads as 0 too.
  return scene != nullptr ? int(scene->GetVariableAsFloat(vix::AddPooledString(name))) : 0;
}

std::string SceneText(const char* name) {
  tolv::TolvSceneInst* scene = Scene();
  const char* text = scene != nullptr ? scene->GetVariable(vix::AddPooledString(name)).c_str() : nullptr;
  // A std::string must not be built from a null pointer, hence the swap for "".
  return text != nullptr ? text : "";
}

// The null test matters when no scene runs and gLevelScene is still null: the two would compare
// equal.
bool StillInLevel() { return Scene() == gLevelScene && Scene() != nullptr && !Scene()->mbEndScene; }

bool FrameOfPlay() {
  const tolv::TolvSceneInst* scene = Scene();
  const HUDManager& hud = HUDManager::GetRef();
  // Two letters are enough to tell the menus: the scene "levels/menu/menu" shortens to "men",
  // while level names start with a digit.
  return scene != nullptr && std::strncmp(LevelName(), "me", 2) != 0 && !hud.mbLetterbox &&
         hud.meFadeMode == HUDManager::EFADE_NONE && !MenuManager::IsPaused() && !LevelEndScreen::GetRef().mbActive &&
         !scene->mbEndScene;
}

int ActiveNamed(const char* name, vix::ent::Entity** out, int capacity) {
  int count = 0;
  if (tolv::TolvSceneInst* scene = Scene())
    for (vix::ent::Entity* entity : scene->GetActiveEntities())
      if (entity->GetName().c_str() != nullptr && std::strcmp(entity->GetName().c_str(), name) == 0) {
        // Counting goes on past the capacity, so the result may exceed the number of pointers
        // written. With the default arguments nothing is written and only the count comes back.
        if (count < capacity)
          out[count] = entity;
        ++count;
      }
  return count;
}

std::string EntityText(const vix::ent::Entity* entity, const char* name) {
  const auto* variables = entity != nullptr ? entity->GetTypedComponent<tolv::ent::VariablesComponentInst>() : nullptr;
  const char* text = variables != nullptr ? variables->GetVariable(vix::AddPooledString(name)).c_str() : nullptr;
  return text != nullptr ? text : "";
}

// 0 stands for a missing entity or component as well as for spent health.
float LifeOf(const vix::ent::Entity* entity) {
  const auto* health = entity != nullptr ? entity->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  return health != nullptr ? health->GetHealth() : 0.0f;
}

float HealthOf(const char* name) { return LifeOf(Find(name)); }

// Both arrays start equal, so AnyCharacterHurt is false until a lowest value drops. Call this once
// the characters exist, since one not found is noted with health 0.
void NoteHealthAtStart() {
  for (int p = 0; p < 4; ++p)
    gHealthAtStart[p] = gLowestHealth[p] = HealthOf(kPlayerNames[p]);
}

// Compares the lowest health, not the present one, so a character healed since still counts as
// hurt.
bool AnyCharacterHurt() {
  for (int p = 0; p < 4; ++p)
    if (gLowestHealth[p] < gHealthAtStart[p])
      return true;
  return false;
}

// The component must not be null, as it is used at once. A path that leads to something other than
// a state gives false.
bool InState(const tolv::ent::ChsmControllableInst* chsm, const char* path) {
  const auto* state = static_cast<const vix::chsm::State*>(
      vix::chsm::State::GetClassStatic()->CastConst(chsm->GetMachine()->FindByPath(path)));
  return state != nullptr && state->IsActive(chsm->GetInstance());
}

bool Playing(const tolv::ent::SimpleAnimatableInst::MaskSlot* slot, const char* clip) {
  // The name's text can be null, and strcmp must not be given that.
  return slot != nullptr && slot->mCurrent.mName.c_str() != nullptr &&
         std::strcmp(slot->mCurrent.mName.c_str(), clip) == 0;
}

bool FeetOwn(const char* who) {
  const vix::ent::Entity* entity = Find(who);
  const auto* ground = entity != nullptr ? entity->GetTypedComponent<tolv::ent::GroundControllableInst>() : nullptr;
  return ground != nullptr && ground->IsEnabled();
}

// The start time is inclusive: a sound begun at exactly `since` counts.
bool HeardSince(double since, const char* program, int note) {
  for (int i = 0; i < gHeardLength; ++i)
    if (gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 && (note < 0 || gHeard[i].note == note))
      return true;
  return false;
}

int TimesHeardSince(double since, const char* program) {
  int times = 0;
  // The condition is evaluated whole before the ?:, so each matching start adds one, whatever its
  // note.
  for (int i = 0; i < gHeardLength; ++i)
    times += gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 ? 1 : 0;
  return times;
}

// Unlike ActiveNamed, the count stops at the capacity, so a full array may mean that later notes
// were left out.
int NotesHeardSince(double since, const char* program, int* notes, int capacity) {
  int count = 0;
  for (int i = 0; i < gHeardLength; ++i)
    if (gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 && count < capacity)
      notes[count++] = gHeard[i].note;
  return count;
}

} // namespace playthrough
