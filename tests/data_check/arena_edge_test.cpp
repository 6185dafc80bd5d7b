// 1_7's arena holds the lead inside the view at its edges: from the team's
// start the lead holds each arrow key for ten seconds, pressing on against
// whatever stops it, and every frame after the first second it stands
// inside the screen, feet to head, with the arena drawn behind its head:
// the line from the game camera's eye through the top of its head meets the
// level's model, not the sky past the floor's far edge (where a lead held
// by the floor's rim stood on the view's horizon).
#include "camera_view.h"
#include "held_keys.h"
#include "level_text.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/InputControllable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace arena {
namespace {

using datacheck::PlayedLevel;
using datacheck::Triangle;
using Vec3 = vix::TVector3<float>;

// The top of the tallest character above its feet (its body capsule's).
constexpr float kHeadHeight = 165.0f;

// Whether the ray from `from` along `dir` meets the triangle beyond `from`.
bool Meets(const Triangle& t, const Vec3& from, const Vec3& dir) {
  const double ex = t[1][0] - t[0][0], ey = t[1][1] - t[0][1], ez = t[1][2] - t[0][2];
  const double fx = t[2][0] - t[0][0], fy = t[2][1] - t[0][1], fz = t[2][2] - t[0][2];
  const double px = dir.y * fz - dir.z * fy, py = dir.z * fx - dir.x * fz, pz = dir.x * fy - dir.y * fx;
  const double det = ex * px + ey * py + ez * pz;
  if (std::fabs(det) < 1e-9)
    return false;
  const double sx = from.x - t[0][0], sy = from.y - t[0][1], sz = from.z - t[0][2];
  const double u = (sx * px + sy * py + sz * pz) / det;
  if (u < 0.0 || u > 1.0)
    return false;
  const double qx = sy * ez - sz * ey, qy = sz * ex - sx * ez, qz = sx * ey - sy * ex;
  const double v = (dir.x * qx + dir.y * qy + dir.z * qz) / det;
  if (v < 0.0 || u + v > 1.0)
    return false;
  return (fx * qx + fy * qy + fz * qz) / det > 0.0;
}

struct Key {
  const char* name;
  int trigger;
};
const Key kKeys[] = {{"up", tolv::ent::InputControllableInst::kTriggerUp},
                     {"left", tolv::ent::InputControllableInst::kTriggerLeft},
                     {"right", tolv::ent::InputControllableInst::kTriggerRight},
                     {"down", tolv::ent::InputControllableInst::kTriggerDown}};

TEST(SampleArena, ItsEdgesHoldTheLeadInsideTheViewWithTheArenaBehindIt) {
  const std::vector<Triangle> model = datacheck::ModelTriangles(datacheck::kData + "models/levels/1_7.model.txt");
  ASSERT_FALSE(model.empty());
  for (const Key& key : kKeys) {
    SCOPED_TRACE(key.name);
    PlayedLevel played("levels/1/7/1_7");
    tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
    ASSERT_NE(world, nullptr);
    datacheck::Printed([&] { world->PauseAllEnemies(true); });
    const auto* camera = played.Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
    vix::ent::Entity* lead = datacheck::Leader(*world);
    ASSERT_TRUE(camera != nullptr && lead != nullptr);
    datacheck::Unhurt(*world);
    datacheck::HeldKeys keys(lead);
    keys.Set(key.trigger, 127);
    int frames = 0, unseen = 0, againstTheSky = 0;
    float lowest = 1.0f, highest = -1.0f;
    for (int frame = 0; frame < 300; ++frame) {
      played.Frames(1);
      if (frame < 30)
        continue;
      ++frames;
      const Vec3 at = lead->GetPosition();
      const Vec3 head = at + Vec3(0.0f, kHeadHeight, 0.0f);
      const vix::TVector2<float> feet = datacheck::OnScreen(camera->GetCameraData(), at);
      const vix::TVector2<float> top = datacheck::OnScreen(camera->GetCameraData(), head);
      lowest = std::min(lowest, feet.y);
      highest = std::max(highest, top.y);
      const bool seen = std::fabs(feet.x) <= 1.0f && std::fabs(top.x) <= 1.0f && feet.y >= -1.0f && top.y <= 1.0f;
      unseen += seen ? 0 : 1;
      const Vec3 dir = head - camera->GetEye();
      const bool backed = std::any_of(model.begin(), model.end(), [&](const Triangle& t) { return Meets(t, head, dir); });
      if (!backed && againstTheSky++ == 0)
        ADD_FAILURE() << "levels/1/7/1_7: the lead holding " << key.name << " stands against the sky past the arena's "
                      << "edge at " << at.x << " " << at.z << " after " << (frame + 1) / 30.0f << " s";
    }
    keys.Set(key.trigger, 0);
    EXPECT_EQ(unseen, 0) << "levels/1/7/1_7: the lead holding " << key.name << " is out of view in " << unseen
                         << " of " << frames << " frames";
    EXPECT_EQ(againstTheSky, 0) << "levels/1/7/1_7: the lead holding " << key.name << " stands against the sky in "
                                << againstTheSky << " of " << frames << " frames";
    const Vec3 end = lead->GetPosition();
    std::printf("levels/1/7/1_7, holding %s: ends at %.0f %.0f, its feet to head between %.2f and %.2f of the "
                "view's height (-1 to 1)\n",
                key.name, double(end.x), double(end.z), double(lowest), double(highest));
  }
}

} // namespace
} // namespace arena
