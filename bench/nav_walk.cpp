// Navigation-mesh walking: 1,000 grounded walkers on a grid mesh of 992
// triangles (400 cells ten wide, 24 of them raised by 2 with the walls
// around them), each walking per frame a displacement that crosses one to
// three triangles. Baseline in the same run: a plain walk of the same moves
// across the triangles' x-z edges (at most five triangles, as the walk's step
// budget), each step finding the edge the move leaves through and crossing
// to its neighbour; a wall (a vertical neighbour) or the mesh's border stops
// the walker where the move meets it, and a 2D barycentric test ends the walk
// in the triangle that holds the end point. Also one FindTri over the whole
// mesh.
#include "common/components/collide/NavMesh.h"
#include "nav_grid.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using tolv::ent::NavMeshData;
using tolv::ent::NavWalkState;
using Vec2 = vix::TVector2<float>;
using Vec3 = vix::TVector3<float>;

constexpr int kWalkers = 1000;
constexpr int kCells = vixbench::kGridCells;
constexpr float kCellSize = vixbench::kGridCellSize;
using vixbench::Random15;

// Loaded once for the whole program.
const NavMeshData& Mesh() {
  static std::unique_ptr<NavMeshData> sMesh = [] {
    vix::rtti::Class::InitializeClasses();
    const std::string path = vixbench::WriteGridFile("bench_nav_walk");
    auto mesh = std::make_unique<NavMeshData>();
    mesh->SetMeshFile(vix::file::Path(path.c_str()));
    if (!mesh->Load())
      vixbench::StopUnloaded(path);
    std::filesystem::remove(path);
    return mesh;
  }();
  return *sMesh;
}

struct Walker {
  Vec3 position;
  int tri = -1;
  float heading = 0; // radians
  float speed = 0;   // units per frame
};

// Walkers on low ground, each with its own heading and a pace of 6 to 14
// units a frame (a triangle's legs are 10 long).
std::vector<Walker> MakeWalkers(const NavMeshData& mesh) {
  Random15 rnd;
  std::vector<Walker> walkers;
  while (int(walkers.size()) < kWalkers) {
    Walker w;
    w.position = Vec3(rnd.Next(1, kCells * kCellSize - 1), 0, rnd.Next(1, kCells * kCellSize - 1));
    w.tri = mesh.FindTri(w.position);
    if (w.tri < 0 || mesh.GetVert(mesh.GetTri(w.tri).miVerts[0]).y != 0)
      continue;
    w.heading = rnd.Next(0, 6.2831853f);
    w.speed = rnd.Next(6, 14);
    walkers.push_back(w);
  }
  return walkers;
}

// This frame's move: the heading turns a little every frame.
Vec3 Move(Walker& w) {
  w.heading += 0.37f;
  return Vec3(std::sin(w.heading) * w.speed, 0, std::cos(w.heading) * w.speed);
}

void NavWalk(benchmark::State& state) {
  const NavMeshData& mesh = Mesh();
  std::vector<Walker> walkers = MakeWalkers(mesh);
  for (auto _ : state) {
    for (Walker& w : walkers) {
      NavWalkState walk;
      walk.mPosition = w.position;
      walk.mDisplacement = Move(w);
      walk.miTriangle = w.tri;
      walk.mfStepBudget = 5;
      mesh.Walk(walk);
      w.position = walk.mPosition;
      w.tri = walk.miTriangle;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWalkers);
  state.counters["triangles"] = mesh.GetNumTris();
}
BENCHMARK(NavWalk);

// 2D barycentric test of (x, z) against a triangle's x-z projection.
bool Inside2D(const NavMeshData& mesh, int tri, float x, float z) {
  const auto& t = mesh.GetTri(tri);
  const Vec3& a = mesh.GetVert(t.miVerts[0]);
  const Vec3& b = mesh.GetVert(t.miVerts[1]);
  const Vec3& c = mesh.GetVert(t.miVerts[2]);
  const float e1x = b.x - a.x, e1z = b.z - a.z, e2x = c.x - a.x, e2z = c.z - a.z;
  const float px = x - a.x, pz = z - a.z;
  const float d = e1x * e2z - e1z * e2x;
  if (d == 0)
    return false;
  const float u = (px * e2z - pz * e2x) / d;
  const float v = (e1x * pz - e1z * px) / d;
  return u >= 0 && v >= 0 && u + v <= 1;
}

// The edge of the triangle that the move from (sx, sz) by (dx, dz) leaves
// through in x-z past the fraction `after` of the move, and the fraction
// where it crosses; -1 when none.
int ExitEdge(const NavMeshData& mesh, int tri, float sx, float sz, float dx, float dz, float after, float& at) {
  const auto& t = mesh.GetTri(tri);
  int exit = -1;
  at = 2.0f;
  for (int e = 0; e < 3; ++e) {
    const Vec3& a = mesh.GetVert(t.miVerts[e]);
    const Vec3& b = mesh.GetVert(t.miVerts[(e + 1) % 3]);
    const float fx = b.x - a.x, fz = b.z - a.z;
    const float den = dx * fz - dz * fx;
    if (den == 0)
      continue;
    const float ax = a.x - sx, az = a.z - sz;
    const float along = (ax * fz - az * fx) / den;
    const float onEdge = (ax * dz - az * dx) / den;
    if (along > after + 1e-6f && along <= 1.0f && onEdge >= 0 && onEdge <= 1 && along < at) {
      at = along;
      exit = e;
    }
  }
  return exit;
}

void NavWalkBaseline(benchmark::State& state) {
  const NavMeshData& mesh = Mesh();
  std::vector<Walker> walkers = MakeWalkers(mesh);
  int64_t stopped = 0;
  for (auto _ : state) {
    for (Walker& w : walkers) {
      const Vec3 move = Move(w);
      const Vec3 end = w.position + move;
      int tri = w.tri;
      float reached = 1.0f, from = 0.0f;
      bool inside = false;
      for (int step = 0; step < 5 && !inside; ++step) {
        if (Inside2D(mesh, tri, end.x, end.z)) {
          inside = true;
          break;
        }
        float at = 0;
        const int e = ExitEdge(mesh, tri, w.position.x, w.position.z, move.x, move.z, from, at);
        const int next = e >= 0 ? mesh.GetTri(tri).miNeighbors[e] : -1;
        if (next < 0 || mesh.IsVerticalTri(next)) {
          reached = e >= 0 ? at : from; // a wall or the border
          break;
        }
        tri = next;
        from = at;
      }
      if (!inside && reached == 1.0f)
        reached = from; // the step budget ran out
      stopped += inside ? 0 : 1;
      w.position = w.position + move * reached;
      w.tri = tri;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWalkers);
  state.counters["stopped/frame"] = double(stopped) / double(state.iterations());
}
BENCHMARK(NavWalkBaseline);

// One FindTri that scans the whole mesh (the point lies outside it).
void NavFindTri(benchmark::State& state) {
  const NavMeshData& mesh = Mesh();
  Vec3 p(-5, 0, -5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(mesh.FindTri(p));
  }
  state.counters["triangles"] = mesh.GetNumTris();
}
BENCHMARK(NavFindTri);

} // namespace

BENCHMARK_MAIN();
