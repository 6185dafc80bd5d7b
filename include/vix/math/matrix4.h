// 4x4 matrices for row vectors: a point is the row (x, y, z, 1) multiplied on
// the left, the first three rows hold the transformed axes and the fourth row
// the translation, so A * B applies A first and B second.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>

namespace vix {

template <typename T> class TQuaternion;

template <typename T> class TMatrix4 {
public:
  // mElements[row][column]; row-major storage.
  T mElements[4][4];

  TMatrix4() { SetToIdentity(); }

  void SetToIdentity() {
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
        mElements[r][c] = (r == c) ? T(1) : T(0);
  }

  // ix is the column, iy the row.
  T GetElemXY(int ix, int iy) const { return mElements[iy][ix]; }
  T GetElemYX(int iy, int ix) const { return mElements[iy][ix]; }
  void SetElemXY(int ix, int iy, T v) { mElements[iy][ix] = v; }
  void SetElemYX(int iy, int ix, T v) { mElements[iy][ix] = v; }
  T* GetArray() { return &mElements[0][0]; }
  const T* GetArray() const { return &mElements[0][0]; }

  void SetTranslation(T x, T y, T z) {
    mElements[3][0] = x;
    mElements[3][1] = y;
    mElements[3][2] = z;
  }
  void SetTranslation(const TVector3<T>& v) { SetTranslation(v.x, v.y, v.z); }
  TVector3<T> GetTranslation() const { return TVector3<T>(mElements[3][0], mElements[3][1], mElements[3][2]); }

  TVector3<T> GetXNormal() const { return Row3(0); }
  TVector3<T> GetYNormal() const { return Row3(1); }
  TVector3<T> GetZNormal() const { return Row3(2); }
  void SetFromNormals(const TVector3<T>& xn, const TVector3<T>& yn, const TVector3<T>& zn) {
    SetRow3(0, xn);
    SetRow3(1, yn);
    SetRow3(2, zn);
  }
  void GetNormals(TVector3<T>& xn, TVector3<T>& yn, TVector3<T>& zn) const {
    xn = Row3(0);
    yn = Row3(1);
    zn = Row3(2);
  }

  // These write only the four (or three) elements they name.
  void SetRotateX(T angle);
  void SetRotateY(T angle);
  void SetRotateZ(T angle);
  void SetScale(T x, T y, T z) {
    mElements[0][0] = x;
    mElements[1][1] = y;
    mElements[2][2] = z;
  }
  void SetScale(const TVector3<T>& v) { SetScale(v.x, v.y, v.z); }
  void SetScale(T s) { SetScale(s, s, s); }

  // out = this * other (full 4x4 product); out may be this or other.
  void Mul(const TMatrix4& other, TMatrix4& out) const;
  TMatrix4 operator*(const TMatrix4& other) const {
    TMatrix4 out;
    Mul(other, out);
    return out;
  }
  TMatrix4 operator*(T s) const;

  // Affine product this * other with the fourth column (0, 0, 0, 1).
  void Concat43(TMatrix4& out, const TMatrix4& other) const;
  // The same product written transposed (translation in the fourth column).
  void Concat43Transpose(TMatrix4& out, const TMatrix4& other) const;

  void Transpose();
  // For rotation-plus-translation matrices.
  void InvertRigid();
  void InvertRigidTransposed();
  // General inverse by adjugate and determinant; stops on a singular matrix.
  void GEMSInverse(const TMatrix4& in);
  // this = inverse(a) * b
  void InverseTimes(const TMatrix4& a, const TMatrix4& b);

  bool operator==(const TMatrix4& b) const;
  bool operator!=(const TMatrix4& b) const { return !(*this == b); }

  // Concatenating operations: each builds S and replaces this by S * this,
  // so S acts first.
  void Translate(T x, T y, T z);
  void Translate(const TVector4<T>& v) { Translate(v.x, v.y, v.z); }
  void RotateX(T angle);
  void RotateY(T angle);
  void RotateZ(T angle);
  void Scale(T x, T y, T z);
  void Scale(const TVector3<T>& v) { Scale(v.x, v.y, v.z); }

  // Projections and views overwrite the whole matrix. The perspective
  // projection writes depth 0 to 1 and mirrors x; the orthographic one maps
  // depth to -1 to 1.
  void Perspective(T fovyDegrees, T aspect, T fnear, T ffar);
  void Frustum(T left, T right, T top, T bottom, T fnear, T ffar);
  void Ortho(T left, T right, T top, T bottom, T fnear, T ffar);
  void LookAt(const TVector3<T>& eye, const TVector3<T>& target, const TVector3<T>& up);
  void LookAt(T eyex, T eyey, T eyez, T tgtx, T tgty, T tgtz, T upx, T upy, T upz) {
    LookAt(TVector3<T>(eyex, eyey, eyez), TVector3<T>(tgtx, tgty, tgtz), TVector3<T>(upx, upy, upz));
  }

  // Translation, rotation and one uniform scale (the length of row 0).
  void DecomposeMatrix(TVector3<T>& position, TQuaternion<T>& rotation, T& scale) const;
  void ComposeMatrix(const TVector3<T>& position, const TQuaternion<T>& rotation, T scale);
  void NormalizeRows();
  void SetToRotationOf(const TMatrix4& other);
  void SetToTranslationOf(const TMatrix4& other);
  void GetScalePart(const TMatrix4& other);
  // Interpolated matrix; the scales of a and b are not carried over.
  void Lerp(const TMatrix4& a, const TMatrix4& b, T t);

  // out = the x, y, z of v * matrix after the perspective divide.
  static bool Project(const TMatrix4& matrix, const TVector4<T>& v, TVector3<T>& out);
  // window = (x, y, depth) in pixels; matrix the inverse of view * projection;
  // viewport: six integers, the origin in the first two and the width and
  // height in the fifth and sixth. Window y grows downward.
  static bool UnProject(const TVector4<T>& window, const TMatrix4& matrix, const int32_t viewport[6],
                        TVector3<T>& out);

  // Prints the matrix with its address and the label through vixprintf.
  void Dump(const char* label) const;

private:
  TVector3<T> Row3(int r) const { return TVector3<T>(mElements[r][0], mElements[r][1], mElements[r][2]); }
  void SetRow3(int r, const TVector3<T>& v) {
    mElements[r][0] = v.x;
    mElements[r][1] = v.y;
    mElements[r][2] = v.z;
  }
};

template <typename T> inline void TMatrix4<T>::Mul(const TMatrix4& other, TMatrix4& out) const {
  T r[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r[i][j] = mElements[i][0] * other.mElements[0][j] + mElements[i][1] * other.mElements[1][j] +
                mElements[i][2] * other.mElements[2][j] + mElements[i][3] * other.mElements[3][j];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      out.mElements[i][j] = r[i][j];
}

// out = inverse(in) by adjugate and determinant; stops (condition "0") when
// the determinant's magnitude is below 1e-24.
template <typename T> void GEMSInverse(const TMatrix4<T>& in, TMatrix4<T>& out);

// The free form of TMatrix4::Project.
template <typename T> inline bool ProjectPoint(const TMatrix4<T>& matrix, const TVector4<T>& v, TVector3<T>& out) {
  return TMatrix4<T>::Project(matrix, v, out);
}

extern template class TMatrix4<float>;
extern template class TMatrix4<double>;

} // namespace vix
