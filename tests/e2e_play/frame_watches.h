// What the play-through watches after every frame, whatever the walk is
// doing: the boss bar, the arena's intro and the team's warm-up in it, a
// level's key card, the court's brute reeling, the arena's hatch, lift and outro, the pieces flying to
// the salvage counter, the game camera's framing (framing_watch.h), the
// characters' lowest health and the trail walked.
// A watch is armed by the level it watches (its watched entities set) and
// read by that level's checks; all of it in static storage.
#pragma once

#include "walk_state.h"

#include "common/components/camera/CameraComponent.h"
#include "common/components/control/ChsmControllable.h"
#include "common/components/control/HealthControllable.h"
#include "pkg/chsm/machine.h"
#include "pkg/ent/entity.h"

#include <string>

namespace playthrough {

// The boss bar: hidden until the boss is first struck, then the boss's
// health over its maximum in every frame, and empty, then gone, at its
// death; watched every frame while the boss's level runs, whoever strikes
// the boss.
struct BossBarWatch {
  tolv::ent::HealthControllableInst* boss = nullptr;
  int shown = 0;      // falls of the boss's health that the bar followed
  bool early = false; // shown before the boss was struck
  bool wrong = false; // showed another share than the boss's health
  char wrongText[160] = "";
  bool empty = false; // shown empty after the boss's death
  bool gone = false;  // hidden after that
  float lastHealth = -1.0f;
  // The boss's health at the end of the last frame and of the one before.
  float healthOneBefore = -1.0f;
  float healthTwoBefore = -1.0f;
};
extern BossBarWatch gBar;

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
extern IntroWatch gIntro;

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
extern WarmUpWatch gWarmUp;

// A level's key card: when it went, and which character stood nearest to it
// in the last frame it lay there; watched every frame from the level's start.
struct CardWatch {
  const vix::ent::Entity* card = nullptr;
  char nearest[32] = "";
  float distance = 0.0f;
  double taken = -1.0;
  double seen = -1.0; // the last frame it lay there
};
extern CardWatch gCard;

// The court's brute knocked back: each time its machine goes into
// "Reeling", where it stood the frame before (it was struck in that frame)
// and how far it slides from there while it reels; watched every frame
// while armed (its machine set), whoever strikes it.
struct ReelWatch {
  const vix::ent::Entity* brute = nullptr;
  const tolv::ent::ChsmControllableInst* chsm = nullptr;
  Vec3 last, from;
  bool reeling = false;
  int reels = 0;
  float farthest = 0.0f; // the longest slide of any reel
  Vec3 farthestFrom;     // where that slide started
};
extern ReelWatch gReel;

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
extern HatchWatch gHatch;

// The arena's lift, watched every frame it is in the scene: the lowest and
// highest it stood, and whether it came down again from its top.
struct LiftWatch {
  float lowest = 1e9f;
  float highest = -1e9f;
  bool cameDown = false;
};
extern LiftWatch gLift;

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
extern OutroWatch gOutro;
inline constexpr double kOutroWatched = 5.5;

// Every frame of play shows the lead and the display: a frame of a level
// without letterbox, fade, pause or level-end screen has the display on and
// the lead, feet and head, inside the game camera's view; and the first
// frame of a level that opens with an intro (1_0, 1_7) is the intro's, not
// one of play. Watched every frame of the walk.
struct ShowingWatch {
  int playFrames = 0;
  int withoutDisplay = 0, withoutLead = 0; // frames of play lacking them
  char firstMissing[160] = "";
  int intros = 0;        // levels with an intro started
  int playedFirst = 0;   // of them, those whose first frame was one of play
  char firstPlayed[64] = "";
};
extern ShowingWatch gShowing;

// The pieces flying to the salvage counter: the most seen at once since the
// watch was armed.
extern int gMostSalvageSprings;

// What the walk looks at after every frame, its game time counted: the
// watchers above, the characters' lowest health and the trail.
void LookEveryFrame();

} // namespace playthrough
