// The navigation mesh: the walkable surface of a level, a table of vertices
// and a table of triangles that know their neighbour across each edge, read
// once from the level's "nav" chunk file. Ground triangles (normal.y of at
// least 2^-23) are walked in the x-z plane; every other triangle is a wall
// joining ground at different heights and is crossed vertically.
//
// A triangle's (u, v) coordinates make it the unit triangle u >= 0, v >= 0,
// u + v <= 1: vertex v0 is (0, 0), v1 is (1, 0), v2 is (0, 1); edge e runs
// from v[e] to v[(e+1) mod 3], so edges 0, 1 and 2 are the lines v = 0,
// u + v = 1 and u = 0.
//
// All geometry is single precision, every intermediate result rounded to
// float (the library is built without contracted multiply-adds), so walks
// come out the same on every build.
#pragma once

#include "pkg/ent/component.h"
#include "vix/file/path.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
struct ChunkInputStream;
}

namespace tolv::ent {

// One triangle of the mesh.
struct NavTri {
  int32_t miKind = 0;                  // copied from the file, not interpreted
  int32_t miVerts[3] = {0, 0, 0};      // indices into the vertex table
  int32_t miNeighbors[3] = {-1, -1, -1}; // triangle across edge e, or -1 (border)
  vix::TVector3<float> mNormal;        // computed at load
};

// The walker record: where a walk starts and, after it, where it ended.
struct NavWalkState {
  vix::TVector3<float> mPosition;        // in: start; out: end
  vix::TVector3<float> mSurfacePosition; // out: the current triangle's point under (or over) the position
  vix::TVector3<float> mDisplacement;    // in: the move wanted; out: what is left of it
  int32_t miTriangle = -1;               // in: ground triangle under the start; out: the end triangle
  float mfStepBudget = 0.0f;             // in: wall height that may be climbed or descended; out: what is left
  bool mbGrounded = true;                // in and out: resting on the surface
  bool mbHitWall = false;                // out: a border or an impassable wall deflected the walk
  bool mbStopAtWall = false;             // in: end the walk at the first deflection
};

// Component data of the level's "world" entity (family: the empty name, so
// its instance is never updated). Property "NavMesh": the mesh file.
class NavMeshData : public vix::rtti::RTTI<NavMeshData, vix::ent::ComponentData> {
public:
  using Vec2 = vix::TVector2<float>;
  using Vec3 = vix::TVector3<float>;

  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  const vix::file::Path& GetMeshFile() const { return mMeshFile; }
  void SetMeshFile(const vix::file::Path& path) { mMeshFile = path; }

  // Reads the mesh file once: the "NavMesh" path with the extension "nav".
  // True when loaded (at once on a second call); false for an empty path, a
  // missing file, or a file this loader rejects with an "ERROR: " line (no
  // "data" chunk, a negative count, a vertex index outside the vertex table),
  // which leaves the tables empty. The documented stops (1000 triangles or
  // more, a short chunk, a failed consistency check, a bad container) end the
  // program through the assertion handler.
  bool Load();
  bool IsLoaded() const { return mbLoaded; }

  int GetNumVerts() const { return int(mVerts.size()); }
  int GetNumTris() const { return int(mTris.size()); }
  const Vec3& GetVert(int index) const { return mVerts[size_t(index)]; }
  const NavTri& GetTri(int tri) const;

  // Single-triangle queries. Each asserts the triangle index first.
  void ComputeTriNormal(int tri);
  const Vec3& GetTriNormal(int tri) const;
  bool IsVerticalTri(int tri) const;
  float DistanceToTriPlane(int tri, const Vec3& p) const;
  // The triangle across the edge; edge -1 gives tri itself.
  int GetNeighbor(int tri, int edge) const;
  // (u, v) of an (x, z) point over a ground triangle; (0, 0) for a triangle
  // without area in the x-z plane.
  Vec2 PositionToUVGround(int tri, const Vec2& p, bool relative) const;
  // (u, v) of a point in a wall's vertical plane; (0, 0) for a wall without
  // area in that plane.
  Vec2 PositionToUVWall(int tri, const Vec3& p, bool relative) const;
  // The point of the triangle's plane with these coordinates.
  Vec3 UVToPosition(int tri, const Vec2& uv) const;
  // Whether p lies over the ground triangle, seen from above.
  bool IsInTri(int tri, const Vec3& p) const;
  // The first ground triangle in index order under or over p; -1 if none.
  // Only the triangles whose bounds (made at load) hold p are asked.
  int FindTri(const Vec3& p) const;

  // Walking (NavWalk.cpp). Walk is the entry; the others are its steps.
  void Walk(NavWalkState& state) const;
  int WalkGround(int tri, const Vec2& start, const Vec2& displacement, Vec3& position,
                 float& fraction) const;
  int WalkWall(int tri, const Vec3& start, bool up, Vec3& position) const;
  static int FindExitEdge(const Vec2& direction, const Vec2& start, Vec2& crossing, float& t);
  static Vec2 ClampUV(const Vec2& uv);
  bool IntersectTriPlane(int tri, const Vec3& a, const Vec3& b, Vec3& p) const;
  Vec2 GetEdgeNormal(int tri, int edge) const;

private:
  // Reads the "data" chunk into the tables; false (with an "ERROR: " line)
  // for a count or index this loader rejects.
  bool ReadTables(vix::ChunkInputStream& chunk, const char* file);
  // Stops through the assertion handler when neighbours do not agree.
  void CheckConsistency() const;
  // Makes each triangle's bounds for FindTri.
  void MakeTriBounds();
  // The determinant the UV operation of the triangle's sort divides by.
  float UVDeterminant(int tri) const;
  void AssertTri(int tri) const;

  vix::file::Path mMeshFile;
  vix::vector<Vec3> mVerts;
  vix::vector<NavTri> mTris;
  // Per triangle, where in x-z IsInTri can hold: a wall never, a ground
  // triangle inside its box, one whose answer does not follow from its
  // shape (no area, a sliver, a coordinate that is not finite) anywhere.
  struct TriBounds {
    enum Kind : uint8_t { kNever, kBox, kAnywhere };
    float mMinX = 0.0f, mMaxX = 0.0f, mMinZ = 0.0f, mMaxZ = 0.0f;
    Kind meKind = kNever;
  };
  vix::vector<TriBounds> mTriBounds;
  bool mbLoaded = false;
};

// The world entity's instance of the mesh: points to its data; updates,
// starts, stops and handles nothing.
class NavMeshInst
    : public vix::rtti::RTTI<NavMeshInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  NavMeshInst(const NavMeshData* data, vix::ent::Entity* entity);

  void DoUpdate(vix::ent::SceneInst*) override {}
  void DoStart(vix::ent::SceneInst*, const vix::TMatrix4<float>&) override {}
  void DoStop(vix::ent::SceneInst*) override {}
  bool Notify(const vix::event::Event*) override { return false; }

  const NavMeshData* GetNavMeshData() const { return mpNavMeshData; }

private:
  const NavMeshData* mpNavMeshData;
};

} // namespace tolv::ent
