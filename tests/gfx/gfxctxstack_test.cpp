// The context stacks: bounds, derived matrices, viewports, scissors, the
// current material and the base projection helpers.
#include "gfx_test_support.h"

#include "../testing/death.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace vix::lev2;
using vixtest::RecordingTarget;
using Matrix = vix::TMatrix4<float>;

// Each test gets a new target, so its stacks start at depth 0 and its viewport log belongs to that
// test alone.
class CtxStackTest : public vixtest::GfxTest {
protected:
  RecordingTarget target;
};
using CtxStackDeathTest = CtxStackTest;

Matrix Translation(float x, float y, float z) {
  Matrix m;
  m.SetTranslation(x, y, z);
  return m;
}

// Elements that are NaN in both matrices count as equal, which the projection case with a near
// distance of 0 needs. A NaN on one side only still fails, because EXPECT_NEAR rejects it.
void ExpectNear(const Matrix& a, const Matrix& b, float eps = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::isnan(a.GetElemYX(r, c)) && std::isnan(b.GetElemYX(r, c)))) {
        EXPECT_NEAR(a.GetElemYX(r, c), b.GetElemYX(r, c), eps) << "[" << r << "][" << c << "]";
      }
}

// One row per stack, so the depth and death tests can run the same steps on each. The last two
// fields are the assertion conditions expected when a push or a pop goes out of bounds.
struct StackOps {
  const char* name;
  std::function<void(GfxTarget&)> push;
  std::function<void(GfxTarget&)> pop;
  std::function<int(GfxTarget&)> depth;
  const char* overflow;
  const char* underflow;
};

std::vector<StackOps> AllStacks() {
  // The matrix lambdas capture this by value, because they are called after the function has
  // returned.
  const Matrix identity;
  return {
      {"M", [=](GfxTarget& t) { t.PushMMatrix(identity); }, [](GfxTarget& t) { t.PopMMatrix(); },
       [](GfxTarget& t) { return t.GetMStackDepth(); }, "miMatrixStackIndexM<(kiMatrixStackMax-1)",
       "miMatrixStackIndexM>0"},
      {"V", [=](GfxTarget& t) { t.PushVMatrix(identity); }, [](GfxTarget& t) { t.PopVMatrix(); },
       [](GfxTarget& t) { return t.GetVStackDepth(); }, "miMatrixStackIndexV<(kiMatrixStackMax-1)",
       "miMatrixStackIndexV>0"},
      {"P", [=](GfxTarget& t) { t.PushPMatrix(identity); }, [](GfxTarget& t) { t.PopPMatrix(); },
       [](GfxTarget& t) { return t.GetPStackDepth(); }, "miMatrixStackIndexP<(kiMatrixStackMax-1)",
       "miMatrixStackIndexP>0"},
      {"ModColor", [](GfxTarget& t) { t.PushModColor(vix::TVector4<float>::White()); },
       [](GfxTarget& t) { t.PopModColor(); },
       [](GfxTarget& t) { return t.GetModColorStackDepth(); },
       "miModColorStackIndex<(kiMatrixStackMax-1)", "miModColorStackIndex>0"},
      {"Viewport", [](GfxTarget& t) { t.PushViewport(SRect{1, 2, 4, 6, 3, 4}); },
       [](GfxTarget& t) { t.PopViewport(); },
       [](GfxTarget& t) { return t.GetViewportStackDepth(); },
       "miViewportStackIndex<(kiMatrixStackMax-1)", "miViewportStackIndex>0"},
  };
}

TEST_F(CtxStackTest, SevenPushesFitAndPopsReturnToZero) {
  for (const StackOps& ops : AllStacks()) {
    SCOPED_TRACE(ops.name);
    // The index starts at 0 and a push needs it below kiMatrixStackMax-1, so the seventh push, at
    // index 6, is the last that fits.
    for (int i = 0; i < 7; ++i)
      ops.push(target);
    EXPECT_EQ(ops.depth(target), 7);
    // Emptying the stack also leaves the shared target in its starting state for the next row.
    for (int i = 0; i < 7; ++i)
      ops.pop(target);
    EXPECT_EQ(ops.depth(target), 0);
  }
}

TEST_F(CtxStackDeathTest, OverflowAndUnderflowStopWithTheirTexts) {
  for (const StackOps& ops : AllStacks()) {
    SCOPED_TRACE(ops.name);
    // The pushes run in the death test's child process. The target here keeps depth 0, so the
    // single pop below is already an underflow.
    EXPECT_DEATH(
        {
          for (int i = 0; i < 8; ++i)
            ops.push(target);
        },
        vixtest::AssertCondition(ops.overflow));
    EXPECT_DEATH(ops.pop(target), vixtest::AssertCondition(ops.underflow));
  }
}

TEST_F(CtxStackTest, TopsAndEntryZero) {
  // Entry 0 exists without any push and holds the identity in each of the three matrix stacks.
  EXPECT_EQ(target.RefMMatrix(), Matrix());
  EXPECT_EQ(target.RefVMatrix(), Matrix());
  EXPECT_EQ(target.RefPMatrix(), Matrix());
  const Matrix a = Translation(1, 0, 0), b = Translation(0, 2, 0);
  target.PushMMatrix(a);
  target.PushMMatrix(b);
  EXPECT_EQ(target.RefMMatrix(), b);
  // A pop returns the entry that becomes the top, not the one removed: a after b is dropped, then
  // the identity.
  EXPECT_EQ(target.PopMMatrix(), a);
  EXPECT_EQ(target.PopMMatrix(), Matrix());

  target.PushModColor(vix::TVector4<float>(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(target.RefModColor().y, 0.25f);
  EXPECT_EQ(target.PopModColor().x, 0.0f); // back to (0, 0, 0, 1)
  EXPECT_EQ(target.RefModColor().w, 1.0f);
}

TEST_F(CtxStackTest, ViewInverseTransposeFollowsViewPushesAndPops) {
  // The inverse of a translation is its negation, so the expected matrix can be written down by
  // hand and then transposed.
  target.PushVMatrix(Translation(1, 2, 3));
  Matrix expected = Translation(-1, -2, -3);
  expected.Transpose();
  ExpectNear(target.RefVITMatrix(), expected);
  target.PushVMatrix(Translation(0, 0, 5));
  expected = Translation(0, 0, -5);
  expected.Transpose();
  ExpectNear(target.RefVITMatrix(), expected);
  // The pop has to derive the matrix again from the uncovered view; otherwise the one for (0, 0,
  // 5) would remain.
  target.PopVMatrix();
  expected = Translation(-1, -2, -3);
  expected.Transpose();
  ExpectNear(target.RefVITMatrix(), expected);
  target.PopVMatrix();
  ExpectNear(target.RefVITMatrix(), Matrix());
}

TEST_F(CtxStackTest, DerivedMatricesAreRecomputedOnEveryReference) {
  Matrix m, v, p;
  // Scale, rotated translation and frustum do not commute, so a product taken in the wrong order
  // shows up in the comparisons.
  m.SetScale(2.0f);
  v = Translation(1, 2, 3);
  v.RotateZ(0.5f);
  p.Frustum(-1, 1, 1, -1, 1, 10);
  target.PushMMatrix(m);
  target.PushVMatrix(v);
  target.PushPMatrix(p);
  ExpectNear(target.RefMVMatrix(), m * v);
  ExpectNear(target.RefVPMatrix(), v * p);
  ExpectNear(target.RefMVPMatrix(), m * (v * p));
  // Axis i is column i of the view matrix, read downwards: its x, y and z come from rows 0, 1 and
  // 2.
  EXPECT_NEAR(target.GetCameraAxis(0).x, v.GetElemYX(0, 0), 1e-6f);
  EXPECT_NEAR(target.GetCameraAxis(0).y, v.GetElemYX(1, 0), 1e-6f);
  EXPECT_NEAR(target.GetCameraAxis(1).z, v.GetElemYX(2, 1), 1e-6f);
  EXPECT_EQ(target.GetCameraAxis(1).w, 1.0f);

  // A change of a top shows in the next reference without any refresh call.
  target.RefMMatrix() = Translation(0, 0, 7);
  ExpectNear(target.RefMVMatrix(), Translation(0, 0, 7) * v);
  // With the projection popped, the top is the identity again and the full product shrinks to
  // model times view.
  target.PopPMatrix();
  ExpectNear(target.RefMVPMatrix(), Translation(0, 0, 7) * v);
}

TEST_F(CtxStackTest, ViewportPushAndPopGoThroughTheViewportSlotAndRestore) {
  // Sets the viewport without a push, so this rectangle belongs to depth 0 and must come back
  // after the last pop.
  target.SetViewport(10, 20, 300, 200);
  // Drops the entry of the direct call, leaving only those caused by pushes and pops.
  target.viewports.clear();
  // The fields run x, y, right, bottom, w, h, so right is 1 + 50 = 51 and bottom is 2 + 40 = 42.
  target.PushViewport(SRect{1, 2, 51, 42, 50, 40});
  target.PushViewport(SRect{5, 6, 12, 14, 7, 8});
  EXPECT_EQ(target.GetVPX(), 5);
  // As with the matrices, the pop hands back the restored entry, here the first pushed rectangle.
  const SRect& popped = target.PopViewport();
  EXPECT_EQ(popped.x, 1);
  EXPECT_EQ(popped.bottom, 42);
  target.PopViewport();
  using V = RecordingTarget::Viewport;
  // Two pushes and two pops give four calls of the slot, each pop sending the uncovered rectangle
  // again.
  EXPECT_EQ(target.viewports, (std::vector<V>{{1, 2, 50, 40}, {5, 6, 7, 8}, {1, 2, 50, 40},
                                              {10, 20, 300, 200}}));
  const SRect& current = target.GetViewport();
  EXPECT_EQ(current.x, 10);
  EXPECT_EQ(current.y, 20);
  EXPECT_EQ(current.right, 310);
  EXPECT_EQ(current.bottom, 220);
  EXPECT_EQ(current.w, 300);
  EXPECT_EQ(current.h, 200);
}

TEST_F(CtxStackTest, ScissorsDoNotReachTheStack) {
  // Popping with nothing pushed is allowed here, unlike on the other stacks, and yields a
  // rectangle the caller can write to.
  SRect& zero = target.PopScissor();
  target.PushScissor(SRect{1, 2, 3, 4, 5, 6});
  zero.x = 99; // even a caller's write does not survive the next pop
  SRect& again = target.PopScissor();
  // Both pops return the same object, so the 99 written above must have been reset by the second
  // pop.
  EXPECT_EQ(&again, &zero);
  EXPECT_EQ(again.x, 0);
  EXPECT_EQ(again.w, 0);
  EXPECT_EQ(target.GetScissor().w, 0);
}

TEST_F(CtxStackTest, BindingNullKeepsTheCurrentMaterial) {
  vixtest::CountingMaterial other;
  // Null is accepted only once a material is current; the death test below covers the case without
  // one.
  target.BindMaterial(&ui_material);
  target.BindMaterial(nullptr);
  EXPECT_EQ(target.GetCurMaterial(), &ui_material);
  target.BindMaterial(&other);
  EXPECT_EQ(target.GetCurMaterial(), &other);
}

TEST_F(CtxStackDeathTest, BindingNullWithoutMaterialStops) {
  EXPECT_DEATH(target.BindMaterial(nullptr), vixtest::AssertCondition("pMat"));
}

///////////////////////////////////////////////////////////////////////////////

// The base frustum, written out from its definition ([row][column]).
Matrix ExpectedFrustum(float l, float r, float t, float b, float n, float f) {
  // Starts as the identity, so [3][3] has to be cleared below. With [2][3] = 1, w becomes the view
  // depth, and depth after the divide runs from 0 at n to 1 at f. The minus in [0][0] mirrors x.
  Matrix out;
  out.SetElemYX(0, 0, -2 * n / (r - l));
  out.SetElemYX(1, 1, 2 * n / (t - b));
  out.SetElemYX(2, 2, f / (f - n));
  out.SetElemYX(3, 3, 0);
  out.SetElemYX(2, 0, (r + l) / (r - l));
  out.SetElemYX(2, 1, -(t + b) / (t - b));
  out.SetElemYX(3, 2, f * n / (n - f));
  out.SetElemYX(2, 3, 1);
  return out;
}

TEST_F(CtxStackTest, ProjectionHelpersFollowTheirFormulas) {
  struct PerspCase {
    float fovy, aspect, fnear, ffar;
  } persp[] = {{90, 1, 1, 100}, {60, 4.0f / 3.0f, 0.5f, 50}, {45, 2, 0, 10} /* accepted */};
  for (const PerspCase& c : persp) {
    SCOPED_TRACE(c.fovy);
    Matrix out;
    target.Persp(out, c.fovy, c.aspect, c.fnear, c.ffar);
    // Half the vertical angle in radians. For 90 degrees and near 1, a is about 0.7854 and t about
    // 1, so the frustum spans -1 to 1.
    const float a = c.fovy * 0.017453f * 0.5f;
    const float t = c.fnear * std::sin(a) / std::cos(a);
    // In the case with near 0, t is 0 and both widths vanish, so the x and y terms become 0/0.
    // ExpectNear takes those NaNs as a match.
    ExpectNear(out, ExpectedFrustum(-t * c.aspect, t * c.aspect, t, -t, c.fnear, c.ffar));
  }

  Matrix frustum;
  // Off-centre on both axes, so the [2][0] and [2][1] terms, which vanish for Persp, are tested:
  // (1 - 2) / 3 = -1/3 and -(3 - 1) / 4 = -1/2.
  target.Frustum(frustum, -2, 1, 3, -1, 1, 9);
  ExpectNear(frustum, ExpectedFrustum(-2, 1, 3, -1, 1, 9));
  EXPECT_FLOAT_EQ(frustum.GetElemYX(2, 0), -1.0f / 3.0f);
  EXPECT_FLOAT_EQ(frustum.GetElemYX(3, 2), -9.0f / 8.0f);

  struct LookCase {
    vix::TVector3<float> eye, at, up;
  } looks[] = {{{0, 0, -5}, {0, 0, 0}, {0, 1, 0}}, {{3, 4, 5}, {1, -1, 2}, {0, 0, 1}}};
  for (const LookCase& c : looks) {
    Matrix out;
    target.LookAt(out, c.eye, c.at, c.up);
    // The view basis is rebuilt by hand: z points from the eye to the target, x is up cross z, and
    // y completes the set without relying on up being perpendicular to z.
    const vix::TVector3<float> z = (c.at - c.eye).Normal();
    const vix::TVector3<float> x = c.up.Cross(z).Normal();
    const vix::TVector3<float> y = z.Cross(x);
    // The axes stand in the columns and the translation in row 3, which fits points multiplied as
    // row vectors from the left.
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(out.GetElemYX(row, 0), x[row], 1e-6f);
      EXPECT_NEAR(out.GetElemYX(row, 1), y[row], 1e-6f);
      EXPECT_NEAR(out.GetElemYX(row, 2), z[row], 1e-6f);
      EXPECT_EQ(out.GetElemYX(row, 3), 0.0f);
    }
    EXPECT_NEAR(out.GetElemYX(3, 0), -x.Dot(c.eye), 1e-5f);
    EXPECT_NEAR(out.GetElemYX(3, 2), -z.Dot(c.eye), 1e-5f);
    EXPECT_EQ(out.GetElemYX(3, 3), 1.0f);
    // The eye maps to the origin.
    const vix::TVector4<float> eye = c.eye.Transform(out);
    EXPECT_NEAR(eye.x, 0, 1e-5f);
    EXPECT_NEAR(eye.z, 0, 1e-5f);
  }
}

// The null target's camera matrices put what lies in front of the eye in
// front of it (w > 0, depth 0 to 1) and inside the viewport, at the place the
// engine's own perspective (the Direct3D target's) puts it; what lies behind
// the eye gets w < 0.
TEST_F(CtxStackTest, PerspAgreesWithLookAt) {
  struct Case {
    vix::TVector3<float> eye, at, up;
  } cases[] = {{{0, 0, -5}, {0, 0, 0}, {0, 1, 0}}, {{3, 4, 5}, {1, -1, 2}, {0, 0, 1}}, {{0, 2, 0}, {9, 2, 0}, {0, 1, 0}}};
  for (const Case& c : cases) {
    Matrix view, projection, engine;
    target.LookAt(view, c.eye, c.at, c.up);
    target.Persp(projection, 60.0f, 4.0f / 3.0f, 0.5f, 50.0f);
    engine.Perspective(60.0f, 4.0f / 3.0f, 0.5f, 50.0f);
    ExpectNear(projection, engine);
    const vix::TVector3<float> forward = (c.at - c.eye).Normal();
    // View comes first because points are row vectors, as in the order m * (v * p) checked above.
    const Matrix vp = view * projection;
    // The distances lie just beyond near 0.5, in between, and just short of far 50. At 5 the depth
    // is 50 / 49.5 * (1 - 0.5 / 5), about 0.91.
    for (float distance : {0.6f, 5.0f, 49.0f}) {
      SCOPED_TRACE(distance);
      vix::TVector4<float> clip = (c.eye + forward * distance).Transform(vp);
      // Stops the test here if w is not positive, since the divide below would make the later
      // checks meaningless.
      ASSERT_GT(clip.w, 0.0f);
      clip.PerspectiveDivide();
      EXPECT_NEAR(clip.x, 0.0f, 1e-4f);
      EXPECT_NEAR(clip.y, 0.0f, 1e-4f);
      EXPECT_GT(clip.z, 0.0f);
      EXPECT_LT(clip.z, 1.0f);
    }
    // w equals the distance along the view direction, so a point 5 units behind the eye gives -5.
    EXPECT_LT((c.eye - forward * 5.0f).Transform(vp).w, 0.0f);
  }
  // A point up and off to the side, within the field of view, lands inside.
  Matrix view, projection;
  target.LookAt(view, vix::TVector3<float>(0, 0, -5), vix::TVector3<float>(0, 0, 0), vix::TVector3<float>(0, 1, 0));
  target.Persp(projection, 60.0f, 1.0f, 1.0f, 50.0f);
  // In view space the point is (1, 2, 5). The 60 degree field scales by about 1.732, so y is 2 *
  // 1.732 / 5, about 0.69, and x is about 0.35 in size.
  vix::TVector4<float> clip = vix::TVector3<float>(1.0f, 2.0f, 0.0f).Transform(view * projection);
  ASSERT_GT(clip.w, 0.0f);
  clip.PerspectiveDivide();
  EXPECT_GT(clip.y, 0.5f); // up is up
  EXPECT_LT(clip.y, 1.0f);
  // Only the size of x is tested, as this projection mirrors the axis and gives a negative value
  // here.
  EXPECT_GT(std::fabs(clip.x), 0.2f);
  EXPECT_LT(std::fabs(clip.x), 1.0f);
}

// Persp goes through the virtual frustum, so a back end's own applies.
class OwnFrustumTarget : public RecordingTarget {
public:
  // Ignores its arguments and writes a scale that no real frustum would give, so 42 in the result
  // proves that Persp called this override.
  void Frustum(Matrix& out, float, float, float, float, float, float) override {
    out.SetScale(42.0f);
  }
};

TEST_F(CtxStackTest, PerspUsesTheBackEndsFrustum) {
  OwnFrustumTarget own;
  Matrix out;
  own.Persp(out, 60, 1, 1, 10);
  EXPECT_EQ(out.GetElemYX(0, 0), 42.0f);
}

TEST_F(CtxStackDeathTest, PerspNeedsNearAtLeastZeroAndFarBeyondNear) {
  Matrix out;
  // The two calls break one condition each: the first has far beyond a negative near, the second a
  // valid near with far equal to it, which the strict comparison refuses. A near of exactly 0
  // passes, as the formula test shows.
  EXPECT_DEATH(target.Persp(out, 60, 1, -0.1f, 10), vixtest::AssertCondition("fnear>= 0.0f"));
  EXPECT_DEATH(target.Persp(out, 60, 1, 5, 5), vixtest::AssertCondition("ffar>fnear"));
}

TEST_F(CtxStackTest, NullTargetOrthoIsTheEnginesOrthographicProjection) {
  Matrix out, expected;
  // Prefilled with a scale so that any element Ortho failed to overwrite would differ from the
  // expected matrix.
  out.SetScale(3.0f);
  target.Ortho(out, 0, 640, 0, 480, 0, 1);
  expected.Ortho(0, 640, 0, 480, 0, 1);
  // Compared exactly, without a tolerance, because both sides should come from the same
  // calculation.
  EXPECT_EQ(out, expected);
}

} // namespace
