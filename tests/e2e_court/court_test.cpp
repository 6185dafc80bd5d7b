// Level 2_1's court played by keys, as a player meets it: an earlier session
// left a saved game last in 2_1 and the player continues it from the main
// menu. The lead (arrows) climbs the ramp, goes round behind the boulder on
// the raised side and shoves it over the edge: it falls freely to the court
// with a thud, lies there too deep to shove, and two seconds after it landed
// is back on its plinth (on the plinth's ground) with a chime. Then the lead
// walks to the mill's lever south of the middle of the court and strikes it
// (Ctrl). The lever throws (its arm swings round with a clank), the floor's
// belt runs (the lead, standing still, drifts east with the crate and its
// card, while the door, the exit and the spring stay where they are set),
// the millstone spins up in two shoves and grinds, and the mill's cart runs
// north along the east side until it bumps and turns back; struck again,
// the lever throws back, the belt stops, the stone is braked and falls
// silent and the cart stands.
//
// The program reads positions, headings and switches to steer and to check,
// and hears the sounds the game starts; it writes nothing of the game's.
// Frames are kept in a folder on failure (or in the folder named by
// COURT_TEST_FRAMES).
#include "e2e/e2e_driver.h"
#include "e2e/e2e_frames.h"
#include "e2e/e2e_hearing.h"
#include "e2e/e2e_notes.h"

#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/menu/hud.h"
#include "common/scene/tolvsceneinst.h"
#include "pkg/ent/entity.h"
#include "e2e/e2e_player.h"
#include "e2e/e2e_steps.h"
#include "vix/application/app_context.h"
#include "vix/lev2/aud/audiobank.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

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
using e2e::Arrows;
using e2e::ArrowsToward;
using e2e::HoldArrows;
using e2e::Lead;
using e2e::Press;
using e2e::Step;
using e2e::StepUntil;
using e2e::Wait;
using gametest::Driver;
using gametest::InScene;
using gametest::OnMainMenu;
using gametest::Placed;
using gametest::ScenePath;
using gametest::TopMenu;
using Vec3 = vix::TVector3<float>;

constexpr char kCourt[] = "data://levels/2/1/2_1.qsx";

// The earlier session reached world 2 and left the game in 2_1.
void Arrange(const char* configFolder) { e2e::SaveEarlierGame(configFolder, "levels/2/1/2_1", 2); }

// ---------------------------------------------------------------------------
// What the game plays.

// How often the program with that note started in the game time [from, to).
int TimesHeard(const char* program, int note, double from, double to = 1e9) {
  int count = 0;
  for (int i = 0; i < gHeardLength; ++i)
    if (gHeard[i].time >= from && gHeard[i].time < to && std::strcmp(gHeard[i].program, program) == 0 &&
        gHeard[i].note == note)
      ++count;
  return count;
}

// ---------------------------------------------------------------------------
// Frames, keys and the game's state, read only.

tolv::TolvSceneInst* Scene() { return Driver().GetScene(); }

// The mill's cart watched every frame once the mill runs: the farthest
// north it came and whether it came back south from there.
struct CartWatch {
  bool armed = false;
  float northmost = -1e9f;
  bool turned = false;
};
CartWatch gCart;
// The north end of the cart's way: the raised side's step (z 300) less the
// margin the court's ground keeps from its foot (45).
constexpr float kCartWayEnd = 255.0f;

void WatchTheCart() {
  if (!gCart.armed)
    return;
  const vix::ent::Entity* cart = Placed("cart");
  if (cart == nullptr)
    return;
  const float z = cart->GetPosition().z;
  gCart.northmost = std::max(gCart.northmost, z);
  gCart.turned = gCart.turned || z < gCart.northmost - 20.0f;
}

// The walk holds a key it presses for a fifth of a second.
constexpr double kPressSeconds = 0.2;

tolv::WorldControllerInst* World() {
  tolv::TolvSceneInst* scene = Scene();
  return scene != nullptr ? scene->FindTypedEntityComponent<tolv::WorldControllerInst>(vix::AddPooledString("world"))
                          : nullptr;
}

Vec3 PositionOf(const vix::ent::Entity* entity) { return entity != nullptr ? entity->GetPosition() : Vec3(); }
Vec3 PositionOf(const char* name) { return PositionOf(Placed(name)); }

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The heading (degrees) the entity's movable turns it to; its transform is
// written from it every frame.
float HeadingOf(const char* name) {
  const vix::ent::Entity* entity = Placed(name);
  const auto* movable = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
  return movable != nullptr ? movable->GetHeading() : -1000.0f;
}

// Two headings' difference, folded into [0, 180].
float Apart(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

bool BeltRuns() {
  const tolv::WorldControllerInst* world = World();
  return world != nullptr && world->IsConveyorEnabled();
}

// The lead come to a stand after a walk (its own motion; a running belt
// still carries it): a blow struck on the move fires a
// rocket instead (the characters' machines), as it does for a player who
// strikes before the lead has stopped.
bool StandStill() {
  int still = 0;
  return StepUntil(
      [&] {
        const vix::ent::Entity* lead = Lead();
        const auto* movable = lead != nullptr ? lead->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
        // Its own way, not the belt's.
        still = movable != nullptr && movable->GetMotive().Mag() < 0.01f ? still + 1 : 0;
        return still >= 3;
      },
      2.0);
}

// Walks the lead straight toward the point (the court is open ground) until
// it is within `near` of it, facing it; at most the game seconds.
bool WalkUpTo(const Vec3& target, float near, double seconds, const char* what) {
  const double end = gGameTime + seconds;
  while (gGameTime < end) {
    const Vec3 here = PositionOf(Lead());
    if (Flat(here, target) < near) {
      HoldArrows(Arrows{});
      Step();
      return true;
    }
    HoldArrows(ArrowsToward(target.x - here.x, target.z - here.z));
    Step();
  }
  HoldArrows(Arrows{});
  const Vec3 here = PositionOf(Lead());
  return E2E_CHECK(false, "the lead at (%.0f %.0f) did not come within %.0f of %s at (%.0f %.0f) in %.0f s", here.x,
                   here.z, near, what, target.x, target.z, seconds);
}

// ---------------------------------------------------------------------------
// The walk. False when it cannot go on.

bool ContinueTheSavedGame() {
  Checkpoint("start");
  if (!E2E_CHECK(ListenToTheGame(), "the game made its audio device before the walk could listen to it"))
    return false;
  Driver();
  if (!E2E_CHECK(StepUntil(OnMainMenu, 20.0), "no main menu: scene <%s>, top menu <%s>", ScenePath(), TopMenu()))
    return false;
  Wait(0.3);
  Press(SDL_SCANCODE_RETURN, kPressSeconds);
  if (!E2E_CHECK(StepUntil([] { return InScene(kCourt); }, 20.0), "the saved game in 2_1 did not start: <%s>",
                 ScenePath()))
    return false;
  HUDManager& hud = HUDManager::GetRef();
  if (!E2E_CHECK(StepUntil([&] { return hud.mbShowHud && !hud.mbLetterbox && Lead() != nullptr; }, 30.0),
                 "2_1 never comes to play"))
    return false;
  Wait(0.5);
  e2e::TakeShot("court");
  return true;
}

// The lead walked up to the lever and striking it until the belt runs (on)
// or stands (off), as a player strikes again after a blow that missed (on
// the running belt the lead drifts east as it stops); the game time of the
// blow that threw it, or a negative time.
double StrikeTheLever(bool on, const char* what) {
  // The lead steps off and comes at the lever square from a side (first from
  // the court's middle, north of it; after a miss from the east, against the
  // belt, the west, and so on), walking on until it stands close.
  constexpr int kBlows = 6;
  const float kFrom[kBlows][2] = {{0.0f, 140.0f},  {140.0f, 0.0f}, {-140.0f, 0.0f},
                                  {140.0f, 0.0f}, {0.0f, 140.0f}, {140.0f, 0.0f}};
  for (int blow = 0; blow < kBlows; ++blow) {
    const Vec3 lever = PositionOf("lever");
    if (!WalkUpTo(Vec3(lever.x + kFrom[blow][0], lever.y, lever.z + kFrom[blow][1]), 30.0f, 15.0, what))
      return -1.0;
    HoldArrows(ArrowsToward(-kFrom[blow][0], -kFrom[blow][1]));
    StepUntil([&] { return Flat(PositionOf(Lead()), PositionOf("lever")) < 55.0f; }, 2.0);
    HoldArrows(Arrows{});
    StandStill();
    const double struck = gGameTime;
    Press(SDL_SCANCODE_LCTRL, kPressSeconds);
    if (StepUntil([on] { return BeltRuns() == on; }, 1.0))
      return struck;
  }
  return -1.0;
}

// The mill's cart as the lever first started the mill.
Vec3 gCartStart;
float gCartHeading = 0.0f;
double gCartLetGo = 0.0;

// The places of what is set into the court, which the belt must not carry.
struct Fixed {
  const char* name;
  Vec3 at;
};
Fixed gFixed[] = {{"door", {}}, {"exit", {}}, {"spring", {}}, {"lever", {}}, {"millstone", {}}};

bool ThrowTheLeverOn() {
  Checkpoint("lever on");
  E2E_CHECK(!BeltRuns(), "the court's belt runs before the lever is thrown");
  const float still = HeadingOf("millstone");
  const Vec3 parked = PositionOf("cart");
  Wait(1.0);
  E2E_CHECK(Apart(HeadingOf("millstone"), still) < 0.5f, "the millstone turns before the lever is thrown");
  E2E_CHECK(Flat(PositionOf("cart"), parked) < 0.5f, "the mill's cart moves before the lever is thrown");
  E2E_CHECK(Apart(HeadingOf("lever"), 0.0f) < 1.0f, "the lever's arm does not start north (heading %.0f)",
            HeadingOf("lever"));
  for (Fixed& fixed : gFixed)
    fixed.at = PositionOf(fixed.name);
  gCartStart = PositionOf("cart");
  gCartHeading = HeadingOf("cart");
  gCart.armed = true;
  const double struck = StrikeTheLever(true, "a place to come at the lever from");
  gCartLetGo = struck;
  if (!E2E_CHECK(struck >= 0.0, "six blows on the lever do not set the belt running"))
    return false;
  // The arm swings round over frames, then holds.
  bool swinging = false;
  StepUntil(
      [&] {
        swinging = swinging || (Apart(HeadingOf("lever"), 0.0f) > 20.0f && Apart(HeadingOf("lever"), 180.0f) > 20.0f);
        return Apart(HeadingOf("lever"), 180.0f) < 1.0f;
      },
      2.0);
  Wait(0.5);
  E2E_CHECK(swinging, "the thrown lever's arm does not swing: it jumps");
  // Held square, not where the swing's last step took it.
  E2E_CHECK(Apart(HeadingOf("lever"), 180.0f) < 0.01f, "the thrown lever's arm does not come round square "
            "(heading %.2f)", HeadingOf("lever"));
  E2E_CHECK(TimesHeard("gong", 64, struck) == 1, "the lever thrown on clanks %d times (note 64)",
            TimesHeard("gong", 64, struck));
  e2e::TakeShot("lever-on");
  return true;
}

bool RideTheBelt() {
  Checkpoint("belt");
  // The lead stands (no key held): the belt carries it, the crate and the
  // card east; what is set into the court stays.
  const Vec3 lead = PositionOf(Lead());
  const Vec3 crate = PositionOf("crate");
  Wait(1.5);
  const Vec3 now = PositionOf(Lead());
  E2E_CHECK(now.x - lead.x > 90.0f && std::fabs(now.z - lead.z) < 20.0f,
            "the standing lead is not carried east by the belt: from (%.0f %.0f) to (%.0f %.0f)", lead.x, lead.z,
            now.x, now.z);
  E2E_CHECK(PositionOf("crate").x - crate.x > 90.0f, "the belt does not carry the crate (%.0f to %.0f)", crate.x,
            PositionOf("crate").x);
  E2E_CHECK(Flat(PositionOf("card"), PositionOf("crate")) < 5.0f, "the card is not carried with its crate");
  for (const Fixed& fixed : gFixed)
    E2E_CHECK(Flat(PositionOf(fixed.name), fixed.at) < 1.0f, "the belt carries the %s %.0f units", fixed.name,
              Flat(PositionOf(fixed.name), fixed.at));
  // The cart runs north on its own way, not carried east.
  E2E_CHECK(gCart.northmost > kCartWayEnd - 5.0f && std::fabs(PositionOf("cart").x - gCartStart.x) < 2.0f,
            "the mill's cart does not run north along its way: from (%.0f %.0f) at most to z %.0f, now at (%.0f %.0f)",
            gCartStart.x, gCartStart.z, gCart.northmost, PositionOf("cart").x, PositionOf("cart").z);
  e2e::TakeShot("belt");
  return true;
}

bool HearTheMillstone(double thrown) {
  Checkpoint("millstone");
  // Shoved to 45 degrees a second, then a second later to 90.
  const float from = HeadingOf("millstone");
  const double at = gGameTime;
  Wait(0.5);
  const float rate = Apart(HeadingOf("millstone"), from) / float(gGameTime - at);
  E2E_CHECK(rate > 80.0f && rate < 100.0f, "the millstone, spun up, turns at %.0f degrees a second", rate);
  E2E_CHECK(TimesHeard("land", 31, thrown) >= 2, "the turning millstone grinds %d times in %.1f s",
            TimesHeard("land", 31, thrown), gGameTime - thrown);
  return true;
}

bool ThrowTheLeverOff() {
  Checkpoint("cart");
  // At the raised side's step the cart bumps and turns back.
  E2E_CHECK(gCart.turned && gCart.northmost > kCartWayEnd - 5.0f,
            "the mill's cart does not turn back at the end of its way (at most z %.0f, now %.0f)", gCart.northmost,
            PositionOf("cart").z);
  // One bump at the step (the south wall is five seconds further on).
  E2E_CHECK(TimesHeard("land", 45, gCartLetGo, gCartLetGo + 3.0) == 1,
            "the mill's cart bumps %d times at the end of its way", TimesHeard("land", 45, gCartLetGo, gCartLetGo + 3.0));
  E2E_CHECK(Apart(HeadingOf("cart"), gCartHeading) > 179.0f, "the mill's cart turned back faces %.0f degrees from "
            "where it faced", Apart(HeadingOf("cart"), gCartHeading));
  Checkpoint("lever off");
  const double struck = StrikeTheLever(false, "a place to come at the lever from again");
  if (!E2E_CHECK(struck >= 0.0, "six more blows on the lever do not stop the belt"))
    return false;
  StepUntil([] { return Apart(HeadingOf("lever"), 0.0f) < 1.0f; }, 2.0);
  Wait(0.5);
  E2E_CHECK(Apart(HeadingOf("lever"), 0.0f) < 0.01f, "the lever thrown back does not swing its arm back square "
            "(heading %.2f)", HeadingOf("lever"));
  E2E_CHECK(TimesHeard("gong", 59, struck) == 1, "the lever thrown back clanks %d times (note 59)",
            TimesHeard("gong", 59, struck));
  const Vec3 lead = PositionOf(Lead());
  const float stone = HeadingOf("millstone");
  const Vec3 cart = PositionOf("cart");
  const double quiet = gGameTime;
  Wait(2.0);
  E2E_CHECK(Flat(PositionOf("cart"), cart) < 0.5f, "the mill's cart runs on %.0f units with the mill stopped",
            Flat(PositionOf("cart"), cart));
  E2E_CHECK(Flat(PositionOf(Lead()), lead) < 5.0f, "the standing lead moves %.0f units with the belt stopped",
            Flat(PositionOf(Lead()), lead));
  E2E_CHECK(Apart(HeadingOf("millstone"), stone) < 0.5f, "the braked millstone turns on %.1f degrees",
            Apart(HeadingOf("millstone"), stone));
  E2E_CHECK(TimesHeard("land", 31, quiet) == 0, "the braked millstone grinds on (%d times)",
            TimesHeard("land", 31, quiet));
  e2e::TakeShot("lever-off");
  return true;
}

// Whether the entity's movable gives way to a body pressing on it.
bool Shovable(const char* name) {
  const vix::ent::Entity* entity = Placed(name);
  const auto* movable = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
  return movable != nullptr && movable->IsPushOut();
}

// Whether the entity is held to the floor and out of gravity's pull, as
// things at rest are: a boulder left loose from the floor would hover over
// the edge at its next shove instead of falling.
bool AtRest(const char* name) {
  const vix::ent::Entity* entity = Placed(name);
  const auto* movable = entity != nullptr ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() : nullptr;
  const auto* nav = entity != nullptr ? entity->GetTypedComponent<tolv::ent::NavigatableInst>() : nullptr;
  return movable != nullptr && nav != nullptr && nav->IsClampFace() && !movable->IsApplyGravity() &&
         !movable->IsPreserveMomentum();
}

int NavTriOf(const char* name) {
  const vix::ent::Entity* entity = Placed(name);
  const auto* nav = entity != nullptr ? entity->GetTypedComponent<tolv::ent::NavigatableInst>() : nullptr;
  return nav != nullptr ? nav->GetNavTri() : -2;
}

// The lead up the ramp and along the raised side's north wall to behind the
// boulder, then shoving it south over the edge: it falls freely to the
// court with a thud, lies there too deep to shove, and two seconds after it
// landed it is back on its plinth, on the raised side's ground, with a chime.
// The lead goes back down the ramp.
bool ShoveTheBoulderOffTheEdge() {
  Checkpoint("boulder");
  const Vec3 home = PositionOf("plinth");
  E2E_CHECK(Flat(PositionOf("boulder"), home) < 1.0f && NavTriOf("boulder") == NavTriOf("plinth"),
            "the boulder does not start on its plinth");
  if (!WalkUpTo(Vec3(0.0f, 0.0f, 60.0f), 40.0f, 15.0, "the foot of the ramp") ||
      !WalkUpTo(Vec3(0.0f, 80.0f, 330.0f), 30.0f, 10.0, "the top of the ramp") ||
      !WalkUpTo(Vec3(-150.0f, 80.0f, 490.0f), 30.0f, 10.0, "the raised side's north wall") ||
      !WalkUpTo(Vec3(home.x, 80.0f, 490.0f), 25.0f, 10.0, "the boulder's back"))
    return false;
  E2E_CHECK(Flat(PositionOf("boulder"), home) < 60.0f, "the boulder was shoved %.0f units on the way behind it",
            Flat(PositionOf("boulder"), home));
  // The shove: south toward the edge until the boulder has fallen.
  int inTheAir = 0;
  double landed = -1.0;
  const double shove = gGameTime;
  const double end = gGameTime + 8.0;
  while (gGameTime < end && landed < 0.0) {
    // Into the boulder, from its north side.
    const Vec3 here = PositionOf(Lead());
    const Vec3 boulder = PositionOf("boulder");
    HoldArrows(ArrowsToward(boulder.x - here.x, std::min(boulder.z - here.z, -1.0f)));
    Step();
    const float y = PositionOf("boulder").y;
    inTheAir += y > 5.0f && y < 75.0f ? 1 : 0;
    if (y < 1.0f)
      landed = gGameTime;
  }
  HoldArrows(Arrows{});
  Step();
  if (!E2E_CHECK(landed >= 0.0, "the boulder shoved south for 8 s is at (%.0f %.0f %.0f), not in the court",
                 PositionOf("boulder").x, PositionOf("boulder").y, PositionOf("boulder").z))
    return false;
  E2E_CHECK(inTheAir >= 3, "the boulder drops from the edge in %d frames, not falling", inTheAir);
  Wait(0.2);
  E2E_CHECK(TimesHeard("land", 35, shove) == 1, "the boulder lands with %d thuds", TimesHeard("land", 35, shove));
  E2E_CHECK(AtRest("boulder"), "the landed boulder is not at rest (held to the floor, no gravity, no speed kept)");
  e2e::TakeShot("boulder-fallen");
  // Too deep to shove: the lead walks into it.
  const Vec3 fallen = PositionOf("boulder");
  const double push = gGameTime;
  while (gGameTime < push + 1.0 && gGameTime < landed + 1.6) {
    const Vec3 here = PositionOf(Lead());
    HoldArrows(ArrowsToward(fallen.x - here.x, fallen.z - here.z));
    Step();
  }
  HoldArrows(Arrows{});
  E2E_CHECK(Flat(PositionOf("boulder"), fallen) < 3.0f && std::fabs(PositionOf("boulder").y) < 2.0f,
            "the fallen boulder is shoved %.0f units (lead %.0f units from it)", Flat(PositionOf("boulder"), fallen),
            Flat(PositionOf(Lead()), fallen));
  // Walked after it over the edge, the lead stays on the raised side.
  E2E_CHECK(PositionOf(Lead()).y > 79.0f, "the lead walked off the raised side's edge after the boulder, to %.0f %.0f %.0f",
            PositionOf(Lead()).x, PositionOf(Lead()).y, PositionOf(Lead()).z);
  const double chimed = gGameTime;
  if (!E2E_CHECK(StepUntil([&] { return Flat(PositionOf("boulder"), home) < 2.0f; }, 3.0),
                 "the boulder is not put back on its plinth: at (%.0f %.0f %.0f)", PositionOf("boulder").x,
                 PositionOf("boulder").y, PositionOf("boulder").z))
    return false;
  E2E_CHECK(gGameTime - landed > 1.8 && gGameTime - landed < 2.4, "the boulder is back %.2f s after it landed",
            gGameTime - landed);
  Wait(1.0);
  E2E_CHECK(TimesHeard("gong", 71, chimed) == 1, "the boulder home chimes %d times", TimesHeard("gong", 71, chimed));
  E2E_CHECK(Shovable("boulder"), "the boulder put back on its plinth cannot be shoved again");
  E2E_CHECK(NavTriOf("boulder") == NavTriOf("plinth") && std::fabs(PositionOf("boulder").y - home.y) < 1.0f &&
                Flat(PositionOf("boulder"), home) < 2.0f,
            "the boulder put back is not on its plinth's ground: at (%.0f %.0f %.0f) on triangle %d, the plinth's %d",
            PositionOf("boulder").x, PositionOf("boulder").y, PositionOf("boulder").z, NavTriOf("boulder"),
            NavTriOf("plinth"));
  e2e::TakeShot("boulder-home");
  // Back to the court by the ramp: a walker does not step off the raised
  // side's edge.
  return WalkUpTo(Vec3(0.0f, 80.0f, 330.0f), 30.0f, 10.0, "the top of the ramp") &&
         WalkUpTo(Vec3(0.0f, 0.0f, 60.0f), 40.0f, 10.0, "the foot of the ramp");
}

TEST(CourtPlay, TheMillsLeverRunsTheBeltAndTheMillstoneAndTheBoulderFallsAndIsPutBack) {
  e2e::PlayOnTheGameClock();
  e2e::gbKeepComplaints = true;
  e2e::gWatch = &WatchTheCart;
  e2e::ArrangeBeforeStart(Arrange);
  // The boulder first: the belt would carry it off its plinth.
  bool walked = ContinueTheSavedGame() && ShoveTheBoulderOffTheEdge() && ThrowTheLeverOn();
  const double thrown = gGameTime;
  walked = walked && RideTheBelt() && HearTheMillstone(thrown - 0.5) && ThrowTheLeverOff();
  HoldArrows(Arrows{});
  gametest::EndRunningLevel();
  EXPECT_TRUE(walked) << "the walk stopped at " << gCheckpoint;
  EXPECT_EQ(gFailuresLength, 0u) << gFailures;
  EXPECT_EQ(gComplaintsLength, 0u) << gComplaints;
  const char* keep = std::getenv("COURT_TEST_FRAMES");
  if (keep != nullptr && keep[0] != '\0') {
    e2e::SaveShots(keep);
  } else if (gFailuresLength != 0 || !walked) {
    std::string folder = vixtest::TempDir() + "court-frames-XXXXXX";
    if (::mkdtemp(folder.data()) != nullptr) {
      e2e::SaveShots(folder.c_str());
      ADD_FAILURE() << "the frames of the checkpoints are in " << folder;
    }
  }
}

} // namespace
