// The boss arena's staging, watched frame by frame (see arena_staging.h).
#include "arena_staging.h"

#include "../e2e/e2e_driver.h"
#include "../e2e/e2e_notes.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CineCamera.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/CineControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/components/particle/ParticleItem.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace arena {

namespace {

using Vec3 = vix::TVector3<float>;

vix::ent::Entity* Find(const char* name) {
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  return scene != nullptr ? scene->FindEntity(vix::AddPooledString(name)) : nullptr;
}

Vec3 PositionOf(const vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(); }

float Flat(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

float HeadingOf(const vix::ent::Entity* entity) {
  const auto* movable = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
  return movable != nullptr ? movable->GetHeading() : 0.0f;
}

// The turn between two headings, in degrees (0 to 180).
float Apart(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// The spots the intro's scripts name.
const Vec3 kGrixMark(0.0f, 0.0f, -350.0f);    // the last point of Grix's path to the front
const Vec3 kTobbleMark(80.0f, 0.0f, -440.0f); // "mark_tobble", facing the boss
const Vec3 kKeshRun(-100.0f, 0.0f, -420.0f);  // Kesh's run after the cut
const Vec3 kKeshStep(-60.0f, 0.0f, -380.0f);  // her slow step beside Grix (at 60 units a second)
const Vec3 kQuorrMark(170.0f, 0.0f, -440.0f); // "mark_quorr", facing east
const Vec3 kFallEye(0.0f, 420.0f, -330.0f);   // the fall's camera, from the fallen boss
const Vec3 kSwingFrom(300.0f, 250.0f, 100.0f); // the intro's swing from the boss's body (at 6 s)
const Vec3 kSwingTo(100.0f, 220.0f, 150.0f);   // to its face
const char kGuardName[] = "guard_kind/<spawn>";

struct Watch {
  bool armed = false;
  double time = 0.0;
  // The intro: from its first letterbox frame until play starts.
  double introStart = -1.0;
  bool introOver = false;
  double introEnd = -1.0;
  bool grixWalking = false;   // his path seen under way
  double grixArrived = -1.0;  // seconds into the intro his path ended
  double grixAtMark = -1.0;   // seconds into the intro he stood on its last point
  float grixBefore = 0.0f;    // his heading the frame before
  int grixTurned = -1;        // frames from his reaching it until he faced the team
  float tobbleFromMark = -1.0f; // how far Tobble stood from his mark at the swing's start
  int framesSinceArrival = 0;
  double keshAtRun = -1.0, keshAtStep = -1.0, keshSquared = -1.0;
  float keshLastHeading = 0.0f, keshBeforeSquare = 0.0f; // her heading the frame before she squared up
  int bossBreaths = 0, bossFastBreaths = 0; // intro frames the boss idled at a quarter speed, and not
  int bossPlayFrames = 0, bossSlowInPlay = 0; // frames of play (after its first second), and those still slowed
  // The swing up to the boss's face: the share of the way the camera had
  // come in the frames before 6.95 s, and how near it came to the face's eye
  // from 7.5 s until the circle at 8 s.
  float swingEarly = -1.0f;
  float faceNearest = 1e9f;
  double quorrOnMark = -1.0;
  float quorrJump = 0.0f, quorrHeadingOnMark = 0.0f, quorrLastHeading = 0.0f;
  Vec3 quorrLast;
  // The guard, the boss hurt to half.
  double bossHalf = -1.0, guardOut = -1.0;
  float bossShareAtCall = -1.0f;
  const vix::ent::Entity* guards[4] = {};
  int guardCount = 0, guardsAtOnce = 0;
  Vec3 guardFirst; // where the guard first stood
  // The dust where the guard broke out.
  int dustEarly = 0;        // frames it was raised before the guard's call
  double dustRose = -1.0;   // when it was first raised with particles
  double dustLaid = -1.0;   // when it was laid again after the boss's fall
  // The fall: from the boss's death until the outro's letterbox.
  double bossDown = -1.0;
  Vec3 bossAtDown;
  float face = 0.0f, body = 0.0f; // heights of the face and body points above the boss's feet
  int fallFrames = 0, fallShaken = 0;
  float fallFarthest = 0.0f;
  Vec3 firstLook, lastLook, lastEye;
  // The outro's first second and a half: the camera's steps.
  double outroStart = -1.0;
  int calmFrames = 0;
  float outroJerk = 0.0f;
  Vec3 outroEyes[2];
};
Watch gWatch;

const tolv::ent::CameraComponentInst* Camera() {
  const vix::ent::Entity* world = Find("world");
  return world != nullptr ? world->GetTypedComponent<tolv::ent::CameraComponentInst>() : nullptr;
}

// Every clip the boss plays is its idle at a quarter of its speed.
bool BossIdlesSlowly() {
  const vix::ent::Entity* boss = Find("boss");
  const auto* anim = boss != nullptr ? boss->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  if (anim == nullptr || anim->GetSlots().empty())
    return false;
  int playing = 0;
  for (const auto& entry : anim->GetSlots()) {
    const tolv::ent::SimpleAnimatableInst::AnimChannel& current = entry.second->mCurrent;
    if (current.mName.c_str() == nullptr || current.mName.c_str()[0] == '\0')
      continue;
    if (std::strcmp(current.mName.c_str(), "idle") != 0 || std::fabs(current.mfSpeed - 0.25f) > 0.001f)
      return false;
    ++playing;
  }
  return playing > 0;
}

void LookAtTheIntro(bool letterbox) {
  Watch& w = gWatch;
  if (w.introOver) {
    // The boss let go: its machine plays its walk at its own speed.
    if (w.time - w.introEnd > 1.0 && w.bossDown < 0.0 && w.bossPlayFrames < 300) {
      ++w.bossPlayFrames;
      w.bossSlowInPlay += BossIdlesSlowly() ? 1 : 0;
    }
    return;
  }
  if (!letterbox) {
    w.introOver = w.introStart >= 0.0;
    w.introEnd = w.time;
    return;
  }
  if (w.introStart < 0.0)
    w.introStart = w.time;
  const double t = w.time - w.introStart;
  const vix::ent::Entity* grix = Find("/player/grix");
  const auto* cine = grix != nullptr ? grix->GetTypedComponent<tolv::ent::CineControllableInst>() : nullptr;
  if (cine != nullptr && w.grixArrived < 0.0) {
    if (!cine->IsAtPathEnd())
      w.grixWalking = true;
    else if (w.grixWalking)
      w.grixArrived = t;
  }
  if (w.grixArrived >= 0.0 && w.grixAtMark < 0.0 && Flat(PositionOf(grix), kGrixMark) < 2.0f)
    w.grixAtMark = t;
  if (w.grixAtMark >= 0.0 && w.grixTurned < 0) {
    if (Apart(HeadingOf(grix), 180.0f) < 1.0f)
      w.grixTurned = w.framesSinceArrival;
    ++w.framesSinceArrival;
  }
  if (w.grixAtMark < 0.0)
    w.grixBefore = HeadingOf(grix);
  if (t >= 6.0 && w.tobbleFromMark < 0.0)
    w.tobbleFromMark = Flat(PositionOf(Find("/player/tobble")), kTobbleMark);

  const vix::ent::Entity* kesh = Find("/player/kesh");
  const Vec3 k = PositionOf(kesh);
  if (w.keshAtRun < 0.0 && Flat(k, kKeshRun) < 3.0f)
    w.keshAtRun = t;
  if (w.keshAtRun >= 0.0 && w.keshAtStep < 0.0 && Flat(k, kKeshStep) < 2.0f)
    w.keshAtStep = t;
  if (w.keshAtStep >= 0.0 && w.keshSquared < 0.0) {
    const float heading = HeadingOf(kesh);
    if (Apart(heading, 0.0f) < 1.0f) {
      w.keshSquared = t;
      w.keshBeforeSquare = w.keshLastHeading;
    }
    w.keshLastHeading = heading;
  }

  if (const auto* camera = Camera()) {
    const Vec3 eye = camera->GetEye();
    const Vec3 way = kSwingTo - kSwingFrom;
    if (t > 6.5 && t < 6.95)
      w.swingEarly = (eye - kSwingFrom).Dot(way) / way.MagSquared();
    if (t > 7.5 && t < 8.0)
      w.faceNearest = std::min(w.faceNearest, (eye - kSwingTo).Mag());
  }

  // The paused boss idles at a quarter of its speed (once its machine has
  // taken the pause).
  if (t > 0.5)
    (BossIdlesSlowly() ? w.bossBreaths : w.bossFastBreaths) += 1;

  const vix::ent::Entity* quorr = Find("/player/quorr");
  const Vec3 q = PositionOf(quorr);
  if (w.quorrOnMark < 0.0 && Flat(q, kQuorrMark) < 3.0f) {
    w.quorrOnMark = t;
    w.quorrJump = Flat(w.quorrLast, kQuorrMark);
    w.quorrHeadingOnMark = HeadingOf(quorr);
  }
  w.quorrLast = q;
  w.quorrLastHeading = HeadingOf(quorr);
}

void LookAtTheGuard() {
  Watch& w = gWatch;
  const vix::ent::Entity* boss = Find("boss");
  const auto* health = boss != nullptr ? boss->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  if (health == nullptr || health->GetMaximum() <= 0.0f)
    return;
  const float share = health->GetHealth() / health->GetMaximum();
  if (w.bossHalf < 0.0 && share <= 0.5f)
    w.bossHalf = w.time;
  tolv::TolvSceneInst* scene = gametest::Driver().GetScene();
  if (scene == nullptr)
    return;
  int out = 0;
  for (vix::ent::Entity* entity : scene->GetActiveEntities()) {
    if (entity->GetName().c_str() == nullptr || std::strcmp(entity->GetName().c_str(), kGuardName) != 0)
      continue;
    ++out;
    if (w.guardOut < 0.0) {
      w.guardOut = w.time;
      w.bossShareAtCall = share;
      w.guardFirst = PositionOf(entity);
    }

    if (std::find(w.guards, w.guards + w.guardCount, entity) == w.guards + w.guardCount && w.guardCount < 4)
      w.guards[w.guardCount++] = entity;
  }
  w.guardsAtOnce = std::max(w.guardsAtOnce, out);

  const vix::ent::Entity* dust = Find("stage_dust");
  const auto* particles = dust != nullptr ? dust->GetTypedComponent<tolv::ent::ParticleControllableInst>() : nullptr;
  if (particles == nullptr)
    return;
  size_t alive = 0;
  for (const tolv::ent::TolvParticleSystem* system : particles->GetSystems())
    if (const auto* test = dynamic_cast<const tolv::ent::TestSystem*>(system))
      alive += test->GetPool().mActive.size();
  if (w.guardOut < 0.0)
    w.dustEarly += particles->IsEnabled() ? 1 : 0;
  else if (w.dustRose < 0.0 && particles->IsEnabled() && alive > 0)
    w.dustRose = w.time;
  if (w.bossDown >= 0.0 && w.dustLaid < 0.0 && !particles->IsEnabled())
    w.dustLaid = w.time;
}

void LookAtTheFall(bool letterbox) {
  Watch& w = gWatch;
  const vix::ent::Entity* boss = Find("boss");
  const auto* health = boss != nullptr ? boss->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  const tolv::ent::CameraComponentInst* camera = Camera();
  if (health == nullptr || camera == nullptr || !w.introOver)
    return;
  if (w.bossDown < 0.0) {
    if (health->GetHealth() > 0.0f)
      return;
    w.bossDown = w.time;
    w.bossAtDown = PositionOf(boss);
    const auto* collision = boss->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
    const auto* entry =
        collision != nullptr ? collision->FindPrimitive(tolv::ent::CineCameraMovableData::BodyName()) : nullptr;
    const auto* capsule =
        entry != nullptr ? static_cast<const tolv::ent::Capsule*>(tolv::ent::Capsule::GetClassStatic()->Cast(entry->primitive))
                         : nullptr;
    if (capsule != nullptr) {
      w.face = capsule->mOffset.y + capsule->mfHeight;
      w.body = capsule->mOffset.y + (capsule->mfHeight + capsule->mfRadius) * 0.5f;
    }
  }
  const Vec3 eye = camera->GetEye();
  if (!letterbox && w.outroStart < 0.0) {
    // The camera on the fallen boss (the ground's shake moves it by up to
    // some twenty units on each axis).
    const float off = (eye - (w.bossAtDown + kFallEye)).Mag();
    if (off > 40.0f)
      return;
    const Vec3 look = camera->GetLookat() - eye; // the shake moves both alike
    if (w.fallFrames == 0)
      w.firstLook = look;
    else
      w.fallShaken += (eye - w.lastEye).Mag() > 1.5f ? 1 : 0;
    w.lastLook = look;
    w.lastEye = eye;
    w.fallFarthest = std::max(w.fallFarthest, off);
    ++w.fallFrames;
    return;
  }
  if (!letterbox)
    return;
  if (w.outroStart < 0.0)
    w.outroStart = w.time;
  const double t = w.time - w.outroStart;
  if (t > 1.5)
    return;
  if (w.calmFrames >= 2 && t > 0.1) {
    const Vec3 jerk = eye - w.outroEyes[1] * 2.0f + w.outroEyes[0];
    w.outroJerk = std::max(w.outroJerk, jerk.Mag());
  }
  w.outroEyes[0] = w.outroEyes[1];
  w.outroEyes[1] = eye;
  ++w.calmFrames;
}

} // namespace

void WatchTheStaging() {
  gWatch = Watch{};
  gWatch.armed = true;
}

void StopWatching() { gWatch.armed = false; }

void Look(double time, bool inLevel, bool letterbox) {
  if (!gWatch.armed || !inLevel)
    return;
  gWatch.time = time;
  LookAtTheIntro(letterbox);
  LookAtTheGuard();
  LookAtTheFall(letterbox);
}

// Grix's path, timed to 2.5 s, ends before the cut (3 s; at the path's own
// pace of 100 units a second it would end after it), he walks on to its last
// point (an ended path leaves its walker heading back to its first) and
// there, before the cut, turns round to the team at once; Tobble closes up on
// his mark in the team's front; Kesh runs to her spot, steps up beside Grix at her slow
// pace, turns to 30 degrees and squares up to the boss at once; Quorr is set
// on his mark at the cut, facing east, and turns to the boss. The camera
// starts its slow swing up to the boss's face, re-timed to reach the face
// before the circle. The boss, held still, idles slowly (a quarter of the
// idle's speed).
bool ExpectTheTeamOnItsMarks() {
  const Watch& w = gWatch;
  bool held = E2E_CHECK(w.grixArrived >= 2.2 && w.grixArrived <= 2.8,
                        "Grix's timed walk to the front ended %.2f s into the intro, not at 2.5 s", w.grixArrived);
  held &= E2E_CHECK(w.grixAtMark >= w.grixArrived && w.grixAtMark < 3.0,
                    "Grix stood on his path's last point at the front %.2f s into the intro, not before the cut",
                    w.grixAtMark);
  held &= E2E_CHECK(w.grixTurned >= 0 && w.grixTurned <= 2 && Apart(w.grixBefore, 180.0f) > 5.0f,
                    "Grix turned round to the team %d frames after reaching the front (heading %.1f before it)",
                    w.grixTurned, double(w.grixBefore));
  held &= E2E_CHECK(w.tobbleFromMark >= 0.0f && w.tobbleFromMark < 3.0f,
                    "Tobble stood %.0f units from his mark in the team's front as the swing began", w.tobbleFromMark);
  const double step = w.keshAtStep - w.keshAtRun;
  held &= E2E_CHECK(w.keshAtRun >= 3.0 && w.keshAtStep > w.keshAtRun && std::fabs(step - 56.57 / 60.0) < 0.2,
                    "Kesh reached her spot at %.2f s and the one beside Grix at %.2f s (a step of %.2f s, not 0.94 s)",
                    w.keshAtRun, w.keshAtStep, step);
  // Her turn, at 90 degrees a second (3 a frame), is done the frame she
  // squares up: the frame before, she stood within a frame's turn of 30.
  held &= E2E_CHECK(w.keshSquared > w.keshAtStep + 0.1 && w.keshBeforeSquare >= 30.0f && w.keshBeforeSquare < 33.5f,
                    "Kesh squared up to the boss at %.2f s from a heading of %.1f, not once turned to 30 degrees (her "
                    "step ended at %.2f s)",
                    w.keshSquared, double(w.keshBeforeSquare), w.keshAtStep);
  held &= E2E_CHECK(w.quorrOnMark >= 2.9 && w.quorrOnMark < 3.2 && w.quorrJump > 100.0f &&
                        Apart(w.quorrHeadingOnMark, 90.0f) < 10.0f && Apart(w.quorrLastHeading, 0.0f) < 2.0f,
                    "Quorr came onto his mark at %.2f s from %.0f units away, heading %.1f there and %.1f at the "
                    "intro's end",
                    w.quorrOnMark, double(w.quorrJump), double(w.quorrHeadingOnMark), double(w.quorrLastHeading));
  // The swing to the face: a slow start (four seconds' ease: a seventh of
  // the way after the first second), then re-timed at 7 s, from where the
  // camera was, to end just before the circle at 8 s (unchanged, the swing
  // would be half way there then, about 100 units off).
  held &= E2E_CHECK(w.swingEarly >= 0.0f && w.swingEarly < 0.25f,
                    "the intro's swing to the boss's face had come %.2f of the way by 6.95 s, not a slow start",
                    double(w.swingEarly));
  held &= E2E_CHECK(w.faceNearest < 15.0f,
                    "the intro's camera came no nearer than %.0f units to the boss's face's eye before the circle",
                    double(w.faceNearest));
  held &= E2E_CHECK(w.bossBreaths > 200 && w.bossFastBreaths == 0,
                    "the paused boss idled at a quarter speed %d frames of the intro and not %d", w.bossBreaths,
                    w.bossFastBreaths);
  return held;
}

// Let go, the boss moved at its own pace again. Hurt to half its health, the
// boss called its one guard, who came out of
// the stage's front, and dust rose there until the boss fell; the guard fell with
// the boss.
bool ExpectTheGuardCalled() {
  const Watch& w = gWatch;
  bool held = E2E_CHECK(w.bossHalf >= 0.0 && w.guardOut >= w.bossHalf && w.guardOut - w.bossHalf < 1.0,
                        "the boss came to half its health at %.2f s and its guard came out at %.2f s", w.bossHalf,
                        w.guardOut);
  held &= E2E_CHECK(w.guardCount == 1 && w.guardsAtOnce == 1 && w.bossShareAtCall <= 0.5f,
                    "%d guards came (%d at once), the boss at %.2f of its health", w.guardCount, w.guardsAtOnce,
                    double(w.bossShareAtCall));
  // The stage's spawner stands at (0 0 230) and puts its guard 20 to 40
  // units in front of it, up to 150 to either side.
  held &= E2E_CHECK(std::fabs(w.guardFirst.x) <= 150.5f && w.guardFirst.z >= 189.5f && w.guardFirst.z <= 210.5f,
                    "the guard came out at (%.0f %.0f %.0f), not at the stage's front", double(w.guardFirst.x),
                    double(w.guardFirst.y), double(w.guardFirst.z));
  held &= E2E_CHECK(w.bossPlayFrames > 100 && w.bossSlowInPlay == 0,
                    "let go, the boss still idled at a quarter speed %d of its first %d frames of play",
                    w.bossSlowInPlay, w.bossPlayFrames);
  held &= E2E_CHECK(w.dustEarly == 0 && w.dustRose >= w.guardOut && w.dustRose - w.guardOut < 1.0,
                    "the stage's dust was raised %d frames before the guard's call and rose at %.2f s (the guard came "
                    "at %.2f s)",
                    w.dustEarly, w.dustRose, w.guardOut);
  held &= E2E_CHECK(w.dustLaid >= w.bossDown && w.dustLaid - w.bossDown < 0.3,
                    "the stage's dust was laid at %.2f s, the boss fell at %.2f s", w.dustLaid, w.bossDown);
  const auto* health =
      w.guardCount > 0 ? w.guards[0]->GetTypedComponent<tolv::ent::HealthControllableInst>() : nullptr;
  held &= E2E_CHECK(health == nullptr || health->GetHealth() <= 0.0f, "the guard still stands after the boss's fall");
  return held;
}

// Between the boss's death and the outro the camera held its place over
// the boss and looked from its face down to its body while the ground
// shook; the outro stilled the ground at once.
bool ExpectTheFallSeen() {
  const Watch& w = gWatch;
  bool held = E2E_CHECK(w.fallFrames >= 15, "the camera looked at the fallen boss for %d frames", w.fallFrames);
  const Vec3 face = Vec3(0.0f, w.face, 0.0f) - kFallEye, body = Vec3(0.0f, w.body, 0.0f) - kFallEye;
  held &= E2E_CHECK((w.firstLook - face).Mag() < 10.0f && (w.lastLook - body).Mag() < 10.0f,
                    "the fall's camera looked along (%.0f %.0f %.0f) first and (%.0f %.0f %.0f) last, not at the "
                    "boss's face (%.0f up) and then its body (%.0f up)",
                    double(w.firstLook.x), double(w.firstLook.y), double(w.firstLook.z), double(w.lastLook.x),
                    double(w.lastLook.y), double(w.lastLook.z), double(w.face), double(w.body));
  held &= E2E_CHECK(w.fallShaken * 3 >= w.fallFrames && w.fallFrames > 0,
                    "the ground shook the camera in %d of the fall's %d frames", w.fallShaken, w.fallFrames);
  held &= E2E_CHECK(w.calmFrames >= 10 && w.outroJerk < 1.0f,
                    "the outro's camera jerked by %.1f units in its first second and a half (%d frames)",
                    double(w.outroJerk), w.calmFrames);
  return held;
}

} // namespace arena
