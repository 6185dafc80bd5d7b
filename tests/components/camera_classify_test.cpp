// The camera component's frame: the camera data it publishes and the five
// containers it sorts the active entities into, each frame inside a pushed
// temporary state.
#include "camera_fixtures.h"
#include "common/components/audio/AudioStream.h"
#include "common/components/control/TimerControllable.h"
#include "component_harness.h"
#include "pkg/ent/archetypeasset.h"
#include "vix/mem/memmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace cameratest {
// Derives from the prop archetype without being one.
class DerivedPropArchetype : public vix::rtti::RTTI<DerivedPropArchetype, tolv::PropArchetype> {};
} // namespace cameratest

// The macro stands at global scope with the qualified class name, so cameratest closes before it
// and opens again after it.
VIX_RTTI_IMPLEMENT(cameratest::DerivedPropArchetype, "CameraTestDerivedPropArchetype");

namespace cameratest {
namespace {

using comptest::P;
using tolv::ent::CameraComponentInst;

// One probe entity with an audio component and, unless mModel is kNoModel, a
// model component whose model has the bounding sphere (mCentre, mRadius).
struct VisibilityCase {
  const char* mName;
  Vec3 mPosition;
  // Degrees about the y axis, as Place takes them; 180 flips the sign of a sphere centre's z.
  float mTurn;
  float mScale;
  int mModel; // kNoModel, kNoModelInst, kBounded, kAlwaysVisible
  Vec3 mCentre;
  float mRadius;
  bool mVisible;
  bool mFar;
};

constexpr int kNoModel = 0;
// The component exists but its data has no model: the test passes radius 0, for which AddModel
// skips SetModel.
constexpr int kNoModelInst = 1;
constexpr int kBounded = 2;
constexpr int kAlwaysVisible = 3;

class CameraVisibility : public ::testing::TestWithParam<VisibilityCase> {};

// The temporary state is declared first, so it is pushed before Update fills the containers and
// popped only after the world whose camera points to them is gone.
TEST_P(CameraVisibility, ProbeGoesToItsContainers) {
  const VisibilityCase& row = GetParam();
  TemporaryState frame;
  CameraWorld world;
  tolv::ent::AudioStreamComponentData audio;
  vix::ent::Entity& probe = world.Add("probe", Place(row.mPosition, row.mTurn, row.mScale));
  world.AddComponent<vix::ent::ComponentInst>(probe, audio);
  if (row.mModel != kNoModel)
    world.AddModel(probe, row.mCentre, row.mModel == kNoModelInst ? 0.0f : row.mRadius,
                   row.mModel == kAlwaysVisible);
  world.Update();

  // A model component without a model still puts the probe in the drawable family but adds nothing
  // to the visible drawables, so kNoModelInst expects "drawable:probe" together with an empty
  // drawables text.
  const bool drawn = row.mModel == kBounded || row.mModel == kAlwaysVisible;
  if (row.mVisible) {
    EXPECT_EQ(world.Families(), row.mModel == kNoModel ? "audio:probe;frustum:world;"
                                                        : "audio:probe;drawable:probe;frustum:world;");
    EXPECT_EQ(world.Drawables(), drawn ? "probe" : "");
  } else {
    // A culled probe drops out of its audio family too, not only the drawable one; the world
    // entity has no model to be culled by and stays.
    EXPECT_EQ(world.Families(), "frustum:world;");
    EXPECT_EQ(world.Drawables(), "");
  }
  // The far list goes by distance, not by visibility, so one check serves both branches: the
  // culled probe at z = -5000 is listed, the visible one at 4000 is not.
  EXPECT_EQ(world.FarAudio(), row.mFar ? "probe" : "");
}

const Vec3 kZero(0.0f, 0.0f, 0.0f);

// The eye is at the origin looking along +z, so z is the distance for probes on the axis: 4000 is
// not yet far, 4000.5 is, and 30000 also lies past the far plane at 25000. At z = 100 the view
// spans about 93 units to each side, so x = 3000 is out. A turn of 180 takes the centre to -200 +
// 400 = 200, a scale of 3 to -200 + 600 = 400. With radius 10 the last probe ends at -40; a scaled
// radius of 100 would reach 50.
INSTANTIATE_TEST_SUITE_P(
    Camera, CameraVisibility,
    ::testing::Values(
        VisibilityCase{"NoModelBehind", Vec3(0, 0, -1000), 0, 1, kNoModel, kZero, 0, true, false},
        VisibilityCase{"ModelWithoutModelBehind", Vec3(0, 0, -1000), 0, 1, kNoModelInst, kZero, 0, true, false},
        VisibilityCase{"AlwaysVisibleBehind", Vec3(0, 0, -1000), 0, 1, kAlwaysVisible, kZero, 10, true, false},
        VisibilityCase{"Behind", Vec3(0, 0, -1000), 0, 1, kBounded, kZero, 10, false, false},
        VisibilityCase{"InFront", Vec3(0, 0, 1000), 0, 1, kBounded, kZero, 10, true, false},
        VisibilityCase{"ExactlyAtTheFarDistance", Vec3(0, 0, 4000), 0, 1, kBounded, kZero, 10, true, false},
        VisibilityCase{"JustBeyondTheFarDistance", Vec3(0, 0, 4000.5f), 0, 1, kBounded, kZero, 10, true, true},
        VisibilityCase{"FarBehindKeepsOnlyItsAudio", Vec3(0, 0, -5000), 0, 1, kBounded, kZero, 10, false, true},
        VisibilityCase{"BeyondTheFarPlane", Vec3(0, 0, 30000), 0, 1, kBounded, kZero, 10, false, true},
        VisibilityCase{"SidewaysOutOfView", Vec3(3000, 0, 100), 0, 1, kBounded, kZero, 10, false, false},
        // The sphere's centre goes through the turn and scale of the entity.
        VisibilityCase{"CentreTurnedIntoView", Vec3(0, 0, -200), 180, 1, kBounded, Vec3(0, 0, -400), 10, true, false},
        VisibilityCase{"CentreScaledIntoView", Vec3(0, 0, -200), 0, 3, kBounded, Vec3(0, 0, 200), 10, true, false},
        // Its radius does not: scaled, it would reach past the near plane.
        VisibilityCase{"RadiusUnscaled", Vec3(0, 0, -50), 0, 10, kBounded, kZero, 10, false, false}),
    [](const auto& info) { return std::string(info.param.mName); });

// Before any drawing target is attached, the camera data keeps its identity
// matrices, whose frustum holds no sphere: only entities that are always
// visible count in the scene's first frame.
TEST(CameraFrame, TheFirstFrameCullsAgainstTheIdentityFrustum) {
  TemporaryState frame;
  CameraWorld world(/*attachTarget=*/false);
  // This sphere stays out of both frames, the second time because it ends at 0.5 + 0.1 = 0.6,
  // short of the near plane at 1.
  vix::ent::Entity& near = world.Add("near", Place(Vec3(0, 0, 0.5f)));
  world.AddModel(near, kZero, 0.1f);
  vix::ent::Entity& ahead = world.Add("ahead", Place(Vec3(0, 0, 1000)));
  world.AddModel(ahead, kZero, 10.0f);
  vix::ent::Entity& sky = world.Add("sky", Place(Vec3(0, 0, 1000)));
  world.AddModel(sky, kZero, 10.0f, /*alwaysVisible=*/true);
  world.Update();
  EXPECT_EQ(world.Camera().GetCameraData().GetVMatrix(), Mat4());
  EXPECT_EQ(world.Camera().GetCameraData().GetPMatrix(), Mat4());
  EXPECT_EQ(world.Drawables(), "sky");

  vixtest::TestCameraTarget target;
  target.SetSize(0, 0, 640, 480);
  world.Camera().GetCameraData().SetGfxTarget(&target);
  // A second update in the same temporary state builds the containers anew, so sky is listed once
  // and not twice.
  world.Update();
  EXPECT_EQ(world.Drawables(), "ahead sky");
}

// A child entity is culled where its parent's world matrix takes it, frame
// by frame as the parent moves.
TEST(CameraFrame, AChildIsCulledWhereItsParentPutsIt) {
  CameraWorld world;
  vix::ent::Entity& carrier = world.Add("carrier", Place(Vec3(0, 0, 2000)));
  vix::ent::Entity& rider = world.Add("rider", Place(Vec3(0, 0, -1000)));
  // From here on the rider's own placement is relative: its world z is the carrier's minus 1000,
  // which gives 1000, -3000 and 500 over the three frames. The carrier has no model and so does
  // not show among the drawables.
  rider.GetDagNode().GetTransformNode().SetParentLink(&carrier.GetDagNode().GetTransformNode());
  world.AddModel(rider, kZero, 10.0f);
  vix::ent::Entity& walker = world.Add("walker", Place(Vec3(0, 0, 500)));
  world.AddModel(walker, kZero, 10.0f);
  const struct {
    float mCarrierZ;
    const char* mDrawables;
  } frames[] = {{2000, "rider walker"}, {-2000, "walker"}, {1500, "rider walker"}};
  for (const auto& frame : frames) {
    // The world outlives the frames in this test, so each pass pushes a temporary state of its
    // own.
    TemporaryState state;
    // Only the carrier's matrix is written and nothing tells the rider, so the update has to work
    // out the rider's world matrix again in each frame.
    carrier.GetDagNode().GetTransformNode().GetTransform()->SetMatrix(Place(Vec3(0, 0, frame.mCarrierZ)));
    world.Update();
    EXPECT_EQ(world.Drawables(), frame.mDrawables) << frame.mCarrierZ;
    // The containers live in the temporary state that the end of this pass pops, so the camera has
    // to drop its pointers to them first.
    world.Camera().ClearFrameLists();
  }
}

TEST(CameraFrame, CameraDataIsPublishedAsGame) {
  TemporaryState frame;
  CameraWorld world;
  // The view is set on the component, not on the camera data; the update carries it over.
  world.Camera().mEye = Vec3(1, 2, 3);
  world.Camera().mTarget = Vec3(4, 5, 6);
  world.Camera().mUp = Vec3(0, 0, 1);
  world.Update();
  const auto& data = world.Camera().GetCameraData();
  // Compared by address: the scene's named object is the component's own camera data, not a copy
  // of it.
  EXPECT_EQ(world.Scene().FindNamedObject(P("game")), &data);
  EXPECT_EQ(data.GetEye(), Vec3(1, 2, 3));
  EXPECT_EQ(data.GetTarget(), Vec3(4, 5, 6));
  EXPECT_EQ(data.GetUp(), Vec3(0, 0, 1));
  // The culling cases count on this near plane and on the far plane below: changing either one
  // moves the limits that their positions were chosen around.
  EXPECT_EQ(data.GetNear(), 1.0f);
  EXPECT_EQ(data.GetFar(), 25000.0f);
  EXPECT_EQ(data.GetFovY(), 70.0f);
}

TEST(CameraFrame, FamiliesFollowTheirNamesAndEntitiesTheirActivation) {
  TemporaryState frame;
  CameraWorld world;
  tolv::ent::AudioStreamComponentData audio;
  tolv::ent::TimerControllableData timer;
  std::unique_ptr<tolv::ent::HudComponentData> hud = MakeHudData();
  // Added first but named "second", so the audio list can tell activation order from name order.
  vix::ent::Entity& second = world.Add("second", Place(Vec3(0, 0, 100)));
  world.AddComponent<vix::ent::ComponentInst>(second, timer);
  world.AddComponent<vix::ent::ComponentInst>(second, audio);
  vix::ent::Entity& first = world.Add("first", Place(Vec3(0, 0, 200)));
  world.AddComponent<vix::ent::ComponentInst>(first, *hud);
  world.AddComponent<vix::ent::ComponentInst>(first, audio);
  world.Update();
  // Families come in name order, whatever the order of the components: "second" got its timer
  // before its audio. An entity stands under each family it has a component of, so both entities
  // appear twice.
  EXPECT_EQ(world.Families(), "animate:first;audio:second first;control:second;frustum:world;");
  // A family without components gets no entry in the map, rather than an empty list.
  EXPECT_EQ(world.Camera().GetFamilyLists()->count(P("light")), 0u);
}

// The camera keeps a copy of the active entities from frame to frame: each
// activation or deactivation between two frames shows in the next one.
TEST(CameraFrame, EveryActivationChangeShowsInTheNextFrame) {
  CameraWorld world;
  tolv::ent::TimerControllableData timer;
  vix::ent::Entity& a = world.Add("a", Place(Vec3(0, 0, 100)));
  world.AddComponent<vix::ent::ComponentInst>(a, timer);
  vix::ent::Entity& b = world.Add("b", Place(Vec3(0, 0, 200)));
  world.AddComponent<vix::ent::ComponentInst>(b, timer);
  // Each step starts from the scene the step before it left, so the texts hold only in this order.
  // The second step changes nothing and must give the same result from the kept copy. An entity
  // that comes back goes to the end: "a b", then "b", then "b a".
  struct Step {
    std::function<void()> change;
    const char* families;
  } steps[] = {
      {[] {}, "control:a b;frustum:world;"},
      {[] {}, "control:a b;frustum:world;"},
      {[&] { world.Scene().DeactivateEntity(&a); }, "control:b;frustum:world;"},
      {[&] { world.Scene().ActivateEntity(&a); }, "control:b a;frustum:world;"},
      {[&] {
         // A deactivation by way of the queue has to reach the kept copy just as the direct call
         // does.
         world.Scene().QueueDeactivateEntity(&b);
         world.Scene().ProcessQueuedDeactivations();
       },
       "control:a;frustum:world;"},
      {[&] {
         // Add only creates c; the Activate call inside world.Update activates it just before the
         // camera runs.
         vix::ent::Entity& c = world.Add("c", Place(Vec3(0, 0, 300)));
         world.AddComponent<vix::ent::ComponentInst>(c, timer);
       },
       "control:a c;frustum:world;"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    TemporaryState frame;
    steps[i].change();
    world.Update();
    EXPECT_EQ(world.Families(), steps[i].families) << i;
    world.Camera().ClearFrameLists();
  }
}

TEST(CameraFrame, AnEmptySceneGivesFiveEmptyContainers) {
  TemporaryState frame;
  CameraWorld world;
  // Calls the camera directly, since CameraWorld::Update would first activate the world entity and
  // list it under "frustum".
  world.Camera().DoUpdate(&world.Scene()); // nothing activated, the world neither
  // The text helpers return a marker for a null container, so an empty text proves that the
  // container was made and holds nothing.
  EXPECT_EQ(world.Families(), "");
  EXPECT_EQ(world.Drawables(), "");
  EXPECT_EQ(world.FarAudio(), "");
  EXPECT_EQ(world.Records(false), "");
  EXPECT_EQ(world.Records(true), "");
}

// Collision records: enabled primitives of enabled components of visible
// entities, props (exactly the prop archetype, also through a reference)
// apart.
TEST(CameraFrame, CollisionRecordsSplitPropsFromOthers) {
  TemporaryState frame;
  CameraWorld world;
  tolv::ent::DynamicCollisionData collision;
  collision.AddPrimitive(P("body"), new tolv::ent::Capsule);
  // This primitive starts disabled and nothing enables it, so its name must be missing from both
  // record texts.
  auto* fist = new tolv::ent::Capsule;
  fist->mbDefaultEnabled = false;
  collision.AddPrimitive(P("fist"), fist);
  collision.AddPrimitive(P("head"), new tolv::ent::Capsule);

  tolv::PropArchetype prop;
  vix::ent::ArchetypeAsset asset;
  asset.SetArchetype(&prop);
  // The barrel reaches the prop archetype only through this reference and its asset, so the
  // reference has to be followed before the class is compared.
  vix::ent::ReferenceArchetype reference;
  reference.SetAsset(&asset);
  // A test by inheritance would count this one as a prop; the split goes by the exact class and
  // puts "fake" with the others.
  DerivedPropArchetype derived;

  // Each entity gets a model, without which it could not be culled, and shares the one collision
  // data. The returned instance lets the caller disable the component.
  auto add = [&](const char* name, vix::ent::Archetype* archetype, const Vec3& position) {
    vix::ent::Entity& entity = world.Add(name, Place(position), archetype);
    world.AddModel(entity, kZero, 10.0f);
    return world.AddComponent<tolv::ent::DynamicCollisionInst>(entity, collision);
  };
  add("hero", nullptr, Vec3(0, 0, 100));
  add("crate", &prop, Vec3(0, 0, 200));
  add("barrel", &reference, Vec3(0, 0, 300));
  add("fake", &derived, Vec3(0, 0, 400));
  // In view, but with its collision component disabled: it has drawables and no records.
  add("ghost", nullptr, Vec3(0, 0, 500))->Disable(P(""));
  // A prop with enabled primitives, but behind the eye, so it shows neither in the records nor in
  // the drawables.
  add("hidden", &prop, Vec3(0, 0, -500));
  world.Update();

  // Records come entity by entity in activation order and, within one entity, in the order of the
  // AddPrimitive calls.
  EXPECT_EQ(world.Records(false), "hero/body hero/head fake/body fake/head");
  EXPECT_EQ(world.Records(true), "crate/body crate/head barrel/body barrel/head");
  // Each visible entity's drawables, in its order: the model's, then the
  // collision component's own.
  EXPECT_EQ(world.Drawables(), "hero hero crate crate barrel barrel fake fake ghost ghost");
  // The first record is the hero's "body". It points to the primitive inside the shared data, not
  // to a copy, so that data must outlive the records.
  const auto& record = (*world.Camera().GetCollisionRecords())[0];
  EXPECT_EQ(record.mpPrimitive, collision.GetCollisionPrimitives()[0].second);
}

TEST(CameraFrame, ContainersComeFromTheFrameAndAreForgotten) {
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Temporary allocations move this end downwards: it must lie lower after the updates and be back
  // at exactly this value once the state is popped.
  const uintptr_t before = memory->GetFrameZone().TemporaryEnd();
  // Both worlds are built outside the temporary state, because their entities and components have
  // to outlive the pop.
  CameraWorld world;
  CameraWorld other;
  tolv::ent::DynamicCollisionData collision;
  collision.AddPrimitive(P("body"), new tolv::ent::Capsule);
  world.AddComponent<tolv::ent::DynamicCollisionInst>(world.Add("hero", Place(Vec3(0, 0, 100))), collision);
  {
    TemporaryState frame;
    world.Update();
    other.Update();
    EXPECT_LT(memory->GetFrameZone().TemporaryEnd(), before);
    const auto* records = world.Camera().GetCollisionRecords();
    // The hero has no model and so is not culled, and its single primitive makes one record. The
    // assertion ends the test here on any other size, before element 0 is read.
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&(*records)[0]) % alignof(tolv::ent::CameraCollisionRecord), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records) % alignof(CameraComponentInst::CollisionRecordList), 0u);

    // Every camera of the scene forgets its containers, not only the world's.
    vix::ent::SceneInst& scene = world.Scene();
    // The second camera shares the first one's component data. The world.Update below activates
    // "lens" but runs only the world's camera, so the second camera needs its own DoUpdate to have
    // containers to forget.
    auto* second = world.AddComponent<CameraComponentInst>(world.Add("lens", Mat4()),
                                                           *static_cast<const tolv::ent::CameraComponentData*>(
                                                               world.Camera().GetData()));
    world.Update();
    second->DoUpdate(&scene);
    ASSERT_NE(second->GetFamilyLists(), nullptr);
    // Takes the scene and no camera, so it has to find both cameras itself.
    CameraComponentInst::ClearSceneFrameLists(scene);
    for (CameraComponentInst* camera : {&world.Camera(), second}) {
      EXPECT_EQ(camera->GetFamilyLists(), nullptr);
      EXPECT_EQ(camera->GetVisibleDrawables(), nullptr);
      EXPECT_EQ(camera->GetFarAudioComponents(), nullptr);
      EXPECT_EQ(camera->GetCollisionRecords(), nullptr);
      EXPECT_EQ(camera->GetPropCollisionRecords(), nullptr);
    }
  }
  EXPECT_EQ(memory->GetFrameZone().TemporaryEnd(), before);
}

TEST(CameraFrame, ScriptFunctionsReadAndWriteTheView) {
  TemporaryState frame;
  CameraWorld world;
  CameraComponentInst& camera = world.Camera();
  // The script names differ from the fields: the Lookat pair works on mTarget and the UpVector
  // pair on mUp.
  EXPECT_EQ(comptest::FunctionNames(CameraComponentInst::GetClassStatic()),
            (std::vector<std::string>{"GetEye", "GetLookat", "GetUpVector", "SetEye", "SetLookat", "SetUpVector"}));
  // Arguments and results pass as texts: three numbers separated by spaces stand for one vector,
  // in both directions.
  comptest::CallFunction(&camera, "SetEye", {"1 2 3"});
  comptest::CallFunction(&camera, "SetLookat", {"4 5 6"});
  comptest::CallFunction(&camera, "SetUpVector", {"0 0 1"});
  EXPECT_EQ(camera.mEye, Vec3(1, 2, 3));
  EXPECT_EQ(camera.mTarget, Vec3(4, 5, 6));
  EXPECT_EQ(camera.mUp, Vec3(0, 0, 1));
  EXPECT_EQ(comptest::CallFunction(&camera, "GetEye", {}), "1 2 3");
  EXPECT_EQ(comptest::CallFunction(&camera, "GetLookat", {}), "4 5 6");
  EXPECT_EQ(comptest::CallFunction(&camera, "GetUpVector", {}), "0 0 1");

  tolv::ent::CameraComponentData data;
  vix::ent::Entity& fresh = world.Add("fresh", Mat4());
  auto* made = world.AddComponent<CameraComponentInst>(fresh, data);
  // These are the defaults of a new instance. CameraWorld overwrites the eye and target of its own
  // camera, so they show only on a fresh one.
  EXPECT_EQ(made->mEye, Vec3(0, 500, 500));
  EXPECT_EQ(made->mTarget, Vec3(0, 0, 0));
  EXPECT_EQ(made->mUp, Vec3(0, 1, 0));
  // No container exists before the first DoUpdate, so whoever reads one must allow for null.
  EXPECT_EQ(made->GetFamilyLists(), nullptr);
  // This family name is why the world entity stands under "frustum" in the family texts.
  EXPECT_EQ(data.GetFamily(), P("frustum"));
}

} // namespace
} // namespace cameratest
