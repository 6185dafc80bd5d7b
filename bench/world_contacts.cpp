// The world controller's update over 64 non-prop and 64 prop capsules in
// view (radius 20, height 100), each entity with a simple movable whose
// push-out is on; every fifth non-prop stands 25 from its prop, so about a
// fifth of the capsules touch. The camera's lists are built once, inside a
// pushed temporary state, and the world controller's update runs against
// them: the contact pairs, the records and their bookkeeping, the body
// push-outs. Baseline: a plain loop over arrays doing the same capsule tests
// (horizontal reach, the two sphere cases) and push-out sums.
#include "common/archetypes/GameArchetypes.h"
#include "common/archetypes/PropArchetype.h"
#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/SimpleMovable.h"
#include "common/triggers/world_classes.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/modelcomponent.h"
#include "pkg/ent/scene.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/math/transform.h"
#include "vix/mem/memmanager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Vec3 = vix::TVector3<float>;

constexpr int kPerList = 64;
constexpr float kRadius = 20.0f;
constexpr float kHeight = 100.0f;

// Fills the camera's projection and view matrices with the matrix class's own maths, so the
// world's camera can be given a target that has no graphics device behind it.
class BenchTarget final : public vix::lev2::GfxTargetDummy {
public:
  void Persp(vix::TMatrix4<float>& out, float fovy, float aspect, float fnear, float ffar) override {
    out.Perspective(fovy, aspect, fnear, ffar);
  }
  void LookAt(vix::TMatrix4<float>& out, const Vec3& eye, const Vec3& target, const Vec3& up) override {
    out.LookAt(eye, target, up);
  }
};

// Non-prop i on an 8 x 8 grid 120 apart in front of the eye; its prop 60
// off on both axes, or 25 along x for every fifth.
Vec3 NonProp(int i) { return Vec3(float(i % 8) * 120.0f - 420.0f, 0.0f, 1500.0f + float(i / 8) * 120.0f); }
// With two radii of 20 a pair touches below 40. The near props, at 25, overlap by 15; the others
// are about 84.9 from the nearest non-props, and non-props are 120 from each other. For i from 0
// to 63 that leaves 13 touching pairs (0, 5, ... 60).
Vec3 Prop(int i) { return NonProp(i) + (i % 5 == 0 ? Vec3(25.0f, 0.0f, 0.0f) : Vec3(60.0f, 0.0f, 60.0f)); }

struct World {
  World() {
    vix::rtti::Class::InitializeClasses();
    tolv::LinkWorldClasses();
    tolv::LinkArchetypeClasses();
    // Run again after the two link calls, so that classes they bring in are initialised before any
    // component is created.
    vix::rtti::Class::InitializeClasses();
    target.SetSize(0, 0, 640, 480);
    model.SetBounds(Vec3(0, 0, 0), Vec3(2.0f * kRadius, 0.0f, 0.0f));
    modelData.SetModel(&model);
    auto* capsule = new tolv::ent::Capsule;
    capsule->mfRadius = kRadius;
    capsule->mfHeight = kHeight;
    collision.AddPrimitive(vix::AddPooledString("body"), capsule);
    movableData.mbDefaultPushOut = true;

    worldEntity = Make("world", Vec3(0, 0, 0), nullptr);
    camera = static_cast<tolv::ent::CameraComponentInst*>(cameraData.CreateComponent(worldEntity));
    worldEntity->GetComponents().AddComponent(camera);
    camera->mEye = Vec3(0, 0, 0);
    camera->mTarget = Vec3(0, 0, 100);
    camera->GetCameraData().SetGfxTarget(&target);
    controller = static_cast<tolv::WorldControllerInst*>(controllerData.CreateComponent(worldEntity));
    worldEntity->GetComponents().AddComponent(controller);
    // Activated only once both the camera and the controller are attached; the things below follow
    // the same order.
    scene.ActivateEntity(worldEntity);
    // The first 64 are the non-props, with no archetype; the next 64 carry the prop archetype.
    // Index 69, for example, is prop 5 and stands beside non-prop 5. All of them share the same
    // model, collision and movable data.
    for (int i = 0; i < 2 * kPerList; ++i) {
      const bool prop = i >= kPerList;
      vix::ent::Entity* entity = Make("thing", prop ? Prop(i - kPerList) : NonProp(i), prop ? &propArchetype : nullptr);
      entity->GetComponents().AddComponent(modelData.CreateComponent(entity));
      entity->GetComponents().AddComponent(collision.CreateComponent(entity));
      auto* movable = static_cast<tolv::ent::SimpleMovableInst*>(movableData.CreateComponent(entity));
      entity->GetComponents().AddComponent(movable);
      movable->SetPushOut(true);
      scene.ActivateEntity(entity);
    }
  }
  // The entities go first, while the scene, the component data and the descriptions they were
  // built from still exist.
  ~World() { entities.clear(); }

  // Builds an entity at a position but leaves adding components and activating it to the caller.
  // The entity gets a bare pointer to its description, so both are kept in the world's vectors; as
  // those hold unique_ptrs, growth does not move the objects and the returned pointer stays valid.
  vix::ent::Entity* Make(const char* name, const Vec3& position, vix::ent::Archetype* archetype) {
    auto description = std::make_unique<vix::ent::EntData>();
    description->SetName(name);
    description->SetArchetype(archetype);
    vix::TMatrix4<float> matrix;
    matrix.SetTranslation(position);
    description->GetDagNode().GetTransformNode().GetTransform()->SetMatrix(matrix);
    entities.push_back(std::make_unique<vix::ent::Entity>(description.get(), &scene));
    descriptions.push_back(std::move(description));
    return entities.back().get();
  }

  vix::ent::SceneInst scene;
  BenchTarget target;
  vix::lev2::XgmModel model;
  vix::ent::ModelComponentData modelData;
  tolv::ent::DynamicCollisionData collision;
  tolv::ent::SimpleMovableData movableData;
  tolv::ent::CameraComponentData cameraData;
  tolv::WorldControllerData controllerData;
  tolv::PropArchetype propArchetype;
  std::vector<std::unique_ptr<vix::ent::EntData>> descriptions;
  std::vector<std::unique_ptr<vix::ent::Entity>> entities;
  vix::ent::Entity* worldEntity = nullptr;
  tolv::ent::CameraComponentInst* camera = nullptr;
  tolv::WorldControllerInst* controller = nullptr;
};

// The benchmark library may call a benchmark function several times while it settles the iteration
// count. Those calls share this world, so whatever an update leaves in it carries over.
World& TheWorld() {
  static World* sWorld = new World; // lives for the program
  return *sWorld;
}

void BM_WorldControllerUpdate(benchmark::State& state) {
  World& world = TheWorld();
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Pushed after TheWorld(), so that the world's lasting allocations are made outside the
  // temporary state and only the camera's lists fall inside it.
  memory->PushTemp(__FILE__, __LINE__);
  world.camera->DoUpdate(&world.scene);
  const size_t records = world.camera->GetCollisionRecords()->size();
  const size_t props = world.camera->GetPropCollisionRecords()->size();
  for (auto _ : state) {
    world.controller->DoUpdate(&world.scene);
    benchmark::DoNotOptimize(world.controller->GetContacts().size());
  }
  state.counters["records"] = double(records);
  state.counters["props"] = double(props);
  state.counters["contacts"] = double(world.controller->GetContacts().size());
  // The camera must forget its lists before the pop takes their memory, or it would keep pointers
  // into released storage. The counters above are read while the lists still exist.
  world.camera->ClearFrameLists();
  memory->PopTemp();
}
BENCHMARK(BM_WorldControllerUpdate)->Unit(benchmark::kMicrosecond);

// The same capsule tests and push-out sums over plain arrays.
struct PlainCapsule {
  Vec3 base;
  float radius;
  // Distance between the two sphere centres, not the full height: radius 20 and height 100 span
  // 140 from end to end.
  float height;
  Vec3 pushout;
};

// Answers the overlap as a vector from p towards q, or zero when the spheres are apart or just
// meet. For q 25 along x and r = 40, l is 25 and the result is (15, 0, 0).
Vec3 PlainSphere(const Vec3& p, const Vec3& q, float r) {
  const Vec3 v = q - p;
  const float squared = v.MagSquared();
  if (squared >= r * r)
    return Vec3(0, 0, 0);
  const float l = std::sqrt(squared);
  return v * (r - l) / l;
}

// The vector points from a to b. Horizontal reach is tested first, without a square root: 25 gives
// 625 against 1600 and goes on, while 60 on both axes gives 7200 and stops. The height difference
// then picks end spheres or the upright sides; as every capsule here stands at y = 0, the sides
// case is the one that runs.
Vec3 PlainContact(const PlainCapsule& a, const PlainCapsule& b) {
  const Vec3 d = b.base - a.base;
  const float r = a.radius + b.radius;
  const float h = d.x * d.x + d.z * d.z;
  if (h >= r * r)
    return Vec3(0, 0, 0);
  // b starts above a's upper centre, so a's top sphere meets b's bottom one. With b 110 higher and
  // 25 aside, the centres are about 26.9 apart and overlap by about 13.1.
  if (d.y > a.height)
    return PlainSphere(a.base + Vec3(0, a.height, 0), b.base, r);
  if (-d.y > b.height)
    return PlainSphere(a.base, b.base + Vec3(0, b.height, 0), r);
  const float m = std::sqrt(h);
  // No pair in this layout is closer than 25, so m is not zero here.
  return Vec3(d.x, 0, d.z) * (r - m) / m;
}

void BM_PlainLoopBaseline(benchmark::State& state) {
  std::vector<PlainCapsule> records, props;
  for (int i = 0; i < kPerList; ++i) {
    records.push_back(PlainCapsule{NonProp(i), kRadius, kHeight, Vec3()});
    props.push_back(PlainCapsule{Prop(i), kRadius, kHeight, Vec3()});
  }
  int touching = 0;
  for (auto _ : state) {
    // Reset for each iteration, so the counter reports one pass. The bases are not moved, so each
    // pass finds the same pairs, while the push-outs go on adding up.
    touching = 0;
    auto handle = [&](PlainCapsule& a, PlainCapsule& b) {
      const Vec3 v = PlainContact(a, b);
      // A zero vector is PlainContact's sign for no contact.
      if (v.x == 0 && v.y == 0 && v.z == 0)
        return;
      ++touching;
      // As v points from a to b, the opposite signs drive the two apart: an overlap of (15, 0, 0)
      // adds -75 along x to a and 75 to b.
      a.pushout += v * -5.0f;
      b.pushout += v * 5.0f;
    };
    // Each non-prop pair is tested once, 2016 in all, then each non-prop against each prop, 4096
    // more. Props are not tested against one another.
    for (size_t i = 0; i < records.size(); ++i)
      for (size_t j = i + 1; j < records.size(); ++j)
        handle(records[i], records[j]);
    for (PlainCapsule& a : records)
      for (PlainCapsule& b : props)
        handle(a, b);
    benchmark::DoNotOptimize(records.data());
    benchmark::DoNotOptimize(props.data());
  }
  state.counters["contacts"] = double(touching);
}
BENCHMARK(BM_PlainLoopBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
