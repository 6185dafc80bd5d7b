// The world controller's referee step: capsule contact vectors, contact
// records with their start and end events, body separation, the view
// confinement and the leash.
#include "world_scene.h"

#include "common/archetypes/PropArchetype.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/collide/DynamicCollision.h"
#include "common/components/control/FollowControllable.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/PlayerFollowVishack.h"
#include "common/components/control/SimpleMovable.h"

#include "vix/kernel/random.h"
#include "vix/math/frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace worldtest {
namespace {

using tolv::WorldControllerInst;
using tolv::ent::CameraCollisionRecord;
using tolv::ent::Capsule;
using tolv::ent::SimpleMovableInst;

// A collision primitive that is no capsule.
class OtherPrimitive : public vix::rtti::RTTI<OtherPrimitive, tolv::ent::CollisionPrimitive> {
public:
  static void Describe() {}
};

// The tests build their contact records by hand and give them straight to the controller, so no
// collision gathering takes part. What the controller did is then read from two places: the shared
// contact log, for start and end events, and the movables' push-out vectors, for separation,
// confinement and leash.
class WorldContacts : public ::testing::Test {
protected:
  // The log outlives a single test, so events left by an earlier one would appear in the next
  // string comparison.
  void SetUp() override { ContactLog().clear(); }

  // A prop entity at the position with a contact log.
  void Prop(const char* name, const Vec3& position) {
    // The ContactLogData component is what turns a prop's contact events into log text. The
    // archetype's name is derived from the entity's, so names must differ within one scene.
    mScene.Place(name,
                 mScene.AddArchetype(new tolv::PropArchetype(), (std::string("arch_") + name).c_str(),
                                     {new ContactLogData()}),
                 position);
  }
  const Capsule* MakeCapsule(float height, float radius, const Vec3& offset = Vec3()) {
    // Records keep a raw pointer to the capsule. A deque leaves its existing elements in place
    // when it grows at the end, so pointers handed out earlier stay valid; a vector could move
    // them.
    mCapsules.emplace_back();
    mCapsules.back().mfHeight = height;
    mCapsules.back().mfRadius = radius;
    mCapsules.back().mOffset = offset;
    return &mCapsules.back();
  }
  CameraCollisionRecord Record(const char* entity, const char* key, const Capsule* capsule) {
    // The entity is looked up by name in the running scene, so records are built after the scene
    // has started. The cast is needed because the record holds a pointer to a non-const primitive.
    return CameraCollisionRecord{mScene.Find(entity), P(key), const_cast<Capsule*>(capsule)};
  }
  // "a" and "b" 80 apart, and the world.
  void TwoPropsAndTheWorld() {
    Prop("a", Vec3());
    // With two capsules of radius 50 the reach is 100, so a distance of 80 leaves an overlap of 20
    // and the pair counts as touching.
    Prop("b", Vec3(80, 0, 0));
    mScene.AddWorld();
    mScene.Start();
  }
  // The four characters and the world, started from no controller.
  void FourPlayersStarted() {
    mScene.AddFourPlayers();
    mScene.AddWorld();
    // The count must be set before the level starts, because the controller's start-up reads it.
    // From 0, Grix receives pad 0 and the other three become his followers, which is why some
    // tests below clear the followed entity first.
    mScene.App().miNumControlledPlayers = 0;
    mScene.StartLevel();
  }
  // Nothing is checked here: the entity must exist, and a missing component comes back as null for
  // the caller to trip over.
  SimpleMovableInst* Movable(const char* name) { return mScene.Find(name)->GetTypedComponent<SimpleMovableInst>(); }

  WorldScene mScene;
  std::deque<Capsule> mCapsules;
};

void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// The contact vector points from A to B and its length is the depth of the overlap; a zero vector
// means no contact. A capsule stands on its entity's position plus its offset and reaches up by
// its height, so where the two height ranges overlap only the horizontal distance counts.
TEST_F(WorldContacts, CapsulePairsGiveTheOverlapFromAToB) {
  struct Case {
    const char* what;
    Vec3 b;            // position of B; A stands at the origin
    float heightA, radiusA, heightB, radiusB;
    Vec3 offsetB;
    Vec3 expected;
  };
  // Side by side, the radii add to 100 and the distance is 80, which leaves 20. With B's base at y
  // 150 and A's top at 100, the gap is (0, 50, 60), of length 78.1025, so the depth is 21.8975
  // along that direction. With B at y -150 its top lies at -50, and the gap from A's base is (60,
  // -50, 0), of the same length. The offset case puts B's base at 200 - 120 = 80.
  const Case cases[] = {
      {"side by side, overlapping by 20", Vec3(80, 0, 0), 100, 50, 100, 50, Vec3(), Vec3(20, 0, 0)},
      {"diagonal", Vec3(30, 0, 40), 100, 50, 100, 50, Vec3(), Vec3(30 * 50 / 50.f, 0, 40 * 50 / 50.f)},
      {"just apart", Vec3(100, 0, 0), 100, 50, 100, 50, Vec3(), Vec3()},
      {"B above A's top: sphere from A's top", Vec3(0, 150, 60), 100, 50, 100, 50, Vec3(),
       Vec3(0, 50 * (100 - 78.1025f) / 78.1025f, 60 * (100 - 78.1025f) / 78.1025f)},
      {"B above A's top, out of reach", Vec3(0, 300, 0), 100, 50, 100, 50, Vec3(), Vec3()},
      {"A above B's top: sphere to B's top", Vec3(60, -150, 0), 100, 50, 100, 50, Vec3(),
       Vec3(60 * (100 - 78.1025f) / 78.1025f, -50 * (100 - 78.1025f) / 78.1025f, 0)},
      {"offset moves B's base", Vec3(200, 0, 0), 100, 50, 100, 50, Vec3(-120, 0, 0), Vec3(20, 0, 0)},
      {"radii add", Vec3(0, 0, 100), 100, 70, 100, 40, Vec3(), Vec3(0, 0, 10)},
  };
  int n = 0;
  // The pairs are placed in one loop and measured in a second, because the entities have to be in
  // the scene before it starts. The A entities share the origin without harm, since the contact
  // function looks just at the two records it is given.
  for (const Case& c : cases) {
    const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
    Prop(a.c_str(), Vec3());
    Prop(b.c_str(), c.b);
    ++n;
  }
  mScene.Start();
  n = 0;
  for (const Case& c : cases) {
    const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
    ++n;
    const Vec3 v = WorldControllerInst::CapsuleContact(Record(a.c_str(), "body", MakeCapsule(c.heightA, c.radiusA)),
                                                       Record(b.c_str(), "body", MakeCapsule(c.heightB, c.radiusB,
                                                                                             c.offsetB)));
    ExpectNear(v, c.expected, c.what);
  }
}

// B stands 10 away, well within reach, so two capsules here would give a long vector. The zero
// result therefore comes from the primitive's type and not from the distance.
TEST_F(WorldContacts, OnlyCapsulesTouch) {
  Prop("a", Vec3());
  Prop("b", Vec3(10, 0, 0));
  mScene.Start();
  OtherPrimitive other;
  const CameraCollisionRecord a = Record("a", "body", MakeCapsule(100, 50));
  const CameraCollisionRecord b{mScene.Find("b"), P("body"), &other};
  ExpectNear(WorldControllerInst::CapsuleContact(a, b), Vec3(), "a sphere is no capsule");
}

// At a distance of 0.003 the centres count as coincident, since so short a difference gives no
// usable direction. The controller draws one instead and pushes by the full sum of the radii, 100.
TEST_F(WorldContacts, CoincidentCentresPushAlongARandomDirectionInThePositiveQuarter) {
  Prop("a", Vec3());
  Prop("b", Vec3(0.003f, 0, 0));
  mScene.Start();
  vix::SRand(7);
  // Declarators in one declaration are evaluated from left to right, so r1 is the first draw.
  // Seeding again with the same number makes the controller draw the same two values.
  const float r1 = tolv::RandomRange(0, 1), r2 = tolv::RandomRange(0, 1);
  vix::SRand(7);
  const Vec3 v = WorldControllerInst::CapsuleContact(Record("a", "body", MakeCapsule(100, 50)),
                                                     Record("b", "body", MakeCapsule(100, 50)));
  // The draws come from 0 up to 1, so neither component can be negative and the direction stays in
  // the quarter between +x and +z.
  Vec3 expected(r2, 0, r1);
  expected.Normalize();
  ExpectNear(v, expected * 100.0f, "r1 drawn first goes to z");
  EXPECT_GT(v.x, 0.0f);
  EXPECT_GT(v.z, 0.0f);
}

// The low 15 bits of the engine's number, divided by 32768, give a fraction from 0 up to but not
// including 1, which is then stretched over the range. For -2 to 6, a value of 16384 gives -2 +
// 0.5 * 8 = 2.
TEST(WorldRandom, RangeFollowsTheEnginesSequence) {
  vix::SRand(11);
  const int r = vix::Rand() & 0x7fff;
  vix::SRand(11);
  EXPECT_FLOAT_EQ(tolv::RandomRange(-2.0f, 6.0f), -2.0f + (r / 32768.0f) * 8.0f);
  for (int i = 0; i < 200; ++i) {
    const float value = tolv::RandomRange(1.0f, 2.0f);
    EXPECT_GE(value, 1.0f);
    // The largest fraction is 32767 / 32768, so the upper bound itself is not reached: for 1 to 2
    // the highest value is about 1.99997.
    EXPECT_LT(value, 2.0f);
  }
}

// A contact is remembered between passes, and events come just from changes: a new pair starts, a
// known pair that still touches stays silent, and a pair missing from the records ends and is
// dropped.
TEST_F(WorldContacts, AContactBeginsContinuesAndEndsWithOneEventPairEach) {
  TwoPropsAndTheWorld();
  WorldControllerInst& controller = mScene.Controller();
  const CameraCollisionRecord records[] = {Record("a", "attack", MakeCapsule(100, 50)),
                                           Record("b", "body", MakeCapsule(100, 50))};
  controller.ContactPass(records, {});
  // An entry reads receiver:event(other entity, the other's key, the receiver's key). So b hears
  // of a's "attack" against its own "body", and a hears the same contact with the keys exchanged.
  EXPECT_EQ(ContactLog(), "b:start(a,attack,body);a:start(b,body,attack);") << "the second entity first";
  ContactLog().clear();
  controller.ContactPass(records, {});
  controller.ContactPass(records, {});
  EXPECT_EQ(ContactLog(), "");
  ASSERT_EQ(controller.GetContacts().size(), 1u);
  EXPECT_TRUE(controller.GetContacts()[0].mbTouched);
  controller.ContactPass({}, {});
  EXPECT_EQ(ContactLog(), "b:end(a,attack,body);a:end(b,body,attack);");
  EXPECT_TRUE(controller.GetContacts().empty());
}

// A contact is identified by both entities and both keys. Three records make three pairs: a/attack
// with a/body, a/attack with b/body, and a/body with b/body.
TEST_F(WorldContacts, TwoKeyPairsOfTheSameEntitiesAreTwoContacts) {
  TwoPropsAndTheWorld();
  WorldControllerInst& controller = mScene.Controller();
  const Capsule* capsule = MakeCapsule(100, 50);
  const CameraCollisionRecord both[] = {Record("a", "attack", capsule), Record("a", "body", capsule),
                                        Record("b", "body", capsule)};
  controller.ContactPass(both, {});
  // a/attack-a/body is one entity against itself: the test does not skip
  // it, as the pair list does not.
  ContactLog().clear();
  const CameraCollisionRecord bodyOnly[] = {Record("a", "body", capsule), Record("b", "body", capsule)};
  controller.ContactPass(bodyOnly, {});
  // Without the "attack" record the first two pairs end, in the order in which they were paired,
  // and a receives both ends of its contact with itself. The body pair touches in both passes and
  // so appears in neither list of events.
  EXPECT_EQ(ContactLog(), "a:end(a,attack,body);a:end(a,body,attack);b:end(a,attack,body);a:end(b,body,attack);");
  ASSERT_EQ(controller.GetContacts().size(), 1u);
  EXPECT_EQ(controller.GetContacts()[0].mKey1, P("body"));
}

// Records of the first list are paired with one another and with the second list, but those of the
// second are not paired among themselves: p and q stand 10 apart and still report nothing. All
// three entities are built as props, so it is the list that decides here, not the archetype.
TEST_F(WorldContacts, PropsMeetOnlyNonProps) {
  Prop("a", Vec3());
  Prop("p", Vec3(10, 0, 0));
  Prop("q", Vec3(20, 0, 0));
  mScene.AddWorld();
  mScene.Start();
  const Capsule* capsule = MakeCapsule(100, 50);
  const CameraCollisionRecord records[] = {Record("a", "body", capsule)};
  const CameraCollisionRecord props[] = {Record("p", "body", capsule), Record("q", "body", capsule)};
  mScene.Controller().ContactPass(records, props);
  EXPECT_EQ(ContactLog(), "p:start(a,body,body);a:start(p,body,body);q:start(a,body,body);a:start(q,body,body);");
}

// Switching collisions off takes effect at the next pass, which ends the open contacts although
// the bodies still overlap. Since the contacts are then forgotten, switching on again reports a
// fresh start and not a continuation.
TEST_F(WorldContacts, CollisionsOffEndEveryContactAndStartNone) {
  TwoPropsAndTheWorld();
  WorldControllerInst& controller = mScene.Controller();
  const CameraCollisionRecord records[] = {Record("a", "body", MakeCapsule(100, 50)),
                                           Record("b", "body", MakeCapsule(100, 50))};
  controller.ContactPass(records, {});
  ContactLog().clear();
  controller.SetCollisionEnabled(false);
  controller.ContactPass(records, {});
  EXPECT_EQ(ContactLog(), "b:end(a,body,body);a:end(b,body,body);");
  ContactLog().clear();
  controller.ContactPass(records, {});
  EXPECT_EQ(ContactLog(), "");
  controller.SetCollisionEnabled(true);
  controller.ContactPass(records, {});
  EXPECT_EQ(ContactLog(), "b:start(a,body,body);a:start(b,body,body);");
}

// An overlap of 20 gives a total push of 200 here. Two movable bodies share it, 100 each in
// opposite directions; if just one has its switch on, that one takes the whole 200; with both off
// nothing moves.
TEST_F(WorldContacts, TouchingBodiesArePushedApartByTheirPushOutSwitches) {
  struct Case {
    bool pushA, pushB;
    Vec3 expectedA, expectedB;
  };
  // Overlap (20, 0, 0) from a to b.
  const Case cases[] = {
      {true, true, Vec3(-100, 0, 0), Vec3(100, 0, 0)},
      {true, false, Vec3(-200, 0, 0), Vec3()},
      {false, true, Vec3(), Vec3(200, 0, 0)},
      {false, false, Vec3(), Vec3()},
  };
  int n = 0;
  for (const Case& c : cases) {
    (void)c;
    // Each pair has its own stretch of z, 1000 from the next and far beyond the reach of 100.
    Prop(("a" + std::to_string(n)).c_str(), Vec3(0, 0, 1000.0f * n));
    Prop(("b" + std::to_string(n)).c_str(), Vec3(80, 0, 1000.0f * n));
    ++n;
  }
  mScene.AddWorld();
  mScene.Start();
  n = 0;
  for (const Case& c : cases) {
    const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
    ++n;
    // SetPushOut takes the switch that allows a body to be pushed, while GetPushOut returns the
    // push vector itself, so the two are not a matching pair.
    Movable(a.c_str())->SetPushOut(c.pushA);
    Movable(b.c_str())->SetPushOut(c.pushB);
    const CameraCollisionRecord records[] = {Record(a.c_str(), "body", MakeCapsule(100, 50)),
                                             Record(b.c_str(), "body", MakeCapsule(100, 50))};
    mScene.Controller().ContactPass(records, {});
    ExpectNear(Movable(a.c_str())->GetPushOut(), c.expectedA, a);
    ExpectNear(Movable(b.c_str())->GetPushOut(), c.expectedB, b);
  }
  // Other keys only report.
  Movable("a0")->SetPushOut(true);
  // a0 still carries the push from the first case, so the check compares with that value and not
  // with zero.
  const Vec3 before = Movable("a0")->GetPushOut();
  const CameraCollisionRecord attack[] = {Record("a0", "attack", MakeCapsule(100, 50)),
                                          Record("b0", "body", MakeCapsule(100, 50))};
  mScene.Controller().ContactPass(attack, {});
  ExpectNear(Movable("a0")->GetPushOut(), before, "attack against body");
}

// A frustum whose side planes are x >= -500 and x <= 500 (normals inward),
// z >= -500 and z <= 500; the near and far planes would push everything.
vix::Frustum BoxFrustum() {
  vix::Frustum frustum;
  frustum.mPlanes[0] = vix::TPlane<float>(Vec3(0, 1, 0), -1e6f);
  frustum.mPlanes[1] = vix::TPlane<float>(Vec3(0, -1, 0), -1e6f);
  // A point's signed distance is the normal's dot product with it plus the constant, so x = -480
  // lies 500 - 480 = 20 inside this plane. The four sides take indices 2 to 5. For the first two
  // planes a point near the origin lies about a million outside, so using them by mistake would
  // show at once.
  frustum.mPlanes[2] = vix::TPlane<float>(Vec3(1, 0, 0), 500);
  frustum.mPlanes[3] = vix::TPlane<float>(Vec3(-1, 0, 0), 500);
  frustum.mPlanes[4] = vix::TPlane<float>(Vec3(0, 0, 1), 500);
  frustum.mPlanes[5] = vix::TPlane<float>(Vec3(0, 0, -1), 500);
  return frustum;
}

// With s the signed distance to the plane, a character with s from -200 up to but not including 30
// is pushed inward by 30 - s plus the length of its motive. At s = 20 that is 10, and with a
// motive of 100 it is 110, although that motive runs along the edge and not towards it.
TEST_F(WorldContacts, ThePlaneRulePushesInsideTheMarginAndWarpsFollowersFarOutside) {
  FourPlayersStarted();
  struct Case {
    float x;         // grix's x; the plane x >= -500
    float motive;    // length of the motive
    Vec3 expected;   // push-out
    bool pushed;
  };
  const Case cases[] = {
      {0, 0, Vec3(), false},                        // s = 500
      {-470, 0, Vec3(), false},                     // s = 30: not below the margin
      {-480, 0, Vec3(10, 0, 0), true},              // s = 20
      {-480, 100, Vec3(110, 0, 0), true},           // the motive's length adds
      {-700, 0, Vec3(230, 0, 0), true},             // s = -200: still pushed
      {-701, 0, Vec3(), false},                     // below -200: warp instead
  };
  SimpleMovableInst* grix = Movable("/player/grix");
  grix->SetPushOut(true);
  const vix::Frustum frustum = BoxFrustum();
  for (const Case& c : cases) {
    // The same character serves each case, so its movement state is reset first and the switch,
    // position and motive are then set anew.
    grix->Reset();
    grix->SetPushOut(true);
    grix->SetPosition(Vec3(c.x, 0, 0));
    grix->SetMotive(Vec3(0, 0, c.motive));
    const Vec3 before = grix->GetPushOut();
    // The return value tells whether a push was given. It is false both well inside the plane and
    // far outside it, so false alone does not mean that the character is in view.
    EXPECT_EQ(mScene.Controller().ApplyPlaneRule(mScene.Player("grix"), *grix, frustum.mPlanes[2]), c.pushed)
        << c.x;
    ExpectNear(grix->GetPushOut() - before, c.expected, std::to_string(c.x));
  }
}

// Every edge of the screen, not one alone: a leading character walking into
// any of the four side planes is held back along that plane's inward normal,
// and one that has left by any of them, far out, is brought back beside the
// other leader.
TEST_F(WorldContacts, EveryEdgeHoldsBackAndBringsBack) {
  FourPlayersStarted();
  for (const char* name : {"grix", "tobble", "quorr", "kesh"}) {
    Movable((std::string("/player/") + name).c_str())->SetPushOut(true);
    // A follower is not an active player, so the characters must stop following before they can
    // count as leaders.
    mScene.Player(name)->GetTypedComponent<tolv::ent::FollowControllableInst>()->SetFollowedEntity(nullptr);
  }
  // Quorr and Kesh stay out of the way (beaten: no active players).
  for (const char* name : {"quorr", "kesh"})
    mScene.Player(name)->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetHealth(0);
  struct Edge {
    const char* what;
    Vec3 inward; // the plane's normal: the box is x, z within 500 of 0
  };
  const Edge edges[] = {{"left", Vec3(1, 0, 0)}, {"right", Vec3(-1, 0, 0)}, {"near", Vec3(0, 0, 1)},
                        {"far", Vec3(0, 0, -1)}};
  const vix::Frustum frustum = BoxFrustum();
  SimpleMovableInst* grix = Movable("/player/grix");
  SimpleMovableInst* tobble = Movable("/player/tobble");
  // Both standing still, neither gliding back from an earlier warp.
  auto still = [&] {
    for (const char* name : {"grix", "tobble"}) {
      // The long time step lets a glide from an earlier warp run out. A warping character is not
      // active, and would otherwise spoil the next edge's case.
      mScene.Player(name)->GetTypedComponent<tolv::ent::PlayerFollowVishackComponentInst>()->Update(60.0f);
      SimpleMovableInst* movable = Movable((std::string("/player/") + name).c_str());
      movable->Reset();
      movable->SetPushOut(true);
    }
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.what);
    // Held back: Grix 20 inside the edge is pushed 10 inward; Tobble, in the
    // middle, is not pushed.
    still();
    // For the left edge this is x = -480, so s is 20 and the push 30 - 20 = 10. The opposite plane
    // is 980 away and the other two 500, so one plane acts at a time. The leash stays out of it as
    // well, with both leaders 240 from their centroid.
    grix->SetPosition(edge.inward * -480.0f);
    tobble->SetPosition(Vec3());
    const Vec3 grixBefore = grix->GetPushOut();
    const Vec3 tobbleBefore = tobble->GetPushOut();
    mScene.Controller().ConfineAndLeash(frustum);
    ExpectNear(grix->GetPushOut() - grixBefore, edge.inward * 10.0f, "held back");
    ExpectNear(tobble->GetPushOut() - tobbleBefore, Vec3(), "the one in the middle");

    // Brought back: Tobble 300 beyond the edge is warped to within 500 of
    // Grix, who stands in the middle.
    still();
    grix->SetPosition(Vec3());
    // At 800 from the middle s is -300, below the -200 limit, so the character is warped and not
    // pushed.
    tobble->SetPosition(edge.inward * -800.0f);
    mScene.Controller().ConfineAndLeash(frustum);
    const Vec3 back = tobble->GetPosition();
    EXPECT_LT(std::sqrt(back.x * back.x + back.z * back.z), 501.0f) << back.x << " " << back.z;
    // The dot product is the position along the inward normal, and the edge lies at -500; the half
    // unit is tolerance.
    EXPECT_GE(back.Dot(edge.inward), -500.5f) << "still beyond the edge";
  }
}

// Kesh stands far outside both the box and the leash, yet gets no push, because a character
// without health is not active. With no active player there is no centroid to measure from.
TEST_F(WorldContacts, NoActivePlayerMeansNoLeash) {
  FourPlayersStarted();
  for (const char* name : {"grix", "tobble", "quorr", "kesh"}) {
    mScene.Player(name)->GetTypedComponent<tolv::ent::HealthControllableInst>()->SetHealth(0);
    Movable((std::string("/player/") + name).c_str())->SetPushOut(true);
  }
  Movable("/player/kesh")->SetPosition(Vec3(90000, 0, 0));
  mScene.Controller().ConfineAndLeash(BoxFrustum());
  for (const char* name : {"grix", "tobble", "quorr", "kesh"})
    ExpectNear(Movable((std::string("/player/") + name).c_str())->GetPushOut(), Vec3(), name);
}

TEST_F(WorldContacts, TheLeashPullsAPlayerBackByTheExcessOver4000) {
  FourPlayersStarted();
  // Everyone leads (nobody follows) and everyone's push-out is on.
  for (const char* name : {"grix", "tobble", "quorr", "kesh"}) {
    // The leash works on active players, and followers are not active, so this is what brings all
    // four into the centroid.
    mScene.Player(name)->GetTypedComponent<tolv::ent::FollowControllableInst>()->SetFollowedEntity(nullptr);
    Movable((std::string("/player/") + name).c_str())->SetPushOut(true);
    Movable((std::string("/player/") + name).c_str())->SetPosition(Vec3());
  }
  // Kesh 6000 away along x: the centroid lies at 1500, Kesh 4500 from it.
  Movable("/player/kesh")->SetPosition(Vec3(6000, 0, 0));
  // Side planes far away: nobody is confined, only the leash acts.
  vix::Frustum everywhere;
  // With this constant the signed distance is a million for a character at y 0, far above the
  // margin of 30.
  for (int i = 0; i < 6; ++i)
    everywhere.mPlanes[i] = vix::TPlane<float>(Vec3(0, 1, 0), 1e6f);
  mScene.Controller().ConfineAndLeash(everywhere);
  // The centroid is (0 + 0 + 0 + 6000) / 4 = 1500. Kesh is 4500 from it, 500 over the limit, and
  // is pushed by that excess towards -x.
  ExpectNear(Movable("/player/kesh")->GetPushOut(), Vec3(-500, 0, 0), "500 toward the centroid");
  ExpectNear(Movable("/player/grix")->GetPushOut(), Vec3(), "1500 from the centroid");
}

} // namespace
} // namespace worldtest

// The macro stands at global scope and names the class by its qualified path, which also reaches
// into the unnamed namespace because both are in the same source file.
VIX_RTTI_IMPLEMENT(worldtest::OtherPrimitive, "WorldTestOtherPrimitive");
