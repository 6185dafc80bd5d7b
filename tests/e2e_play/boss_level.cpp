// The boss arena (1_7) played through (see boss_level.h).
#include "boss_level.h"

#include "../e2e/e2e_frames.h"
#include "arena_staging.h"
#include "boss_steps.h"
#include "collecting.h"
#include "fighting.h"
#include "frame_watches.h"
#include "level_walk.h"

#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/Variables.h"
#include "common/menu/hud.h"
#include "common/menu/hudgauges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace playthrough {

namespace {

const char kWaveName[] = "grunt_kind/<spawn>";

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
  // The dancers are on their feet (the walk's fight leaves the team
  // standing) and each dances: Grix round his ring, Kesh her marks there and
  // back, round again after 3.5 s.
  E2E_CHECK(LifeOf(gOutro.grix) > 0.0f && LifeOf(gOutro.kesh) > 0.0f,
            "a dancer fell in the boss fight: Grix's health %.0f, Kesh's %.0f", double(LifeOf(gOutro.grix)),
            double(LifeOf(gOutro.kesh)));
  E2E_CHECK(gOutro.grixAway < 150.0f, "Grix danced %.0f units away from his ring", double(gOutro.grixAway));
  // Kesh's path, 118 units at 100 a second, turns back at its far end and
  // again at its start.
  E2E_CHECK(gOutro.keshTurns >= 2, "Kesh's pacing turned back %d times in the outro, not at both ends",
            gOutro.keshTurns);
  E2E_CHECK(gOutro.grixLate > 60.0f && gOutro.keshLate > 40.0f,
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

// The hatch sent its two waves, opening with its clang (the arena's "land"
// at note 40) for each, the application counting them down from 2; it was
// loaded until the last and shut at that wave's rest (half a second), and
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

} // namespace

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

} // namespace playthrough
