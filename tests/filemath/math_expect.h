// Tolerant comparisons of maths values for the tests.
#pragma once

#include "vix/math/matrix4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace mathtest {

inline void ExpectNear3(const vix::TVector3<float>& v, const vix::TVector3<float>& e, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

inline void ExpectMatrixNear(const vix::TMatrix4<float>& a, const vix::TMatrix4<float>& b, float tol = 1e-5f) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      EXPECT_NEAR(a.mElements[r][c], b.mElements[r][c], tol) << "row " << r << " column " << c;
}

// Constructs T over storage filled with garbage, to show what a fresh value
// holds.
template <typename T> struct OverGarbage {
  alignas(T) unsigned char raw[sizeof(T)];
  T* value;
  OverGarbage() {
    std::memset(raw, 0xAB, sizeof(raw));
    value = new (raw) T;
  }
  ~OverGarbage() { value->~T(); }
  OverGarbage(const OverGarbage&) = delete;
  OverGarbage& operator=(const OverGarbage&) = delete;
};

} // namespace mathtest
