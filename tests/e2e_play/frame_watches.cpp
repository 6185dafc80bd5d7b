// What the play-through watches after every frame (see frame_watches.h).
#include "frame_watches.h"

#include "../e2e/e2e_frames.h"
#include "arena_staging.h"
#include "boss_steps.h"
#include "fighting.h"
#include "framing_watch.h"

#include "common/components/animate/SimpleAnimatable.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/CineControllable.h"
#include "common/menu/hud.h"
#include "common/menu/hudgauges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace playthrough {

// In these watches a time of -1 means not yet: the looks below test for a negative value and then
// fill it in.
BossBarWatch gBar;
IntroWatch gIntro;
WarmUpWatch gWarmUp;
CardWatch gCard;
ReelWatch gReel;
HatchWatch gHatch;
LiftWatch gLift;
OutroWatch gOutro;
ShowingWatch gShowing;
int gMostSalvageSprings = 0;

namespace {

// Game time of the last trail point; at -1 the first point is due at once, even at time 0.
double gLastTrail = -1.0;

// The boss's watch script reads its health at the start of a frame's update
// and the display reads the script's variables at the start of the next
// frame, before that frame's update: the bar drawn in a frame shows the
// health the boss had at the end of the frame two before it, exactly.
void LookAtTheBossBar() {
  const HudBossHealth* bar = HUDManager::GetRef().mpBossHealth;
  if (gBar.boss == nullptr || bar == nullptr || !StillInLevel())
    return;
  const float health = gBar.boss->GetHealth();
  // The two stored healths move up by one each look: in the third look, read is the health noted
  // in the first, and the second's waits for the next frame.
  const float read = gBar.healthTwoBefore;
  gBar.healthTwoBefore = gBar.healthOneBefore;
  gBar.healthOneBefore = health;
  // In the first two looks after arming, read is still the initial -1 and there is nothing to
  // compare.
  if (read < 0.0f)
    return;
  if (read >= gBar.boss->GetMaximum()) {
    gBar.early = gBar.early || bar->mbVisible;
    return;
  }
  // The bar counts as gone only after it was seen empty, so one that vanishes without showing
  // empty leaves gone false.
  if (read <= 0.0f) {
    gBar.empty = gBar.empty || (bar->mbVisible && bar->mfFraction <= 0.0f);
    gBar.gone = gBar.gone || (gBar.empty && !bar->mbVisible);
    return;
  }
  // The display reads whole numbers.
  const float share = std::floor(read) / gBar.boss->GetMaximum();
  // Only the first mismatch is written down. With 149.6 of 200 the share is 149 / 200 = 0.745; a
  // bar at 0.748 would be off by more than 0.001 and wrong.
  if (!gBar.wrong && (!bar->mbVisible || std::fabs(bar->mfFraction - share) > 0.001f)) {
    gBar.wrong = true;
    std::snprintf(gBar.wrongText, sizeof gBar.wrongText, "health %.1f of %.0f, bar %s at %.3f, at %.2f s",
                  double(read), double(gBar.boss->GetMaximum()), bar->mbVisible ? "shown" : "hidden",
                  double(bar->mfFraction), gGameTime);
  }
  if (read != gBar.lastHealth) {
    gBar.lastHealth = read;
    // The bar as the player sees it once it first follows a wound.
    if (++gBar.shown == 1)
      e2e::TakeShot("boss-struck");
  }
}

void LookAtTheIntro() {
  if (gIntro.boss == nullptr || !StillInLevel() || !HUDManager::GetRef().mbLetterbox)
    return;
  // The first letterbox frame fixes the start and the place the drift is measured from; the end
  // moves on with each further one.
  if (gIntro.start < 0.0) {
    gIntro.start = gGameTime;
    gIntro.from = PositionOf(gIntro.boss);
  }
  gIntro.end = gGameTime;
  // Drift is the greatest distance from the starting place, so a boss that moves off and comes
  // back still shows it.
  gIntro.drift = std::max(gIntro.drift, Flat(PositionOf(gIntro.boss), gIntro.from));
  if (const auto* collision = gIntro.boss->GetTypedComponent<tolv::ent::DynamicCollisionInst>()) {
    const auto attack = collision->GetEntries().find(vix::AddPooledString("attack"));
    gIntro.stomping += attack != collision->GetEntries().end() && attack->second->enabled ? 1 : 0;
  }
  gIntro.unpaused += SceneText("PauseAllEnemies") != "1" ? 1 : 0;
}

// Null when the character, its animation component or the mask's slot is not there.
const tolv::ent::SimpleAnimatableInst::MaskSlot* AnimSlot(const char* who, const char* mask) {
  const vix::ent::Entity* entity = Find(who);
  const auto* anim = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleAnimatableInst>() : nullptr;
  return anim != nullptr ? anim->FindSlot(vix::AddPooledString(mask)) : nullptr;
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
  // The windows below are in seconds since the first letterbox frame, so they have to move with
  // the script's times.
  const double t = gGameTime - w.start;
  // Kesh: each pose of her blow once it is held, her legs standing.
  const auto* upper = AnimSlot("/player/kesh", "upper");
  if (t > 0.45 && t < 2.55 && Playing(upper, "attack")) {
    const float frame = upper->mCurrent.mFrame;
    w.keshLast = float(upper->mCurrent.GetNumFrames()) - 1.0f;
    // A pose is stored only when its frame differs from the last one stored: 3, 3, 3, 7, 7 gives
    // 3, 7. A full list takes no more.
    if ((w.keshPoseCount == 0 || w.keshPoses[w.keshPoseCount - 1] != frame) && w.keshPoseCount < 12)
      w.keshPoses[w.keshPoseCount++] = frame;
    w.keshLegsStruck += Playing(AnimSlot("/player/kesh", "lower"), "attack") ? 1 : 0;
  }
  // Quorr: the clips in turn after the cut, then the walk's frames going
  // down, but for its wraps.
  const auto* quorr = AnimSlot("/player/quorr", "upper");
  if (t > 3.0 && t < 5.25 && quorr != nullptr && quorr->mCurrent.mName.c_str() != nullptr) {
    const char* clip = quorr->mCurrent.mName.c_str();
    // A clip is noted when it differs from the last one noted, so one that plays for many frames
    // appears once. A slot holds seven characters, and a name must fit for this comparison to
    // recognise it.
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
    // The first frame seen only sets the value to compare with. Played backwards, 2, 1, 0, 9, 8
    // counts three steps back and one forward, the wrap.
    if (w.quorrFrame >= 0.0f && frame < w.quorrFrame)
      ++w.quorrBack;
    else if (w.quorrFrame >= 0.0f && frame > w.quorrFrame)
      ++w.quorrForward;
    w.quorrFrame = frame;
    // The lowest speed starts at 0, so only a negative speed, a clip played backwards, changes it.
    w.quorrSpeed = std::min(w.quorrSpeed, quorr->mCurrent.mfSpeed);
  }
  // The music under the boss's roar, and after it.
  const float music = MusicVolume();
  // The -1 of music that does not play is kept out, or it would pass for the lowest volume.
  if (music >= 0.0f && t > 4.2 && t < 5.4)
    w.musicLowest = std::min(w.musicLowest, music);
  if (music >= 0.0f)
    w.musicLast = music;
}

void LookAtTheCard() {
  if (gCard.card == nullptr || gCard.taken >= 0.0 || !StillInLevel())
    return;
  // Once the card is gone its time is set and the look ends for good, which leaves the nearest
  // character and distance as they were in the last frame it lay there.
  if (!IsActive(gCard.card)) {
    gCard.taken = gGameTime;
    return;
  }
  gCard.seen = gGameTime;
  // The search starts afresh in every frame, so the result is who is nearest now, not who ever
  // came nearest.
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

void LookAtTheBrute() {
  ReelWatch& w = gReel;
  // Only the machine is tested for null, so whoever arms the watch must set the brute along with
  // it.
  if (w.chsm == nullptr || !StillInLevel() || !IsActive(w.brute))
    return;
  const bool now = InState(w.chsm, "/Machine/Root/Reeling");
  const Vec3 here = PositionOf(w.brute);
  if (now && !w.reeling) {
    ++w.reels;
    // The last position is still that of the frame before, because it is updated at the end of
    // this look. Updating it earlier would start the slide from where the brute already reels.
    w.from = w.last;
  }
  w.reeling = now;
  if (w.reeling && Flat(here, w.from) > w.farthest) {
    w.farthest = Flat(here, w.from);
    w.farthestFrom = w.from;
  }
  w.last = here;
}

void LookAtTheHatch() {
  const tolv::TolvApplication* app = App();
  if (gHatch.chsm == nullptr || app == nullptr || !StillInLevel())
    return;
  const char* count = app->GetVariable(vix::AddPooledString("hatch_waves")).c_str();
  // Only changes are added, parted by spaces: a variable reading 3, 3, 2 over three frames gives
  // "3 2".
  if (count != nullptr && gHatch.shown != count) {
    gHatch.shown = count;
    gHatch.counts += (gHatch.counts.empty() ? "" : " ") + gHatch.shown;
  }
  const bool sending = InState(gHatch.chsm, "/Machine/Root/Sending");
  // Counted on entering the state, so a wave that takes many frames counts once.
  if (sending && !gHatch.sending) {
    ++gHatch.waves;
    gHatch.lastWave = gGameTime;
  }
  gHatch.sending = sending;
  const bool loaded = gHatch.chsm->IsTriggerActive(gHatch.loaded);
  // After the count reaches "0", frames with the trigger still active are counted, but for the
  // first 0.1 s after the last wave began; before that, frames without it are.
  if (gHatch.shown == "0")
    gHatch.loadedAfterLast += loaded && gGameTime > gHatch.lastWave + 0.1 ? 1 : 0;
  else
    gHatch.unloadedBefore += loaded ? 0 : 1;
  const bool shut = InState(gHatch.chsm, "/Machine/Root/Shut");
  if (gHatch.shut < 0.0 && shut)
    gHatch.shut = gGameTime;
  // The time of the first shutting stays, and any later frame in another state counts against it.
  gHatch.openAfterShut += gHatch.shut >= 0.0 && !shut ? 1 : 0;
}

void LookAtTheOutro() {
  if (!gOutro.armed || !StillInLevel())
    return;
  // The boss's fall and Grix being taken over are looked for ahead of the letterbox test, since
  // both may come before the outro's first frame.
  if (gOutro.bossDown < 0.0 && gBar.boss != nullptr && gBar.boss->GetHealth() <= 0.0f)
    gOutro.bossDown = gGameTime;
  const auto* cine = gOutro.grix->GetTypedComponent<tolv::ent::CineControllableInst>();
  if (gOutro.grixTaken < 0.0 && cine != nullptr && cine->IsUnderCinematicControl())
    gOutro.grixTaken = gGameTime;
  // The letterbox is needed only to begin; once the start is set, the look goes on without it.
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
    // Direction 0 means none read yet, so the first reading is no turn. This stands before the
    // cut-off below, so turns are still counted after it.
    if (gOutro.keshDirection != 0 && kesh->GetDirection() != gOutro.keshDirection)
      ++gOutro.keshTurns;
    gOutro.keshDirection = kesh->GetDirection();
  }
  if (t >= kOutroWatched)
    return;
  const Vec3 eye = gOutro.camera->GetEye();
  // The time is kept along with the smallest distance, so it ends as the moment the camera was
  // nearest the mark.
  if ((eye - south).Mag() < gOutro.nearestSouth) {
    gOutro.nearestSouth = (eye - south).Mag();
    gOutro.atSouth = t;
  }
  if (t > 1.0)
    gOutro.grixAway = std::max(gOutro.grixAway, Flat(PositionOf(gOutro.grix), ring));
  if (t > 3.5) {
    // The steps of each frame are added up, not the distance from a start: 100 there and 100 back
    // gives 200. A dancer who ends where he began still shows that he moved.
    gOutro.grixLate += Flat(PositionOf(gOutro.grix), gOutro.grixLast);
    gOutro.keshLate += Flat(PositionOf(gOutro.kesh), gOutro.keshLast);
  }
  // Updated in every watched frame, also before 3.5 s, so the first step added above covers one
  // frame and not the whole way so far.
  gOutro.grixLast = PositionOf(gOutro.grix);
  gOutro.keshLast = PositionOf(gOutro.kesh);
  gOutro.unpaused += SceneText("PauseAllEnemies") != "1" ? 1 : 0;
  if (t > 2.5) {
    vix::ent::Entity* enemies[16];
    const int count = Enemies(enemies, 16);
    // Adds one per enemy and frame: two enemies alive for ten frames make 20.
    for (int i = 0; i < count; ++i)
      gOutro.standing += LifeOf(enemies[i]) > 0.0f ? 1 : 0;
  }
}

void LookAtTheLift() {
  const vix::ent::Entity* lift = Find("lift");
  if (lift == nullptr)
    return;
  const float y = lift->GetPosition().y;
  gLift.lowest = std::min(gLift.lowest, y);
  gLift.highest = std::max(gLift.highest, y);
  // Needs a height above 140 at some time and one below 1 later, so a lift that never rose does
  // not count as come down.
  gLift.cameDown = gLift.cameDown || (gLift.highest > 140.0f && y < 1.0f);
}

// The point inside the world camera's view.
bool InView(const vix::lev2::CameraData& camera, const Vec3& p) {
  const vix::TVector4<float> clip = vix::TVector4<float>(p.x, p.y, p.z, 1.0f).Transform(camera.GetVPMatrix());
  // Comparing with w saves the division: x / w and y / w must lie within -1 and 1. A point behind
  // the camera has a w that is not positive and is refused first, as its signs would mislead.
  // Depth is not tested.
  return clip.w > 0.0f && std::fabs(clip.x) <= clip.w && std::fabs(clip.y) <= clip.w;
}

void LookAtWhatShows() {
  static const void* sScene = nullptr;
  tolv::TolvSceneInst* scene = Scene();
  const char* level = LevelName();
  const bool inLevel = scene != nullptr && std::strncmp(level, "me", 2) != 0;
  const HUDManager& hud = HUDManager::GetRef();
  const bool play = FrameOfPlay();
  // A change of scene marks a level's first frame. It is judged only for levels with an intro,
  // then left out of the frames of play counted below.
  if (scene != sScene) {
    sScene = scene;
    if (inLevel && (std::strcmp(level, "1_0") == 0 || std::strcmp(level, "1_7") == 0)) {
      ++gShowing.intros;
      // The count goes on with every such level, while the text keeps only the first.
      if (play && hud.mbShowHud && gShowing.playedFirst++ == 0)
        std::snprintf(gShowing.firstPlayed, sizeof gShowing.firstPlayed, "%s at %.2f s", level, gGameTime);
    }
    return;
  }
  if (!play)
    return;
  ++gShowing.playFrames;
  const bool display = hud.mbEnabled && hud.mbShowHud;
  const vix::ent::Entity* lead = ActiveCharacter();
  const vix::ent::Entity* world = Find("world");
  const auto* camera = world != nullptr ? world->GetTypedComponent<tolv::ent::CameraComponentInst>() : nullptr;
  // The lead's position and a point 100 above it must both be in view; without a lead or a camera
  // the lead counts as not seen.
  const bool seen = lead != nullptr && camera != nullptr && InView(camera->GetCameraData(), PositionOf(lead)) &&
                    InView(camera->GetCameraData(), PositionOf(lead) + Vec3(0.0f, 100.0f, 0.0f));
  gShowing.withoutDisplay += display ? 0 : 1;
  gShowing.withoutLead += seen ? 0 : 1;
  // An empty text means nothing was missing so far, so only the first such frame is described.
  if ((!display || !seen) && gShowing.firstMissing[0] == '\0')
    std::snprintf(gShowing.firstMissing, sizeof gShowing.firstMissing, "%s at %.2f s: display %s, lead %s", level,
                  gGameTime, display ? "on" : "off", seen ? "in view" : "out of view");
}

void LookAtTheSprings() {
  auto found = HUDManager::GetRef().mItemSprings.find(HUDManager::EITEM_SALVAGE);
  if (found != HUDManager::GetRef().mItemSprings.end())
    gMostSalvageSprings = std::max(gMostSalvageSprings, int((*found).second.size()));
}

} // namespace

// Run once after each frame, as several looks compare with the frame before or count frames. A
// watch that is not armed returns at once, so the walk can call them all in any level.
void LookEveryFrame() {
  LookAtTheBossBar();
  LookAtTheIntro();
  LookAtTheWarmUp();
  LookAtTheCard();
  LookAtTheBrute();
  LookAtTheHatch();
  LookAtTheOutro();
  LookAtTheLift();
  LookAtTheSprings();
  LookAtWhatShows();
  LookAtTheFraming();
  arena::Look(gGameTime, StillInLevel(), HUDManager::GetRef().mbLetterbox);
  bosssteps::Look(gGameTime);
  for (int p = 0; p < 4; ++p)
    gLowestHealth[p] = std::min(gLowestHealth[p], HealthOf(kPlayerNames[p]));
  // A point is stored at most every 0.1 s and only while the trail has room. The time moves on
  // only when one is stored, so without an active character the next frame tries again.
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

} // namespace playthrough
