// No character enters the solid geometry of a level: each player character,
// steered by the stick straight at every face of every level (each upright
// triangle of the level's model, a wall, a ramp's side or a box's, standing
// more than a step above the ground before it), walks up to it and presses
// on into it, and its body, the circle of its "body" capsule round its
// feet, stays outside: no part of it stands inside a drawn solid more than
// a step above its feet. A body found inside prints the level, the
// character, the face and how many units of its radius stand inside.
#include "held_keys.h"
#include "level_text.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/collide/NavMesh.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/InputControllable.h"
#include "common/components/control/SimpleMovable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace solids {
namespace {

using datacheck::PlayedLevel;
using Vec3 = vix::TVector3<float>;
using Vec2 = vix::TVector2<float>;

constexpr float kPi = 3.14159265f;
// The height a walker climbs in a frame (the navigatable's step budget):
// ground rising less than this under a body is a step, not a solid.
constexpr float kStep = 10.0f;
// Where a walk starts, out from the face (the first place on the walkers'
// ground from this to twice as far), and how long the stick is held.
constexpr float kStartOut = 120.0f;
// Before a face with less open ground than that in front of it (a box on a
// narrow ledge), a walk starts as near as this: clear of the widest body.
constexpr float kNearestStart = 60.0f;
constexpr int kPressFrames = 40;

// A face to walk into: a point on it at the height of the ground before it,
// its outward direction on the ground, how far out a walk starts and the
// walkers' triangle there, and its name for the failure line.
struct Face {
  Vec3 at;
  Vec2 out;
  float away;
  int tri;
  std::string name;
};

const char* const kLevels[] = {"1_0", "1_1", "1_7", "2_1"};

using datacheck::Triangle;

// The level as drawn: its model's triangles (every ground, ramp, wall and
// box the level shows), and the mesh its walkers walk: the triangles joined
// to the one a walker stands on (a piece laid apart for things shoved about,
// the boulder's, is not theirs).
class Drawn {
public:
  Drawn(std::vector<Triangle> model, const tolv::ent::NavMeshData& mesh, int walkerTri)
      : mModel(std::move(model)), mMesh(mesh), mWalkers(size_t(mesh.GetNumTris()), false) {
    for (const Triangle& t : mModel)
      mBounds.push_back({std::min({t[0][0], t[1][0], t[2][0]}), std::max({t[0][0], t[1][0], t[2][0]}),
                         std::min({t[0][2], t[1][2], t[2][2]}), std::max({t[0][2], t[1][2], t[2][2]})});
    std::vector<int> open = {walkerTri};
    while (!open.empty()) {
      const int tri = open.back();
      open.pop_back();
      if (tri < 0 || mWalkers[size_t(tri)])
        continue;
      mWalkers[size_t(tri)] = true;
      for (int edge = 0; edge < 3; ++edge)
        open.push_back(mMesh.GetNeighbor(tri, edge));
    }
  }

  // Whether a point at height y over (x, z) is inside a solid: the nearest
  // drawn surface above it faces up (the top of what it is inside).
  bool Solid(float x, float z, float y) const { return SolidAmong(mModel, x, z, y); }

  // The highest drawn ground at (x, z) no higher than y (minus infinity
  // over nothing).
  double GroundBelow(float x, float z, float y) const {
    double best = -INFINITY;
    for (const Triangle& t : mModel) {
      double h = 0.0, ny = 0.0;
      if (Over(t, x, z, h, ny) && ny > 0.0 && h <= y + 0.01)
        best = std::max(best, h);
    }
    return best;
  }

  // How many units of a body of that radius round the feet stand inside
  // solid geometry more than a step above the feet (0: none; the radius:
  // its middle too).
  float Inside(const Vec3& feet, float radius) const {
    // Only the triangles over the square round the body can be over a point
    // of it (a unit of slack for the sides' rounding).
    const double reach = double(radius) + 1.0;
    mNear.clear();
    for (size_t i = 0; i < mModel.size(); ++i) {
      const Bounds& b = mBounds[i];
      if (b.maxX >= feet.x - reach && b.minX <= feet.x + reach && b.maxZ >= feet.z - reach && b.minZ <= feet.z + reach)
        mNear.push_back(mModel[i]);
    }
    float deepest = 0.0f;
    for (int side = 0; side < 32; ++side) {
      const float a = float(side) * kPi / 16.0f;
      for (float d = 0.0f; d <= radius; d += 0.5f)
        if (SolidAmong(mNear, feet.x + d * std::cos(a), feet.z + d * std::sin(a), feet.y + kStep)) {
          deepest = std::max(deepest, radius - d);
          break;
        }
    }
    return deepest;
  }

  // The walkers' ground triangle at (x, z) near the height y, or -1.
  int Walkable(float x, float z, float y) const {
    for (int tri = 0; tri < mMesh.GetNumTris(); ++tri)
      if (mWalkers[size_t(tri)] && !mMesh.IsVerticalTri(tri) && mMesh.IsInTri(tri, Vec3(x, 0.0f, z)) &&
          std::fabs(mMesh.UVToPosition(tri, mMesh.PositionToUVGround(tri, Vec2(x, z), false)).y - y) < kStep)
        return tri;
    return -1;
  }

  // Every upright drawn triangle standing more than a step above the ground
  // before it, with a place on the walkers' ground out in front of it.
  std::vector<Face> Faces() const {
    std::vector<Face> faces;
    for (const Triangle& t : mModel) {
      const double ux = t[1][0] - t[0][0], uy = t[1][1] - t[0][1], uz = t[1][2] - t[0][2];
      const double vx = t[2][0] - t[0][0], vy = t[2][1] - t[0][1], vz = t[2][2] - t[0][2];
      const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const double flat = std::hypot(nx, nz);
      if (flat == 0.0 || std::fabs(ny) > 0.01 * flat)
        continue;
      const Vec2 out(float(nx / flat), float(nz / flat));
      const double lowest = std::min({t[0][1], t[1][1], t[2][1]});
      // A point low on the face: a third of the way up from its foot.
      const float cx = float((t[0][0] + t[1][0] + t[2][0]) / 3.0), cz = float((t[0][2] + t[1][2] + t[2][2]) / 3.0);
      const double front = GroundBelow(cx + out.x * 2.0f, cz + out.y * 2.0f, float(lowest));
      if (!std::isfinite(front) || !Solid(cx - out.x * 2.0f, cz - out.y * 2.0f, float(front) + kStep))
        continue;
      bool placed = false;
      std::vector<float> aways;
      for (float away = kStartOut; away <= 2.0f * kStartOut; away += 20.0f)
        aways.push_back(away);
      for (float away = kStartOut - 20.0f; away >= kNearestStart; away -= 20.0f)
        aways.push_back(away);
      for (size_t i = 0; i < aways.size() && !placed; ++i) {
        const float away = aways[i];
        const int tri = Walkable(cx + out.x * away, cz + out.y * away, float(front));
        if (tri < 0)
          continue;
        char name[96];
        std::snprintf(name, sizeof name, "face at %.0f %.0f %.0f facing %.0f %.0f", double(cx), front, double(cz),
                      double(out.x), double(out.y));
        faces.push_back({Vec3(cx, float(front), cz), out, away, tri, name});
        placed = true;
      }
      if (!placed)
        ++mUnreached;
    }
    return faces;
  }
  int Unreached() const { return mUnreached; }

private:
  static bool SolidAmong(const std::vector<Triangle>& model, float x, float z, float y) {
    double nearest = INFINITY;
    bool up = false;
    for (const Triangle& t : model) {
      double h = 0.0, ny = 0.0;
      if (Over(t, x, z, h, ny) && h > y && h < nearest)
        nearest = h, up = ny > 0.0;
    }
    return up;
  }

  // Whether (x, z) lies over the triangle (sides included), its height
  // there and the y of its facing.
  static bool Over(const Triangle& t, double x, double z, double& h, double& ny) {
    const double ux = t[1][0] - t[0][0], uz = t[1][2] - t[0][2];
    const double vx = t[2][0] - t[0][0], vz = t[2][2] - t[0][2];
    const double d = ux * vz - uz * vx;
    if (std::fabs(d) < 1e-9)
      return false;
    const double wx = x - t[0][0], wz = z - t[0][2];
    const double s = (wx * vz - wz * vx) / d, r = (ux * wz - uz * wx) / d;
    if (s < -1e-6 || r < -1e-6 || s + r > 1.0 + 1e-6)
      return false;
    h = t[0][1] + s * (t[1][1] - t[0][1]) + r * (t[2][1] - t[0][1]);
    ny = -d; // the y of the facing Cross(t1 - t0, t2 - t0), scaled
    return true;
  }

  // A triangle's extent over the ground.
  struct Bounds {
    double minX, maxX, minZ, maxZ;
  };

  std::vector<Triangle> mModel;
  std::vector<Bounds> mBounds; // of each triangle of the model
  const tolv::ent::NavMeshData& mMesh;
  std::vector<bool> mWalkers; // of each triangle of the mesh: the walkers' ground
  mutable int mUnreached = 0;
  mutable std::vector<Triangle> mNear;
};

TEST(SampleSolids, NoCharacterWalksIntoAWallARampOrABox) {
  int walks = 0;
  for (const std::string name : kLevels) {
    const std::string scene = "levels/" + name.substr(0, 1) + "/" + name.substr(2, 1) + "/" + name;
    SCOPED_TRACE(scene);
    PlayedLevel played(scene);
    ASSERT_NE(played.Scene(), nullptr) << played.PrintedSoFar();
    tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
    ASSERT_NE(world, nullptr);
    datacheck::Printed([&] { world->PauseAllEnemies(true); });
    PlayedLevel::App().mbNeverFollow = true;
    vix::ent::Entity* worldEntity = played.Find("world");
    const auto* camera = worldEntity->GetTypedComponent<tolv::ent::CameraComponentInst>();
    const auto* navmesh = worldEntity->GetTypedComponent<tolv::ent::NavMeshInst>();
    ASSERT_TRUE(camera != nullptr && navmesh != nullptr);
    vix::ent::Entity* const lead = datacheck::Leader(*world);
    ASSERT_NE(lead, nullptr);
    const auto* leadNav = lead->GetTypedComponent<tolv::ent::NavigatableInst>();
    ASSERT_TRUE(leadNav != nullptr && leadNav->GetNavTri() >= 0);
    const Drawn ground(datacheck::ModelTriangles(datacheck::kData + "models/levels/" + name + ".model.txt"),
                       *navmesh->GetNavMeshData(), leadNav->GetNavTri());
    const std::vector<Face> faces = ground.Faces();
    EXPECT_FALSE(faces.empty());
    auto* const leadInput = lead->GetTypedComponent<tolv::ent::InputControllableInst>();
    vix::lev2::CInputDevice* const before = leadInput->GetInputDevice();
    datacheck::Unhurt(*world);
    float deepest = 0.0f;
    for (vix::ent::Entity* who : world->GetPlayers()) {
      auto* input = who->GetTypedComponent<tolv::ent::InputControllableInst>();
      auto* movable = who->GetTypedComponent<tolv::ent::SimpleMovableInst>();
      auto* collision = who->GetTypedComponent<tolv::ent::DynamicCollisionInst>();
      auto* navigatable = who->GetTypedComponent<tolv::ent::NavigatableInst>();
      ASSERT_TRUE(input != nullptr && movable != nullptr && collision != nullptr && navigatable != nullptr);
      const float radius = collision->GetRadius(vix::AddPooledString("body"));
      ASSERT_GT(radius, 0.0f) << who->GetName().c_str();
      // Steered by the keys alone: the others stand where they are, their
      // bodies do not shove the walker.
      movable->SetPushOut(false);
      leadInput->SetInputDevice(nullptr);
      datacheck::HeldKeys pad(who);
      input->SetEnabled(true);
      for (const Face& face : faces) {
        Vec3 start(face.at.x + face.out.x * face.away, face.at.y + 10.0f, face.at.z + face.out.y * face.away);
        datacheck::Stand(who, start, std::atan2(-face.out.x, -face.out.y) * 180.0f / kPi);
        navigatable->SetNavTri(face.tri); // on the walkers' ground, not a piece laid over it
        played.Frames(1);
        float inside = 0.0f;
        for (int frame = 0; frame < kPressFrames; ++frame) {
          pad.StickToward(*camera, -face.out.x, -face.out.y);
          played.Frames(1);
          inside = std::max(inside, ground.Inside(who->GetPosition(), radius));
        }
        pad.StickLetGo();
        played.Frames(2);
        ++walks;
        deepest = std::max(deepest, inside);
        const Vec3 at = who->GetPosition();
        EXPECT_EQ(inside, 0.0f) << scene << ": " << who->GetName().c_str() << " walked into the " << face.name
                                << " stands " << inside << " units of its body's " << radius
                                << " inside it (ends at " << at.x << " " << at.y << " " << at.z << ")";
      }
      movable->SetPushOut(true);
    }
    leadInput->SetInputDevice(before);
    PlayedLevel::App().mbNeverFollow = false;
    std::printf("%s: %zu faces walked into by each character (%d with no ground before them); the deepest a body "
                "stood inside one: %.1f units\n",
                scene.c_str(), faces.size(), ground.Unreached(), double(deepest));
  }
  EXPECT_GE(walks, 3 * 4);
}

} // namespace
} // namespace solids
