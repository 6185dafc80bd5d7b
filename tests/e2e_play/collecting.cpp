// Collecting a level's collectibles (see collecting.h).
#include "collecting.h"

#include "frame_watches.h"
#include "steering.h"

#include "common/components/control/ScriptControllable.h"
#include "common/menu/hud.h"
#include "common/menu/hudcounters.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace playthrough {

int gHeapsTaken = 0;
int gWorldTotalSkulls = 0;
int gWorldTotalSalvage = 0;

namespace {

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

// The world's counts after the level.
int gWorldSkulls = 0;
int gWorldSalvage = 0;

} // namespace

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
    if (!WalkTo(PositionOf(c.entity), [&] { return !IsActive(c.entity); }, 60.0, what, c.entity))
      return false;
    Wait(0.3);
    // What this walk took: the one walked to and any that lay with it, and
    // what a companion took elsewhere meanwhile. Pieces of the kind lying at
    // one place (a heap) are taken at one touch; `together` is the largest
    // such heap, `places` the places touched.
    int ofKind = 0, together = 0, places = 0;
    int took[64];
    for (int i = 0; i < count; ++i)
      if (!taken[i] && !IsActive(all[i].entity)) {
        taken[i] = true;
        if (all[i].kind == c.kind)
          took[ofKind++] = i;
      }
    for (int a = 0; a < ofKind; ++a) {
      int here = 0, first = a;
      for (int b = 0; b < ofKind; ++b)
        if (Flat(PositionOf(all[took[a]].entity), PositionOf(all[took[b]].entity)) < 1.0f) {
          ++here;
          first = std::min(first, b);
        }
      together = std::max(together, here);
      places += first == a ? 1 : 0;
    }
    const int after = Variable(kVariables[c.kind]);
    E2E_CHECK(after == (c.kind == kKey ? 1 : before + ofKind), "%s (%d taken) changed \"%s\" from %d to %d", what,
              ofKind, kVariables[c.kind], before, after);
    E2E_CHECK(DisplayedCount(c.kind) == after, "%s: the display shows %d, the scene counts %d", what,
               DisplayedCount(c.kind), after);
    int sounds = 0;
    for (const char* program : {"skull_pickup", "salvage_pickup", "item_pickup"})
      sounds += TimesHeardSince(since, program);
    E2E_CHECK(sounds >= 1, "%s made no pick-up sound", what);
    if (together > 1) {
      ++gHeapsTaken;
      // The heap's own kind's sound: a companion may take another kind's
      // pick-up, with its own sound, meanwhile.
      const char* own = c.kind == kSkull ? "skull_pickup" : c.kind == kSalvage ? "salvage_pickup" : "item_pickup";
      const int heard = TimesHeardSince(since, own);
      E2E_CHECK(heard >= 1 && heard <= places,
                "%s: %d taken at one touch (%d places touched) made %d \"%s\" sounds (%d pick-up sounds in all)",
                what, together, places, heard, own, sounds);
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

} // namespace playthrough
