// The camp (1_0) played through (see camp_play.h).
#include "camp_play.h"

#include "fighting.h"

#include "pkg/ent/entity.h"

#include <algorithm>

namespace playthrough {

namespace {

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

} // namespace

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

} // namespace playthrough
