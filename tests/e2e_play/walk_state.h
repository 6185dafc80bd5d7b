// What the play-through's walk keeps and what it reads of the game. A
// level's heap goes with the level, so what the walk keeps lives in static
// storage: the trail walked, the scene of the level being played and the
// characters' lowest health. The reads (the running scene, its entities and
// variables, the characters, the sounds heard) only look, never move or call.
#pragma once

#include "../e2e/e2e_hearing.h"
#include "../e2e/e2e_notes.h"
#include "../e2e/e2e_player.h"
#include "../e2e/e2e_steps.h"
#include "navpath.h"

#include "common/application/tolvapplication.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/control/ChsmControllable.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include <string>

namespace playthrough {

// The play programs' helpers, by the names the walk calls them.
using gametest::Driver;
using gametest::InScene;
using gametest::OnMainMenu;
using gametest::PushKey;
using gametest::ScenePath;
using gametest::TopMenu;
using e2e::ArrowsToward;
using e2e::HoldArrows;
using e2e::ReleaseArrows;
using e2e::ShownMeshes;
using e2e::Checkpoint;
using e2e::gCheckpoint;
using e2e::gComplaints;
using e2e::gComplaintsLength;
using e2e::gFailures;
using e2e::gFailuresLength;
using e2e::gGameTime;
using e2e::gHeard;
using e2e::gHeardLength;
using e2e::ListenToTheGame;
using e2e::Note;
using e2e::Press;
using e2e::Step;
using e2e::StepUntil;
using e2e::Wait;

// The trail: where the active character was, every tenth of a second.
struct TrailPoint {
  char level[8];
  float time;
  Vec3 position;
};
extern TrailPoint gTrail[16384];
extern int gTrailLength;

// The scene of the level being played: every step of the walk stops when
// another scene runs (an exit touched on the way, say).
extern const void* gLevelScene;

// The characters, in the order of the application's slots.
inline constexpr const char* kPlayerNames[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};
// The characters' lowest health since the level's start.
extern float gLowestHealth[4];

// ---------------------------------------------------------------------------
// The game's state, read only.

tolv::TolvSceneInst* Scene();
// The level's short name ("1_0"), from the scene path.
const char* LevelName();
tolv::TolvApplication* App();
vix::ent::Entity* Find(const char* name);
bool IsActive(const vix::ent::Entity* entity);
// The character the keyboard steers: the first order slot with a device.
vix::ent::Entity* ActiveCharacter();
Vec3 PositionOf(const vix::ent::Entity* entity);
// The distance over the ground, heights left out.
float Flat(const Vec3& a, const Vec3& b);
int Variable(const char* name);
// A variable of the running scene as it stands ("" when unset).
std::string SceneText(const char* name);
// A variable of the entity's own ("" when unset).
std::string EntityText(const vix::ent::Entity* entity, const char* name);
// Whether the level the walk came to still runs.
bool StillInLevel();
// Whether the frame just run was one of play: a level (not the menus'
// scene) running without letterbox, fade, pause or level-end screen.
bool FrameOfPlay();
// The active entities of that name (a spawned kind's "<spawn>" name), the
// first `capacity` of them written out.
int ActiveNamed(const char* name, vix::ent::Entity** out = nullptr, int capacity = 0);

// The health of a character entity (0 without a health component).
float LifeOf(const vix::ent::Entity* entity);
float HealthOf(const char* name);
// Notes the characters' health as the level starts.
void NoteHealthAtStart();
// Whether a character's health fell since the level's start.
bool AnyCharacterHurt();

// Whether the machine of the component is in the state (a path from the
// machine down, "/Machine/Root/Shut").
bool InState(const tolv::ent::ChsmControllableInst* chsm, const char* path);
// Whether the mask slot plays the clip.
bool Playing(const tolv::ent::SimpleAnimatableInst::MaskSlot* slot, const char* clip);
// Whether the character's ground controls hold its feet.
bool FeetOwn(const char* who);

// ---------------------------------------------------------------------------
// What was heard.

// Whether the program (and the note, unless -1) started since the time.
bool HeardSince(double since, const char* program, int note = -1);
int TimesHeardSince(double since, const char* program);
// The notes of a program started since the time, in order.
int NotesHeardSince(double since, const char* program, int* notes, int capacity);

} // namespace playthrough
