// Navigation-mesh walking: 1,000 grounded walkers on a grid mesh of 992
// triangles (400 cells ten wide, 24 of them raised by 2 with the walls
// around them), each walking per frame a displacement that crosses one to
// three triangles. Baseline in the same run: a plain loop that tests each
// walker's end point against its start triangle and that triangle's three
// neighbours with a 2D barycentric test. Also one FindTri over the whole mesh.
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
    const std::string path = vixbench::WriteGridFile("bench_nav_walk.nav");
    auto mesh = std::make_unique<NavMeshData>();
    mesh->SetMeshFile(vix::file::Path(path.c_str()));
    if (!mesh->Load())
      std::abort();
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

void NavWalkBaseline(benchmark::State& state) {
  const NavMeshData& mesh = Mesh();
  std::vector<Walker> walkers = MakeWalkers(mesh);
  for (auto _ : state) {
    for (Walker& w : walkers) {
      const Vec3 end = w.position + Move(w);
      int found = Inside2D(mesh, w.tri, end.x, end.z) ? w.tri : -1;
      for (int e = 0; e < 3 && found < 0; ++e) {
        const int n = mesh.GetTri(w.tri).miNeighbors[e];
        if (n >= 0 && Inside2D(mesh, n, end.x, end.z))
          found = n;
      }
      if (found >= 0 && !mesh.IsVerticalTri(found)) {
        w.position = end;
        w.tri = found;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWalkers);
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
