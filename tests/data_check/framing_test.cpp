// The game camera of every level frames the team as a player needs it, at a
// 640 by 480 screen (the view's 4:3, as at 1024 by 768): the lead stood on
// the open ground of each camera sector, the camera settled on it, stands
// at least a twentieth of the screen's height tall, whichever character
// leads (the camera may come no nearer: its eye's spring lags two and a half
// seconds of walking behind the lead, and a nearer eye lets a lead walking
// toward it into the display's quarter, as the camera walk check finds);
// a companion anywhere on the outer edge of its follow band around the lead
// is in view, feet to head; and the lead stood beside each pick-up of the
// level shows it at least kLeastPickup pixels across. A measure short prints
// the level, the entity and the measure.
#include "camera_view.h"
#include "played_level.h"
#include "testing/drawn_box.h"

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/gfx/model/xgmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace framingcheck {
namespace {

using gametest::ModelOf;
using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;

constexpr float kPi = 3.14159265f;
constexpr float kScreenW = 640.0f, kScreenH = 480.0f;
constexpr float kLeastLead = kScreenH / 20.0f;
constexpr float kLeastPickup = 12.0f;

const char* const kPlayers[] = {"/player/grix", "/player/kesh", "/player/quorr", "/player/tobble"};
const char* const kLevels[] = {"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1"};

// The model's drawn box stood at `at`, turned by `heading`, in pixels of
// the screen.
struct Extent {
  float w = 0.0f, h = 0.0f;
  bool inside = true; // every corner within the screen
};
Extent Projected(const vix::lev2::CameraData& camera, const vix::lev2::XgmModel& model, const Vec3& at, float heading) {
  const gametest::DrawnBox box = gametest::BoxOnScreen(camera, model, at, heading);
  return {box.Width(kScreenW), box.Height(kScreenH), box.inside};
}

class Framing {
public:
  explicit Framing(PlayedLevel& played) : mPlayed(played) {
    vix::ent::Entity* world = played.Find("world");
    mpWorld = world->GetTypedComponent<tolv::WorldControllerInst>();
    mpGame = world->GetTypedComponent<tolv::ent::CameraMovableInst>();
    mpCamera = world->GetTypedComponent<tolv::ent::CameraComponentInst>();
  }
  bool Ready() const { return mpWorld != nullptr && mpGame != nullptr && mpCamera != nullptr; }
  tolv::WorldControllerInst& World() const { return *mpWorld; }
  const tolv::ent::CameraMovableInst& Game() const { return *mpGame; }
  const vix::lev2::CameraData& Camera() const { return mpCamera->GetCameraData(); }

  // The lead stood at the place, the camera placed on it as a level's start
  // places it; the companions stood out of the way.
  void Settle(vix::ent::Entity* lead, const Vec3& at) {
    datacheck::Stand(lead, at + Vec3(0.0f, 10.0f, 0.0f), 0.0f);
    mpGame->mbPlaced = false;
    mPlayed.Frames(2);
  }

private:
  PlayedLevel& mPlayed;
  tolv::WorldControllerInst* mpWorld = nullptr;
  tolv::ent::CameraMovableInst* mpGame = nullptr;
  tolv::ent::CameraComponentInst* mpCamera = nullptr;
};

TEST(SampleFraming, TheLeadStandsTallItsCompanionsInViewAndEveryPickUpReads) {
  int sectors = 0, pickups = 0;
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    PlayedLevel played(level);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    Framing framing(played);
    ASSERT_TRUE(framing.Ready());
    played.FramesWhile([&] { return framing.World().IsCinematicRunning(); });
    datacheck::Printed([&] { framing.World().PauseAllEnemies(true); });
    PlayedLevel::App().mbNeverFollow = true;
    vix::ent::Entity* lead = datacheck::Leader(framing.World());
    ASSERT_NE(lead, nullptr);
    auto* navigatable = lead->GetTypedComponent<tolv::ent::NavigatableInst>();
    ASSERT_NE(navigatable, nullptr);
    float shortest = INFINITY, smallest = INFINITY;
    const auto& list = framing.Game().data->GetSectors();
    for (size_t s = 0; s < list.size(); ++s) {
      const std::vector<Vec3> starts = datacheck::SectorStarts(*navigatable, *list[s]);
      if (starts.empty())
        continue;
      framing.Settle(lead, starts[0]);
      const Vec3 at = lead->GetPosition();
      ++sectors;
      for (const char* name : kPlayers) {
        const vix::ent::Entity* who = played.Find(name);
        const vix::lev2::XgmModel* model = ModelOf(who);
        ASSERT_NE(model, nullptr) << name;
        // As the lead, where the lead stands.
        const Extent tall = Projected(framing.Camera(), *model, at, 0.0f);
        shortest = std::min(shortest, tall.h);
        EXPECT_GE(tall.h, kLeastLead) << level << ": " << name << " leading in camera sector " << s << " stands "
                                      << tall.h << " pixels tall of " << kScreenH;
        // As a companion, on the outer edge of its band around the lead.
        const auto* follow = who->GetTypedComponent<tolv::ent::FollowControllableInst>();
        ASSERT_NE(follow, nullptr) << name;
        const float band = follow->GetFollowData()->mfWalkTowardRadius;
        for (int side = 0; side < 8; ++side) {
          const float a = float(side) * kPi / 4.0f;
          const Vec3 there = at + Vec3(band * std::sin(a), 0.0f, band * std::cos(a));
          const Extent seen = Projected(framing.Camera(), *model, there, 0.0f);
          EXPECT_TRUE(seen.inside) << level << ": " << name << " " << band << " units from the lead in camera sector "
                                   << s << ", " << side * 45 << " degrees round, is out of view";
        }
      }
    }
    // Every pick-up, the lead beside it.
    for (vix::ent::Entity* entity : played.Scene()->GetActiveEntities()) {
      const vix::lev2::XgmModel* model = ModelOf(entity);
      if (model == nullptr || !gametest::IsPickUp(entity))
        continue;
      const Vec3 at = entity->GetPosition();
      Vec3 beside = at;
      for (int side = 0; side < 8; ++side) {
        const float a = float(side) * kPi / 4.0f;
        Vec3 p = at + Vec3(120.0f * std::sin(a), 200.0f, 120.0f * std::cos(a));
        if (navigatable->PlaceOnMesh(p) >= 0 && std::fabs(p.y - at.y) < 60.0f) {
          beside = p;
          break;
        }
      }
      framing.Settle(lead, beside);
      const float heading = entity->GetTypedComponent<tolv::ent::SimpleMovableInst>() != nullptr
                                ? entity->GetTypedComponent<tolv::ent::SimpleMovableInst>()->GetHeading()
                                : 0.0f;
      const Extent seen = Projected(framing.Camera(), *model, at, heading);
      smallest = std::min(smallest, seen.w);
      EXPECT_GE(seen.w, kLeastPickup) << level << ": the pick-up " << entity->GetName().c_str() << " at " << at.x
                                      << " " << at.z << " shows " << seen.w << " pixels across of " << kScreenW;
      ++pickups;
    }
    PlayedLevel::App().mbNeverFollow = false;
    std::printf("%s: the lead %.0f pixels tall at the least, a pick-up %.0f pixels across at the least (of %.0f by "
                "%.0f)\n",
                level, double(shortest), double(smallest), double(kScreenW), double(kScreenH));
  }
  EXPECT_GE(sectors, 4);
  EXPECT_GE(pickups, 10);
}

} // namespace
} // namespace framingcheck
