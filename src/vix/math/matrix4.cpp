/*
 * Builds, combines, inverts and takes apart 4x4 matrices that act on row vectors: translation sits
 * in row 3 and an affine matrix has (0, 0, 0, 1) as its last column. The SetRotate functions write
 * cells in place, while the Translate, Rotate and Scale functions build a separate matrix and
 * multiply it with the current one. General inversion goes through the free GEMSInverse, on which
 * InverseTimes, GetScalePart and Lerp depend. Rigid inverses take a cheaper path that is valid
 * only without scale.
 */
#include "vix/math/matrix4.h"

#include "vix/kernel/debug.h"
#include "vix/math/quaternion.h"

#include <cstdint>

namespace vix {

// Writes just the four cells of the rotation, so the rest must already be identity for a pure
// rotation. At 90 degrees row 1 becomes (0, 0, 1), turning +y into +z.
template <typename T> void TMatrix4<T>::SetRotateX(T angle) {
  T c = Cos(angle), s = Sin(angle);
  mElements[1][1] = c;
  mElements[1][2] = s;
  mElements[2][1] = -s;
  mElements[2][2] = c;
}

template <typename T> void TMatrix4<T>::SetRotateY(T angle) {
  T c = Cos(angle), s = Sin(angle);
  mElements[0][0] = c;
  mElements[0][2] = -s;
  mElements[2][0] = s;
  mElements[2][2] = c;
}

template <typename T> void TMatrix4<T>::SetRotateZ(T angle) {
  T c = Cos(angle), s = Sin(angle);
  mElements[0][0] = c;
  mElements[0][1] = s;
  mElements[1][0] = -s;
  mElements[1][1] = c;
}

template <typename T> TMatrix4<T> TMatrix4<T>::operator*(T s) const {
  TMatrix4 out;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      out.mElements[r][c] = mElements[r][c] * s;
  return out;
}

// Multiplies as if both last columns were (0, 0, 0, 1), so a projection matrix must not be passed.
// Only row 3 picks up the other matrix's translation.
template <typename T> void TMatrix4<T>::Concat43(TMatrix4& out, const TMatrix4& other) const {
  const auto& a = mElements;
  const auto& b = other.mElements;
  // Results are gathered here first because out may be one of the two operands.
  T r[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + (i == 3 ? b[3][j] : T(0));
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++)
      out.mElements[i][j] = r[i][j];
  out.mElements[0][3] = T(0);
  out.mElements[1][3] = T(0);
  out.mElements[2][3] = T(0);
  out.mElements[3][3] = T(1);
}

template <typename T> void TMatrix4<T>::Concat43Transpose(TMatrix4& out, const TMatrix4& other) const {
  TMatrix4 m;
  Concat43(m, other);
  m.Transpose();
  out = m;
}

template <typename T> void TMatrix4<T>::Transpose() {
  for (int r = 0; r < 4; r++)
    for (int c = r + 1; c < 4; c++) {
      T t = mElements[r][c];
      mElements[r][c] = mElements[c][r];
      mElements[c][r] = t;
    }
}

// The inverse of a rotation is its transpose, and the new translation is the old one measured
// along the old rows and negated. The rows must be perpendicular and of unit length. With no
// rotation, a translation of (5, 0, 0) becomes (-5, 0, 0).
template <typename T> void TMatrix4<T>::InvertRigid() {
  TVector3<T> t = GetTranslation();
  // Copied out because the loop below overwrites the cells it would otherwise read.
  TVector3<T> rows[3] = {Row3(0), Row3(1), Row3(2)};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      mElements[r][c] = rows[c][r];
  for (int j = 0; j < 3; j++)
    mElements[3][j] = -t.Dot(rows[j]);
  mElements[0][3] = T(0);
  mElements[1][3] = T(0);
  mElements[2][3] = T(0);
  mElements[3][3] = T(1);
}

// Gives the transpose of what InvertRigid gives. Transposing twice leaves the 3x3 part as it was,
// so only the translation moves, from row 3 to column 3.
template <typename T> void TMatrix4<T>::InvertRigidTransposed() {
  TVector3<T> t = GetTranslation();
  for (int i = 0; i < 3; i++)
    mElements[i][3] = -t.Dot(Row3(i));
  mElements[3][0] = T(0);
  mElements[3][1] = T(0);
  mElements[3][2] = T(0);
  mElements[3][3] = T(1);
}

namespace {

template <typename T> inline T Det2(T a, T b, T c, T d) { return a * d - b * c; }

// | a1 a2 a3 |
// | b1 b2 b3 |  expanded along its first column.
// | c1 c2 c3 |
template <typename T> inline T Det3(T a1, T a2, T a3, T b1, T b2, T b3, T c1, T c2, T c3) {
  return a1 * Det2(b2, b3, c2, c3) - b1 * Det2(a2, a3, c2, c3) + c1 * Det2(a2, a3, b2, b3);
}

// The determinant of the 3x3 matrix left after deleting row r and column c.
template <typename T> T Minor(const T (&m)[4][4], int r, int c) {
  int rows[3], cols[3];
  for (int i = 0, n = 0; i < 4; i++)
    if (i != r)
      rows[n++] = i;
  for (int i = 0, n = 0; i < 4; i++)
    if (i != c)
      cols[n++] = i;
  return Det3(m[rows[0]][cols[0]], m[rows[0]][cols[1]], m[rows[0]][cols[2]], m[rows[1]][cols[0]],
              m[rows[1]][cols[1]], m[rows[1]][cols[2]], m[rows[2]][cols[0]], m[rows[2]][cols[1]],
              m[rows[2]][cols[2]]);
}

} // namespace

template <typename T> void GEMSInverse(const TMatrix4<T>& in, TMatrix4<T>& out) {
  const auto& m = in.mElements;
  T adj[4][4];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      T minor = Minor(m, r, c);
      // Swapping the indices transposes the cofactors into the adjugate; the sign alternates like
      // a chessboard, negative where r + c is odd.
      adj[c][r] = ((r + c) & 1) ? -minor : minor;
    }
  // Along the first column of the input: cofactor (r, 0) sits at adj[0][r].
  T det = m[0][0] * adj[0][0] + m[1][0] * adj[0][1] + m[2][0] * adj[0][2] + m[3][0] * adj[0][3];
  // The magnitude is tested so that mirroring matrices, whose determinant is negative, are
  // accepted.
  T mag = det < T(0) ? -det : det;
  if (mag < T(1e-24f))
    VIX_ASSERT(0);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      out.mElements[r][c] = adj[r][c] / det;
}

template <typename T> void TMatrix4<T>::GEMSInverse(const TMatrix4& in) {
  // The copy keeps the input intact when a matrix is inverted into itself, since SetToIdentity
  // would wipe it.
  TMatrix4 src(in);
  SetToIdentity();
  vix::GEMSInverse(src, *this);
}

// Computes inverse(a) times b. The result is written last, so this matrix may also be a or b.
template <typename T> void TMatrix4<T>::InverseTimes(const TMatrix4& a, const TMatrix4& b) {
  TMatrix4 inv;
  inv.GEMSInverse(a);
  inv.Mul(b, *this);
}

// Compares exactly, with no tolerance; a matrix holding a NaN is not even equal to itself.
template <typename T> bool TMatrix4<T>::operator==(const TMatrix4& b) const {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      if (mElements[r][c] != b.mElements[r][c])
        return false;
  return true;
}

template <typename T> void TMatrix4<T>::Translate(T x, T y, T z) {
  TMatrix4 s;
  s.SetTranslation(x, y, z);
  // The new matrix is the left operand, so a row vector meets it before the existing transform.
  // The argument is also the output here and in the functions below, which Mul has to allow.
  s.Mul(*this, *this);
}

template <typename T> void TMatrix4<T>::RotateX(T angle) {
  TMatrix4 s;
  s.SetRotateX(angle);
  s.Mul(*this, *this);
}

template <typename T> void TMatrix4<T>::RotateY(T angle) {
  TMatrix4 s;
  s.SetRotateY(angle);
  s.Mul(*this, *this);
}

template <typename T> void TMatrix4<T>::RotateZ(T angle) {
  TMatrix4 s;
  s.SetRotateZ(angle);
  s.Mul(*this, *this);
}

template <typename T> void TMatrix4<T>::Scale(T x, T y, T z) {
  TMatrix4 s;
  s.SetScale(x, y, z);
  s.Mul(*this, *this);
}

template <typename T> void TMatrix4<T>::Perspective(T fovyDegrees, T aspect, T fnear, T ffar) {
  VIX_ASSERT(fnear>= 0.0f);
  VIX_ASSERT(ffar>fnear);
  // The degree factor is the float 0.017453.
  T half = static_cast<T>(static_cast<float>(fovyDegrees * T(0.017453f) * T(0.5f)));
  // Near distance times the tangent of half the vertical angle: 90 degrees with near 1 gives about
  // 1.
  T ymax = fnear * Sin(half) / Cos(half);
  Frustum(-ymax * aspect, ymax * aspect, ymax, -ymax, fnear, ffar);
}

template <typename T> void TMatrix4<T>::Frustum(T left, T right, T top, T bottom, T fnear, T ffar) {
  for (auto& row : mElements)
    for (T& e : row)
      e = T(0);
  // Left minus right makes the x scale negative, so x is flipped: left -1, right 1 and near 1 give
  // -1.
  mElements[0][0] = T(2) * fnear / (left - right);
  mElements[1][1] = T(2) * fnear / (top - bottom);
  // View z becomes w, and depth after the divide runs from 0 at near to 1 at far. With near 1 and
  // far 10 the terms are 10/9 and -10/9, so z = 10 gives 10 / 10.
  mElements[2][2] = ffar / (ffar - fnear);
  mElements[2][3] = T(1);
  mElements[3][2] = fnear * ffar / (fnear - ffar);
}

template <typename T> void TMatrix4<T>::Ortho(T left, T right, T top, T bottom, T fnear, T ffar) {
  for (auto& row : mElements)
    for (T& e : row)
      e = T(0);
  mElements[0][0] = T(2) / (right - left);
  mElements[1][1] = T(2) / (top - bottom);
  // Unlike Frustum, this looks along -z and maps depth to -1..1: with near 1 and far 3, z = -1
  // gives -1 and z = -3 gives 1.
  mElements[2][2] = T(-2) / (ffar - fnear);
  mElements[3][0] = -(right + left) / (right - left);
  mElements[3][1] = -(top + bottom) / (top - bottom);
  mElements[3][2] = -(ffar + fnear) / (ffar - fnear);
  mElements[3][3] = T(1);
}

template <typename T>
void TMatrix4<T>::LookAt(const TVector3<T>& eye, const TVector3<T>& target, const TVector3<T>& up) {
  SetToIdentity();
  // The eye must differ from the target and up must not be parallel to the view, or an axis would
  // have no direction.
  TVector3<T> zaxis = (target - eye).Normal();
  TVector3<T> xaxis = up.Cross(zaxis).Normal();
  TVector3<T> yaxis = zaxis.Cross(xaxis);
  for (int i = 0; i < 3; i++) {
    // The axes go into columns, so a row vector is dotted with each; row 3 then moves the eye to
    // the origin.
    mElements[i][0] = xaxis[i];
    mElements[i][1] = yaxis[i];
    mElements[i][2] = zaxis[i];
  }
  mElements[3][0] = -xaxis.Dot(eye);
  mElements[3][1] = -yaxis.Dot(eye);
  mElements[3][2] = -zaxis.Dot(eye);
  mElements[3][3] = T(1);
}

template <typename T>
void TMatrix4<T>::DecomposeMatrix(TVector3<T>& position, TQuaternion<T>& rotation, T& scale) const {
  position = GetTranslation();
  TMatrix4 m(*this);
  m.mElements[0][3] = T(0);
  m.mElements[1][3] = T(0);
  m.mElements[2][3] = T(0);
  m.mElements[3][3] = T(1);
  m.SetTranslation(T(0), T(0), T(0));
  // Scale is the length of the transformed x axis, so one uniform, non-zero scale is assumed and
  // its sign is lost.
  scale = TVector4<T>(T(1), T(0), T(0), T(1)).Transform(m).Mag();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m.mElements[r][c] /= scale;
  rotation.FromMatrix(m);
}

template <typename T>
void TMatrix4<T>::ComposeMatrix(const TVector3<T>& position, const TQuaternion<T>& rotation, T scale) {
  *this = rotation.ToMatrix();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      mElements[r][c] *= scale;
  // Set after the scaling, and outside the 3x3 loop, so the position is not scaled.
  SetTranslation(position);
}

// Does more than its name says: the translation and last column are reset too. Each of the three
// rows needs a non-zero length.
template <typename T> void TMatrix4<T>::NormalizeRows() {
  T len[3];
  for (int r = 0; r < 3; r++)
    len[r] = Row3(r).Mag();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      mElements[r][c] /= len[r];
  mElements[0][3] = T(0);
  mElements[1][3] = T(0);
  mElements[2][3] = T(0);
  mElements[3][3] = T(1);
  SetTranslation(T(0), T(0), T(0));
}

template <typename T> void TMatrix4<T>::SetToRotationOf(const TMatrix4& other) {
  *this = other;
  SetTranslation(T(0), T(0), T(0));
  NormalizeRows();
}

template <typename T> void TMatrix4<T>::SetToTranslationOf(const TMatrix4& other) {
  // Runs before other is read, so other must be a different matrix.
  SetToIdentity();
  SetTranslation(other.GetTranslation());
}

template <typename T> void TMatrix4<T>::GetScalePart(const TMatrix4& other) {
  TMatrix4 m0(other);
  m0.SetTranslation(T(0), T(0), T(0));
  TMatrix4 r(m0);
  r.NormalizeRows();
  // Cancelling the rotation leaves the scale: a uniform factor of 2 ends up as 2 on the diagonal.
  InverseTimes(r, m0);
}

template <typename T> void TMatrix4<T>::Lerp(const TMatrix4& a, const TMatrix4& b, T t) {
  TVector4<T> pos;
  pos.Lerp(TVector4<T>(a.GetTranslation(), T(1)), TVector4<T>(b.GetTranslation(), T(1)), t);
  TMatrix4 trans;
  trans.SetTranslation(pos.x, pos.y, pos.z);

  TMatrix4 ra;
  ra.SetToRotationOf(a);

  TMatrix4 rel;
  // The turn that leads from a to b; applied after a's rotation it gives b's.
  rel.InverseTimes(a, b);
  TQuaternion<T> q;
  q.FromMatrix(rel);

  // Blends from the identity quaternion towards q. The result is not unit length, but ToMatrix
  // divides that out. Halfway to a 90 degree turn gives 45 degrees.
  TQuaternion<T> qt(t * q.x, t * q.y, t * q.z, T(1) + t * (q.w - T(1)));
  *this = ra * qt.ToMatrix() * trans;
}

template <typename T> bool TMatrix4<T>::Project(const TMatrix4& matrix, const TVector4<T>& v, TVector3<T>& out) {
  TVector4<T> r = v.Transform(matrix);
  r.PerspectiveDivide();
  out = r.GetXYZ();
  return true;
}

// The matrix must already be the inverse of the projecting one. Position comes from viewport
// entries 0 and 1 and size from 4 and 5.
template <typename T>
bool TMatrix4<T>::UnProject(const TVector4<T>& window, const TMatrix4& matrix, const int32_t viewport[6],
                            TVector3<T>& out) {
  T width = T(viewport[4]);
  T height = T(viewport[5]);
  T nx = (window.x - T(viewport[0])) * T(2) / width - T(1);
  // Window y runs downwards, so it is flipped: with height 600 and origin 0, y = 0 gives 1 and y =
  // 600 gives -1.
  T ny = ((height - window.y) - T(viewport[1])) * T(2) / height - T(1);
  TVector4<T> v = TVector4<T>(nx, ny, window.z, T(1)).Transform(matrix);
  v.PerspectiveDivide();
  out = v.GetXYZ();
  return true;
}

template <typename T> void TMatrix4<T>::Dump(const char* label) const {
  vixprintf("Matrix %08x %s\n{\t", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), label);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++)
      vixprintf("%f ", static_cast<double>(mElements[r][c]));
    vixprintf("\n\t");
  }
  vixprintf("\n}\n");
}

// The templates are defined in a source file, so other element types will not link without a line
// here.
template class TMatrix4<float>;
template class TMatrix4<double>;
template void GEMSInverse(const TMatrix4<float>&, TMatrix4<float>&);
template void GEMSInverse(const TMatrix4<double>&, TMatrix4<double>&);

} // namespace vix
