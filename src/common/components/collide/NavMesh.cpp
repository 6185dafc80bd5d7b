// The navigation mesh component pair, the "nav" file and the queries on
// single triangles. Walking is in NavWalk.cpp.
#include "common/components/collide/NavMesh.h"

#include "common/components/collide/NavGeometry.h"
#include "vix/file/chunkfile.h"
#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectPropertyType.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include "vix/kernel/stop_note.h"

namespace tolv::ent {

using namespace navgeom;

void NavMeshData::Describe() {
  vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "");
  auto& description = GetClassStatic()->Description();
  description.AddProperty("NavMesh",
                          new vix::reflect::DirectObjectPropertyType<vix::file::Path>(&NavMeshData::mMeshFile));
  description.AnnotateProperty("NavMesh", "editor.class", "ged.factory.filelist");
  description.AnnotateProperty("NavMesh", "editor.filetype", "nav");
}

vix::ent::ComponentInst* NavMeshData::CreateComponent(vix::ent::Entity* entity) const {
  return new NavMeshInst(this, entity);
}

NavMeshInst::NavMeshInst(const NavMeshData* data, vix::ent::Entity* entity)
    : RTTIType(data, entity), mpNavMeshData(data) {}

///////////////////////////////////////////////////////////////////////////////
// Loading

bool NavMeshData::Load() {
  if (mbLoaded)
    return true;
  if (mMeshFile.length() == 0)
    return false;
  vix::file::Path path = mMeshFile;
  path.SetExtension("nav");
  // A check of the mesh's contents that stops the program (the load's own
  // consistency check included) names the mesh.
  vix::StopNote note(path.c_str());
  vix::ChunkFileReader<vix::NavChunkAllocator> reader(path, "nav");
  if (!reader.IsLoaded())
    return false;
  vix::ChunkInputStream* chunk = reader.GetChunk("data");
  // The "data" payload passes to the mesh, which frees it when read (also
  // when a stop handler unwinds out of a damaged file).
  std::unique_ptr<unsigned char[]> payload(chunk != nullptr ? chunk->mpbase : nullptr);
  if (chunk == nullptr) {
    vixprintf("ERROR: NavMesh %s: the file has no \"data\" chunk\n", path.c_str());
    return false;
  }
  if (!ReadTables(*chunk, path.c_str())) {
    mVerts.clear();
    mTris.clear();
    return false;
  }
  for (int tri = 0; tri < GetNumTris(); ++tri)
    if (std::fabs(UVDeterminant(tri)) < kEps)
      vixprintf("WARNING: NavMesh %s: tri %d has no area in its %s plane\n", path.c_str(), tri,
                IsVerticalTri(tri) ? "wall" : "x-z");
  if (!mTris.empty())
    CheckConsistency();
  MakeTriBounds();
  mbLoaded = true;
  return true;
}

bool NavMeshData::ReadTables(vix::ChunkInputStream& chunk, const char* file) {
  int32_t numverts = 0;
  int32_t numtris = 0;
  chunk.GetItem(numverts);
  chunk.GetItem(numtris);
  if (numverts < 0 || numtris < 0) {
    vixprintf("ERROR: NavMesh %s: negative %s count %d\n", file, numverts < 0 ? "vertex" : "triangle",
              numverts < 0 ? numverts : numtris);
    return false;
  }
  // Room for what the chunk can hold at most (a vertex record is at least 32
  // bytes): a count beyond it ends at the chunk's read check anyway.
  const int32_t room = (chunk.milength - chunk.midx) / 32;
  mVerts.reserve(size_t(numverts < room ? numverts : room));
  mTris.reserve(size_t(numtris < 1000 ? numtris : 0));
  VIX_ASSERT_MSG(numtris < 1000, "More than 1000 tris in the navmesh!");

  for (int32_t i = 0; i < numverts; ++i) {
    Vec3 v;
    chunk.GetItem(v.x);
    chunk.GetItem(v.y);
    chunk.GetItem(v.z);
    int32_t ignored = 0;
    for (int w = 0; w < 4; ++w)
      chunk.GetItem(ignored);
    int32_t extra = 0;
    chunk.GetItem(extra);
    for (int32_t w = 0; w < extra; ++w)
      chunk.GetItem(ignored);
    mVerts.push_back(v);
  }
  for (int32_t i = 0; i < numtris; ++i) {
    NavTri tri;
    chunk.GetItem(tri.miKind);
    for (int32_t& index : tri.miVerts)
      chunk.GetItem(index);
    for (int32_t& neighbor : tri.miNeighbors)
      chunk.GetItem(neighbor);
    for (int32_t index : tri.miVerts)
      if (index < 0 || index >= numverts) {
        vixprintf("ERROR: NavMesh %s: tri %d names vertex %d outside the vertex table (%d vertices)\n",
                  file, i, index, numverts);
        return false;
      }
    mTris.push_back(tri);
    ComputeTriNormal(i);
  }
  return true;
}

void NavMeshData::CheckConsistency() const {
  const int numtris = GetNumTris();
  for (int t = 0; t < numtris; ++t) {
    const NavTri& tri = mTris[size_t(t)];
    // The failure's text names the triangle and its first corner; it is
    // written only for a triangle that fails.
    char prefix[128];
    const auto writePrefix = [&] {
      const Vec3& v0 = mVerts[size_t(tri.miVerts[0])];
      std::snprintf(prefix, sizeof prefix, "NavMesh Sanity Check Failed on Tri %d (%f %f %f):", t, double(v0.x),
                    double(v0.y), double(v0.z));
    };
    char message[256];
    for (int e = 0; e < 3; ++e) {
      const int d = tri.miNeighbors[e];
      if (d == -1)
        continue;
      if (d < 0 || d >= numtris) {
        writePrefix();
        std::snprintf(message, sizeof message, "%s Edge %d is out of bounds!", prefix, e);
        VIX_ASSERT_MSG(false, message);
      }
      const NavTri& other = mTris[size_t(d)];
      int j = 0;
      while (j < 3 && other.miNeighbors[j] != t)
        ++j;
      if (j == 3) {
        writePrefix();
        std::snprintf(message, sizeof message, "%s Edge %d neighbor (tri %d) has no backlink (%d, %d, %d)!",
                      prefix, e, d, other.miVerts[0], other.miVerts[1], other.miVerts[2]);
        VIX_ASSERT_MSG(false, message);
      }
      if (tri.miVerts[e] != other.miVerts[(j + 1) % 3] || tri.miVerts[(e + 1) % 3] != other.miVerts[j]) {
        writePrefix();
        std::snprintf(message, sizeof message, "%s Edge %d neighbor (tri %d, edge %d) doesn't share verts!",
                      prefix, e, d, j);
        VIX_ASSERT_MSG(false, message);
      }
    }
  }
}

///////////////////////////////////////////////////////////////////////////////
// Single-triangle queries

void NavMeshData::AssertTri(int tri) const { VIX_ASSERT(tri >= 0 && tri < int(mTris.size())); }

const NavTri& NavMeshData::GetTri(int tri) const {
  AssertTri(tri);
  return mTris[size_t(tri)];
}

void NavMeshData::ComputeTriNormal(int tri) {
  AssertTri(tri);
  NavTri& t = mTris[size_t(tri)];
  const Vec3& v0 = mVerts[size_t(t.miVerts[0])];
  Vec3 n = (mVerts[size_t(t.miVerts[1])] - v0).Cross(mVerts[size_t(t.miVerts[2])] - v0);
  n.Normalize();
  t.mNormal = n;
}

const NavMeshData::Vec3& NavMeshData::GetTriNormal(int tri) const {
  AssertTri(tri);
  return mTris[size_t(tri)].mNormal;
}

bool NavMeshData::IsVerticalTri(int tri) const {
  AssertTri(tri);
  return mTris[size_t(tri)].mNormal.y < kEps;
}

float NavMeshData::DistanceToTriPlane(int tri, const Vec3& p) const {
  AssertTri(tri);
  const NavTri& t = mTris[size_t(tri)];
  return t.mNormal.Dot(p - mVerts[size_t(t.miVerts[0])]);
}

int NavMeshData::GetNeighbor(int tri, int edge) const {
  AssertTri(tri);
  if (edge == -1)
    return tri;
  VIX_ASSERT(edge >= 0 && edge < 3);
  return mTris[size_t(tri)].miNeighbors[edge];
}

namespace {

// The wall's horizontal axis: z when the wall faces more along x, else x.
bool WallUsesZ(const vix::TVector3<float>& normal) { return std::fabs(normal.x) > std::fabs(normal.z); }

} // namespace

float NavMeshData::UVDeterminant(int tri) const {
  const NavTri& t = mTris[size_t(tri)];
  const Vec3& a = mVerts[size_t(t.miVerts[0])];
  const Vec3& b = mVerts[size_t(t.miVerts[1])];
  const Vec3& c = mVerts[size_t(t.miVerts[2])];
  if (!IsVerticalTri(tri))
    return Cross2(Vec2(b.x, b.z) - Vec2(a.x, a.z), Vec2(c.x, c.z) - Vec2(a.x, a.z));
  const bool usez = WallUsesZ(t.mNormal);
  return Cross2(WallPoint(b, usez) - WallPoint(a, usez), WallPoint(c, usez) - WallPoint(a, usez));
}

NavMeshData::Vec2 NavMeshData::PositionToUVGround(int tri, const Vec2& p, bool relative) const {
  AssertTri(tri);
  VIX_ASSERT_MSG(!IsVerticalTri(tri), "PositionToUVGround called on non-ground tri");
  const NavTri& t = mTris[size_t(tri)];
  const Vec3& a = mVerts[size_t(t.miVerts[0])];
  const Vec3& b = mVerts[size_t(t.miVerts[1])];
  const Vec3& c = mVerts[size_t(t.miVerts[2])];
  const Vec2 A(a.x, a.z);
  return SolveUV(relative ? p : p - A, Vec2(b.x, b.z) - A, Vec2(c.x, c.z) - A);
}

NavMeshData::Vec2 NavMeshData::PositionToUVWall(int tri, const Vec3& p, bool relative) const {
  AssertTri(tri);
  VIX_ASSERT_MSG(IsVerticalTri(tri), "PositionToUVWall called on a non-wall tri");
  const NavTri& t = mTris[size_t(tri)];
  const bool usez = WallUsesZ(t.mNormal);
  const Vec2 A = WallPoint(mVerts[size_t(t.miVerts[0])], usez);
  const Vec2 P = WallPoint(p, usez);
  return SolveUV(relative ? P : P - A, WallPoint(mVerts[size_t(t.miVerts[1])], usez) - A,
                 WallPoint(mVerts[size_t(t.miVerts[2])], usez) - A);
}

NavMeshData::Vec3 NavMeshData::UVToPosition(int tri, const Vec2& uv) const {
  AssertTri(tri);
  const NavTri& t = mTris[size_t(tri)];
  const Vec3& v0 = mVerts[size_t(t.miVerts[0])];
  const Vec3 q = v0 + (mVerts[size_t(t.miVerts[1])] - v0) * uv.x + (mVerts[size_t(t.miVerts[2])] - v0) * uv.y;
  return q - t.mNormal * DistanceToTriPlane(tri, q);
}

bool NavMeshData::IsInTri(int tri, const Vec3& p) const {
  AssertTri(tri);
  VIX_ASSERT_MSG(!IsVerticalTri(tri), "IsInTri called on a vertical tri");
  const Vec2 uv = PositionToUVGround(tri, Vec2(p.x, p.z), false);
  return uv.x > -kEps && uv.y > -kEps && uv.x + uv.y <= kOnePlusEps;
}

// A ground triangle's IsInTri holds only near the triangle: its (u, v) are
// the point's barycentric coordinates, and a point at distance r outside the
// triangle lies beyond one of its edges by at least r x sin(half the nearest
// corner's angle). As long as no corner is sharper than about a degree (twice
// the area at least 1/64 of the product of any two edges), the rounding of
// the single-precision solve stays far below that for a point outside a
// quarter of the triangle's extent, and a thousandth of its coordinates'
// size, around its box. A triangle without area answers (0, 0) for every
// point, so it holds anywhere, as may a sliver or a triangle with a
// coordinate that is not a finite number: those are always asked.
void NavMeshData::MakeTriBounds() {
  mTriBounds.clear();
  mTriBounds.resize(mTris.size());
  for (int tri = 0; tri < GetNumTris(); ++tri) {
    TriBounds& bounds = mTriBounds[size_t(tri)];
    if (IsVerticalTri(tri)) {
      bounds.meKind = TriBounds::kNever;
      continue;
    }
    const NavTri& t = mTris[size_t(tri)];
    const Vec3& a = mVerts[size_t(t.miVerts[0])];
    const Vec3& b = mVerts[size_t(t.miVerts[1])];
    const Vec3& c = mVerts[size_t(t.miVerts[2])];
    // The determinant as SolveUV makes it.
    const Vec2 e1(b.x - a.x, b.z - a.z), e2(c.x - a.x, c.z - a.z), e3(c.x - b.x, c.z - b.z);
    const float d = std::fabs(Cross2(e1, e2));
    const float ab = std::sqrt(e1.x * e1.x + e1.y * e1.y), ac = std::sqrt(e2.x * e2.x + e2.y * e2.y),
                bc = std::sqrt(e3.x * e3.x + e3.y * e3.y);
    const float corner = std::fmax(ab * ac, std::fmax(ab * bc, ac * bc));
    bool finite = std::isfinite(d) && std::isfinite(corner);
    for (const Vec3* v : {&a, &b, &c})
      finite = finite && std::isfinite(v->x) && std::isfinite(v->z);
    if (!finite || d < kEps || d < corner / 64.0f) {
      bounds.meKind = TriBounds::kAnywhere;
      continue;
    }
    const float minX = std::fmin(a.x, std::fmin(b.x, c.x)), maxX = std::fmax(a.x, std::fmax(b.x, c.x));
    const float minZ = std::fmin(a.z, std::fmin(b.z, c.z)), maxZ = std::fmax(a.z, std::fmax(b.z, c.z));
    const float size = std::fmax(std::fmax(std::fabs(minX), std::fabs(maxX)), std::fmax(std::fabs(minZ), std::fabs(maxZ)));
    const float margin = 0.25f * std::fmax(maxX - minX, maxZ - minZ) + 1e-3f * (1.0f + size);
    bounds.mMinX = minX - margin;
    bounds.mMaxX = maxX + margin;
    bounds.mMinZ = minZ - margin;
    bounds.mMaxZ = maxZ + margin;
    bounds.meKind = TriBounds::kBox;
  }
}

int NavMeshData::FindTri(const Vec3& p) const {
  const int numtris = GetNumTris();
  // Without bounds (a load that stopped before making them) every ground
  // triangle is asked.
  const bool bounded = mTriBounds.size() == mTris.size();
  for (int tri = 0; tri < numtris; ++tri) {
    if (!bounded) {
      if (IsVerticalTri(tri))
        continue;
    } else {
      const TriBounds& bounds = mTriBounds[size_t(tri)];
      if (bounds.meKind == TriBounds::kNever)
        continue;
      if (bounds.meKind == TriBounds::kBox &&
          !(p.x >= bounds.mMinX && p.x <= bounds.mMaxX && p.z >= bounds.mMinZ && p.z <= bounds.mMaxZ))
        continue;
    }
    if (IsInTri(tri, p))
      return tri;
  }
  return -1;
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::NavMeshData, "NavMeshData");
VIX_RTTI_IMPLEMENT(tolv::ent::NavMeshInst, "NavMeshInst");
