// Moving entities: 1,000, 10,000 and 100,000 characters (the benchmark's
// argument) with a simple movable and a navigatable
// on a grid mesh of 992 triangles (400 cells ten wide, 24 raised by 2), each
// motive turning a little every frame; a frame sets the motives and updates
// the "physics" and then the "navigate" family lists of the scene, through the
// scene's own walk over a family's list. The world
// controller's conveyor is on (at zero velocity), so grounded walkers take
// the conveyor path too.
//
// Baseline in the same run: a plain loop over arrays of the same states doing
// the same integration, calling NavMeshData::Walk directly and writing the
// same transforms, with no entity, scene or component in between. A third
// benchmark times only the per-frame lookups the navigatables make: the
// "world" entity's world controller and each entity's simple movable, as
// they keep them. Every benchmark reports "per_entity", so that the three sizes
// show the growth of the cost per walker.
#include "common/archetypes/WorldController.h"
#include "common/components/collide/Navigatable.h"
#include "common/components/control/SimpleMovable.h"
#include "common/triggers/world_classes.h"
#include "nav_grid.h"
#include "per_entity.h"
#include "pkg/ent/componentref.h"
#include "pkg/ent/modelarchetype.h"
#include "pkg/ent/scene.h"
#include "pkg/ent/updatelist.h"
#include "vix/math/transform.h"
#include "vix/rtti/Class.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using tolv::ent::MotionPair;
using tolv::ent::NavMeshData;
using tolv::ent::NavWalkState;
using Vec3 = vix::TVector3<float>;

constexpr float kDt = 1.0f / 30.0f;
constexpr float kTurn = 0.05f; // radians a frame
using vixbench::Random15;

// The mesh file, written once (the classes initialised first) and removed
// when the program ends.
const std::string& MeshFile() {
  struct File {
    std::string path;
    ~File() { std::filesystem::remove(path); }
  };
  static const File sFile = [] {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    return File{vixbench::WriteGridFile("bench_motion_update")};
  }();
  return sFile.path;
}

// Start positions, headings and speeds (units a second), the same for both
// forms; every walker circles 25 to 55 units across, inside the mesh.
struct Start {
  Vec3 position;
  float heading;
  float speed;
};

std::vector<Start> Starts(int entities) {
  Random15 rnd;
  std::vector<Start> starts;
  for (int i = 0; i < entities; ++i)
    starts.push_back({Vec3(rnd.Next(30, 170), 0, rnd.Next(30, 170)), rnd.Next(0, 6.2831853f), rnd.Next(20, 40)});
  return starts;
}

Vec3 Motive(float heading, float speed) { return Vec3(std::sin(heading) * speed, 0, std::cos(heading) * speed); }

// The scene: "world" (mesh, controller) and the characters.
struct MotionScene {
  vix::ent::SceneData data;
  std::unique_ptr<vix::ent::SceneInst> scene;
  std::vector<tolv::ent::SimpleMovableInst*> movables;
  std::vector<Start> starts;

  explicit MotionScene(int entities) : starts(Starts(entities)) {
    auto* world_kind = new vix::ent::ModelArchetype();
    world_kind->SetName("world_kind");
    auto* mesh = new NavMeshData();
    mesh->SetMeshFile(vix::file::Path(MeshFile().c_str()));
    if (!mesh->Load())
      vixbench::StopUnloaded(MeshFile());
    world_kind->GetComponentDataTable().AddComponent(mesh);
    world_kind->GetComponentDataTable().AddComponent(new tolv::WorldControllerData());
    data.AddSceneObject(world_kind);
    auto* world = new vix::ent::EntData();
    world->SetName("world");
    world->SetArchetype(world_kind);
    data.AddSceneObject(world);

    auto* kind = new vix::ent::ModelArchetype();
    kind->SetName("walker_kind");
    kind->GetComponentDataTable().AddComponent(new tolv::ent::SimpleMovableData());
    kind->GetComponentDataTable().AddComponent(new tolv::ent::NavigatableData());
    data.AddSceneObject(kind);
    for (int i = 0; i < entities; ++i) {
      auto* walker = new vix::ent::EntData();
      walker->SetName(("walker" + std::to_string(i)).c_str());
      walker->SetArchetype(kind);
      vix::TMatrix4<float> start;
      start.SetTranslation(starts[size_t(i)].position);
      walker->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(start);
      data.AddSceneObject(walker);
    }
    data.SetSceneResolved();
    scene = std::make_unique<vix::ent::SceneInst>(&data);
    scene->SetMode(2);
    scene->mfDeltaTime = kDt;
    for (int i = 0; i < entities; ++i)
      movables.push_back(scene->FindTypedEntityComponent<tolv::ent::SimpleMovableInst>(
          ("walker" + std::to_string(i)).c_str()));
  }
  ~MotionScene() { scene.reset(); }
};

void MotionUpdateScene(benchmark::State& state) {
  const int entities = int(state.range(0));
  MotionScene world(entities);
  const auto& physics = world.scene->GetFamilyComponents(vix::AddPooledString("physics"));
  const auto& navigate = world.scene->GetFamilyComponents(vix::AddPooledString("navigate"));
  if (physics.size() != size_t(entities) || navigate.size() != size_t(entities))
    std::abort();
  std::vector<Start> walkers = world.starts;
  for (auto _ : state) {
    for (size_t i = 0; i < walkers.size(); ++i) {
      walkers[i].heading += kTurn;
      world.movables[i]->SetMotive(Motive(walkers[i].heading, walkers[i].speed));
    }
    vix::ent::UpdateEach(world.scene.get(), physics);
    vix::ent::UpdateEach(world.scene.get(), navigate);
    benchmark::ClobberMemory();
  }
  vixbench::ReportPerEntity(state, entities);
}

// The same states in plain arrays.
struct Plain {
  Vec3 previous;
  MotionPair<Vec3> linear;
  MotionPair<float> angular;
  Vec3 motive, push;
  bool motiveOn = true, momentum = false, pushOn = false, gravity = false, clamp = true;
  NavWalkState walk;
  vix::Transform3DMatrix transform;
};

void MotionUpdateBaseline(benchmark::State& state) {
  const int entities = int(state.range(0));
  NavMeshData mesh;
  mesh.SetMeshFile(vix::file::Path(MeshFile().c_str()));
  if (!mesh.Load())
    vixbench::StopUnloaded(MeshFile());
  tolv::WorldControllerData controllerData;
  tolv::WorldControllerInst controller(&controllerData, nullptr);
  std::vector<Start> walkers = Starts(entities);
  std::vector<Plain> plain(walkers.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    Plain& p = plain[i];
    Vec3 at = walkers[i].position;
    p.walk.miTriangle = mesh.FindTri(at);
    at -= mesh.GetTriNormal(p.walk.miTriangle) * mesh.DistanceToTriPlane(p.walk.miTriangle, at);
    p.linear.SetValue(at);
    p.previous = at;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < walkers.size(); ++i) {
      walkers[i].heading += kTurn;
      plain[i].motive = Motive(walkers[i].heading, walkers[i].speed);
    }
    for (Plain& p : plain) {
      p.previous = p.linear.value;
      p.linear.Integrate(kDt, p.push);
      p.push = Vec3();
      p.angular.Integrate(kDt, 0.0f);
      if (!p.momentum) {
        p.angular.back = p.angular.value;
        p.linear.back = p.linear.value;
      }
      if (p.motiveOn && p.motive.MagSquared() > 0.0f)
        p.linear.SetVelocity(Vec3(p.motive.x, p.linear.GetVelocity().y, p.motive.z));
      if (p.gravity)
        p.linear.back.y -= float(double(kDt) * -980.0);
    }
    for (Plain& p : plain) {
      const int tri = p.walk.miTriangle;
      Vec3 from = p.previous;
      const float d = mesh.DistanceToTriPlane(tri, from);
      if (!p.clamp && d < -0.1f)
        from += mesh.GetTriNormal(tri) * (10.0f - d);
      p.walk.mPosition = from;
      p.walk.mDisplacement = p.linear.value - from;
      p.walk.mfStepBudget = 10.0f;
      p.walk.mbGrounded = p.clamp;
      mesh.Walk(p.walk);
      benchmark::DoNotOptimize(p.walk.mbGrounded != p.clamp || p.walk.mbHitWall);
      if (p.walk.mbGrounded && controller.IsConveyorEnabled()) {
        const auto& conveyor = controllerData.GetConveyorVelocity();
        p.linear.AddImpulse(Vec3(conveyor.x, 0.0f, conveyor.y));
      }
      p.linear.SetValue(p.walk.mPosition);
      p.transform.SetPosition(p.linear.value);
      vix::TMatrix4<float> rotation;
      rotation.SetToIdentity();
      rotation.RotateY(p.angular.value * 0.017453f);
      vix::TQuaternion<float> q;
      q.FromMatrix(rotation);
      p.transform.SetRotation(q);
    }
    benchmark::ClobberMemory();
  }
  vixbench::ReportPerEntity(state, entities);
}

// Only what the navigatables look up each frame, as they keep it: the
// "world" entity's world controller and their own entity's simple movable,
// each found once and then checked against the scene's composition count and
// the entity's table size.
void MotionUpdateLookups(benchmark::State& state) {
  const int entities = int(state.range(0));
  MotionScene world(entities);
  const auto& navigate = world.scene->GetFamilyComponents(vix::AddPooledString("navigate"));
  struct Kept {
    vix::ent::SceneComponentRef<const tolv::WorldControllerInst> controller{"world"};
    vix::ent::EntityComponentRef<tolv::ent::SimpleMovableInst> movable;
  };
  std::vector<Kept> kept(navigate.size());
  for (auto _ : state) {
    for (size_t i = 0; i < navigate.size(); ++i) {
      benchmark::DoNotOptimize(kept[i].controller.Find(world.scene.get()));
      benchmark::DoNotOptimize(kept[i].movable.Get(navigate[i]->GetEntity()));
    }
    benchmark::ClobberMemory();
  }
  vixbench::ReportPerEntity(state, entities);
}

BENCHMARK(MotionUpdateScene)->Apply(vixbench::EntitySizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(MotionUpdateBaseline)->Apply(vixbench::EntitySizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(MotionUpdateLookups)->Apply(vixbench::EntitySizes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
