// The context stacks of the drawing target: matrices, modulation colours,
// viewports, scissors, the current material and raster-state overrides; and
// the base projection helpers.
#include "vix/lev2/gfx/gfxtarget.h"

#include <cmath>

namespace vix::lev2 {

///////////////////////////////////////////////////////////////////////////////
// Matrices.

void GfxTarget::PushMMatrix(const TMatrix4<float>& m) {
  // The index names the current top and is raised before the write, so the highest slot is
  // kiMatrixStackMax - 1. With a maximum of 8, a push from index 6 fills slot 7, and a push from 7
  // trips the assert.
  VIX_ASSERT(miMatrixStackIndexM<(kiMatrixStackMax-1));
  mMatrixStackM[++miMatrixStackIndexM] = m;
  mbMatricesChanged = true;
}

TMatrix4<float>& GfxTarget::PopMMatrix() {
  // The bottom entry cannot be popped. The reference returned is the new top, not the matrix just
  // removed.
  VIX_ASSERT(miMatrixStackIndexM>0);
  --miMatrixStackIndexM;
  mbMatricesChanged = true;
  return mMatrixStackM[miMatrixStackIndexM];
}

TMatrix4<float>& GfxTarget::RefMMatrix() {
  VIX_ASSERT(miMatrixStackIndexM>=0);
  VIX_ASSERT(miMatrixStackIndexM<kiMatrixStackMax);
  return mMatrixStackM[miMatrixStackIndexM];
}

namespace {

float Determinant(const TMatrix4<float>& m) {
  // Elements are widened to double, so that the differences of products below lose less precision
  // than in float.
  auto e = [&](int r, int c) { return double(m.GetElemYX(r, c)); };
  // Laplace expansion over the 2x2 minors of the first two and last two rows.
  const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  const double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
  const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
  const double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
  const double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  const double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
  const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  const double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
  const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
  const double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  // Each minor of the upper rows meets the minor of the two remaining columns in the lower rows.
  // For the identity only s0 and c5 are nonzero, both 1, which gives 1.
  return float(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

// The view's inverse, transposed. A view without inverse (one that flattens
// depth, as the orthographic quad's does) leaves the identity instead of
// stopping the program in the inversion.
void ViewInverseTranspose(const TMatrix4<float>& view, TMatrix4<float>& out) {
  // The limit is far below what ordinary scaling produces: a uniform scale of 0.001 still has a
  // determinant of 1e-9 and is inverted, while an axis scaled to 0 gives 0 and takes the identity.
  if (std::fabs(Determinant(view)) < 1e-24f) {
    out.SetToIdentity();
    return;
  }
  out.GEMSInverse(view);
  out.Transpose();
}

} // namespace

void GfxTarget::PushVMatrix(const TMatrix4<float>& m) {
  VIX_ASSERT(miMatrixStackIndexV<(kiMatrixStackMax-1));
  mMatrixStackV[++miMatrixStackIndexV] = m;
  mbMatricesChanged = true;
  // The inverse transpose is brought up to date at each push and pop of a view, unlike the matrix
  // products, which wait for MatrixRefresh.
  ViewInverseTranspose(mMatrixStackV[miMatrixStackIndexV], mMatViewInvTrans);
}

TMatrix4<float>& GfxTarget::PopVMatrix() {
  VIX_ASSERT(miMatrixStackIndexV>0);
  --miMatrixStackIndexV;
  mbMatricesChanged = true;
  // Only one inverse transpose is stored, not one per stack level, so it has to be computed again
  // for the view that returns to the top.
  ViewInverseTranspose(mMatrixStackV[miMatrixStackIndexV], mMatViewInvTrans);
  return mMatrixStackV[miMatrixStackIndexV];
}

TMatrix4<float>& GfxTarget::RefVMatrix() {
  VIX_ASSERT(miMatrixStackIndexV>=0);
  VIX_ASSERT(miMatrixStackIndexV<kiMatrixStackMax);
  return mMatrixStackV[miMatrixStackIndexV];
}

void GfxTarget::PushPMatrix(const TMatrix4<float>& m) {
  VIX_ASSERT(miMatrixStackIndexP<(kiMatrixStackMax-1));
  mMatrixStackP[++miMatrixStackIndexP] = m;
  mbMatricesChanged = true;
}

TMatrix4<float>& GfxTarget::PopPMatrix() {
  VIX_ASSERT(miMatrixStackIndexP>0);
  --miMatrixStackIndexP;
  mbMatricesChanged = true;
  return mMatrixStackP[miMatrixStackIndexP];
}

TMatrix4<float>& GfxTarget::RefPMatrix() { return mMatrixStackP[miMatrixStackIndexP]; }

// Builds the products of the three stack tops in the order model, view, projection. Mul writes its
// result into the second argument, and mMatVP has to be ready before it goes into mMatMVP.
void GfxTarget::MatrixRefresh() {
  const TMatrix4<float>& m = mMatrixStackM[miMatrixStackIndexM];
  const TMatrix4<float>& v = mMatrixStackV[miMatrixStackIndexV];
  const TMatrix4<float>& p = mMatrixStackP[miMatrixStackIndexP];
  m.Mul(v, mMatMV);
  v.Mul(p, mMatVP);
  m.Mul(mMatVP, mMatMVP);
  // Columns 0 and 1 of the view are where LookAt stores its x and y axes, so these become the two
  // camera axes.
  for (int axis = 0; axis < 2; ++axis)
    mCameraAxes[axis] = TVector4<float>(v.GetElemYX(0, axis), v.GetElemYX(1, axis),
                                        v.GetElemYX(2, axis), 1.0f);
  mbMatricesChanged = false;
}

TMatrix4<float>& GfxTarget::RefMVMatrix() {
  // The refresh runs on every call without testing mbMatricesChanged, so a stack top edited in
  // place through a Ref method is picked up too.
  MatrixRefresh();
  return mMatMV;
}

TMatrix4<float>& GfxTarget::RefVPMatrix() {
  MatrixRefresh();
  return mMatVP;
}

TMatrix4<float>& GfxTarget::RefMVPMatrix() {
  MatrixRefresh();
  return mMatMVP;
}

///////////////////////////////////////////////////////////////////////////////
// Modulation colours, viewports, scissors.

void GfxTarget::PushModColor(const TVector4<float>& color) {
  VIX_ASSERT(miModColorStackIndex<(kiMatrixStackMax-1));
  mModColorStack[++miModColorStackIndex] = color;
  // The current colour is a copy of the stack top; push and pop have to update both.
  mCurModColor = color;
}

TVector4<float>& GfxTarget::PopModColor() {
  VIX_ASSERT(miModColorStackIndex>0);
  --miModColorStackIndex;
  mCurModColor = mModColorStack[miModColorStackIndex];
  return mCurModColor;
}

void GfxTarget::PushViewport(const SRect& rect) {
  VIX_ASSERT(miViewportStackIndex<(kiMatrixStackMax-1));
  // This stack works differently from the matrix stacks: it saves the viewport being replaced in
  // the slot at the index and raises the index afterwards, so the live viewport is not on the
  // stack. One at 10, 20 sized 100 by 50 is saved with right 110 and bottom 70.
  mViewportStack[miViewportStackIndex] =
      SRect{miVPX, miVPY, miVPX + miVPW, miVPY + miVPH, miVPW, miVPH};
  SetViewport(rect.x, rect.y, rect.w, rect.h);
  ++miViewportStackIndex;
}

SRect& GfxTarget::PopViewport() {
  VIX_ASSERT(miViewportStackIndex>0);
  --miViewportStackIndex;
  SRect& e = mViewportStack[miViewportStackIndex];
  // The size is recovered from the edges: 110 - 10 gives back the width of 100.
  SetViewport(e.x, e.y, e.right - e.x, e.bottom - e.y);
  return e;
}

SRect& GfxTarget::GetViewport() {
  static SRect sViewport;
  // The one static rectangle is overwritten by each call, so a caller that needs an older value
  // must copy it.
  sViewport = SRect{miVPX, miVPY, miVPX + miVPW, miVPY + miVPH, miVPW, miVPH};
  return sViewport;
}

void GfxTarget::PushScissor(const SRect&) {}

SRect& GfxTarget::PopScissor() {
  static SRect sZero;
  sZero = SRect{};
  return sZero;
}

SRect& GfxTarget::GetScissor() {
  VIX_ASSERT(miScissorStackIndex>=0);
  VIX_ASSERT(miScissorStackIndex<kiMatrixStackMax);
  return mScissorStack[miScissorStackIndex];
}

void GfxTarget::BindMaterial(GfxMaterial* material) {
  // A null material keeps the one already bound; the assert trips only when there is none of
  // either.
  GfxMaterial* pMat = material != nullptr ? material : mpCurMaterial;
  mpCurMaterial = pMat;
  VIX_ASSERT(pMat);
}

SRasterState GfxTarget::ApplyRasterOverrides(const SRasterState& state) const {
  // Works on a copy, so the caller's state is unchanged; fields without an override flag pass
  // through as they are.
  SRasterState out = state;
  for (int field = 0; field < ERASTER_NUMFIELDS; ++field)
    if (mbRasterOverride[field])
      out.CopyField(ERasterField(field), mOverrideRasterState);
  return out;
}

///////////////////////////////////////////////////////////////////////////////
// Projections.

void GfxTarget::Persp(TMatrix4<float>& out, float fovy, float aspect, float fnear, float ffar) {
  VIX_ASSERT(fnear>= 0.0f);
  VIX_ASSERT(ffar>fnear);
  // fovy is in degrees and a is half of it in radians. At 90 degrees sin and cos are about equal,
  // so t comes out close to fnear.
  const float a = fovy * 0.017453f * 0.5f;
  const float t = fnear * std::sin(a) / std::cos(a);
  Frustum(out, -t * aspect, t * aspect, t, -t, fnear, ffar);
}

// The projection that goes with LookAt: the view looks along +z, so a point
// in front of the eye gets w = its view depth > 0; depth runs from 0 at the
// near plane to 1 at the far plane and x is mirrored, as on the Direct3D
// target, so that both targets put a point at the same place. Off-centre
// frustums shift x and y by their centre.
void GfxTarget::Frustum(TMatrix4<float>& out, float l, float r, float t, float b, float n,
                        float f) {
  out.SetToIdentity();
  out.SetElemYX(0, 0, -2.0f * n / (r - l));
  out.SetElemYX(1, 1, 2.0f * n / (t - b));
  // With n 1 and f 5 this is 1.25 and the element at 3, 2 is -1.25. A point at depth 1 gets 0 / 1
  // = 0, and one at depth 5 gets (6.25 - 1.25) / 5 = 1.
  out.SetElemYX(2, 2, f / (f - n));
  out.SetElemYX(3, 3, 0.0f);
  // With l 0, r 2 and n 1 the x scale is -1 and this term is 1, so the window's middle, x 1 at
  // depth 1, lands on 0.
  out.SetElemYX(2, 0, (r + l) / (r - l));
  out.SetElemYX(2, 1, -(t + b) / (t - b));
  out.SetElemYX(3, 2, f * n / (n - f));
  // Together with the 0 at 3, 3 this copies the view depth into w.
  out.SetElemYX(2, 3, 1.0f);
}

void GfxTarget::LookAt(TMatrix4<float>& out, const TVector3<float>& eye,
                       const TVector3<float>& target, const TVector3<float>& up) {
  // The eye must differ from the target, and up must not be parallel to the view direction;
  // otherwise a vector of length zero would be normalised. y needs no normalising, as z and x are
  // perpendicular unit vectors.
  const TVector3<float> z = (target - eye).Normal();
  const TVector3<float> x = up.Cross(z).Normal();
  const TVector3<float> y = z.Cross(x);
  out.SetToIdentity();
  for (int row = 0; row < 3; ++row) {
    out.SetElemYX(row, 0, x[row]);
    out.SetElemYX(row, 1, y[row]);
    out.SetElemYX(row, 2, z[row]);
  }
  // The last row moves the eye to the origin. For an eye at 0, 0, -5 looking at the origin, z is
  // 0, 0, 1 and this row's third element is 5, the depth at which the origin then lies.
  out.SetElemYX(3, 0, -x.Dot(eye));
  out.SetElemYX(3, 1, -y.Dot(eye));
  out.SetElemYX(3, 2, -z.Dot(eye));
  out.SetElemYX(3, 3, 1.0f);
}

} // namespace vix::lev2
