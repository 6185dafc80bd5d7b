// Feeds arbitrary bytes to the navigation-mesh loader as a ".nav" file, then
// queries every triangle and walks from the middle of each ground triangle
// (grounded and in the air, in several directions). Inputs whose container
// the chunk-file reader would stop on are skipped (fuzz_chunkfile covers the
// container). The documented stops (1000 triangles or more, a short "data"
// chunk, a failed consistency check, the walk's own checks) end in the
// engine's orderly stop by design; a missing "data" chunk, negative counts
// and vertex indices outside the table are "ERROR: " lines and a failed
// load. Only sanitizer reports, crashes and hangs are faults.
#include "common/components/collide/NavMesh.h"
#include "fuzz_folder.h"
#include "fuzz_container.h"
#include "fuzz_stop.h"
#include "vix/rtti/Class.h"

#include <cstdlib>
#include <string>

namespace {

const std::string& FileName() {
  static const std::string name = vixfuzz::OwnFolder("nav") + "/mesh.nav";
  return name;
}

using Vec2 = vix::TVector2<float>;
using Vec3 = vix::TVector3<float>;

float Probe(const tolv::ent::NavMeshData& mesh) {
  float sum = 0.0f;
  const int tris = mesh.GetNumTris();
  for (int t = 0; t < tris; ++t) {
    const tolv::ent::NavTri& tri = mesh.GetTri(t);
    const Vec3 centre =
        (mesh.GetVert(tri.miVerts[0]) + mesh.GetVert(tri.miVerts[1]) + mesh.GetVert(tri.miVerts[2])) * (1.0f / 3);
    sum += mesh.DistanceToTriPlane(t, centre) + float(mesh.FindTri(centre));
    for (int e = -1; e < 3; ++e)
      sum += float(mesh.GetNeighbor(t, e));
    if (mesh.IsVerticalTri(t)) {
      sum += mesh.PositionToUVWall(t, centre, false).x;
      Vec3 w;
      sum += float(mesh.WalkWall(t, centre, (t & 1) != 0, w)) + w.y;
      continue;
    }
    sum += mesh.PositionToUVGround(t, Vec2(centre.x, centre.z), false).y + (mesh.IsInTri(t, centre) ? 1.0f : 0.0f);
    if (t >= 64)
      continue;
    static const Vec3 kMoves[] = {{3, 0, 1}, {-1, -2, 4}, {0.5f, 5, -7}, {-20, 0, -20}};
    for (int i = 0; i < 4; ++i) {
      tolv::ent::NavWalkState state;
      state.mPosition = centre + Vec3(0, float(i & 1), 0);
      state.mDisplacement = kMoves[i];
      state.miTriangle = t;
      state.mfStepBudget = float(i) * 2;
      state.mbGrounded = i < 2;
      state.mbStopAtWall = i == 3;
      mesh.Walk(state);
      sum += state.mPosition.x + float(state.miTriangle);
    }
  }
  return sum;
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  static const bool sInitialised = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sInitialised;
  if (!vixfuzz::WriteSoundContainer(FileName(), data, size, "nav", "data", "data"))
    return 0;
  tolv::ent::NavMeshData mesh;
  mesh.SetMeshFile(vix::file::Path(FileName().c_str()));
  if (!mesh.Load())
    return 0;
  volatile float sum = Probe(mesh);
  (void)sum;
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
