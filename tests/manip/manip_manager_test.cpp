// The manipulator manager: attaching objects through their interface
// annotation, enabling and disabling handles, the dual mode, setup (Shift
// following, draw scale, scale inverse), drawing the handles normally and for
// picking, its renderable, and the grid.
#include "manip_testing.h"

#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/manip/manipmaterial.h"

#include <gmock/gmock.h>

#include <cmath>
#include <set>

namespace {

using namespace maniptest;
using vix::lev2::CManip;
using vix::lev2::CManipManager;

class ManipManagerTest : public ManipHost {
protected:
  void SetUp() override {
    ManipHost::SetUp();
    // The counters and the node are static, so they would carry over from one test to the next in
    // the same process. Clearing them after the base SetUp lets each test count from zero.
    CountingManipInterface::sGets = CountingManipInterface::sSets = CountingManipInterface::sDetaches = 0;
    CountingManipInterface::sNode = vix::TransformNode();
  }
  // The handles in drawing order, one entry per handle drawn.
  std::vector<void*> DrawnHandles() const {
    // Compares each record only with the last handle kept, so the line and cone records of one
    // handle in a row collapse to one entry, while a handle drawn again after another one would be
    // listed twice.
    std::vector<void*> out;
    for (const DrawRecord& d : target.mDraws)
      if (out.empty() || out.back() != d.mpPickObject)
        out.push_back(d.mpPickObject);
    return out;
  }
  // Takes the first record of the handle and looks at no later one. A handle without a record
  // fails the test but lets it run on with a default colour.
  V4 ColorOf(int handle) const {
    for (const DrawRecord& d : target.mDraws)
      if (d.mpPickObject == Manip(handle))
        return d.mColor;
    ADD_FAILURE() << "handle " << handle << " not drawn";
    return V4();
  }
};

TEST_F(ManipManagerTest, AnEntityDescriptionGetsTheSceneObjectInterface) {
  ASSERT_NE(manager.GetInterface(), nullptr);
  EXPECT_STREQ(manager.GetInterface()->GetClass()->Name().c_str(), "SceneDagObjectManipInterface");
  EXPECT_EQ(manager.GetObject(), ent);
}

TEST_F(ManipManagerTest, AttachingFollowsTheClassAnnotation) {
  struct Case {
    const char* name;
    vix::Object* object;
    const char* interfaceClass; // null: none
    bool attached;
  };
  CountedObject counted;
  NotAnInterfaceObject notInterface;
  MissingInterfaceObject missing;
  vix::Object plain;
  const Case cases[] = {
      {"counted", &counted, "CountingManipInterface", true},
      {"names a class that is no interface", &notInterface, nullptr, false},
      {"names a missing class", &missing, nullptr, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the attached entity and its working interface, so a null interface or
    // object afterwards is the result of the attach under test and not left over from the case
    // before.
    manager.AttachObject(ent);
    manager.AttachObject(c.object);
    if (c.interfaceClass == nullptr) {
      EXPECT_EQ(manager.GetInterface(), nullptr) << c.name;
    } else {
      ASSERT_NE(manager.GetInterface(), nullptr) << c.name;
      EXPECT_STREQ(manager.GetInterface()->GetClass()->Name().c_str(), c.interfaceClass) << c.name;
    }
    EXPECT_EQ(manager.GetObject(), c.attached ? c.object : nullptr) << c.name;
  }
  // Without an annotation another object only drops the interface.
  manager.AttachObject(ent);
  manager.AttachObject(&plain);
  EXPECT_EQ(manager.GetInterface(), nullptr);
  // The counting interface was read once, by the sync of its attach.
  EXPECT_EQ(CountingManipInterface::sGets, 1);
}

TEST_F(ManipManagerTest, ReattachingTheSameObjectRecreatesTheInterfaceAndSyncs) {
  CountedObject counted;
  manager.AttachObject(&counted);
  // The node is changed directly and not through SetTransform, so the new position can reach the
  // manager only if the second attach reads the interface again. That makes two reads in all.
  CountingManipInterface::sNode.SetPosition(0, V3(1, 2, 3));
  manager.AttachObject(&counted);
  EXPECT_EQ(CountingManipInterface::sGets, 2);
  V3 p;
  manager.GetCurTransform().GetTransform()->GetPosition(p);
  EXPECT_EQ(p, V3(1, 2, 3));
  manager.DetachObject();
  EXPECT_EQ(manager.GetInterface(), nullptr);
  EXPECT_EQ(manager.GetObject(), nullptr);
}

TEST_F(ManipManagerTest, EnableAndDisablePrintAndDetachOnlyAManipulationInProgress) {
  CountedObject counted;
  manager.AttachObject(&counted);
  testing::internal::CaptureStdout();
  manager.EnableManip(Manip(kTX));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Enable Manip\n");
  EXPECT_EQ(manager.GetState(), 1);
  EXPECT_EQ(manager.GetActiveManip(), Manip(kTX));

  // Sets by hand the flag that marks a manipulation in progress. DisableManip then calls Detach on
  // the interface and clears the flag, so the second DisableManip below still prints but leaves
  // the detach count at 1.
  vix::lev2::gbManipulating = true;
  testing::internal::CaptureStdout();
  manager.DisableManip();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Disable Manip\n");
  EXPECT_EQ(CountingManipInterface::sDetaches, 1);
  EXPECT_FALSE(vix::lev2::gbManipulating);
  EXPECT_EQ(manager.GetState(), 0);
  EXPECT_EQ(manager.GetActiveManip(), nullptr);

  testing::internal::CaptureStdout();
  manager.DisableManip();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Disable Manip\n");
  EXPECT_EQ(CountingManipInterface::sDetaches, 1);
}

TEST_F(ManipManagerTest, EventsEightAndNineTakeTheDualModeFromTheThirdModifierFlag) {
  struct Case {
    int code;
    uint8_t flag;
    bool before, after;
  } cases[] = {{8, 1, false, true}, {9, 1, false, true}, {8, 0, true, false}, {9, 0, true, false},
               {7, 1, false, false}, {3, 1, false, false}, {10, 1, true, true}};
  // For codes 8 and 9 the mode starts opposite to the flag, so the event has to change it. No
  // handle is enabled, so even code 3, the press that Drag expects to be taken, returns false.
  for (const Case& c : cases) {
    manager.SetDualMode(c.before);
    vix::lev2::CUIEvent event = MakeEvent(c.code, 0, 0, 0, 0);
    event.mBytes[2] = c.flag;
    EXPECT_FALSE(manager.UIEventHandler(&event)) << c.code;
    EXPECT_EQ(manager.IsDualMode(), c.after) << c.code;
  }
}

TEST_F(ManipManagerTest, SetupCreatesTheMaterialAndNineHandlesOnce) {
  ASSERT_NE(manager.GetMaterial(), nullptr);
  EXPECT_EQ(manager.GetMaterial()->RefRasterState().GetDepthTest(), vix::lev2::EDEPTHTEST_OFF);
  EXPECT_EQ(manager.GetMaterial()->GetClass(), vix::lev2::GfxMaterial::GetClassStatic());
  const char* names[] = {"CManipTX", "CManipTY", "CManipTZ", "CManipTXY", "CManipTXZ",
                         "CManipTYZ", "CManipRX", "CManipRY", "CManipRZ"};
  // A set drops duplicates, so nine entries prove the pick ids distinct, which FindManipByPickId
  // needs to lead back to a single handle.
  std::set<uint32_t> ids;
  for (int i = 0; i < CManipManager::kNumManips; ++i) {
    ASSERT_NE(Manip(i), nullptr);
    EXPECT_STREQ(Manip(i)->GetClass()->Name().c_str(), names[i]);
    EXPECT_EQ(manager.FindManipByPickId(Manip(i)->GetPickId()), Manip(i));
    ids.insert(Manip(i)->GetPickId());
  }
  EXPECT_EQ(ids.size(), 9u);
  CManip* first = Manip(kTX);
  SetupManager();
  EXPECT_EQ(Manip(kTX), first);
}

TEST_F(ManipManagerTest, DrawScaleIsTheScreenSizeInHundredthsOfAPixelsWorldLength) {
  // At distance 100 one pixel of the 300 pixel high 45 degree view is
  // 100 x tan(22.5 degrees) / 150 world units; the camera data's pixel vector
  // covers one unit of the viewport size, half a pixel.
  EXPECT_NEAR(manager.GetDrawScale(), 1000.0f * (100.0f * 0.41421356f / 300.0f) / 100.0f, 1e-4f);
  // Half the screen size at twice the distance: 500 x (200 x 0.41421356 / 300) / 100 is about
  // 1.38, the same as for 1000 at distance 100, because the scale grows with both.
  manager.SetScreenSize(500.0f);
  ent->GetDagNode().GetTransformNode().SetPosition(0, V3(0, 0, 100)); // twice as far
  manager.AttachObject(ent);
  SetupManager();
  EXPECT_NEAR(manager.GetDrawScale(), 500.0f * (200.0f * 0.41421356f / 300.0f) / 100.0f, 1e-4f);
}

TEST_F(ManipManagerTest, TheHandlesFollowTheObjectOnlyWhileShiftIsHeld) {
  ent->GetDagNode().GetTransformNode().SetPosition(0, V3(4, 5, 6));
  // The manager read its transform when the entity was attached at the origin, so without Shift
  // this Setup leaves it at (0, 0, 0) although the entity has moved.
  SetupManager();
  V3 p;
  manager.GetCurTransform().GetTransform()->GetPosition(p);
  EXPECT_EQ(p, V3(0, 0, 0));
  PushKey(SDL_SCANCODE_RSHIFT, true);
  SetupManager();
  manager.GetCurTransform().GetTransform()->GetPosition(p);
  EXPECT_EQ(p, V3(4, 5, 6));
}

TEST_F(ManipManagerTest, AVanishingScaleKeepsThePreviousInverse) {
  auto* transform = ent->GetDagNode().GetTransformNode().GetTransform();
  transform->SetScale(2.0f);
  manager.SyncFromObject();
  EXPECT_FLOAT_EQ(manager.GetObjectScale(), 2.0f);
  EXPECT_FLOAT_EQ(manager.GetInverseScale(), 0.5f);
  // A scale of zero has no finite reciprocal, so the inverse stays at the 0.5 that came from the
  // scale of 2, while the object scale itself does follow to 0.
  transform->SetScale(0.0f);
  manager.SyncFromObject();
  EXPECT_EQ(manager.GetObjectScale(), 0.0f);
  EXPECT_FLOAT_EQ(manager.GetInverseScale(), 0.5f);
  EXPECT_TRUE(std::isfinite(manager.GetInverseScale()));
}

// One row of the drawing table. The mode and the dual flag go to the manager as they are; handles
// lists the expected indices in drawing order, and an empty list means that nothing may be drawn.
struct DrawCase {
  const char* name;
  int mode;
  bool dual;
  std::vector<int> handles;
};

class ManipDrawModes : public ManipManagerTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(ManipDrawModes, DrawsTheHandlesOfTheModeInTheirColours) {
  const DrawCase& c = GetParam();
  manager.SetMode(c.mode);
  manager.SetDualMode(c.dual);
  target.PushVMatrix(camera.ViewMatrix());
  manager.DrawManips(&target);
  std::vector<void*> expected;
  for (int h : c.handles)
    expected.push_back(Manip(h));
  EXPECT_EQ(DrawnHandles(), expected);
  for (int h : c.handles) {
    V4 color = Manip(h)->GetColor();
    color.w = 0.6f;
    EXPECT_EQ(ColorOf(h), color) << h;
  }
  EXPECT_EQ(target.GetModColorStackDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ManipDrawModes,
                         ::testing::Values(DrawCase{"Axes", 0, false, {kTX, kTY, kTZ}},
                                           DrawCase{"Planes", 0, true, {kTXY, kTXZ, kTYZ}},
                                           DrawCase{"Rings", 1, false, {kRX, kRY, kRZ}},
                                           DrawCase{"RingsDual", 1, true, {kRX, kRY, kRZ}},
                                           DrawCase{"OtherMode", 2, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plane handle has the colour of the axis it leaves out: XY is blue like Z, XZ green like Y, YZ
// red like X. A ring has the colour of the axis it turns about.
TEST_F(ManipManagerTest, HandleColoursAreRedGreenBlueAndTheHoveredOneYellow) {
  EXPECT_EQ(Manip(kTX)->GetColor(), V4::Red());
  EXPECT_EQ(Manip(kTY)->GetColor(), V4::Green());
  EXPECT_EQ(Manip(kTZ)->GetColor(), V4::Blue());
  EXPECT_EQ(Manip(kTXY)->GetColor(), V4::Blue());
  EXPECT_EQ(Manip(kTXZ)->GetColor(), V4::Green());
  EXPECT_EQ(Manip(kTYZ)->GetColor(), V4::Red());
  EXPECT_EQ(Manip(kRX)->GetColor(), V4::Red());
  EXPECT_EQ(Manip(kRY)->GetColor(), V4::Green());
  EXPECT_EQ(Manip(kRZ)->GetColor(), V4::Blue());
  manager.SetHoverManip(Manip(kTY));
  manager.DrawManips(&target);
  V4 yellow = V4::Yellow();
  yellow.w = 0.6f;
  EXPECT_EQ(ColorOf(kTY), yellow);
}

TEST_F(ManipManagerTest, PickingDrawsPickColoursAndNoRingSeenEdgeOn) {
  // The up vector is Z because the view runs along Y here, and an up vector parallel to the view
  // gives no usable view matrix.
  Look(V3(0, 100, 0), V3(0, 0, 0), V3(0, 0, 1)); // looking down the Y axis
  target.PushVMatrix(camera.ViewMatrix());
  target.SetPickState(1);
  manager.DrawManips(&target);
  for (int h : {kTX, kTY, kTZ}) {
    V4 expected;
    expected.SetRGBAU32(Manip(h)->GetPickId());
    EXPECT_EQ(ColorOf(h), expected) << h;
  }
  target.mDraws.clear();
  manager.SetMode(CManipManager::EMODE_ROTATE);
  manager.DrawManips(&target);
  // Seen along Y, the X and Z rings have their axes at right angles to the view and shrink to
  // lines, so only the Y ring is left for picking.
  EXPECT_EQ(DrawnHandles(), std::vector<void*>{Manip(kRY)});
  // Drawn normally, every ring shows.
  target.mDraws.clear();
  target.SetPickState(0);
  manager.DrawManips(&target);
  EXPECT_EQ(DrawnHandles(), (std::vector<void*>{Manip(kRX), Manip(kRY), Manip(kRZ)}));
}

TEST_F(ManipManagerTest, AxisHandlesDrawOnBothSidesAtTheDrawScale) {
  ent->GetDagNode().GetTransformNode().SetPosition(0, V3(5, 6, 7));
  manager.AttachObject(ent);
  manager.DrawManips(&target);
  // Each side: the line and the cone.
  std::vector<M4> models;
  for (const DrawRecord& d : target.mDraws)
    if (d.mpPickObject == Manip(kTX))
      models.push_back(d.mModel);
  // Records 0 and 1 are the line and cone of one side, 2 and 3 those of the other, so the checks
  // on models[0] and models[2] compare the two lines.
  ASSERT_EQ(models.size(), 4u);
  const auto& tx = static_cast<const vix::lev2::CManipSingleTrans&>(*Manip(kTX));
  M4 d;
  d.ComposeMatrix(V3(5, 6, 7), Quat(), manager.GetDrawScale());
  EXPECT_EQ(models[0], tx.GetOrientation() * d);
  Quat flip;
  flip.FromAxisAngle(V4(0, 1, 0, 3.1415927f));
  // The half turn about Y carries +X to -X. It stands between the handle's orientation and the
  // placement, so the handle turns about its own centre and not about the world origin.
  EXPECT_EQ(models[2], tx.GetOrientation() * flip.ToMatrix() * d);
  EXPECT_EQ(target.GetMStackDepth(), 0);
}

TEST_F(ManipManagerTest, TheRenderableSortsLastAndDrawsTheHandlesAndTheGrid) {
  vix::lev2::CManipRenderable* renderable = manager.QueueRenderable(&renderer);
  ASSERT_NE(renderable, nullptr);
  EXPECT_EQ(renderable->mpManager, &manager);
  EXPECT_EQ(renderer.GetQueueSize(), 1);
  EXPECT_EQ(renderable->GetSortKey(renderer), 0x7fffffffu);
  renderer.DrawQueue();
  EXPECT_EQ(DrawnHandles(), (std::vector<void*>{Manip(kTX), Manip(kTY), Manip(kTZ)}));
  EXPECT_EQ(target.GetCurMaterial(), manager.GetMaterial());
  // The default grid is the XY plane, which the camera looks at from 99
  // units past its near plane.
  EXPECT_EQ(manager.GetGridStep(), 10.0f);
  // The near plane lies 1 unit in front of the eye at z = -100, so t = 99: 10^floor(log10 29.7) /
  // 10 = 1, raised to 10, and 0 +- 99 snaps outwards to -100 and 100.
  EXPECT_EQ(manager.GetGridFirstX(), -100.0f);
  EXPECT_EQ(manager.GetGridLastX(), 100.0f);
  EXPECT_EQ(renderer.GetQueueSize(), 0);
}

TEST_F(ManipManagerTest, ARenderableWithoutAManagerDrawsNothing) {
  vix::lev2::CManipRenderable* renderable = manager.QueueRenderable(&renderer);
  // The renderable is already queued when it loses its manager, so DrawQueue still reaches it and
  // its own drawing has to cope with the null pointer.
  renderable->mpManager = nullptr;
  renderer.DrawQueue();
  EXPECT_TRUE(target.mDraws.empty());
}

// "Second" is the coordinate along the grid's other axis: y on plane 0, z on plane 1. The far
// distance is set per case because the longest view covers 50000 units, well past the 1000 used
// elsewhere.
struct GridCase {
  const char* name;
  int plane;
  V3 eye, at, up;
  float ffar;
  float step, firstX, lastX, firstSecond, lastSecond;
};

class ManipGrid : public ManipManagerTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(ManipGrid, ExtentAndStepFromTheCentreRay) {
  const GridCase& c = GetParam();
  // The near distance is 1, which is why the eyes stand one unit further off than the t wanted: an
  // eye at height 251 gives t = 250.
  camera.LookAt(c.eye, c.at, c.up, 1.0f, c.ffar, 45.0f);
  manager.SetGridPlane(c.plane);
  manager.CalcGrid(camera.GetCameraData());
  EXPECT_EQ(manager.GetGridStep(), c.step);
  EXPECT_EQ(manager.GetGridFirstX(), c.firstX);
  EXPECT_EQ(manager.GetGridLastX(), c.lastX);
  EXPECT_EQ(manager.GetGridFirstSecond(), c.firstSecond);
  EXPECT_EQ(manager.GetGridLastSecond(), c.lastSecond);
}

// In XZ250, 123 - 250 = -127 goes down to -130 and 123 + 250 = 373 goes up to 380. In the parallel
// case -99 snaps to -100 and -90 in x, while 0 already lies on a step and stays 0 at both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManipGrid,
    ::testing::Values(
        // t = 250 from the near plane's centre: 10^floor(log10 75) / 10 = 1,
        // raised to 10; the extent is the hit (123, -37) +- 250 snapped
        // outwards to the step.
        GridCase{"XZ250", 1, V3(123, 251, -37), V3(123, 0, -37), V3(0, 0, 1), 1000, 10, -130, 380, -290, 220},
        // t = 5000: 10^floor(log10 1500) / 10 = 100.
        GridCase{"XZ5000", 1, V3(30, 5001, -70), V3(30, 0, -70), V3(0, 0, 1), 10000, 100, -5000, 5100, -5100,
                 5000},
        // t = 50000: 10^floor(log10 15000) / 10 = 1000.
        GridCase{"XY50000", 0, V3(1234, -567, 50001), V3(1234, -567, 0), V3(0, 1, 0), 100000, 1000, -49000, 52000,
                 -51000, 50000},
        // A centre ray parallel to the grid: t = 0, step 10, the extent
        // around the near centre (-99, 0, 0).
        GridCase{"Parallel", 0, V3(-100, 0, 0), V3(0, 0, 0), V3(0, 1, 0), 1000, 10, -100, -90, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManipManagerTest, DrawGridDrawsEveryLineInItsColourAndRestoresTheStacks) {
  // Looking along Z at the XY grid from 99 units past the near plane: step
  // 10, x and y from -100 to 100.
  manager.CalcGrid(camera.GetCameraData());
  // DrawGrid works from the step and extent that the last CalcGrid stored, so CalcGrid has to run
  // first.
  manager.DrawGrid(renderer.GetFrameInfo());
  ASSERT_EQ(target.mLines.size(), 42u);
  for (int i = 0; i < 21; ++i) {
    // The first 21 lines run along Y at a fixed x, the next 21 along X at a fixed y. Index 10 of
    // each group gives c = 0, hence the axis colours checked at 10 and 31.
    const float c = -100.0f + 10.0f * float(i);
    const auto& along = target.mLines[size_t(i)];
    EXPECT_EQ(along.a, V3(c, -100, 0));
    EXPECT_EQ(along.b, V3(c, 100, 0));
    EXPECT_EQ(along.color, manager.GridLineColor(true, c));
    const auto& across = target.mLines[size_t(21 + i)];
    EXPECT_EQ(across.a, V3(-100, c, 0));
    EXPECT_EQ(across.b, V3(100, c, 0));
    EXPECT_EQ(across.color, manager.GridLineColor(false, c));
  }
  EXPECT_EQ(target.mLines[10].color, V4::Green());
  EXPECT_EQ(target.mLines[31].color, V4::Red());
  EXPECT_EQ(target.GetModColorStackDepth(), 0);
  EXPECT_EQ(target.GetMStackDepth(), 0);
  EXPECT_EQ(target.GetVStackDepth(), 0);
  EXPECT_EQ(target.GetPStackDepth(), 0);
  // The recorded line colours are the modulation colours in force, and they take effect through
  // the solid material only in its modulation colour mode.
  const auto* solid = dynamic_cast<vix::lev2::GfxMaterial3DSolid*>(target.GetCurMaterial());
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->GetColorMode(), vix::lev2::GfxMaterial3DSolid::EMODE_MOD_COLOR);
  EXPECT_EQ(const_cast<vix::lev2::GfxMaterial3DSolid*>(solid)->RefRasterState().GetBlending(),
            vix::lev2::EBLENDING_ADDITIVE);
}

TEST_F(ManipManagerTest, GridLineColours) {
  const V4 axisGrey(0.2f, 0.2f, 0.2f, 1.0f), grey(0.1f, 0.1f, 0.1f, 1.0f);
  // When firstAxis is true, c is an x value, otherwise it is the grid's second coordinate. The
  // line x = 0 of XY is the Y axis itself, hence green, and y = 0 is the X axis, hence red.
  struct Case {
    int plane;
    bool firstAxis;
    float c;
    V4 color;
  } cases[] = {
      {0, true, 0.0f, V4::Green()},  // x = 0 of XY, though 0 is a major line
      {0, false, 0.0f, V4::Red()},   // y = 0 of XY
      {1, true, 0.0f, V4::Blue()},   // x = 0 of XZ
      {1, false, 0.0f, V4::Red()},   // z = 0 of XZ
      {0, true, 200.0f, axisGrey},   // a multiple of the major spacing
      {1, false, -300.0f, axisGrey}, // on either side
      {0, true, 150.0f, grey},
      {1, false, -10.0f, grey},
  };
  for (const Case& c : cases) {
    manager.SetGridPlane(c.plane);
    EXPECT_EQ(manager.GridLineColor(c.firstAxis, c.c), c.color) << c.plane << " " << c.c;
  }
}

} // namespace
