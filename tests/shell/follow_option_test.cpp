// The game application's "-never_follow" option reaches the follow
// controllable: while the application is current with the option on, a
// follower leaves its motive alone.
#include "common/application/tolvapplication.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/SimpleMovable.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Vec3 = vix::TVector3<float>;

// Both settings run through the same steps, so the pass with the option off proves that the
// follower would have changed its motive had the option not held it back.
TEST(FollowOption, TheApplicationsNeverFollowOptionStopsFollowers) {
  for (bool never : {true, false}) {
    tolv::TolvApplication app;
    char option[] = "-never_follow";
    char value[] = "true";
    char* argv[] = {option, value};
    // The arguments hold just the option and its value, with no program name in front. The second
    // pass hands over no arguments at all and so checks the default.
    app.Init(never ? 2 : 0, never ? argv : nullptr);
    // The context stack outlives this test, while app ends with each pass of the loop. The
    // previous application is kept here and put back below, or the stack would go on pointing at a
    // destroyed object.
    vix::Application* previous = vix::AppContextStack::GetRef().GetCurrentApplication();
    vix::AppContextStack::GetRef().SetCurrentApplication(&app);

    vix::ent::SceneInst scene;
    vix::ent::EntData followerDescription, leaderDescription;
    followerDescription.SetName("tobble");
    leaderDescription.SetName("grix");
    auto follower = std::make_unique<vix::ent::Entity>(&followerDescription, &scene);
    auto leader = std::make_unique<vix::ent::Entity>(&leaderDescription, &scene);
    tolv::ent::SimpleMovableData movableData;
    tolv::ent::FollowControllableData followData;
    auto* movable = static_cast<tolv::ent::SimpleMovableInst*>(movableData.CreateComponent(follower.get()));
    auto* follow = static_cast<tolv::ent::FollowControllableInst*>(followData.CreateComponent(follower.get()));
    follower->GetComponents().AddComponent(movable);
    follower->GetComponents().AddComponent(follow);
    // The leader stands 700 units along x, away from where the follower is left.
    leader->GetDagNode().GetTransformNode().GetTransform()->SetPosition(Vec3(700, 0, 0));

    // The motive starts with three different non-zero numbers, so an untouched motive cannot be
    // mistaken for one that was zeroed.
    movable->SetMotive(Vec3(1, 2, 3));
    follow->SetFollowedEntity(leader.get());
    follow->Update(&scene, 0.1f);
    // Following, with no ground speeds, the motive drops to a standstill.
    EXPECT_EQ(movable->GetMotive(), never ? Vec3(1, 2, 3) : Vec3(0, 0, 0)) << never;

    vix::AppContextStack::GetRef().SetCurrentApplication(previous);
  }
}

} // namespace
