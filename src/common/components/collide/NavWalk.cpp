// Walking over the navigation mesh: across shared edges on the ground, up and
// down the walls between ground at different heights, sliding along borders
// and walls that cannot be passed, and landing for a walker in the air.
#include "common/components/collide/NavGeometry.h"
#include "common/components/collide/NavMesh.h"

#include <cmath>

namespace tolv::ent {

using namespace navgeom;

namespace {

constexpr float kEdgeBound = 1.0000060f; // 1 + 50 * 2^-23: a crossing just past the ray's end still counts
constexpr float kOutward = 5.9604645e-6f; // 50 * 2^-23: an edge the ray leaves through must face it this much
constexpr float kInvSqrt2 = 0.70710677f;
// A ray of this length finds a wall's edge as long as the wall rises less than this above or below
// the start; on a taller one FindExitEdge could report no exit.
constexpr float kWallProbe = 10000.0f;

// The last eight triangles a walk entered.
class TriRing {
public:
  // Counts the slots that already hold the triangle, then writes it.
  int Add(int tri) {
    // The count is taken before the write, so a first entry gives 0 and a third within eight gives
    // 2, the value at which Walk gives up. The -1 in the unused slots matches no triangle.
    int count = 0;
    for (int slot : mSlots)
      count += slot == tri ? 1 : 0;
    mSlots[mNext] = tri;
    mNext = (mNext + 1) % 8;
    return count;
  }

private:
  int mSlots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int mNext = 0;
};

} // namespace

// Brings (u, v) into the triangle's range u >= 0, v >= 0, u + v <= 1. The result is not the
// nearest point: (1.5, 0.5) is first cut to (1, 0.5), then scaled toward corner 0 to about (0.667,
// 0.333).
NavMeshData::Vec2 NavMeshData::ClampUV(const Vec2& uv) {
  float u = uv.x;
  float v = uv.y;
  if (u <= 0.0f)
    u = 0.0f;
  else if (u >= 1.0f)
    u = 1.0f;
  if (v <= 0.0f)
    v = 0.0f;
  else if (v >= 1.0f)
    v = 1.0f;
  if (u + v > 1.0f) {
    // The extra kEps leans both quotients downward, against a rounded sum just above 1.
    const float s = u + v + kEps;
    u = u / s;
    v = v / s;
  }
  if (u <= 0.0f)
    u = 0.0f;
  if (v <= 0.0f)
    v = 0.0f;
  return Vec2(u, v);
}

// The edge runs from corner `edge` to the next one, wrapping from 2 to 0. Walk removes n * (n .
// d), which is the same for n and -n, so the side the normal points to does not matter there.
NavMeshData::Vec2 NavMeshData::GetEdgeNormal(int tri, int edge) const {
  const NavTri& t = GetTri(tri);
  VIX_ASSERT(edge >= 0 && edge < 3);
  const Vec3 d = mVerts[size_t(t.miVerts[(edge + 1) % 3])] - mVerts[size_t(t.miVerts[edge])];
  return Vec2(d.z, -d.x).Normal();
}

// Accepts a segment only when it passes from the plane's front to its back; the plane is not
// limited to the triangle. p may be the same object as b, as in Walk, because both distances are
// taken before p is written.
bool NavMeshData::IntersectTriPlane(int tri, const Vec3& a, const Vec3& b, Vec3& p) const {
  const float da = DistanceToTriPlane(tri, a);
  const float db = DistanceToTriPlane(tri, b);
  if (da < -kEps || db > kEps || db >= da)
    return false;
  // An end within kEps of the plane is taken as it is. Otherwise distances 3 and -1 put the point
  // 3 / (3 + 1) = 0.75 of the way along.
  if (da < kEps)
    p = a;
  else if (db > -kEps)
    p = b;
  else
    p = a + (b - a) * (da / (da - db));
  return true;
}

// Works in (u, v), where edge 0 is v = 0, edge 1 is u + v = 1 and edge 2 is u = 0. When it returns
// -1, crossing and t keep the caller's values.
int NavMeshData::FindExitEdge(const Vec2& direction, const Vec2& start, Vec2& crossing, float& t) {
  const float du = direction.x;
  const float dv = direction.y;
  const float u0 = start.x;
  const float v0 = start.y;
  // With du = 0 this is infinite and v0 / m becomes 0, which keeps edge 0's crossing at u0. The
  // edge parallel to such a ray may get infinite or NaN terms, but its outward value of 0 fails
  // the kOutward test below.
  const float m = dv / du;
  const float outward[3] = {-dv, kInvSqrt2 * du + kInvSqrt2 * dv, -du};
  float edgeT[3] = {2.0f, 2.0f, 2.0f};
  Vec2 edgeCrossing[3];

  if (outward[0] > -kEps) {
    const float t0 = -v0 / dv;
    if (t0 < kEdgeBound) {
      edgeT[0] = t0;
      edgeCrossing[0] = Vec2(u0 - v0 / m, 0.0f);
    }
  }
  if (outward[2] > -kEps) {
    const float t2 = -u0 / du;
    if (t2 < kEdgeBound) {
      edgeT[2] = t2;
      edgeCrossing[2] = Vec2(0.0f, v0 - u0 * m);
    }
  }
  if (outward[1] > -kEps) {
    Vec2 c;
    if (std::fabs(du) > kEps && std::fabs(1.0f + m) > kEps) {
      // Solves v = v0 + m * (u - u0) with u = 1 - v. From (0.25, 0.25) along (1, 0.5), c.y = 0.625
      // / 1.5 = 0.417, c.x = 0.583 and t1 = 0.333.
      c.y = (m - u0 * m + v0) / (1.0f + m);
      c.x = 1.0f - c.y;
    } else {
      c = Vec2(u0, 1.0f - u0);
    }
    const float t1 = std::fabs(du) > std::fabs(dv) ? (c.x - u0) / du : (c.y - v0) / dv;
    if (t1 < kEdgeBound) {
      edgeT[1] = t1;
      edgeCrossing[1] = c;
    }
  }

  int best = -1;
  // An edge that was not reached keeps 2 and loses to this limit. A negative t can win, which
  // tells the caller that the start lies past that edge. A tie, as at a corner, goes to the edge
  // the ray faces more directly.
  float bestT = 1.5f;
  for (int e = 0; e < 3; ++e) {
    if (!(outward[e] > kOutward))
      continue;
    if (edgeT[e] < bestT || (edgeT[e] == bestT && (best < 0 || outward[e] > outward[best]))) {
      best = e;
      bestT = edgeT[e];
    }
  }
  if (best >= 0) {
    crossing = edgeCrossing[best];
    t = bestT;
  }
  return best;
}

// Returns the edge through which the move leaves the triangle, or -1 when it ends here; fraction
// is the share of d that was used.
int NavMeshData::WalkGround(int tri, const Vec2& p, const Vec2& d, Vec3& position, float& fraction) const {
  VIX_ASSERT_MSG(tri >= 0 && tri < GetNumTris(), "WalkGround tri must be valid triangle index");
  VIX_ASSERT_MSG(!IsVerticalTri(tri), "WalkGround called on a vertical tri");
  const Vec2 s = ClampUV(PositionToUVGround(tri, p, false));
  const Vec3 S = UVToPosition(tri, s);
  if (d.MagSquared() < kEps) {
    position = S;
    fraction = 1.0f;
    return -1;
  }
  // The end is measured from p, not from the clamped start, so a start outside the triangle still
  // heads for the requested point.
  const Vec2 e1 = PositionToUVGround(tri, p + d, false);
  if (e1.x > -kEps && e1.y > -kEps && e1.x + e1.y < kOnePlusEps) {
    position = UVToPosition(tri, e1);
    fraction = 1.0f;
    return -1;
  }
  Vec2 c;
  float t = 0.0f;
  const int edge = FindExitEdge(e1 - s, s, c, t);
  if (edge == -1) {
    position = UVToPosition(tri, e1);
    fraction = 1.0f;
    return -1;
  }
  if (t < 0.0f) {
    fraction = 0.0f;
    position = S;
    return edge;
  }
  position = UVToPosition(tri, c);
  // t belongs to the ray from the clamped start and need not be a share of d, so the share is
  // measured in world units on d's larger axis: from x = 1 to x = 2 with d.x = 4 gives 0.25.
  float f = std::fabs(d.x) > std::fabs(d.y) ? (position.x - S.x) / d.x : (position.z - S.z) / d.y;
  if (f < 0.0f)
    f = 0.0f;
  if (f > 1.0f)
    f = 1.0f;
  fraction = f;
  return edge;
}

// position may be the same object as p: p is read before position is written.
int NavMeshData::WalkWall(int tri, const Vec3& p, bool up, Vec3& position) const {
  VIX_ASSERT_MSG(tri >= 0 && tri < GetNumTris(), "WalkWall tri must be valid triangle index");
  VIX_ASSERT(IsVerticalTri(tri));
  const Vec2 s = ClampUV(PositionToUVWall(tri, p, false));
  // Converted as a direction (relative), so corner 0 is not subtracted.
  const Vec2 direction = PositionToUVWall(tri, Vec3(0.0f, up ? kWallProbe : -kWallProbe, 0.0f), true);
  Vec2 c(0.0f, 0.0f);
  float t = 0.0f;
  const int edge = FindExitEdge(direction, s, c, t);
  VIX_ASSERT_MSG(c.x >= -kEps && c.y >= -kEps && c.x + c.y < kOnePlusEps, "Result position is outside of the triangle!");
  // Without an exit edge the walker stays where it met the wall.
  position = UVToPosition(tri, edge != -1 && t >= 0.0f ? c : s);
  return edge;
}

// Needs a ground triangle and leaves one in miTriangle. The walk uses up displacement and step
// budget, so a caller fills both in again before the next walk.
void NavMeshData::Walk(NavWalkState& state) const {
  VIX_ASSERT_MSG(state.miTriangle >= 0 && state.miTriangle < GetNumTris(), "WalkTri tri must be valid triangle index");
  VIX_ASSERT_MSG(!IsVerticalTri(state.miTriangle), "Walk called on a vertical tri");
  TriRing ring;
  int tri = state.miTriangle;
  Vec3& position = state.mPosition;
  Vec3& surface = state.mSurfacePosition;
  Vec3& displacement = state.mDisplacement;
  surface = UVToPosition(tri, PositionToUVGround(tri, Vec2(position.x, position.z), false));
  state.mbHitWall = false;
  int stuck = 0;

  while (displacement.MagSquared() > kEps) {
    // On the third entry within eight the horizontal move is dropped, which ends circling between
    // triangles or in a corner; the vertical part stays, so a walker in the air still falls.
    if (ring.Add(tri) >= 2) {
      displacement.x = 0.0f;
      displacement.z = 0.0f;
    }
    float fraction = 0.0f;
    const int exit = WalkGround(tri, Vec2(surface.x, surface.z), Vec2(displacement.x, displacement.z), surface,
                                fraction);
    const Vec3 used = displacement * fraction;
    const Vec3 old = position;
    position.x = surface.x;
    position.z = surface.z;
    if (state.mbGrounded) {
      position.y = surface.y;
    } else {
      position.y += used.y;
      // Tested against the triangle this step crossed, before tri moves on to the neighbor.
      // Landing ends the walk, and what is left of the displacement is not walked.
      if (IntersectTriPlane(tri, old, position, position)) {
        state.mbGrounded = true;
        break;
      }
    }
    displacement -= used;
    if ((position - old).MagSquared() < kEps) {
      if (++stuck > 8)
        break;
    } else {
      stuck = 0;
    }
    if (exit == -1)
      break;

    const int previous = tri;
    tri = GetNeighbor(previous, exit);
    if (displacement.MagSquared() < kEps) {
      tri = previous;
      displacement = Vec3(0.0f, 0.0f, 0.0f);
      continue;
    }
    bool deflect = tri == -1;
    if (!deflect && IsVerticalTri(tri)) {
      Vec3 w = surface;
      // Moving against the wall's normal means standing at its foot, so the way leads up; moving
      // along the normal leads down.
      const bool up = GetTriNormal(tri).Dot(displacement) < 0.0f;
      while (tri != -1 && IsVerticalTri(tri)) {
        const int edge = WalkWall(tri, w, up, w);
        // WalkWall's -1 makes GetNeighbor return the same wall; the ring then ends this loop on
        // the third repeat.
        tri = GetNeighbor(tri, edge);
        if (tri != -1 && ring.Add(tri) >= 2)
          tri = -1;
      }
      if (tri == -1) {
        deflect = true;
      } else {
        // dy is the wall's rise and h the walker's height above the ground. With a budget of 2 and
        // h = 1, a rise of 2.5 is climbed and one of 3.5 deflects.
        const float dy = w.y - surface.y;
        const float h = position.y - surface.y;
        if (up && dy > state.mfStepBudget + h) {
          deflect = true; // too high to climb
        } else if (!up && dy < -state.mfStepBudget) {
          state.mbGrounded = false; // too deep to step down: falls from the top
        } else {
          if (dy >= h)
            state.mbGrounded = true;
          surface = w;
          state.mfStepBudget -= std::fabs(dy);
        }
      }
    }
    if (deflect) {
      // Back on the triangle before the edge, only the part of the move along the edge remains:
      // (3, 4) against normal (1, 0) becomes (0, 4).
      tri = previous;
      const Vec2 n = GetEdgeNormal(previous, exit);
      const float k = n.Dot(Vec2(displacement.x, displacement.z));
      displacement.x -= n.x * k;
      displacement.z -= n.y * k;
      state.mbHitWall = true;
      if (state.mbStopAtWall)
        break;
    }
  }
  state.miTriangle = tri;
}

} // namespace tolv::ent
