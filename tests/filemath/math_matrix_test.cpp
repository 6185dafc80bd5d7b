/*
 * Checks the 4x4 matrix: element layout, products, inverses, projections, view matrices,
 * decomposition, interpolation and printing. Points are row vectors, so the translation sits in
 * the last row and the left factor of a product acts first; most expected values follow from that.
 * Small helpers build the input matrices. Results are compared exactly where the arithmetic is
 * exact or the same computation is repeated, and with a tolerance elsewhere.
 */
#include "vix/math/matrix4.h"
#include "vix/math/quaternion.h"

#include "testing/death.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vix;
using mathtest::ExpectMatrixNear;
using mathtest::ExpectNear3;

namespace {

using M4 = TMatrix4<float>;
using V3 = TVector3<float>;
using V4 = TVector4<float>;

// A new matrix is the identity, so only the diagonal has to be written.
M4 Diag(float a, float b, float c, float d) {
  M4 m;
  m.mElements[0][0] = a;
  m.mElements[1][1] = b;
  m.mElements[2][2] = c;
  m.mElements[3][3] = d;
  return m;
}

// Fills the matrix row by row. The list must not hold more than 16 values, and a shorter one
// leaves identity elements at the end.
M4 FromRows(std::initializer_list<float> values) {
  M4 m;
  int i = 0;
  for (float v : values)
    m.GetArray()[i++] = v;
  return m;
}

// A rotation about z with a translation, and a general invertible matrix.
M4 RigidSample() {
  // The translation is set last and overwrites its elements, so it stays exactly (3, -2, 7). There
  // is no scale, which the rigid inverses rely on.
  M4 m;
  m.SetRotateZ(0.6f);
  m.RotateX(0.3f);
  m.SetTranslation(3, -2, 7);
  return m;
}
// The last column is not 0, 0, 0, 1, so shortcuts for affine matrices would fail on it. Its
// determinant is 30.75, well away from singular.
const M4 kGeneral = FromRows({2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, 3, 2});

TEST(MathMatrix, ElementAccessAndLayout) {
  M4 m;
  EXPECT_EQ(m, Diag(1, 1, 1, 1));
  // The XY accessors take the column first and the YX ones the row first, so (1, 0) here is row 0,
  // column 1.
  m.SetElemXY(1, 0, 5);
  EXPECT_EQ(m.mElements[0][1], 5);
  EXPECT_EQ(m.GetArray()[1], 5);
  EXPECT_EQ(m.GetElemYX(0, 1), 5);
  m.SetElemYX(3, 2, 9);
  EXPECT_EQ(m.GetElemXY(2, 3), 9);
  m.SetTranslation(V3(1, 2, 3));
  EXPECT_EQ(m.GetTranslation(), V3(1, 2, 3));
  EXPECT_EQ(m.GetArray()[12], 1);
  m.SetFromNormals(V3(1, 2, 3), V3(4, 5, 6), V3(7, 8, 9));
  V3 x, y, z;
  m.GetNormals(x, y, z);
  EXPECT_EQ(y, V3(4, 5, 6));
  EXPECT_EQ(m.GetZNormal(), V3(7, 8, 9));
  EXPECT_EQ(m.mElements[3][3], 1);
}

TEST(MathMatrix, RotationSettersWriteOnlyTheirElements) {
  const float a = 0.5f, c = std::cos(a), s = std::sin(a);
  // The filler 9 shows which elements a setter leaves alone. The rotation and scale setters
  // therefore give a pure rotation or scale only when called on an identity matrix.
  M4 m = FromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  m.SetRotateY(a);
  EXPECT_EQ(m, FromRows({c, 9, -s, 9, 9, 9, 9, 9, s, 9, c, 9, 9, 9, 9, 9}));
  m = FromRows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
  m.SetRotateX(a);
  EXPECT_EQ(m, FromRows({9, 9, 9, 9, 9, c, s, 9, 9, -s, c, 9, 9, 9, 9, 9}));
  m.SetScale(2);
  EXPECT_EQ(m.mElements[0][0], 2);
  EXPECT_EQ(m.mElements[2][2], 2);
  EXPECT_EQ(m.mElements[3][3], 9);
}

TEST(MathMatrix, ProductAppliesLeftOperandFirst) {
  M4 t, r;
  t.SetTranslation(1, 0, 0);
  r.SetRotateZ(float(M_PI / 2));
  // Translate then rotate: (0,0,0) -> (1,0,0) -> (0,1,0).
  V4 p = V4(0, 0, 0).Transform(t * r);
  ExpectNear3(p.GetXYZ(), V3(0, 1, 0));
  M4 out;
  t.Mul(r, out);
  EXPECT_EQ(out, t * r);
  // Aliased output.
  M4 a = kGeneral;
  // The output is also the left operand, so writing elements before all the sums that read them
  // are done would spoil the result.
  a.Mul(kGeneral, a);
  EXPECT_EQ(a, kGeneral * kGeneral);
  EXPECT_EQ((kGeneral * 2.0f).mElements[3][3], 4.0f);
}

TEST(MathMatrix, ConcatenatingOperationsActFirst) {
  M4 rot;
  rot.SetRotateZ(float(M_PI / 2));
  M4 m = rot;
  m.Translate(1, 0, 0);
  // The origin ends at the image of (1, 0, 0) under the rotation.
  ExpectNear3(V3(0, 0, 0).Transform(m).GetXYZ(), V3(0, 1, 0));
  // The scale acts first: (1, 0, 0) becomes (2, 0, 0) and then turns to (0, 2, 0). Scaling after
  // the rotation would give (0, 3, 0).
  M4 s = rot;
  s.Scale(2, 3, 4);
  ExpectNear3(V3(1, 0, 0).Transform(s).GetXYZ(), V3(0, 2, 0));
  M4 rx;
  rx.RotateX(float(M_PI / 2));
  ExpectNear3(V3(0, 1, 0).Transform(rx).GetXYZ(), V3(0, 0, 1));
  M4 ry;
  ry.RotateY(float(M_PI / 2));
  ExpectNear3(V3(1, 0, 0).Transform(ry).GetXYZ(), V3(0, 0, -1));
}

TEST(MathMatrix, AffineConcatenation) {
  M4 a = RigidSample(), b;
  b.SetRotateY(1.1f);
  b.SetTranslation(-4, 5, 6);
  M4 out;
  // The output is the first argument here, while Mul takes it last.
  a.Concat43(out, b);
  ExpectMatrixNear(out, a * b);
  M4 tr;
  a.Concat43Transpose(tr, b);
  M4 expected = a * b;
  expected.Transpose();
  ExpectMatrixNear(tr, expected);
  // Transposing moves the translation into the last column, which leaves 0, 0, 0, 1 as the last
  // row.
  EXPECT_EQ(tr.mElements[3][3], 1);
  EXPECT_EQ(tr.mElements[3][0], 0);
}

TEST(MathMatrix, Inverses) {
  M4 inv;
  inv.GEMSInverse(M4());
  EXPECT_EQ(inv, M4());
  inv.GEMSInverse(Diag(2, 4, 8, 1));
  // Reciprocals of powers of two are exact, so no tolerance is needed.
  EXPECT_EQ(inv, Diag(0.5f, 0.25f, 0.125f, 1));
  inv.GEMSInverse(kGeneral);
  // The product is checked from both sides.
  ExpectMatrixNear(kGeneral * inv, M4());
  ExpectMatrixNear(inv * kGeneral, M4());
  M4 freeForm;
  GEMSInverse(kGeneral, freeForm);
  EXPECT_EQ(freeForm, inv);
  // Aliased input.
  M4 self = kGeneral;
  self.GEMSInverse(self);
  EXPECT_EQ(self, inv);

  M4 rigid = RigidSample();
  M4 ri = rigid;
  // Works in place and suits only a rotation with a translation, hence the rigid sample instead of
  // kGeneral.
  ri.InvertRigid();
  ExpectMatrixNear(rigid * ri, M4());
  M4 rt = rigid;
  rt.InvertRigidTransposed();
  ri.Transpose();
  ExpectMatrixNear(rt, ri);

  M4 it;
  // Gives the inverse of the first argument times the second, in that order.
  it.InverseTimes(kGeneral, rigid);
  ExpectMatrixNear(it, inv * rigid);

  M4 transposed = kGeneral;
  transposed.Transpose();
  EXPECT_EQ(transposed.mElements[0][3], kGeneral.mElements[3][0]);
}

TEST(MathMatrix, SingularInverseStops) {
  M4 m;
  // The determinant is 1e-30 here. In the next case the second row is twice the first, so it is
  // zero.
  EXPECT_DEATH(m.GEMSInverse(Diag(1e-10f, 1e-10f, 1e-10f, 1)), vixtest::AssertCondition("0"));
  EXPECT_DEATH(m.GEMSInverse(FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1})),
               vixtest::AssertCondition("0"));
  // Small but regular determinants pass.
  m.GEMSInverse(Diag(1e-6f, 1e-6f, 1e-6f, 1));
  // The determinant of 1e-18 is small but accepted. The inverse element is about a million, hence
  // the wide tolerance.
  EXPECT_NEAR(m.mElements[0][0], 1e6f, 1.0f);
}

TEST(MathMatrix, Projections) {
  M4 p;
  p.Perspective(90, 1, 1, 100);
  // The scale is 1 / tan(45) = 1, and the minus sign mirrors x.
  EXPECT_NEAR(p.mElements[0][0], -1, 1e-4);
  EXPECT_NEAR(p.mElements[1][1], 1, 1e-4);
  EXPECT_FLOAT_EQ(p.mElements[2][2], 100.0f / 99.0f);
  // This element copies z into w, so the divide is by depth. At z = 1 the depth is (100 - 100) /
  // 99 = 0, and at z = 100 it is (10000 - 100) / 99 / 100 = 1.
  EXPECT_EQ(p.mElements[2][3], 1);
  EXPECT_FLOAT_EQ(p.mElements[3][2], -100.0f / 99.0f);
  EXPECT_EQ(p.mElements[3][3], 0);
  EXPECT_EQ(p.mElements[2][0], 0);
  // Depth 0 at the near plane and 1 at the far plane.
  V3 nearPoint, farPoint;
  M4::Project(p, V4(0, 0, 1), nearPoint);
  ProjectPoint(p, V4(0, 0, 100), farPoint);
  EXPECT_NEAR(nearPoint.z, 0, 1e-6);
  EXPECT_NEAR(farPoint.z, 1, 1e-6);

  M4 o;
  // The third argument is the top edge: y = 0 maps to 1 and y = 480 to -1, so y grows downward as
  // in a window.
  o.Ortho(0, 640, 0, 480, -1, 1);
  EXPECT_FLOAT_EQ(o.mElements[0][0], 2.0f / 640);
  EXPECT_FLOAT_EQ(o.mElements[1][1], 2.0f / (0 - 480));
  EXPECT_EQ(o.mElements[3][0], -1);
  EXPECT_EQ(o.mElements[3][1], 1);
  EXPECT_EQ(o.mElements[2][2], -1);
  EXPECT_EQ(o.mElements[3][3], 1);

  M4 f;
  f.Frustum(-2, 2, 1, -1, 1, 10);
  // Twice the near distance over the width is 2 / 4 = 0.5, with x mirrored as in Perspective.
  EXPECT_FLOAT_EQ(f.mElements[0][0], -0.5f);
  EXPECT_FLOAT_EQ(f.mElements[1][1], 1.0f);
}

TEST(MathMatrix, PerspectiveChecksItsPlanes) {
  M4 p;
  // A near plane at exactly 0 would pass this assertion. Equal planes are refused because the
  // depth terms divide by far - near.
  EXPECT_DEATH(p.Perspective(60, 1, -1, 100), vixtest::AssertCondition("fnear>= 0.0f"));
  EXPECT_DEATH(p.Perspective(60, 1, 5, 5), vixtest::AssertCondition("ffar>fnear"));
}

TEST(MathMatrix, LookAt) {
  M4 v;
  // The eye already looks along +z with y up, so the view only shifts the world by 5.
  v.LookAt(V3(0, 0, -5), V3(0, 0, 0), V3(0, 1, 0));
  M4 expected;
  expected.SetTranslation(0, 0, 5);
  ExpectMatrixNear(v, expected);
  M4 w;
  w.LookAt(3, 4, 5, 0, 0, 0, 0, 1, 0);
  // The eye maps to the origin and the target onto the +z axis.
  ExpectNear3(V3(3, 4, 5).Transform(w).GetXYZ(), V3(0, 0, 0));
  V3 t = V3(0, 0, 0).Transform(w).GetXYZ();
  // The distance from eye to target is sqrt(9 + 16 + 25), about 7.07.
  ExpectNear3(t, V3(0, 0, std::sqrt(50.0f)), 1e-4f);
}

TEST(MathMatrix, ComposeAndDecompose) {
  TQuaternion<float> q;
  q.FromAxisAngle(V4(1, 2, 3, 0.8f));
  M4 m;
  m.ComposeMatrix(V3(4, 5, 6), q, 2.0f);
  V3 pos;
  TQuaternion<float> rot;
  float scale;
  m.DecomposeMatrix(pos, rot, scale);
  ExpectNear3(pos, V3(4, 5, 6));
  EXPECT_NEAR(scale, 2.0f, 1e-5);
  // q and -q describe the same rotation, so the decomposed quaternion may come back negated. The
  // sign of the dot product lines the two up before comparing.
  float sign = rot.Dot(q) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(rot.x, sign * q.x, 1e-5);
  EXPECT_NEAR(rot.y, sign * q.y, 1e-5);
  EXPECT_NEAR(rot.z, sign * q.z, 1e-5);
  EXPECT_NEAR(rot.w, sign * q.w, 1e-5);
  EXPECT_EQ(m.mElements[0][3], 0);
  EXPECT_EQ(m.mElements[3][3], 1);
}

TEST(MathMatrix, RotationTranslationAndScaleParts) {
  M4 rs;
  rs.SetRotateZ(0.4f);
  rs.Scale(3, 3, 3);
  // Set after the scale, so the translation is not multiplied by 3.
  rs.SetTranslation(1, 2, 3);
  M4 r;
  r.SetToRotationOf(rs);
  M4 expected;
  expected.SetRotateZ(0.4f);
  ExpectMatrixNear(r, expected);
  M4 t;
  t.SetToTranslationOf(rs);
  M4 et;
  et.SetTranslation(1, 2, 3);
  EXPECT_EQ(t, et);
  M4 sp;
  sp.GetScalePart(rs);
  ExpectMatrixNear(sp, Diag(3, 3, 3, 1));
  M4 nonUniform = Diag(2, 3, 4, 1);
  sp.GetScalePart(nonUniform);
  ExpectMatrixNear(sp, Diag(2, 3, 4, 1));
  // The first row has length 5, so (3, 0, 4) becomes (0.6, 0, 0.8). The sevens and ones show that
  // the last column and the last row are reset to identity values.
  M4 rows = FromRows({3, 0, 4, 7, 0, 2, 0, 7, 0, 0, 5, 7, 1, 1, 1, 7});
  rows.NormalizeRows();
  ExpectMatrixNear(rows, FromRows({0.6f, 0, 0.8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(MathMatrix, Interpolation) {
  M4 a;
  a.SetTranslation(0, 0, 0);
  M4 b;
  b.SetRotateZ(float(M_PI / 2));
  b.SetTranslation(10, 0, 0);
  M4 m;
  // Halfway means half the angle and half the distance: 45 degrees and x = 5.
  m.Lerp(a, b, 0.5f);
  M4 expected;
  expected.SetRotateZ(float(M_PI / 4));
  expected.SetTranslation(5, 0, 0);
  ExpectMatrixNear(m, expected);
  m.Lerp(a, b, 1.0f);
  ExpectMatrixNear(m, b);
  m.Lerp(b, a, 0.0f);
  ExpectMatrixNear(m, b);
  // The translation parameter is clamped.
  m.Lerp(a, b, 2.0f);
  EXPECT_NEAR(m.GetTranslation().x, 10, 1e-5);
}

TEST(MathMatrix, UnProjectInvertsTheViewProjection) {
  M4 view, proj;
  view.LookAt(V3(1, 2, -10), V3(0, 0, 0), V3(0, 1, 0));
  proj.Perspective(60, 4.0f / 3.0f, 1, 100);
  M4 vp = view * proj;
  M4 inv;
  inv.GEMSInverse(vp);
  // The width and height are read from the last two entries.
  const int32_t viewport[6] = {0, 0, 0, 0, 640, 480};
  const V3 points[] = {V3(0, 0, 0), V3(1, 1, 1), V3(-2, 0.5f, 3)};
  for (const V3& world : points) {
    V3 ndc;
    M4::Project(vp, V4(world, 1), ndc);
    // Maps -1 to 1 onto pixels, with y flipped because window y grows downward. Depth already runs
    // from 0 to 1 and is passed on unchanged.
    float wx = (ndc.x + 1) * 0.5f * 640;
    float wy = 480 - (ndc.y + 1) * 0.5f * 480;
    V3 back;
    EXPECT_TRUE(M4::UnProject(V4(wx, wy, ndc.z, 0), inv, viewport, back));
    ExpectNear3(back, world, 1e-3f);
  }
}

TEST(MathMatrix, DumpPrintsRows) {
  testing::internal::CaptureStdout();
  Diag(1, 2, 3, 4).Dump("label");
  std::string out = testing::internal::GetCapturedStdout();
  // The start and the label are checked separately, so the text between them is left open.
  EXPECT_EQ(out.rfind("Matrix ", 0), 0u);
  EXPECT_NE(out.find(" label\n{\t1.000000 0.000000 0.000000 0.000000 \n\t"), std::string::npos);
  EXPECT_NE(out.find("0.000000 0.000000 0.000000 4.000000 \n\t\n}\n"), std::string::npos);
}

TEST(MathMatrix, DoubleMatrices) {
  TMatrix4<double> m;
  m.SetRotateZ(M_PI / 2);
  m.SetTranslation(1, 2, 3);
  TVector4<double> p = TVector3<double>(1, 0, 0).Transform(m);
  // The rotation takes (1, 0, 0) to (0, 1, 0), and the translation then gives (1, 3, 3).
  // Transform3x3 below leaves the translation out.
  EXPECT_NEAR(p.x, 1, 1e-12);
  EXPECT_NEAR(p.y, 3, 1e-12);
  TVector3<double> d = TVector3<double>(1, 0, 0).Transform3x3(m);
  EXPECT_NEAR(d.y, 1, 1e-12);
  TMatrix4<double> inv;
  inv.GEMSInverse(m);
  TMatrix4<double> id = m * inv;
  // ExpectMatrixNear takes only float matrices, so the elements are compared here, with a
  // tolerance that float precision could not meet.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_NEAR(id.mElements[r][c], r == c ? 1.0 : 0.0, 1e-12);
}

} // namespace
