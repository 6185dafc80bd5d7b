// The sample world played through as a player plays it, in process on
// data/, by SDL key events only (held for a player's times, never a chord):
// the legal screens, a new game on the first slot, the intro watched to its
// end, and in each level the active character steered along the level's
// navigation mesh to every collectible, to every enemy (attacking until it
// is beaten) and into the exit: 1_0, 1_1, the boss arena 1_7 (flowers, the
// hatch's waves of grunts, a rocket fired at one of them, the boss beaten
// and its death ending the level after an outro), the level-end screen, 2_1
// (a crate broken to free the key card, a brute that blows knock back, a
// healing spring) and the main menu. Entities are only read (positions to
// steer by, health, the running scene's variables, a model's shown meshes),
// never moved or called.
//
// Checked on the way: each pickup counted once by its scene variable and on
// the display, the level's totals against what it holds, the sounds of the
// actions (jump, land, attack, hit, hurt, pick-up, death) started on the
// audio device, enemies losing health by the attack's damage and hurting
// the characters back, a rocket's hit (its damage, the struck enemy's
// ".rocket" group), 1_1's gong struck by each character in turn (each one's
// own note, the strikes and voices counted, the signal post's hum held while
// it rings, the chord after the fourth voice) and its signal post (its hum on
// every second frame, the call and greeting a touch queues, its answer to the
// chord through the level's glue and its machine, then silence), the boss
// bar filling and emptying with the boss's
// health, the arena's enemies held still during its intro and outro, the
// flowers' cycling chime, the hatch shut after its two waves (counted down
// in an application variable), the team on its marks in the intro, the
// boss's guard and the look at the fallen boss (arena_staging.cpp), the
// outro's synced camera path and looping dances, 2_1's crate showing one
// damage mesh after another with their sounds, the brute reeling away from
// blows, the spring making the team whole, the level-end screen's figures,
// the saved profile, and no
// "ERROR: " or "WARNING: " line. On a failure the frames of the
// checkpoints and the trail of positions walked are saved.
//
// A level's heap goes with the level, so what the walk keeps lives in static
// storage.
#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_frames.h"
#include "../e2e/e2e_hearing.h"
#include "../e2e/e2e_notes.h"
#include "../e2e/e2e_player.h"
#include "../e2e/e2e_steps.h"
#include "arena_staging.h"
#include "boss_steps.h"
#include "navpath.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"
#include "common/application/tolvapplication.h"
#include "common/archetypes/ActorArchetype.h"
#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/NavMesh.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/GroundControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/ScriptControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/control/Variables.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/components/particle/ParticleItem.h"
#include "common/menu/hud.h"
#include "common/menu/hudgauges.h"
#include "common/menu/hudcounters.h"
#include "common/menu/levelend.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/archetypeasset.h"
#include "pkg/ent/drawable.h"
#include "pkg/ent/entity.h"
#include "vix/application/app_context.h"
#include "vix/kernel/random.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/model/xgmodelinst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using gametest::Driver;
using gametest::InScene;
using gametest::OnMainMenu;
using gametest::PushKey;
using gametest::ScenePath;
using gametest::TopMenu;
using playthrough::Vec3;

// ---------------------------------------------------------------------------
// What the walk finds, kept out of the heap.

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
TrailPoint gTrail[16384];
int gTrailLength = 0;

// The scene of the level being played: every step of the walk stops when
// another scene runs (an exit touched on the way, say).
const void* gLevelScene = nullptr;

// ---------------------------------------------------------------------------
// The game's state, read only.

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

// The level's short name ("1_0"), from the scene path.
const char* LevelName() {
  const char* path = ScenePath();
  const char* slash = std::strrchr(path, '/');
  static char name[8];
  std::snprintf(name, sizeof name, "%.3s", slash != nullptr ? slash + 1 : path);
  return name;
}

tolv::TolvApplication* App() {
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
  return std::find(active.begin(), active.end(), entity) != active.end();
}

// The character the keyboard steers: the first order slot with a device.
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

Vec3 PositionOf(const vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(); }

float Flat(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

int Variable(const char* name) {
  tolv::TolvSceneInst* scene = Scene();
  return scene != nullptr ? int(scene->GetVariableAsFloat(vix::AddPooledString(name))) : 0;
}

// A variable of the running scene as it stands ("" when unset).
std::string SceneText(const char* name) {
  tolv::TolvSceneInst* scene = Scene();
  const char* text = scene != nullptr ? scene->GetVariable(vix::AddPooledString(name)).c_str() : nullptr;
  return text != nullptr ? text : "";
}

bool StillInLevel() { return Scene() == gLevelScene && Scene() != nullptr && !Scene()->mbEndScene; }

// ---------------------------------------------------------------------------
// Frames and keys.

// Whether the program (and the note, unless -1) started since the time.
bool HeardSince(double since, const char* program, int note = -1) {
  for (int i = 0; i < gHeardLength; ++i)
    if (gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 && (note < 0 || gHeard[i].note == note))
      return true;
  return false;
}

int TimesHeardSince(double since, const char* program) {
  int times = 0;
  for (int i = 0; i < gHeardLength; ++i)
    times += gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 ? 1 : 0;
  return times;
}

double gLastTrail = -1.0;

// The characters' health at the level's start and the lowest seen since.
const char* const kPlayerNames[] = {"/player/grix", "/player/tobble", "/player/quorr", "/player/kesh"};
float gHealthAtStart[4];
float gLowestHealth[4];

// The health of a character entity (0 without a health component).
float LifeOf(const vix::ent::Entity* entity) {
  const auto* health = entity != nullptr ? entity->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  return health != nullptr ? health->GetHealth() : 0.0f;
}

float HealthOf(const char* name) { return LifeOf(Find(name)); }

void NoteHealthAtStart() {
  for (int p = 0; p < 4; ++p)
    gHealthAtStart[p] = gLowestHealth[p] = HealthOf(kPlayerNames[p]);
}

bool AnyCharacterHurt() {
  for (int p = 0; p < 4; ++p)
    if (gLowestHealth[p] < gHealthAtStart[p])
      return true;
  return false;
}

// The boss bar: hidden until the boss is first struck, then the boss's
// health over its maximum, and empty, then gone, at its death; watched
// every frame while the boss's level runs, whoever strikes the boss.
struct BossBarWatch {
  tolv::ent::HealthControllableInst* boss = nullptr;
  int shown = 0;      // falls of the boss's health that the bar followed
  bool early = false; // shown before the boss was struck
  bool wrong = false; // showed another share than the boss's health
  char wrongText[160] = "";
  bool empty = false; // shown empty after the boss's death
  bool gone = false;  // hidden after that
  float lastHealth = -1.0f;
  float previousHealth = -1.0f;
  float checkedHealth = -1.0f;
  double since = 0.0;
};
BossBarWatch gBar;

void LookAtTheBossBar() {
  const HudBossHealth* bar = HUDManager::GetRef().mpBossHealth;
  if (gBar.boss == nullptr || bar == nullptr || !StillInLevel())
    return;
  const float health = gBar.boss->GetHealth();
  if (health >= gBar.boss->GetMaximum()) {
    gBar.early = gBar.early || bar->mbVisible;
    return;
  }
  if (health <= 0.0f) {
    gBar.empty = gBar.empty || (bar->mbVisible && bar->mfFraction <= 0.0f);
    gBar.gone = gBar.gone || (gBar.empty && !bar->mbVisible);
    return;
  }
  if (health != gBar.lastHealth) {
    gBar.previousHealth = gBar.lastHealth;
    gBar.lastHealth = health;
    gBar.since = gGameTime;
    return;
  }
  // Settled for a moment: the scripts have written the bar's variables.
  if (gGameTime - gBar.since > 0.3 && health != gBar.checkedHealth) {
    const float share = health / gBar.boss->GetMaximum();
    // Two wounds close together may leave the bar one wound behind until the
    // boss's hurt script runs again; a share the boss never had is wrong.
    const float before = gBar.previousHealth / gBar.boss->GetMaximum();
    const bool followed = std::fabs(bar->mfFraction - share) <= 0.01f ||
                          (gBar.previousHealth > 0.0f && std::fabs(bar->mfFraction - before) <= 0.01f);
    if (!gBar.wrong && (!bar->mbVisible || !followed)) {
      gBar.wrong = true;
      std::snprintf(gBar.wrongText, sizeof gBar.wrongText, "health %.0f of %.0f, bar %s at %.3f, at %.1f s",
                    double(health), double(gBar.boss->GetMaximum()), bar->mbVisible ? "shown" : "hidden",
                    double(bar->mfFraction), gGameTime);
    }
    gBar.checkedHealth = health;
    // The bar as the player sees it once it first follows a wound.
    if (++gBar.shown == 1)
      e2e::TakeShot("boss-struck");
  }
}

// The boss arena's intro: the enemies held still ("PauseAllEnemies" "1")
// while the letterbox shows; watched every frame from the level's start.
struct IntroWatch {
  const vix::ent::Entity* boss = nullptr;
  Vec3 from;
  float drift = 0.0f;     // the boss's farthest from where the intro found it
  int stomping = 0;       // frames of the intro with the boss's blow out
  int unpaused = 0;       // frames of the intro with the enemies not paused
  double start = -1.0;    // game time of the intro's first and last frames
  double end = -1.0;
};
IntroWatch gIntro;

void LookAtTheIntro() {
  if (gIntro.boss == nullptr || !StillInLevel() || !HUDManager::GetRef().mbLetterbox)
    return;
  if (gIntro.start < 0.0) {
    gIntro.start = gGameTime;
    gIntro.from = PositionOf(gIntro.boss);
  }
  gIntro.end = gGameTime;
  gIntro.drift = std::max(gIntro.drift, Flat(PositionOf(gIntro.boss), gIntro.from));
  if (const auto* collision = gIntro.boss->GetTypedComponent<tolv::ent::DynamicCollisionInst>()) {
    const auto attack = collision->GetEntries().find(vix::AddPooledString("attack"));
    gIntro.stomping += attack != collision->GetEntries().end() && attack->second->enabled ? 1 : 0;
  }
  gIntro.unpaused += SceneText("PauseAllEnemies") != "1" ? 1 : 0;
}

// The team's warm-up in the arena's intro (a script of its own beside the
// intro's), watched every frame of the letterbox from the level's start, by
// the script's times: Kesh's upper body held in its poses while her legs
// stand; after the cut to the team, Quorr's clips queued one after the other
// (his feet taken meanwhile and given back by the queue's end), then his
// walk played backwards, faster; the music sinking under the boss's roar
// and back at full when play starts.
struct WarmUpWatch {
  bool armed = false;
  double start = -1.0;
  char quorrClips[8][8] = {};
  int quorrClipCount = 0;
  bool quorrFeetTaken = false, quorrFeetBack = false;
  int quorrBack = 0, quorrForward = 0;
  float quorrFrame = -1.0f, quorrSpeed = 0.0f;
  float keshPoses[12] = {};
  int keshPoseCount = 0, keshLegsStruck = 0;
  float keshLast = 0.0f; // the last frame of her blow
  float musicLowest = 2.0f, musicLast = 0.0f; // the music's volume under the roar and at the end
};
WarmUpWatch gWarmUp;

const tolv::ent::SimpleAnimatableInst::MaskSlot* AnimSlot(const char* who, const char* mask) {
  const vix::ent::Entity* entity = Find(who);
  const auto* anim = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  return anim != nullptr ? anim->FindSlot(vix::AddPooledString(mask)) : nullptr;
}

bool Playing(const tolv::ent::SimpleAnimatableInst::MaskSlot* slot, const char* clip) {
  return slot != nullptr && slot->mCurrent.mName.c_str() != nullptr &&
         std::strcmp(slot->mCurrent.mName.c_str(), clip) == 0;
}

bool FeetOwn(const char* who) {
  const vix::ent::Entity* entity = Find(who);
  const auto* ground = entity != nullptr ? entity->GetTypedComponent<tolv::ent::GroundControllableInst>() : nullptr;
  return ground != nullptr && ground->IsEnabled();
}

// The volume the world's music plays at (-1 while it does not play).
float MusicVolume() {
  const vix::ent::Entity* world = Find("world");
  const auto* streams = world != nullptr ? world->GetTypedComponent<tolv::ent::AudioStreamComponentInst>() : nullptr;
  const auto* music = streams != nullptr ? streams->FindPlaying(vix::AddPooledString("music")) : nullptr;
  return music != nullptr ? music->mVolume.mfCurrent : -1.0f;
}

void LookAtTheWarmUp() {
  WarmUpWatch& w = gWarmUp;
  if (!w.armed || !StillInLevel() || !HUDManager::GetRef().mbLetterbox)
    return;
  if (w.start < 0.0)
    w.start = gGameTime;
  const double t = gGameTime - w.start;
  // Kesh: each pose of her blow once it is held, her legs standing.
  const auto* upper = AnimSlot("/player/kesh", "upper");
  if (t > 0.45 && t < 2.55 && Playing(upper, "attack")) {
    const float frame = upper->mCurrent.mFrame;
    w.keshLast = float(upper->mCurrent.GetNumFrames()) - 1.0f;
    if ((w.keshPoseCount == 0 || w.keshPoses[w.keshPoseCount - 1] != frame) && w.keshPoseCount < 12)
      w.keshPoses[w.keshPoseCount++] = frame;
    w.keshLegsStruck += Playing(AnimSlot("/player/kesh", "lower"), "attack") ? 1 : 0;
  }
  // Quorr: the clips in turn after the cut, then the walk's frames going
  // down, but for its wraps.
  const auto* quorr = AnimSlot("/player/quorr", "upper");
  if (t > 3.0 && t < 5.25 && quorr != nullptr && quorr->mCurrent.mName.c_str() != nullptr) {
    const char* clip = quorr->mCurrent.mName.c_str();
    if (w.quorrClipCount == 0 || std::strcmp(w.quorrClips[w.quorrClipCount - 1], clip) != 0)
      if (w.quorrClipCount < 8)
        std::snprintf(w.quorrClips[w.quorrClipCount++], 8, "%s", clip);
  }
  if (t > 3.5 && t < 4.2 && !FeetOwn("/player/quorr"))
    w.quorrFeetTaken = true;
  if (t > 4.9 && t < 5.25 && FeetOwn("/player/quorr"))
    w.quorrFeetBack = true;
  if (t > 5.4 && t < 5.95 && Playing(quorr, "walk")) {
    const float frame = quorr->mCurrent.mFrame;
    if (w.quorrFrame >= 0.0f && frame < w.quorrFrame)
      ++w.quorrBack;
    else if (w.quorrFrame >= 0.0f && frame > w.quorrFrame)
      ++w.quorrForward;
    w.quorrFrame = frame;
    w.quorrSpeed = std::min(w.quorrSpeed, quorr->mCurrent.mfSpeed);
  }
  // The music under the boss's roar, and after it.
  const float music = MusicVolume();
  if (music >= 0.0f && t > 4.2 && t < 5.4)
    w.musicLowest = std::min(w.musicLowest, music);
  if (music >= 0.0f)
    w.musicLast = music;
}

// A level's key card: when it went, and which character stood nearest to it
// in the last frame it lay there; watched every frame from the level's start.
struct CardWatch {
  const vix::ent::Entity* card = nullptr;
  char nearest[32] = "";
  float distance = 0.0f;
  double taken = -1.0;
  double seen = -1.0; // the last frame it lay there
};
CardWatch gCard;

void LookAtTheCard() {
  if (gCard.card == nullptr || gCard.taken >= 0.0 || !StillInLevel())
    return;
  if (!IsActive(gCard.card)) {
    gCard.taken = gGameTime;
    return;
  }
  gCard.seen = gGameTime;
  gCard.distance = 1e9f;
  for (const char* name : kPlayerNames) {
    const vix::ent::Entity* player = Find(name);
    const float distance = Flat(PositionOf(player), PositionOf(gCard.card));
    if (player != nullptr && distance < gCard.distance) {
      gCard.distance = distance;
      std::snprintf(gCard.nearest, sizeof gCard.nearest, "%s", name);
    }
  }
}

// The boss arena's hatch: its waves counted down in the application's
// "hatch_waves", and after the last its machine unloaded and shut for good;
// watched every frame from the level's start.
struct HatchWatch {
  const tolv::ent::ChsmControllableInst* chsm = nullptr;
  const vix::chsm::Trigger* loaded = nullptr;
  std::string counts, shown; // "hatch_waves" as it changed
  int waves = 0;             // times the hatch went into "Sending"
  bool sending = false;
  double start = 0.0, lastWave = -1.0, shut = -1.0;
  int loadedAfterLast = 0, unloadedBefore = 0, openAfterShut = 0;
};
HatchWatch gHatch;

// Whether the machine of the component is in the state (a path from the
// machine down, "/Machine/Root/Shut").
bool InState(const tolv::ent::ChsmControllableInst* chsm, const char* path) {
  const auto* state = static_cast<const vix::chsm::State*>(
      vix::chsm::State::GetClassStatic()->CastConst(chsm->GetMachine()->FindByPath(path)));
  return state != nullptr && state->IsActive(chsm->GetInstance());
}

void LookAtTheHatch() {
  const tolv::TolvApplication* app = App();
  if (gHatch.chsm == nullptr || app == nullptr || !StillInLevel())
    return;
  const char* count = app->GetVariable(vix::AddPooledString("hatch_waves")).c_str();
  if (count != nullptr && gHatch.shown != count) {
    gHatch.shown = count;
    gHatch.counts += (gHatch.counts.empty() ? "" : " ") + gHatch.shown;
  }
  const bool sending = InState(gHatch.chsm, "/Machine/Root/Sending");
  if (sending && !gHatch.sending) {
    ++gHatch.waves;
    gHatch.lastWave = gGameTime;
  }
  gHatch.sending = sending;
  const bool loaded = gHatch.chsm->IsTriggerActive(gHatch.loaded);
  if (gHatch.shown == "0")
    gHatch.loadedAfterLast += loaded && gGameTime > gHatch.lastWave + 0.1 ? 1 : 0;
  else
    gHatch.unloadedBefore += loaded ? 0 : 1;
  const bool shut = InState(gHatch.chsm, "/Machine/Root/Shut");
  if (gHatch.shut < 0.0 && shut)
    gHatch.shut = gGameTime;
  gHatch.openAfterShut += gHatch.shut >= 0.0 && !shut ? 1 : 0;
}

// The boss's outro, watched every frame once armed (below).
void LookAtTheOutro();

// The arena's lift, watched every frame it is in the scene: the lowest and
// highest it stood, and whether it came down again from its top.
struct LiftWatch {
  float lowest = 1e9f;
  float highest = -1e9f;
  bool cameDown = false;
};
LiftWatch gLift;

void LookAtTheLift() {
  const vix::ent::Entity* lift = Find("lift");
  if (lift == nullptr)
    return;
  const float y = lift->GetPosition().y;
  gLift.lowest = std::min(gLift.lowest, y);
  gLift.highest = std::max(gLift.highest, y);
  gLift.cameDown = gLift.cameDown || (gLift.highest > 140.0f && y < 1.0f);
}

// The pieces flying to the salvage counter: the most seen at once since the
// watch was armed.
int gMostSalvageSprings = 0;
// The walks that took more than one collectible at a touch.
int gHeapsTaken = 0;

void LookAtTheSprings() {
  auto found = HUDManager::GetRef().mItemSprings.find(HUDManager::EITEM_SALVAGE);
  if (found != HUDManager::GetRef().mItemSprings.end())
    gMostSalvageSprings = std::max(gMostSalvageSprings, int((*found).second.size()));
}

// What the walk looks at after every frame, its game time counted: the
// watchers above, the characters' lowest health and the trail.
void LookEveryFrame() {
  LookAtTheBossBar();
  LookAtTheIntro();
  LookAtTheWarmUp();
  LookAtTheCard();
  LookAtTheHatch();
  LookAtTheOutro();
  LookAtTheLift();
  LookAtTheSprings();
  arena::Look(gGameTime, StillInLevel(), HUDManager::GetRef().mbLetterbox);
  bosssteps::Look(gGameTime);
  for (int p = 0; p < 4; ++p)
    gLowestHealth[p] = std::min(gLowestHealth[p], HealthOf(kPlayerNames[p]));
  if (gGameTime - gLastTrail >= 0.1 && gTrailLength < int(std::size(gTrail))) {
    if (vix::ent::Entity* active = ActiveCharacter()) {
      TrailPoint& point = gTrail[gTrailLength++];
      std::snprintf(point.level, sizeof point.level, "%s", LevelName());
      point.time = float(gGameTime);
      point.position = PositionOf(active);
      gLastTrail = gGameTime;
    }
  }
}

// ---------------------------------------------------------------------------
// Steering along the navigation mesh.

const tolv::ent::NavMeshData* Mesh() {
  vix::ent::Entity* world = Find("world");
  const auto* inst = world != nullptr ? world->GetTypedComponent<tolv::ent::NavMeshInst>() : nullptr;
  const tolv::ent::NavMeshData* mesh = inst != nullptr ? inst->GetNavMeshData() : nullptr;
  return mesh != nullptr && mesh->IsLoaded() ? mesh : nullptr;
}

// Walks the active character toward the target along the mesh until
// `arrived` holds, for at most the game seconds. Blocked for a while, it
// sidesteps and plans again. The arrows stay held when it returns true.
template <typename Arrived> bool WalkTo(const Vec3& target, Arrived arrived, double seconds, const char* what) {
  const tolv::ent::NavMeshData* mesh = Mesh();
  if (!E2E_CHECK(mesh != nullptr, "level %s has no navigation mesh", LevelName()))
    return false;
  const double end = gGameTime + seconds;
  int replans = 0;
  while (gGameTime < end) {
    vix::ent::Entity* active = ActiveCharacter();
    if (!E2E_CHECK(active != nullptr, "no character has the keyboard"))
      return false;
    const std::vector<Vec3> path = playthrough::FindPath(*mesh, PositionOf(active), target);
    if (!E2E_CHECK(!path.empty(), "no ground path from (%.0f %.0f %.0f) to %s at (%.0f %.0f %.0f)",
                    PositionOf(active).x, PositionOf(active).y, PositionOf(active).z, what, target.x, target.y,
                    target.z))
      return false;
    size_t next = 0;
    Vec3 last = PositionOf(active);
    double lastMoved = gGameTime;
    while (gGameTime < end) {
      if (arrived())
        return true;
      if (!E2E_CHECK(StillInLevel(), "the level ended on the way to %s: scene <%s>, next <%s>", what, ScenePath(),
                      Scene() != nullptr && Scene()->mNextScenePath.c_str() != nullptr
                          ? Scene()->mNextScenePath.c_str()
                          : ""))
        return false;
      active = ActiveCharacter();
      const Vec3 here = PositionOf(active);
      while (next + 1 < path.size() && Flat(here, path[next]) < 40.0f)
        ++next;
      HoldArrows(ArrowsToward(path[next].x - here.x, path[next].z - here.z));
      Step();
      if (Flat(PositionOf(active), last) > 25.0f) {
        last = PositionOf(active);
        lastMoved = gGameTime;
      } else if (gGameTime - lastMoved > 1.5) {
        break; // blocked
      }
    }
    if (gGameTime >= end)
      break;
    // Blocked (by a companion, an enemy or a corner): a step aside, then a
    // new plan from where the character stands.
    const Vec3 here = PositionOf(ActiveCharacter());
    const float dx = target.x - here.x, dz = target.z - here.z;
    HoldArrows(ArrowsToward(((replans & 1) != 0 ? 1.0f : -1.0f) * dz, ((replans & 1) != 0 ? -1.0f : 1.0f) * dx));
    Wait(0.4);
    ++replans;
  }
  ReleaseArrows();
  Note("%s at (%.0f %.0f %.0f) not reached in %.0f s; the character stands at (%.0f %.0f %.0f)", what, target.x,
       target.y, target.z, seconds, PositionOf(ActiveCharacter()).x, PositionOf(ActiveCharacter()).y,
       PositionOf(ActiveCharacter()).z);
  return false;
}

// ---------------------------------------------------------------------------
// What a level holds.

enum Kind { kSkull, kSalvage, kPowerCell, kKey, kFlower, kNumKinds };
const char* const kVariables[kNumKinds] = {"skulls", "salvage", "numberpowercells", "key", "numberflowers"};

struct Collectible {
  vix::ent::Entity* entity;
  Kind kind;
};

// The collectibles by the script their touch runs.
int Collectibles(Collectible* out, int capacity) {
  int count = 0;
  tolv::TolvSceneInst* scene = Scene();
  if (scene == nullptr)
    return 0;
  for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
    const auto* scripts = entity->GetTypedComponent<tolv::ent::ScriptControllableInst>();
    if (scripts == nullptr || entity->GetName() == vix::AddPooledString("exit"))
      continue;
    for (const auto& group : scripts->GetGroups()) {
      if (group.first != vix::AddPooledString("player_collide") || group.second.c_str() == nullptr)
        continue;
      const char* script = group.second.c_str();
      Kind kind = kNumKinds;
      if (std::strstr(script, "skull") != nullptr)
        kind = kSkull;
      else if (std::strstr(script, "salvage") != nullptr)
        kind = kSalvage;
      else if (std::strstr(script, "powercell") != nullptr)
        kind = kPowerCell;
      else if (std::strstr(script, "key") != nullptr || std::strstr(script, "card") != nullptr)
        kind = kKey;
      else if (std::strstr(script, "flower") != nullptr)
        kind = kFlower;
      if (kind != kNumKinds && count < capacity)
        out[count++] = Collectible{entity, kind};
    }
  }
  return count;
}

// The enemies: actors with health that are no player character.
int Enemies(vix::ent::Entity** out, int capacity) {
  int count = 0;
  tolv::TolvSceneInst* scene = Scene();
  if (scene == nullptr)
    return 0;
  for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
    const char* name = entity->GetName().c_str();
    const vix::ent::Archetype* archetype = entity->GetArchetype();
    if (const auto* reference = static_cast<const vix::ent::ReferenceArchetype*>(
            vix::ent::ReferenceArchetype::GetClassStatic()->Cast(archetype)))
      archetype = reference->GetReferenced();
    const bool actor = archetype != nullptr && tolv::ActorArchetype::GetClassStatic()->Cast(archetype) != nullptr;
    if (entity->GetTypedComponent<tolv::ent::HealthControllableInst>() != nullptr && name != nullptr &&
        std::strncmp(name, "/player/", 8) != 0 && actor && count < capacity)
      out[count++] = entity;
  }
  return count;
}

int DisplayedCount(Kind kind) {
  HUDManager& hud = HUDManager::GetRef();
  const bool world2 = hud.IsSceneLevel('2', '1');
  switch (kind) {
  case kSkull:
    return hud.mpSkullCounter != nullptr ? hud.mpSkullCounter->miValue : -1;
  case kSalvage:
    return hud.mpSalvageCounter != nullptr ? hud.mpSalvageCounter->miValue : -1;
  case kPowerCell:
    return hud.mpPowerCellRow != nullptr ? hud.mpPowerCellRow->miValue : -1;
  case kKey: {
    HudIconRow* row = world2 ? hud.mpCardRow : hud.mpKeyRow;
    return row != nullptr ? row->miValue : -1;
  }
  case kFlower:
    return hud.mpFlowerCounter != nullptr ? hud.mpFlowerCounter->miValue : -1;
  default:
    return -1;
  }
}

// The running totals of the world, to check the level-end screen.
int gWorldSkulls = 0;
int gWorldSalvage = 0;
int gWorldTotalSkulls = 0;
int gWorldTotalSalvage = 0;
int gWorldOneSkulls = 0;
int gWorldOneSalvage = 0;

// Collects every collectible of the level, nearest first, each counted once
// by its variable and on the display, with its pick-up sound. A walk that
// takes several at one touch (a heap) counts them all: the variable and the
// display go up by as many, one piece flies to the counter for each, and one
// chime sounds (a pick-up sound played again in the same frame is skipped).
bool CollectEverything() {
  Collectible all[64];
  const int count = Collectibles(all, 64);
  int held[kNumKinds] = {};
  for (int i = 0; i < count; ++i)
    ++held[all[i].kind];
  int start[kNumKinds];
  for (int k = 0; k < kNumKinds; ++k)
    start[k] = Variable(kVariables[k]);
  bool taken[64] = {};
  for (;;) {
    int nearest = -1;
    for (int i = 0; i < count; ++i)
      if (!taken[i] && (nearest < 0 || Flat(PositionOf(all[i].entity), PositionOf(ActiveCharacter())) <
                                           Flat(PositionOf(all[nearest].entity), PositionOf(ActiveCharacter()))))
        nearest = i;
    if (nearest < 0)
      break;
    const Collectible& c = all[nearest];
    char what[64];
    std::snprintf(what, sizeof what, "the %s %s", kVariables[c.kind], c.entity->GetName().c_str());
    const int before = Variable(kVariables[c.kind]);
    const double since = gGameTime;
    gMostSalvageSprings = 0;
    if (!WalkTo(PositionOf(c.entity), [&] { return !IsActive(c.entity); }, 60.0, what))
      return false;
    Wait(0.3);
    // What this walk took: the one walked to and any that lay with it.
    int together = 0;
    for (int i = 0; i < count; ++i)
      if (!taken[i] && !IsActive(all[i].entity)) {
        taken[i] = true;
        together += all[i].kind == c.kind ? 1 : 0;
      }
    const int after = Variable(kVariables[c.kind]);
    E2E_CHECK(after == (c.kind == kKey ? 1 : before + together),
               "%s (%d taken at one touch) changed \"%s\" from %d to %d", what, together, kVariables[c.kind], before,
               after);
    E2E_CHECK(DisplayedCount(c.kind) == after, "%s: the display shows %d, the scene counts %d", what,
               DisplayedCount(c.kind), after);
    int sounds = 0;
    for (const char* program : {"skull_pickup", "salvage_pickup", "item_pickup"})
      sounds += TimesHeardSince(since, program);
    E2E_CHECK(sounds >= 1, "%s made no pick-up sound", what);
    if (together > 1) {
      ++gHeapsTaken;
      E2E_CHECK(sounds == 1, "%s: %d taken at one touch made %d pick-up sounds, not one", what, together, sounds);
      E2E_CHECK(c.kind != kSalvage || gMostSalvageSprings >= together,
                "%s: %d salvage taken at one touch, %d pieces flew to the counter at once", what, together,
                gMostSalvageSprings);
    }
  }
  ReleaseArrows();
  for (int k = 0; k < kNumKinds; ++k) {
    const int expected = k == kKey ? (held[k] > 0 ? 1 : start[k]) : start[k] + held[k];
    E2E_CHECK(Variable(kVariables[k]) == expected, "level %s holds %d of \"%s\": the count is %d, not %d",
               LevelName(), held[k], kVariables[k], Variable(kVariables[k]), expected);
  }
  gWorldTotalSkulls += held[kSkull];
  gWorldTotalSalvage += held[kSalvage];
  gWorldSkulls = Variable("skulls");
  gWorldSalvage = Variable("salvage");
  return true;
}

// Health falls by whole blows: 10 for a character's attack, 20 for a
// rocket, and their sums when both land in one frame.
struct HealthWatch {
  explicit HealthWatch(tolv::ent::HealthControllableInst* health)
      : mpHealth(health), mfPrevious(health->GetHealth()) {}
  // Notes a fall since the last look; true when there was one.
  bool Look() {
    const float now = mpHealth->GetHealth();
    if (now >= mfPrevious)
      return false;
    mbOdd = mbOdd || std::fabs(std::fmod(mfPrevious - now, 10.0f)) > 0.01f;
    mfLastFall = mfPrevious - now;
    mfPrevious = now;
    return true;
  }
  tolv::ent::HealthControllableInst* mpHealth;
  float mfPrevious;
  float mfLastFall = 0.0f;
  bool mbOdd = false;
};

// How a fight is fought: blows from close by, or rockets from out of the
// enemy's reach.
enum class Weapon { kBlows, kRockets };

// One attack as a player makes it: for a blow, standing still, the attack
// key held for a moment, then a pause; for a rocket, an arrow held toward
// the enemy and the attack key tapped on the move, then the rocket's flight.
template <typename Frame> void Attack(Weapon weapon, vix::ent::Entity* enemy, Frame frame) {
  if (weapon == Weapon::kRockets) {
    const Vec3 d = PositionOf(enemy) - PositionOf(ActiveCharacter());
    HoldArrows(ArrowsToward(d.x, d.z));
    for (double stop = gGameTime + 0.1; gGameTime < stop && StillInLevel();)
      frame();
  }
  PushKey(SDL_SCANCODE_LCTRL, true);
  for (double stop = gGameTime + (weapon == Weapon::kRockets ? 0.15 : 0.2); gGameTime < stop && StillInLevel();)
    frame();
  PushKey(SDL_SCANCODE_LCTRL, false);
  ReleaseArrows();
}

// Fights one enemy: walks up to it and attacks until it is gone, or with
// `untilDown` until its health is spent; the companions may join in.
// `each` runs after every frame of the fight.
template <typename Each>
bool Fight(vix::ent::Entity* enemy, Weapon weapon, bool untilDown, double seconds, Each each) {
  const float reach = weapon == Weapon::kRockets ? 320.0f : 80.0f;
  auto* health = enemy->GetTypedComponent<tolv::ent::HealthControllableInst>();
  char what[64];
  std::snprintf(what, sizeof what, "the enemy %s", enemy->GetName().c_str());
  HealthWatch watch(health);
  auto standing = [&] { return IsActive(enemy) && !(untilDown && health->GetHealth() <= 0.0f); };
  auto frame = [&] {
    Step();
    watch.Look();
    each();
  };
  const double end = gGameTime + seconds;
  int attacks = 0;
  while (standing() && gGameTime < end) {
    // A lead with no life left cannot fight: the player swaps (+) to the
    // next character, as often as it takes to find one still standing.
    for (int swaps = 0; swaps < 4 && standing() && ActiveCharacter() != nullptr && LifeOf(ActiveCharacter()) <= 0.0f;
         ++swaps) {
      ReleaseArrows();
      Press(SDL_SCANCODE_KP_PLUS);
      Wait(0.3);
    }
    // Up to it, facing it as the walk ends, then standing still; walked on
    // toward where it went when it is moved on the way (a companion's blow
    // knocks a heavy enemy back).
    bool near = false;
    for (int legs = 0; legs < 4 && !near; ++legs) {
      const Vec3 goal = PositionOf(enemy);
      if (!WalkTo(goal,
                  [&] {
                    return !standing() || Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < reach ||
                           Flat(PositionOf(enemy), goal) > reach;
                  },
                  30.0, what))
        return false;
      near = !standing() || Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < reach;
    }
    if (!E2E_CHECK(near, "%s moved away four times while the character walked up to it", what))
      return false;
    ReleaseArrows();
    if (!standing())
      break;
    Attack(weapon, enemy, frame);
    ++attacks;
    for (double stop = gGameTime + (weapon == Weapon::kRockets ? 0.6 : 0.4);
         gGameTime < stop && standing() && StillInLevel();)
      frame();
    if (!E2E_CHECK(StillInLevel() || !standing(), "the level ended while fighting %s", what))
      return false;
  }
  ReleaseArrows();
  if (!E2E_CHECK(!standing(), "%s is still standing after %d attacks (health %.0f; the characters' %.0f %.0f %.0f %.0f)",
                  what, attacks, health->GetHealth(), HealthOf(kPlayerNames[0]), HealthOf(kPlayerNames[1]),
                  HealthOf(kPlayerNames[2]), HealthOf(kPlayerNames[3])))
    return false;
  E2E_CHECK(!watch.mbOdd, "%s lost health other than by blows of 10 and rockets of 20", what);
  return true;
}

// The level's enemies made their hurt and death sounds, the blows that
// landed their hit sound (rockets: the struck enemy's blast groan), and they
// hurt the characters back.
void ExpectTheFightsHeard(double levelStart, Weapon weapon) {
  E2E_CHECK(HeardSince(levelStart, "attack"), "no attack sound in the fights of %s", LevelName());
  if (weapon == Weapon::kRockets)
    E2E_CHECK(HeardSince(levelStart, "hurt", 36), "no rocket's blast in %s", LevelName());
  else
    E2E_CHECK(HeardSince(levelStart, "attack", 72), "no hit sound when an attack landed in %s", LevelName());
  E2E_CHECK(HeardSince(levelStart, "hurt", 60), "no enemy of %s made a hurt sound", LevelName());
  E2E_CHECK(HeardSince(levelStart, "hurt", 48), "no enemy of %s made a death sound", LevelName());
  E2E_CHECK(AnyCharacterHurt(), "no enemy of %s hurt a character back", LevelName());
}

// Beats every enemy of the level, one after the other (the companions may
// have beaten one already on the way).
bool BeatEveryEnemy(double levelStart) {
  vix::ent::Entity* enemies[16];
  const int count = Enemies(enemies, 16);
  for (int i = 0; i < count; ++i)
    if (!Fight(enemies[i], Weapon::kBlows, false, 90.0, [] {}))
      return false;
  if (count > 0)
    ExpectTheFightsHeard(levelStart, Weapon::kBlows);
  return true;
}

// The level started and its cinematic, if any, watched to its end; the
// game time of its start noted.
bool ComeToPlay(const char* path, double& levelStart, void (*started)() = nullptr) {
  Checkpoint(path);
  if (!E2E_CHECK(StepUntil([&] { return InScene(path); }, 20.0), "level %s did not start: scene <%s>", path,
                  ScenePath()))
    return false;
  gLevelScene = Scene();
  levelStart = gGameTime;
  NoteHealthAtStart();
  if (started != nullptr)
    started();
  HUDManager& hud = HUDManager::GetRef();
  if (!E2E_CHECK(StepUntil([&] { return hud.mbShowHud && !hud.mbLetterbox; }, 30.0),
                  "level %s never comes to play (display %d, letterbox %d)", path, hud.mbShowHud, hud.mbLetterbox))
    return false;
  Wait(0.5);
  char shot[32];
  std::snprintf(shot, sizeof shot, "%s-start", LevelName());
  e2e::TakeShot(shot);
  return true;
}

// ---------------------------------------------------------------------------
// The boss arena.

const char kRocketName[] = "/player/rocket/<spawn>";
const char kWaveName[] = "grunt_kind/<spawn>";

int ActiveNamed(const char* name, vix::ent::Entity** out = nullptr, int capacity = 0) {
  int count = 0;
  if (tolv::TolvSceneInst* scene = Scene())
    for (vix::ent::Entity* entity : scene->GetActiveEntities())
      if (entity->GetName().c_str() != nullptr && std::strcmp(entity->GetName().c_str(), name) == 0) {
        if (count < capacity)
          out[count] = entity;
        ++count;
      }
  return count;
}

// A rocket fired as a player fires one: from out of a blow's reach, an
// arrow held toward the enemy and the attack key tapped on the move. The
// rocket leaves the character with its sound, steers and strikes an enemy:
// that enemy loses the rocket's damage of 20 and groans the blast of its
// ".rocket" group; the rocket bursts into particles and is gone.
bool FireARocketAt(vix::ent::Entity* enemy) {
  Checkpoint("rocket");
  char what[64];
  std::snprintf(what, sizeof what, "%s, to fire at", enemy->GetName().c_str());
  if (!WalkTo(PositionOf(enemy), [&] { return Flat(PositionOf(enemy), PositionOf(ActiveCharacter())) < 320.0f; }, 30.0,
              what))
    return false;
  vix::ent::Entity* enemies[16];
  const int count = Enemies(enemies, 16);
  float before[16];
  for (int i = 0; i < count; ++i)
    before[i] = enemies[i]->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth();
  const double since = gGameTime;
  Attack(Weapon::kRockets, enemy, [] { Step(); });
  bool flew = false, burst = false;
  int struck = -1;
  StepUntil(
      [&] {
        vix::ent::Entity* rockets[4];
        const int flying = ActiveNamed(kRocketName, rockets, 4);
        flew = flew || flying > 0;
        for (int r = 0; r < flying && r < 4; ++r)
          if (const auto* particles = rockets[r]->GetTypedComponent<tolv::ent::ParticleControllableInst>())
            burst = burst || particles->IsEnabled();
        for (int i = 0; i < count && struck < 0; ++i)
          if (before[i] - enemies[i]->GetTypedComponent<tolv::ent::HealthControllableInst>()->GetHealth() >= 19.5f)
            struck = i;
        return struck >= 0 && burst;
      },
      3.0);
  e2e::TakeShot("rocket");
  E2E_CHECK(flew, "Ctrl on the move fired no rocket");
  E2E_CHECK(HeardSince(since, "attack", 84), "the rocket left without its sound");
  if (!E2E_CHECK(struck >= 0, "the rocket struck no enemy"))
    return false;
  E2E_CHECK(burst, "the rocket did not burst where it struck");
  E2E_CHECK(HeardSince(since, "hurt", 36), "%s made no blast groan: its \".rocket\" group did not run",
            enemies[struck]->GetName().c_str());
  return E2E_CHECK(StepUntil([] { return ActiveNamed(kRocketName) == 0; }, 3.0), "the spent rocket stays in the level");
}

// The notes of a program started since the time, in order.
int NotesHeardSince(double since, const char* program, int* notes, int capacity) {
  int count = 0;
  for (int i = 0; i < gHeardLength; ++i)
    if (gHeard[i].time >= since && std::strcmp(gHeard[i].program, program) == 0 && count < capacity)
      notes[count++] = gHeard[i].note;
  return count;
}

// The arena's intro, the first visit's: played whole (from the fly-in on,
// about ten seconds), counted as a visit by the application, with the
// enemies held still all along (the boss, which stomps every four seconds
// otherwise, never strikes nor moves) and let go when play starts.
void ExpectTheIntroHeldTheEnemies() {
  const tolv::TolvApplication* app = App();
  const char* visits = app != nullptr ? app->GetVariable(vix::AddPooledString("arena_visits")).c_str() : nullptr;
  E2E_CHECK(visits != nullptr && std::strcmp(visits, "1") == 0, "the arena's visits count \"%s\", not \"1\"",
            visits != nullptr ? visits : "");
  E2E_CHECK(gIntro.end - gIntro.start >= 9.5, "the first visit's intro lasted %.1f s, not the whole ten",
            gIntro.end - gIntro.start);
  E2E_CHECK(gIntro.unpaused <= 1, "the enemies were not paused for %d frames of the intro", gIntro.unpaused);
  E2E_CHECK(gIntro.stomping == 0 && gIntro.drift < 5.0f, "the boss stomped %d frames and moved %.1f units during the intro",
            gIntro.stomping, double(gIntro.drift));
  E2E_CHECK(SceneText("PauseAllEnemies") == "0", "play started with the enemies paused (\"%s\")",
            SceneText("PauseAllEnemies").c_str());
  gIntro.boss = nullptr;
}

// The team's warm-up, as watched through the intro; everyone on their own
// feet once play has started.
void ExpectTheTeamWarmedUp() {
  const WarmUpWatch& w = gWarmUp;
  std::string clips;
  for (int i = 0; i < w.quorrClipCount; ++i)
    clips += std::string(i > 0 ? " " : "") + w.quorrClips[i];
  E2E_CHECK(clips.find("jump attack jump") != std::string::npos, "Quorr's queued clips played as \"%s\"",
            clips.c_str());
  E2E_CHECK(w.quorrFeetTaken && w.quorrFeetBack,
            "Quorr's feet were %staken by his queue and %sgiven back at its end", w.quorrFeetTaken ? "" : "not ",
            w.quorrFeetBack ? "" : "not ");
  E2E_CHECK(w.quorrBack >= 4 && w.quorrForward * 2 < w.quorrBack && w.quorrSpeed < -1.9f,
            "Quorr's walk went %d frames back and %d forward, at speed %.1f at most", w.quorrBack, w.quorrForward,
            double(w.quorrSpeed));
  const float last = w.keshLast;
  const float poses[] = {last * 0.5f, 0.0f, last, last * 0.25f, 0.0f, last};
  bool posed = w.keshPoseCount == 6;
  for (int i = 0; posed && i < 6; ++i)
    posed = std::fabs(w.keshPoses[i] - poses[i]) < 0.01f;
  std::string seen;
  for (int i = 0; i < w.keshPoseCount; ++i)
    seen.append(" ").append(std::to_string(w.keshPoses[i]));
  E2E_CHECK(posed && w.keshLegsStruck == 0, "Kesh's blow held the frames%s (of %.0f), her legs struck %d frames",
            seen.c_str(), double(last), w.keshLegsStruck);
  for (const char* who : {"/player/quorr", "/player/kesh"})
    E2E_CHECK(FeetOwn(who), "%s stands without his or her own feet in play", who);
  E2E_CHECK(w.musicLowest < 0.26f && w.musicLast == 1.0f,
            "the music sank to %.2f under the roar and stood at %.2f when play started", double(w.musicLowest),
            double(w.musicLast));
  gWarmUp.armed = false;
}

// The lift rises 150 units and sinks again on its timers (eleven seconds
// a round; a player beside it waits for a round if it has not made one).
// Its prompt: walked up to as a player does (the lift must be down), a sign
// shows over the active character (a question mark: the lift answers no
// call, it keeps its own time); walked away from, the sign goes.
bool PromptShown(const vix::ent::Entity* entity) {
  const auto* input = entity != nullptr ? entity->GetTypedComponent<tolv::ent::InputControllableInst>() : nullptr;
  return input != nullptr && (input->IsQuestionMarkShown() || input->IsExclamationPointShown());
}

void VisitTheLift() {
  Checkpoint("lift");
  const vix::ent::Entity* lift = Find("lift");
  if (!E2E_CHECK(lift != nullptr, "the arena has no lift"))
    return;
  StepUntil([] { return gLift.cameDown; }, 12.0);
  E2E_CHECK(gLift.cameDown && gLift.highest > 145.0f && gLift.highest < 155.0f && std::fabs(gLift.lowest) < 1.0f,
            "the lift did not rise 150 units and come down: it stood between %.1f and %.1f", double(gLift.lowest),
            double(gLift.highest));
  const Vec3 near = PositionOf(lift) + Vec3(150.0f, 0.0f, 0.0f);
  const bool shown = WalkTo(near, [&] { return PromptShown(ActiveCharacter()); }, 30.0, "the lift's prompt");
  ReleaseArrows();
  const vix::ent::Entity* active = ActiveCharacter();
  const auto* input = active != nullptr ? active->GetTypedComponent<tolv::ent::InputControllableInst>() : nullptr;
  E2E_CHECK(shown && input != nullptr && input->IsQuestionMarkShown() && !input->IsExclamationPointShown(),
            "no question mark over the character beside the lift (%.0f units from it)",
            double(Flat(PositionOf(active), PositionOf(lift))));
  Wait(0.5);
  const Vec3 away = PositionOf(lift) + Vec3(500.0f, 0.0f, 0.0f);
  WalkTo(away, [&] { return Flat(PositionOf(ActiveCharacter()), PositionOf(lift)) > 400.0f; }, 30.0,
         "away from the lift");
  ReleaseArrows();
  Wait(0.3);
  E2E_CHECK(!PromptShown(ActiveCharacter()), "the lift's sign stayed over the character %.0f units away from it",
            double(Flat(PositionOf(ActiveCharacter()), PositionOf(lift))));
}

// The healing post, visited after the lift: each touch gives every
// member of the team back a quarter of his or her health (never above the
// most) with a high chime, and counts a draught off the post's two; once
// they are drunk the post's body is gone and a walk onto it changes nothing.
std::string PostDraughts(const vix::ent::Entity* post) {
  const auto* variables = post != nullptr ? post->GetTypedComponent<tolv::ent::VariablesComponentInst>() : nullptr;
  const char* text = variables != nullptr ? variables->GetVariable(vix::AddPooledString("draughts")).c_str() : nullptr;
  return text != nullptr ? text : "";
}

void DrinkAtThePost() {
  Checkpoint("post");
  vix::ent::Entity* post = Find("post");
  if (!E2E_CHECK(post != nullptr, "the arena has no healing post"))
    return;
  for (const char* left : {"1", "0"}) {
    float before[4], most[4];
    for (int p = 0; p < 4; ++p) {
      vix::ent::Entity* who = Find(kPlayerNames[p]);
      const auto* health = who != nullptr ? who->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
      before[p] = health != nullptr ? health->GetHealth() : 0.0f;
      most[p] = health != nullptr ? health->GetMaximum() : 0.0f;
    }
    const double since = gGameTime;
    const bool drunk = WalkTo(PositionOf(post), [&] { return PostDraughts(post) == left; }, 40.0, "the healing post");
    ReleaseArrows();
    if (!E2E_CHECK(drunk, "the post's draughts stayed at \"%s\", not \"%s\"", PostDraughts(post).c_str(), left))
      return;
    Wait(0.2);
    for (int p = 0; p < 4; ++p) {
      const float expected = std::min(most[p], before[p] + most[p] * 0.25f);
      E2E_CHECK(std::fabs(HealthOf(kPlayerNames[p]) - expected) < 0.01f || HealthOf(kPlayerNames[p]) < before[p],
                "%s's health went from %.0f to %.0f at the post, not to %.0f", kPlayerNames[p], double(before[p]),
                double(HealthOf(kPlayerNames[p])), double(expected));
    }
    int notes[4];
    const int chimes = NotesHeardSince(since, "item_pickup", notes, 4);
    E2E_CHECK(chimes >= 1 && notes[chimes - 1] == 84, "the post made no high chime (%d notes)", chimes);
    // Off the post, so that the next touch is a new one.
    const Vec3 away = PositionOf(post) + Vec3(-250.0f, 0.0f, 250.0f);
    WalkTo(away, [&] { return Flat(PositionOf(ActiveCharacter()), PositionOf(post)) > 200.0f; }, 20.0,
           "away from the post");
    ReleaseArrows();
  }
  bool dry = false;
  if (const auto* collision = post->GetTypedComponent<tolv::ent::DynamicCollisionInst>()) {
    const auto body = collision->GetEntries().find(vix::AddPooledString("body"));
    dry = body != collision->GetEntries().end() && !body->second->enabled;
  }
  E2E_CHECK(dry, "the dry post still has its body");
}

// The boss's outro: the camera's synced path from the west mark (0 s) by
// the south mark (2 s) to the east mark (5 s), whatever the distances;
// Grix's little ring danced over and over (a path that did not loop would
// have ended after its first round) and Kesh's marks paced there and back;
// the music, dropped at the boss's fall, swelling back; the enemies paused
// and all down; then the level ends. Watched every frame from the one the
// letterbox comes on in, after the boss's fight has begun, for five and a
// half seconds: the walk may still be busy with the fight's last keys when
// the outro starts.
struct OutroWatch {
  bool armed = false;
  const tolv::ent::CameraComponentInst* camera = nullptr;
  const vix::ent::Entity* grix = nullptr;
  const vix::ent::Entity* kesh = nullptr;
  double start = -1.0;  // game time of the outro's first frame
  double atSouth = -1.0; // seconds in when the camera came nearest the south mark
  float fromWest = -1.0f, nearestSouth = 1e9f, grixAway = 0.0f, grixLate = 0.0f, keshLate = 0.0f;
  Vec3 grixLast, keshLast;
  int unpaused = 0, standing = 0;
  double bossDown = -1.0; // game time the boss's health first ran out
  double grixTaken = -1.0; // game time a cinematic first took Grix over
  float musicAtStart = -1.0f, musicLate = -1.0f; // the music's volume on the first frame and at 3 to 3.5 s
  int keshDirection = 0, keshTurns = 0; // her path's direction, and its changes
};
OutroWatch gOutro;
constexpr double kOutroWatched = 5.5;

void LookAtTheOutro() {
  if (!gOutro.armed || !StillInLevel())
    return;
  if (gOutro.bossDown < 0.0 && gBar.boss != nullptr && gBar.boss->GetHealth() <= 0.0f)
    gOutro.bossDown = gGameTime;
  const auto* cine = gOutro.grix->GetTypedComponent<tolv::ent::CineControllableInst>();
  if (gOutro.grixTaken < 0.0 && cine != nullptr && cine->IsUnderCinematicControl())
    gOutro.grixTaken = gGameTime;
  if (gOutro.start < 0.0 && !HUDManager::GetRef().mbLetterbox)
    return;
  const Vec3 west(-700.0f, 400.0f, -300.0f), south(0.0f, 450.0f, -600.0f), ring(0.0f, 0.0f, 200.0f);
  if (gOutro.start < 0.0) {
    gOutro.start = gGameTime;
    gOutro.fromWest = (gOutro.camera->GetEye() - west).Mag();
    gOutro.grixLast = PositionOf(gOutro.grix);
    gOutro.keshLast = PositionOf(gOutro.kesh);
    gOutro.musicAtStart = MusicVolume();
  }
  const double t = gGameTime - gOutro.start;
  if (t > 3.0 && t < 3.5)
    gOutro.musicLate = std::max(gOutro.musicLate, MusicVolume());
  if (const auto* kesh = gOutro.kesh->GetTypedComponent<tolv::ent::CineControllableInst>()) {
    if (gOutro.keshDirection != 0 && kesh->GetDirection() != gOutro.keshDirection)
      ++gOutro.keshTurns;
    gOutro.keshDirection = kesh->GetDirection();
  }
  if (t >= kOutroWatched)
    return;
  const Vec3 eye = gOutro.camera->GetEye();
  if ((eye - south).Mag() < gOutro.nearestSouth) {
    gOutro.nearestSouth = (eye - south).Mag();
    gOutro.atSouth = t;
  }
  if (t > 1.0)
    gOutro.grixAway = std::max(gOutro.grixAway, Flat(PositionOf(gOutro.grix), ring));
  if (t > 3.5) {
    gOutro.grixLate += Flat(PositionOf(gOutro.grix), gOutro.grixLast);
    gOutro.keshLate += Flat(PositionOf(gOutro.kesh), gOutro.keshLast);
  }
  gOutro.grixLast = PositionOf(gOutro.grix);
  gOutro.keshLast = PositionOf(gOutro.kesh);
  gOutro.unpaused += SceneText("PauseAllEnemies") != "1" ? 1 : 0;
  if (t > 2.5) {
    vix::ent::Entity* enemies[16];
    const int count = Enemies(enemies, 16);
    for (int i = 0; i < count; ++i)
      gOutro.standing += LifeOf(enemies[i]) > 0.0f ? 1 : 0;
  }
}

// Arms the outro's watch for the boss's fight; false without its actors.
bool WatchForTheOutro() {
  gOutro = OutroWatch{};
  vix::ent::Entity* world = Find("world");
  gOutro.camera = world != nullptr ? world->GetTypedComponent<tolv::ent::CameraComponentInst>() : nullptr;
  gOutro.grix = Find("/player/grix");
  gOutro.kesh = Find("/player/kesh");
  gOutro.armed = gOutro.camera != nullptr && gOutro.grix != nullptr && gOutro.kesh != nullptr;
  return E2E_CHECK(gOutro.armed, "the outro's actors are missing");
}

bool WatchTheOutro() {
  Checkpoint("outro");
  const bool started = StepUntil([] { return gOutro.start >= 0.0 || !StillInLevel(); }, 3.0) && StillInLevel();
  if (!E2E_CHECK(started, "no outro after the boss's death")) {
    gOutro.armed = false;
    return false;
  }
  StepUntil([] { return !StillInLevel() || gGameTime - gOutro.start >= kOutroWatched; }, kOutroWatched);
  gOutro.armed = false;
  e2e::TakeShot("1_7-outro");
  E2E_CHECK(gOutro.fromWest >= 0.0f && gOutro.fromWest < 30.0f,
            "the outro's camera starts %.0f units from the west mark (the boss fell at %.2f s, a cinematic took "
            "Grix over at %.2f s, the letterbox came on at %.2f s)",
            double(gOutro.fromWest), gOutro.bossDown, gOutro.grixTaken, gOutro.start);
  E2E_CHECK(gOutro.nearestSouth < 30.0f && std::fabs(gOutro.atSouth - 2.0) < 0.25,
            "the outro's camera passes the south mark %.0f units off, %.2f s in (not on its time, 2 s)",
            double(gOutro.nearestSouth), gOutro.atSouth);
  // A character that fell in the boss fight lies where it fell through the
  // outro: only the living dance.
  const bool grixAlive = LifeOf(gOutro.grix) > 0.0f;
  const bool keshAlive = LifeOf(gOutro.kesh) > 0.0f;
  if (!grixAlive || !keshAlive)
    std::printf("playthrough: %s%s fell in the boss fight: the outro's dance checked for the living only\n",
                grixAlive ? "" : "Grix ", keshAlive ? "" : "Kesh ");
  E2E_CHECK(grixAlive || gOutro.grixLate < 1.0f, "fallen Grix moved %.0f units in the outro",
            double(gOutro.grixLate));
  E2E_CHECK(keshAlive || gOutro.keshLate < 1.0f, "fallen Kesh moved %.0f units in the outro",
            double(gOutro.keshLate));
  E2E_CHECK(!grixAlive || gOutro.grixAway < 150.0f, "Grix danced %.0f units away from his ring",
            double(gOutro.grixAway));
  // Kesh's path, 118 units at 100 a second, turns back at its far end and
  // again at its start.
  E2E_CHECK(!keshAlive || gOutro.keshTurns >= 2, "Kesh's pacing turned back %d times in the outro, not at both ends",
            gOutro.keshTurns);
  E2E_CHECK((!grixAlive || gOutro.grixLate > 60.0f) && (!keshAlive || gOutro.keshLate > 40.0f),
            "the dances did not go round again: Grix moved %.0f and Kesh %.0f units after 3.5 s",
            double(gOutro.grixLate), double(gOutro.keshLate));
  // Dropped at once to a quarter at the boss's fall, the music swells back
  // over the outro's first three seconds.
  E2E_CHECK(gOutro.musicAtStart >= 0.0f && gOutro.musicAtStart < 0.3f && gOutro.musicLate > 0.95f,
            "the music played at %.2f as the outro started and at %.2f after 3 s (not dropped at the boss's fall and "
            "swelled back)",
            double(gOutro.musicAtStart), double(gOutro.musicLate));
  E2E_CHECK(gOutro.unpaused <= 1, "the enemies were not paused for %d frames of the outro", gOutro.unpaused);
  return E2E_CHECK(gOutro.standing == 0, "enemies still stood %d frames after the outro cleared them", gOutro.standing);
}

// The hatch sent its two waves, opening with its clang (the arena's "land"
// at note 40) for each, the application counting them down from 2; it was
// loaded until the last and shut at that wave's rest (half a second), and

// The boss's walk thuds at each footfall: its sequence table's sound, heard
// once for every foot frame the looping walk passed, round the loop's end
// too (a thud may lack a free channel on a busy mixer: a few may go unheard).
void ExpectTheBossStepsHeard(double since) {
  const bosssteps::Seen seen = bosssteps::Counted();
  int heard = 0;
  for (int i = 0; i < gHeardLength; ++i)
    heard += gHeard[i].time >= since && std::strcmp(gHeard[i].program, bosssteps::kStepProgram) == 0 &&
             gHeard[i].note == bosssteps::kStepNote;
  E2E_CHECK(seen.footfalls >= 6 && seen.wraps >= 3,
            "the boss walked over only %d footfalls and %d loop ends in the arena", seen.footfalls, seen.wraps);
  E2E_CHECK(heard * 5 >= seen.footfalls * 4 && heard <= seen.footfalls + 1,
            "the boss's walk thudded %d times for %d footfalls (%d sounds logged)", heard, seen.footfalls,
            gHeardLength);
}

// neither opened nor sounded again while the level ran.
void ExpectTheHatchShutAfterItsWaves() {
  E2E_CHECK(gHatch.counts == "2 1 0", "the hatch's waves left went \"%s\", not \"2 1 0\"", gHatch.counts.c_str());
  E2E_CHECK(gHatch.waves == 2, "the hatch opened %d times, not twice", gHatch.waves);
  E2E_CHECK(gHatch.unloadedBefore == 0 && gHatch.loadedAfterLast == 0,
            "the hatch was unloaded %d frames before its last wave and loaded %d frames after it",
            gHatch.unloadedBefore, gHatch.loadedAfterLast);
  E2E_CHECK(gHatch.shut > gHatch.lastWave && gHatch.shut - gHatch.lastWave < 0.75,
            "the hatch shut at %.2f s, its last wave came at %.2f s", gHatch.shut, gHatch.lastWave);
  E2E_CHECK(gHatch.openAfterShut == 0, "the hatch was open again for %d frames after it shut", gHatch.openAfterShut);
  int opened = 0;
  for (int i = 0; i < gHeardLength; ++i)
    opened += gHeard[i].time >= gHatch.start && std::strcmp(gHeard[i].program, "land") == 0 && gHeard[i].note == 40;
  const bool afterShut = gHatch.shut >= 0.0 && HeardSince(gHatch.shut, "land", 40);
  E2E_CHECK(opened == 2 && !afterShut, "the hatch clanged open %d times%s", opened,
            afterShut ? ", and after it shut" : "");
}

bool PlayTheBossLevel(const char* path) {
  double levelStart = 0.0;
  if (!ComeToPlay(path, levelStart, [] {
        gIntro = IntroWatch{};
        gIntro.boss = Find("boss");
        gHatch = HatchWatch{};
        gHatch.start = gGameTime;
        vix::ent::Entity* hatch = Find("hatch");
        gHatch.chsm = hatch != nullptr ? hatch->GetTypedComponent<tolv::ent::ChsmControllableInst>() : nullptr;
        gHatch.loaded = gHatch.chsm != nullptr && gHatch.chsm->GetMachine() != nullptr
                            ? gHatch.chsm->FindTriggerQuiet(vix::AddPooledString("/Machine/Trigger/Spent/Loaded"))
                            : nullptr;
        if (gHatch.loaded == nullptr)
          gHatch.chsm = nullptr;
        gWarmUp = WarmUpWatch{};
        gWarmUp.armed = true;
        arena::WatchTheStaging();
        bosssteps::Watch();
      }))
    return false;
  E2E_CHECK(gHatch.chsm != nullptr, "the arena has no hatch with a loaded trigger");
  ExpectTheIntroHeldTheEnemies();
  ExpectTheTeamWarmedUp();
  arena::ExpectTheTeamOnItsMarks();
  HUDManager& hud = HUDManager::GetRef();
  vix::ent::Entity* boss = Find("boss");
  if (!E2E_CHECK(boss != nullptr, "level %s has no boss", path))
    return false;
  gBar = BossBarWatch{};
  gBar.boss = boss->GetTypedComponent<tolv::ent::HealthControllableInst>();
  E2E_CHECK(hud.mpBossHealth != nullptr && !hud.mpBossHealth->mbVisible, "the boss bar shows before the fight");
  // The outro is watched from now on: rockets and the companions may beat
  // the boss while the hatch's waves are fought.
  if (!WatchForTheOutro() || !CollectEverything())
    return false;
  // The flowers chime a rising arpeggio: the world's "flower" sound cycles
  // through its three notes, one a flower.
  int notes[8];
  const int chimes = NotesHeardSince(levelStart, "item_pickup", notes, 8);
  E2E_CHECK(chimes == 3 && notes[0] == 72 && notes[1] == 76 && notes[2] == 79,
            "the flowers chimed %d notes (%d, %d, %d), not 72, 76 and 79 in turn", chimes, chimes > 0 ? notes[0] : -1,
            chimes > 1 ? notes[1] : -1, chimes > 2 ? notes[2] : -1);
  VisitTheLift();
  DrinkAtThePost();

  // The hatch's waves: the first grunt out takes a rocket, then every grunt
  // is beaten as it comes, until the hatch has sent them all.
  Checkpoint("waves");
  // The grunts seen out of the hatch (a pool of four, each sent once).
  vix::ent::Entity* seen[4] = {};
  int numSeen = 0;
  auto note = [&] {
    vix::ent::Entity* grunts[4];
    const int out = std::min(ActiveNamed(kWaveName, grunts, 4), 4);
    for (int i = 0; i < out; ++i)
      if (std::find(seen, seen + numSeen, grunts[i]) == seen + numSeen && numSeen < 4)
        seen[numSeen++] = grunts[i];
    return out;
  };
  bool fired = false;
  for (double end = gGameTime + 90.0; gGameTime < end;) {
    vix::ent::Entity* grunts[4];
    if (!StepUntil([&] { return note() > 0 || numSeen == 4; }, 20.0) || ActiveNamed(kWaveName, grunts, 4) == 0)
      break;
    if (!fired) {
      if (!FireARocketAt(grunts[0]))
        return false;
      fired = true;
      Checkpoint("waves");
      continue;
    }
    if (!Fight(grunts[0], Weapon::kRockets, false, 60.0, note))
      return false;
  }
  if (!E2E_CHECK(numSeen == 4 && ActiveNamed(kWaveName) == 0, "%d of the hatch's 4 grunts came, %d are left",
                  numSeen, ActiveNamed(kWaveName))) {
    ExpectTheHatchShutAfterItsWaves();
    return false;
  }

  // The boss, fought until its health is spent (unless rockets and the
  // companions have beaten it already); its death ends the level.
  Checkpoint("boss");
  if (!Fight(boss, Weapon::kRockets, true, 120.0, [] {}))
    return false;
  e2e::TakeShot("1_7-boss-beaten");
  StepUntil([] { return gBar.gone; }, 3.0);
  E2E_CHECK(!gBar.early, "the boss bar showed before the boss was struck");
  E2E_CHECK(!gBar.wrong, "the boss bar did not show the boss's share of health (%s)", gBar.wrongText);
  E2E_CHECK(gBar.shown >= 3, "the boss bar followed only %d of the boss's wounds", gBar.shown);
  E2E_CHECK(gBar.empty && gBar.gone, "the boss bar did not empty and go at the boss's death (empty %d, gone %d)",
            gBar.empty, gBar.gone);
  E2E_CHECK(HeardSince(levelStart, "hurt", 43) || HeardSince(levelStart, "attack", 48), "the boss never roared");
  ExpectTheFightsHeard(levelStart, Weapon::kRockets);
  bosssteps::StopWatching();
  ExpectTheBossStepsHeard(levelStart);
  if (!WatchTheOutro()) {
    arena::StopWatching();
    return false;
  }
  arena::ExpectTheGuardCalled();
  arena::ExpectTheFallSeen();
  arena::StopWatching();
  const bool ended = StepUntil([] { return !StillInLevel(); }, 10.0);
  gBar.boss = nullptr;
  ExpectTheHatchShutAfterItsWaves();
  gHatch.chsm = nullptr;
  return E2E_CHECK(ended, "the boss's death did not end %s", path);
}

// Into the exit, until the scene ends.
bool WalkIntoTheExit() {
  vix::ent::Entity* exit = Find("exit");
  if (!E2E_CHECK(exit != nullptr, "level %s has no exit", LevelName()))
    return false;
  const std::string from = ScenePath();
  const bool left = WalkTo(PositionOf(exit), [&] { return Scene() == nullptr || Scene()->mbEndScene || from != ScenePath(); },
                           60.0, "the exit");
  ReleaseArrows();
  return left;
}

// A level with a door: its exit lets nobody out while the door is shut.
// The character walks up to the exit and waits there; the level goes on.
// A companion may take the key card on the way (companions pick things up
// too): the door is then open and the shut exit cannot be tried.
bool TryTheClosedExit() {
  vix::ent::Entity* door = Find("door");
  vix::ent::Entity* exit = Find("exit");
  if (door == nullptr || exit == nullptr)
    return true;
  const std::string level = LevelName();
  auto cardGone = [] { return gCard.card != nullptr && gCard.taken >= 0.0; };
  WalkTo(PositionOf(exit),
         [&] {
           return !StillInLevel() || cardGone() || Flat(PositionOf(exit), PositionOf(ActiveCharacter())) < 95.0f;
         },
         30.0, "the shut exit");
  ReleaseArrows();
  StepUntil([&] { return !StillInLevel() || cardGone(); }, 1.0);
  e2e::TakeShot("door-shut");
  if (cardGone())
    return E2E_CHECK(StillInLevel(), "the exit of %s let the character out once %s took the key card at %.1f s, "
                     "before the walk had tried the shut exit",
                     level.c_str(), gCard.nearest, gCard.taken);
  return E2E_CHECK(StillInLevel() && IsActive(door), "the exit of %s let the character out with its door shut",
                   level.c_str());
}

// Taking the key card opened the door, with a thud.
void ExpectTheDoorOpen(double since) {
  vix::ent::Entity* door = Find("door");
  if (door == nullptr)
    return;
  E2E_CHECK(!IsActive(door), "the key card did not open the door of %s", LevelName());
  E2E_CHECK(HeardSince(since, "land", 40), "the door of %s opened without a sound", LevelName());
}

// A jump: off the ground and down again, with its two sounds.
bool Jump() {
  vix::ent::Entity* active = ActiveCharacter();
  const float ground = PositionOf(active).y;
  const double since = gGameTime;
  PushKey(SDL_SCANCODE_SPACE, true);
  const bool up = StepUntil([&] { return PositionOf(ActiveCharacter()).y > ground + 30.0f; }, 0.5);
  PushKey(SDL_SCANCODE_SPACE, false);
  const bool down = StepUntil([&] { return PositionOf(ActiveCharacter()).y < ground + 1.0f; }, 3.0);
  Wait(0.2);
  E2E_CHECK(up && down, "Space did not make the character jump and land (up %d, down %d)", up, down);
  E2E_CHECK(HeardSince(since, "jump"), "the jump made no sound");
  E2E_CHECK(HeardSince(since, "land"), "the landing made no sound");
  return up && down;
}

// ---------------------------------------------------------------------------
// The yard (1_1): its gong and its signal post.

// The notes of the "gong" program the two play.
constexpr int kHumNote = 43, kCallNote = 74, kGreetNote = 79, kChordNote = 67, kAnswerNote = 86;

struct Voice {
  const char* character;
  int note;
};
constexpr Voice kGongVoices[] = {
    {"/player/grix", 55}, {"/player/tobble", 57}, {"/player/quorr", 59}, {"/player/kesh", 62}};

std::string EntityText(const vix::ent::Entity* entity, const char* name) {
  const auto* variables = entity != nullptr ? entity->GetTypedComponent<tolv::ent::VariablesComponentInst>() : nullptr;
  const char* text = variables != nullptr ? variables->GetVariable(vix::AddPooledString(name)).c_str() : nullptr;
  return text != nullptr ? text : "";
}

const tolv::ent::ScriptControllableInst* ScriptsOf(const vix::ent::Entity* entity) {
  return entity != nullptr ? entity->GetTypedComponent<tolv::ent::ScriptControllableInst>() : nullptr;
}

bool Paused(const vix::ent::Entity* entity) {
  const auto* scripts = ScriptsOf(entity);
  return scripts != nullptr && scripts->IsPaused();
}

const char kHumScript[] = "data://scripts/levels/1_1/hum.qsc";

// A prop's particle light: whether it is lit, how many particles are live
// and in which plane its quads stand.
struct PropLight {
  bool lit = false;
  size_t alive = 0;
  int alignment = -1;
};

PropLight LightOf(const vix::ent::Entity* entity) {
  PropLight light;
  const auto* particles = entity != nullptr ? entity->GetTypedComponent<tolv::ent::ParticleControllableInst>() : nullptr;
  if (particles == nullptr)
    return light;
  light.lit = particles->IsEnabled();
  for (const tolv::ent::TolvParticleSystem* system : particles->GetSystems())
    if (const auto* test = dynamic_cast<const tolv::ent::TestSystem*>(system)) {
      light.alive += test->GetPool().mActive.size();
      if (test->GetItem() != nullptr)
        light.alignment = int(test->GetItem()->GetAlignment());
    }
  return light;
}


// The signal post, beside the team's start: it hums every two seconds (its
// hum updated on every second frame only), and a touch by Grix, the lead,
// brings its two-note call and then its greeting.
void TouchTheSignalPost(vix::ent::Entity* signal) {
  Checkpoint("signal post");
  const double start = gGameTime;
  E2E_CHECK(StepUntil([&] { return HeardSince(start, "gong", kHumNote); }, 4.5),
            "the signal post does not hum with the team beside it");
  const auto* scripts = ScriptsOf(signal);
  const tolv::ent::RunningScript* hum = scripts != nullptr ? scripts->FindRecord(vix::AddPooledString(kHumScript)) : nullptr;
  E2E_CHECK(hum != nullptr && hum->miMultiplexCount == 2, "the post's hum is not updated on every second frame (%d)",
            hum != nullptr ? hum->miMultiplexCount : -1);
  const double since = gGameTime;
  const bool called = WalkTo(PositionOf(signal),
                             [&] {
                               return HeardSince(since, "gong", kCallNote) &&
                                      Flat(PositionOf(signal), PositionOf(ActiveCharacter())) < 100.0f;
                             },
                             30.0, "the signal post's call");
  ReleaseArrows();
  E2E_CHECK(called, "a touch of the signal post brought no call");
  E2E_CHECK(StepUntil([&] { return HeardSince(since, "gong", kGreetNote); }, 2.0),
            "the signal post did not greet Grix after its call (the lead is %s)",
            ActiveCharacter() != nullptr ? ActiveCharacter()->GetName().c_str() : "nobody");
  int notes[16];
  const int count = NotesHeardSince(since, "gong", notes, 16);
  const int calls = int(std::count(notes, notes + count, kCallNote));
  E2E_CHECK(calls >= 2, "the post's call sounded %d notes, not two", calls);
  const Vec3 away = PositionOf(signal) + Vec3(250.0f, 0.0f, 0.0f);
  WalkTo(away, [&] { return Flat(PositionOf(ActiveCharacter()), PositionOf(signal)) > 200.0f; }, 20.0,
         "away from the signal post");
  ReleaseArrows();
}

// The gong, struck once by each of the four in turn (the lead swapped with
// "+" after each blow): every blow rings the striker's own note, counts a
// strike and holds the post's hum while the gong sounds; the fourth voice
// brings the chord, the post answers it and hums no more.
void StrikeTheGong(vix::ent::Entity* gong, vix::ent::Entity* signal) {
  for (int turn = 0; turn < 4; ++turn) {
    Checkpoint("gong");
    vix::ent::Entity* striker = ActiveCharacter();
    const char* name = striker != nullptr ? striker->GetName().c_str() : "";
    const Voice* voice = std::find_if(std::begin(kGongVoices), std::end(kGongVoices),
                                      [&](const Voice& v) { return std::strcmp(v.character, name) == 0; });
    if (!E2E_CHECK(voice != std::end(kGongVoices), "the lead <%s> has no voice at the gong", name))
      return;
    const int before = std::atoi(EntityText(gong, "strikes").c_str());
    char what[64];
    std::snprintf(what, sizeof what, "the gong, for %s", name);
    const bool near = WalkTo(PositionOf(gong), [&] { return Flat(PositionOf(gong), PositionOf(ActiveCharacter())) < 90.0f; },
                             30.0, what);
    ReleaseArrows();
    if (!near)
      return;
    const double since = gGameTime;
    bool held = false;
    for (int blow = 0; blow < 3 && !HeardSince(since, "gong", voice->note); ++blow) {
      Attack(Weapon::kBlows, gong, [&] {
        Step();
        held = held || Paused(signal);
      });
      StepUntil([&] {
        held = held || Paused(signal);
        return HeardSince(since, "gong", voice->note);
      }, 0.6);
    }
    E2E_CHECK(HeardSince(since, "gong", voice->note), "%s's blows did not ring the gong's note %d", name, voice->note);
    E2E_CHECK(std::atoi(EntityText(gong, "strikes").c_str()) > before, "the gong counted no strike of %s (\"%s\")",
              name, EntityText(gong, "strikes").c_str());
    E2E_CHECK(held, "the signal post went on humming while the gong rang for %s", name);
    E2E_CHECK(EntityText(gong, "voices") == std::to_string(turn + 1), "the gong heard %s voices after %s, not %d",
              EntityText(gong, "voices").c_str(), name, turn + 1);
    const bool last = turn == 3;
    E2E_CHECK(StepUntil([&] { return HeardSince(since, "gong", kChordNote); }, 1.5) == last,
              "the gong's chord %s after %d voices", last ? "did not sound" : "sounded", turn + 1);
    E2E_CHECK(StepUntil([&] { return !Paused(signal); }, 3.0), "the signal post stayed held after the gong rang");
    if (!last) {
      E2E_CHECK(!LightOf(gong).lit && !LightOf(signal).lit,
                "the gong's glints (%d) or the post's sparks (%d) were lit before the chord, after %d voices",
                int(LightOf(gong).lit), int(LightOf(signal).lit), turn + 1);
      Press(SDL_SCANCODE_KP_PLUS);
      Wait(0.3);
    }
  }
  // Four voices: the chord switched the post on, and the level's glue told
  // it to answer; it hums no more, though the team stands near it.
  const double quiet = gGameTime;
  Wait(5.0);
  E2E_CHECK(HeardSince(quiet - 3.0, "gong", kAnswerNote), "the signal post did not answer the gong's chord");
  E2E_CHECK(!HeardSince(quiet, "gong", kHumNote), "the signal post still hums after the gong's chord");
  // The chord lit the glints over the gong's upright plate (its script) and
  // the answer the sparks climbing the post (its machine), each in its plane.
  const PropLight glints = LightOf(gong), sparks = LightOf(signal);
  E2E_CHECK(glints.lit && glints.alive > 0 && glints.alignment == tolv::ent::EPIA_XY,
            "the gong's glints after the chord: lit %d, %zu live, plane %d (not XY)", int(glints.lit), glints.alive,
            glints.alignment);
  E2E_CHECK(sparks.lit && sparks.alive > 0 && sparks.alignment == tolv::ent::EPIA_YZ,
            "the post's sparks after its answer: lit %d, %zu live, plane %d (not YZ)", int(sparks.lit), sparks.alive,
            sparks.alignment);
  Press(SDL_SCANCODE_KP_PLUS);
  Wait(0.3);
}

bool PlayTheYard() {
  vix::ent::Entity* signal = Find("signal");
  vix::ent::Entity* gong = Find("gong");
  if (!E2E_CHECK(signal != nullptr && gong != nullptr, "the yard has no signal post or no gong"))
    return false;
  TouchTheSignalPost(signal);
  StrikeTheGong(gong, signal);
  return StillInLevel();
}

// 1_0's camp: the bell west of the fire. A blow rings it and sets it
// tolling three times, three seconds apart (its timer started by the blow,
// started again by its machine at each toll, stopped by its count); a blow
// while it tolls starts the timer and the count again.
constexpr int kStrikeNote = 52, kTollNote = 45;

int TollsSince(double since) {
  int notes[32];
  const int count = NotesHeardSince(since, "gong", notes, 32);
  return int(std::count(notes, notes + count, kTollNote));
}

bool StrikeTheBell(vix::ent::Entity* bell, double& struck) {
  const double since = gGameTime;
  for (int blow = 0; blow < 3 && !HeardSince(since, "gong", kStrikeNote); ++blow) {
    Attack(Weapon::kBlows, bell, [] { Step(); });
    StepUntil([&] { return HeardSince(since, "gong", kStrikeNote); }, 0.6);
  }
  struck = gGameTime;
  return E2E_CHECK(HeardSince(since, "gong", kStrikeNote), "the camp's bell did not ring when struck");
}

bool PlayTheCamp() {
  vix::ent::Entity* bell = Find("bell");
  if (!E2E_CHECK(bell != nullptr, "1_0's camp has no bell"))
    return false;
  Checkpoint("camp bell");
  const bool near = WalkTo(PositionOf(bell), [&] { return Flat(PositionOf(bell), PositionOf(ActiveCharacter())) < 90.0f; },
                           30.0, "the camp's bell");
  ReleaseArrows();
  double struck = 0.0;
  if (!near || !StrikeTheBell(bell, struck))
    return StillInLevel();
  const double since = struck - 0.6;
  // Before its three seconds are up the bell is still; then it tolls.
  E2E_CHECK(!StepUntil([&] { return TollsSince(since) > 0; }, 2.0), "the bell tolled before its timer ran out");
  E2E_CHECK(StepUntil([&] { return TollsSince(since) > 0; }, 3.0), "the struck bell never tolled");
  // Struck again a while after its first toll: the timer and the count of
  // three start again, so the next toll comes three seconds after the blow.
  Wait(1.5);
  const double again = gGameTime;
  if (!StrikeTheBell(bell, struck))
    return StillInLevel();
  E2E_CHECK(!StepUntil([&] { return TollsSince(again) > 0; }, 2.0),
            "the bell tolled on its old count: the blow did not start its timer again");
  E2E_CHECK(StepUntil([&] { return TollsSince(again) >= 3; }, 14.0), "the bell tolled %d times after a blow, not three",
            TollsSince(again));
  // Its "toll" scripts count the toll a frame after they are started.
  E2E_CHECK(StepUntil([&] { return EntityText(bell, "tolled") == "3"; }, 1.0), "the bell counted \"%s\" tolls",
            EntityText(bell, "tolled").c_str());
  const double quiet = gGameTime;
  Wait(4.5);
  E2E_CHECK(TollsSince(quiet) == 0, "the bell went on tolling after its third toll (%d more)", TollsSince(quiet));
  E2E_CHECK(TollsSince(since) == 4, "the bell tolled %d times in all, not four (one, then three)", TollsSince(since));
  return StillInLevel();
}

// 2_1's court: the crate over the key card, broken by blows; the brute that
// blows knock back; the healing spring; the jump posed by its flight.


// The crate shows one mesh at a time, whole, cracked, split, then nothing as
// the blows fall, each stage with its own sound; the card in it can be
// taken only once it is broken.
bool BreakTheCrate() {
  vix::ent::Entity* crate = Find("crate");
  if (!E2E_CHECK(crate != nullptr && IsActive(crate), "2_1 has no crate"))
    return false;
  const auto* collision =
      gCard.card != nullptr ? gCard.card->GetTypedComponent<tolv::ent::DynamicCollisionInst>() : nullptr;
  auto touchable = [&] {
    const auto* body = collision != nullptr ? collision->FindPrimitive(vix::AddPooledString("body")) : nullptr;
    return body != nullptr && body->enabled;
  };
  E2E_CHECK(collision != nullptr && !touchable(), "the key card can be touched inside its unbroken crate");
  std::string stages = ShownMeshes(crate);
  const double since = gGameTime;
  if (!Fight(crate, Weapon::kBlows, false, 60.0, [&] {
        const std::string now = IsActive(crate) ? ShownMeshes(crate) : "";
        const size_t last = stages.rfind(' ');
        if (now != stages.substr(last == std::string::npos ? 0 : last + 1))
          stages += " " + now;
      }))
    return false;
  E2E_CHECK(stages == "crate_whole crate_cracked crate_split ",
             "the crate showed \"%s\" as it broke, not its three meshes one at a time", stages.c_str());
  E2E_CHECK(HeardSince(since, "land", 52) && HeardSince(since, "land", 47),
             "the crate's cracked and split stages made no sound (%d %d)", HeardSince(since, "land", 52),
             HeardSince(since, "land", 47));
  E2E_CHECK(HeardSince(since, "hurt", 43), "the crate broke without a crash");
  E2E_CHECK(touchable(), "the broken crate did not give up the key card");
  return true;
}

// Every blow above the brute's knock-back threshold sends it reeling: its
// machine in "Reeling", sliding away from the blow while it flinches.
bool FightTheBrute(double levelStart) {
  vix::ent::Entity* brute = Find("brute");
  if (!E2E_CHECK(brute != nullptr && IsActive(brute), "2_1 has no brute"))
    return false;
  const auto* chsm = brute->GetTypedComponent<tolv::ent::ChsmControllableInst>();
  const auto* movable = brute->GetTypedComponent<tolv::ent::SimpleMovableInst>();
  Vec3 reelFrom, last = PositionOf(brute);
  float farthest = 0.0f, fastest = 0.0f;
  int reels = 0;
  bool reeling = false;
  if (!Fight(brute, Weapon::kBlows, false, 90.0, [&] {
        if (!IsActive(brute))
          return;
        const bool now = InState(chsm, "/Machine/Root/Reeling");
        const Vec3 here = PositionOf(brute);
        if (now && !reeling) {
          ++reels;
          reelFrom = last;
        }
        reeling = now;
        if (reeling) {
          farthest = std::max(farthest, Flat(here, reelFrom));
          const Vec3 v = movable->GetVelocity();
          fastest = std::max(fastest, std::hypot(v.x, v.z));
        }
        last = here;
      }))
    return false;
  E2E_CHECK(reels > 0, "no blow sent the brute reeling");
  // A blow knocks it off at 250 units a second (its base distance and the
  // blow's excess damage), faster than it ever runs (200), and it keeps that
  // speed while it reels; how far it slides depends on what stands behind
  // it (the court's wall, the raised side's edge, a companion's body).
  E2E_CHECK(fastest > 220.0f && farthest > 10.0f,
            "the brute reeled at %.0f units a second at most and slid %.0f units at most: not knocked back",
            fastest, farthest);
  ExpectTheFightsHeard(levelStart, Weapon::kBlows);
  return true;
}

// A drink at the spring makes every one of the team whole, with a chime.
bool DrinkAtTheSpring() {
  vix::ent::Entity* spring = Find("spring");
  if (!E2E_CHECK(spring != nullptr, "2_1 has no spring"))
    return false;
  bool hurt = false;
  for (const char* name : kPlayerNames) {
    const auto* health = Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>();
    hurt = hurt || health->GetHealth() < health->GetMaximum();
  }
  E2E_CHECK(hurt, "nobody was hurt when the team came to the spring");
  const double since = gGameTime;
  WalkTo(PositionOf(spring), [&] { return HeardSince(since, "item_pickup", 84); }, 40.0, "the spring");
  ReleaseArrows();
  Wait(0.2);
  E2E_CHECK(HeardSince(since, "item_pickup", 84), "the spring made no chime");
  for (const char* name : kPlayerNames) {
    const auto* health = Find(name)->GetTypedComponent<tolv::ent::HealthControllableInst>();
    E2E_CHECK(health->GetHealth() == health->GetMaximum(), "%s has %.0f of %.0f after a drink at the spring", name,
               health->GetHealth(), health->GetMaximum());
  }
  return true;
}

// In the air the jump's pose follows the flight, not the clock: the clip
// starts at the take-off, shows its middle at the top of the jump and the
// rest on the way down, however short the clip itself is; the walk and run
// of the ground take the feet back only on landing.
bool JumpWithTheFlight() {
  vix::ent::Entity* active = ActiveCharacter();
  const auto* anim = active != nullptr ? active->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  if (!E2E_CHECK(anim != nullptr, "the active character has no animations"))
    return false;
  // The clip "jump" now: its frame and its last frame (-1 while none plays).
  auto jumpFrame = [&](float& last) {
    for (const auto& item : anim->GetSlots()) {
      const auto& current = item.second->mCurrent;
      if (Playing(item.second, "jump") && current.GetAnim() != nullptr) {
        last = float(current.GetAnim()->GetNumFrames() - 1);
        return current.mFrame;
      }
    }
    return -1.0f;
  };
  const float ground = PositionOf(active).y;
  PushKey(SDL_SCANCODE_SPACE, true);
  const bool up = StepUntil([&] { return PositionOf(active).y > ground + 30.0f; }, 0.5);
  PushKey(SDL_SCANCODE_SPACE, false);
  const char* who = active->GetName().c_str();
  float top = ground, atTop = -1.0f, last = 0.0f, afterTop = -1.0f;
  bool groundInTheAir = false;
  const bool down = StepUntil(
      [&] {
        const float y = PositionOf(active).y;
        groundInTheAir = groundInTheAir || (y > ground + 10.0f && FeetOwn(who));
        const float frame = jumpFrame(last);
        if (y > top) {
          top = y;
          atTop = frame;
          afterTop = -1.0f;
        } else if (y > ground + 10.0f) {
          afterTop = std::max(afterTop, frame);
        }
        return y < ground + 1.0f;
      },
      3.0);
  Wait(0.2);
  if (!E2E_CHECK(up && down, "Space did not make the character jump and land (up %d, down %d)", up, down))
    return false;
  E2E_CHECK(last > 0.0f && atTop > 0.25f * last && atTop < 0.75f * last,
             "at the top of the jump the clip \"jump\" showed frame %.1f of %.0f, not its middle", atTop, last);
  E2E_CHECK(afterTop > atTop + 0.15f * last,
             "on the way down the clip \"jump\" went no further than frame %.1f of %.0f (%.1f at the top)", afterTop,
             last, atTop);
  E2E_CHECK(!groundInTheAir, "the ground's walk and run held the feet in the air");
  E2E_CHECK(FeetOwn(who), "the ground's walk and run did not take the feet back on landing");
  return true;
}

bool PlayTheCourt(double levelStart) {
  return JumpWithTheFlight() && BreakTheCrate() && FightTheBrute(levelStart) && DrinkAtTheSpring();
}

// ---------------------------------------------------------------------------
// The walk.

bool PlayLevel(const char* path, bool jump, bool (*setPiece)() = nullptr) {
  double levelStart = 0.0;
  if (!ComeToPlay(path, levelStart, [] {
        gCard = CardWatch{};
        gCard.card = Find("card");
      }))
    return false;
  char shot[32];
  if (jump && !Jump())
    return false;
  if (!TryTheClosedExit())
    return false;
  if (setPiece != nullptr && !setPiece())
    return false;
  if (InScene("data://levels/2/1/2_1.qsx") && !PlayTheCourt(levelStart))
    return false;
  const double since = gCard.taken >= 0.0 ? gCard.seen : gGameTime;
  const int heaps = gHeapsTaken;
  if (!CollectEverything() || !BeatEveryEnemy(levelStart))
    return false;
  // 1_1's heap: three salvage pieces in one spot, taken at one touch.
  const int expectedHeaps = InScene("data://levels/1/1/1_1.qsx") ? 1 : 0;
  E2E_CHECK(gHeapsTaken - heaps == expectedHeaps, "%s: %d walks took several collectibles at one touch, not %d",
            LevelName(), gHeapsTaken - heaps, expectedHeaps);
  ExpectTheDoorOpen(since);
  std::snprintf(shot, sizeof shot, "%s-done", LevelName());
  e2e::TakeShot(shot);
  return WalkIntoTheExit();
}

constexpr uint32_t kRandomSeed = 1;

bool WalkToANewGame() {
  Checkpoint("start");
  if (!E2E_CHECK(ListenToTheGame(), "the game made its audio device before the walk could listen to it"))
    return false;
  Driver();
  // The game seeds its generator from the clock; the walk takes one seed, so
  // that the companions' pauses and every other draw repeat from run to run.
  vix::SRand(kRandomSeed);
  E2E_CHECK(e2e::LegalScreensShown(), "the legal screens were not shown");
  if (!E2E_CHECK(StepUntil(OnMainMenu, 10.0), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Wait(0.5);
  e2e::TakeShot("menu");
  Press(SDL_SCANCODE_RETURN);
  return true;
}

bool WalkThroughTheLevelEnd() {
  Checkpoint("level end");
  if (!E2E_CHECK(StepUntil([] { return LevelEndScreen::GetRef().mbActive; }, 10.0),
                  "leaving world 1 shows no level-end screen: scene <%s>", ScenePath()))
    return false;
  Wait(0.5);
  e2e::TakeShot("level-end");
  tolv::TolvApplication* app = App();
  const tolv::TolvGameProfile& profile = app->GetProfile(unsigned(app->GetCurrentProfile()));
  E2E_CHECK(LevelEndScreen::GetRef().miWorld == 0, "the level-end screen shows world index %d, not 0",
             LevelEndScreen::GetRef().miWorld);
  E2E_CHECK(profile.LastWorldSkulls == gWorldTotalSkulls && profile.LastWorldMaxSkulls == gWorldTotalSkulls,
             "the level-end screen shows %d skulls of a best %d; world 1 holds %d, all taken", profile.LastWorldSkulls,
             profile.LastWorldMaxSkulls, gWorldTotalSkulls);
  E2E_CHECK(profile.LastWorldSalvage == gWorldTotalSalvage && profile.LastWorldMaxSalvage == gWorldTotalSalvage,
             "the level-end screen shows %d salvage of a best %d; world 1 holds %d, all taken",
             profile.LastWorldSalvage, profile.LastWorldMaxSalvage, gWorldTotalSalvage);
  Press(SDL_SCANCODE_RETURN);
  return true;
}

void SaveWhatWasWalked() {
  std::string folder = ::testing::TempDir() + "playthrough-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr)
    return;
  e2e::SaveShots(folder.c_str());
  if (std::FILE* file = std::fopen((folder + "/trail.txt").c_str(), "w")) {
    std::fprintf(file, "# level, game seconds, x, y, z of the character the keyboard steered\n");
    for (int i = 0; i < gTrailLength; ++i)
      std::fprintf(file, "%s %.1f %.0f %.0f %.0f\n", gTrail[i].level, double(gTrail[i].time),
                   double(gTrail[i].position.x), double(gTrail[i].position.y), double(gTrail[i].position.z));
    std::fclose(file);
  }
  ADD_FAILURE() << "the frames of the checkpoints and the trail walked are in " << folder;
}

TEST(PlayThrough, TheSampleWorldIsFinishedByKeys) {
  tolv::TolvSceneInst::SetClock(&e2e::FixedStepClock);
  e2e::gbKeepComplaints = true;
  e2e::gWatch = &LookEveryFrame;
  bool walked = WalkToANewGame() && PlayLevel("data://levels/1/0/1_0.qsx", true, PlayTheCamp);
  walked = walked && PlayLevel("data://levels/1/1/1_1.qsx", false, PlayTheYard);
  walked = walked && PlayTheBossLevel("data://levels/1/7/1_7.qsx") && WalkThroughTheLevelEnd();
  gWorldOneSkulls = gWorldTotalSkulls;
  gWorldOneSalvage = gWorldTotalSalvage;
  gWorldTotalSkulls = gWorldTotalSalvage = 0;
  walked = walked && PlayLevel("data://levels/2/1/2_1.qsx", false);
  if (walked) {
    Checkpoint("menu again");
    walked = E2E_CHECK(StepUntil(OnMainMenu, 20.0), "2_1's exit did not lead to the main menu: scene <%s>, top <%s>",
                        ScenePath(), TopMenu());
  }
  ReleaseArrows();
  Step();
  const double played = gGameTime;
  gametest::EndRunningLevel();

  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  EXPECT_EQ(gComplaintsLength, 0u) << gComplaints;
  std::printf("played %.0f s of game time over %d trail points\n", played, gTrailLength);
  if (gFailuresLength != 0 || gComplaintsLength != 0 || !walked)
    SaveWhatWasWalked();

  // The profile as saved by the last exit: slot 0, world 2 reached, world
  // 1's bests all it holds.
  const std::filesystem::path folder = std::filesystem::path(e2e::ConfigFolder()) / "GrixTheGame";
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  ASSERT_EQ(tolv::ProfilesFile(folder).Load(profiles), tolv::ProfilesFile::ELOAD_OK);
  EXPECT_TRUE(profiles[0].InUse);
  EXPECT_EQ(profiles[0].HighestLevel, 2);
  EXPECT_EQ(gWorldOneSkulls, 6);
  EXPECT_EQ(gWorldOneSalvage, 7); // three of them 1_1's heap
  EXPECT_EQ(profiles[0].GetMaxSkulls(0), gWorldOneSkulls);
  EXPECT_EQ(profiles[0].GetMaxSalvage(0), gWorldOneSalvage);
  EXPECT_STREQ(profiles[0].LastSceneLoaded, "levels/menu/menu");
}

} // namespace
