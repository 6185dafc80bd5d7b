// The yard (1_1) played through: its gong and its signal post (see
// yard_play.h).
#include "yard_play.h"

#include "fighting.h"

#include "common/components/control/ScriptControllable.h"
#include "common/components/particle/ParticleControllable.h"
#include "common/components/particle/ParticleItem.h"
#include "pkg/ent/entity.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace playthrough {

namespace {

// The notes of the "gong" program the two play.
constexpr int kHumNote = 43, kCallNote = 74, kGreetNote = 79, kChordNote = 67, kAnswerNote = 86;

struct Voice {
  const char* character;
  int note;
};
constexpr Voice kGongVoices[] = {
    {"/player/grix", 55}, {"/player/tobble", 57}, {"/player/quorr", 59}, {"/player/kesh", 62}};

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

} // namespace

bool PlayTheYard() {
  vix::ent::Entity* signal = Find("signal");
  vix::ent::Entity* gong = Find("gong");
  if (!E2E_CHECK(signal != nullptr && gong != nullptr, "the yard has no signal post or no gong"))
    return false;
  TouchTheSignalPost(signal);
  StrikeTheGong(gong, signal);
  return StillInLevel();
}

} // namespace playthrough
