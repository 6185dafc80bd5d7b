// Maths throughput: 4x4 matrix products and vector transforms against plain
// scalar loops of the same arithmetic, and frustum-against-sphere tests.
#include "vix/math/intersect.h"
#include "vix/math/matrix4.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using vix::TMatrix4;
using vix::TVector3;
using vix::TVector4;

// The engine's 15-bit generator, for repeatable inputs.
struct Random15 {
  // Starts at a fixed value, so a fresh generator repeats the same sequence on each run. From 1
  // the first step gives 2745024, whose bits 16 to 30 hold 41, so Next(-2, 2) returns about
  // -1.995.
  uint32_t state = 1;
  float Next(float lo, float hi) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed state would
    // overflow.
    state = state * 214013u + 2531011u;
    return lo + (hi - lo) * float((state >> 16) & 0x7FFF) / 32767.0f;
  }
};

// Advances the caller's generator by 16 draws, so successive calls give different matrices.
TMatrix4<float> SampleMatrix(Random15& rnd) {
  TMatrix4<float> m;
  for (int i = 0; i < 16; i++)
    m.GetArray()[i] = rnd.Next(-2, 2);
  return m;
}

void MatrixMultiply(benchmark::State& state) {
  Random15 rnd;
  TMatrix4<float> a = SampleMatrix(rnd), b = SampleMatrix(rnd), out;
  for (auto _ : state) {
    // Makes the compiler treat the inputs as possibly changed on each pass; otherwise it could
    // compute the product once, outside the loop.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    a.Mul(b, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MatrixMultiply);

void MatrixMultiplyScalarLoop(benchmark::State& state) {
  Random15 rnd;
  float a[16], b[16], out[16];
  for (int i = 0; i < 16; i++) {
    // Draws alternate between a and b, so the values differ from MatrixMultiply's, but the amount
    // of arithmetic does not depend on them.
    a[i] = rnd.Next(-2, 2);
    b[i] = rnd.Next(-2, 2);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++) {
        float sum = 0;
        for (int k = 0; k < 4; k++)
          sum += a[r * 4 + k] * b[k * 4 + c];
        out[r * 4 + c] = sum;
      }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MatrixMultiplyScalarLoop);

constexpr int kVectors = 4096;

void VectorTransform(benchmark::State& state) {
  Random15 rnd;
  TMatrix4<float> m = SampleMatrix(rnd);
  std::vector<TVector4<float>> in(kVectors), out(kVectors);
  for (auto& v : in)
    v = TVector4<float>(rnd.Next(-10, 10), rnd.Next(-10, 10), rnd.Next(-10, 10), 1);
  for (auto _ : state) {
    for (int i = 0; i < kVectors; i++)
      out[i] = in[i].Transform(m);
    // Exposes the buffer's address, so that ClobberMemory counts as reading it and the stores into
    // out cannot be dropped.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(VectorTransform);

void VectorTransformScalarLoop(benchmark::State& state) {
  Random15 rnd;
  float m[4][4];
  // The same 16 draws, in the same order, as SampleMatrix makes from a fresh generator.
  for (auto& row : m)
    for (float& e : row)
      e = rnd.Next(-2, 2);
  std::vector<float> in(kVectors * 4), out(kVectors * 4);
  for (int i = 0; i < kVectors; i++) {
    in[i * 4 + 0] = rnd.Next(-10, 10);
    in[i * 4 + 1] = rnd.Next(-10, 10);
    in[i * 4 + 2] = rnd.Next(-10, 10);
    in[i * 4 + 3] = 1;
  }
  for (auto _ : state) {
    for (int i = 0; i < kVectors; i++) {
      const float* v = &in[i * 4];
      // Row vector times matrix: with v[3] = 1, row m[3] is added whole, as a translation.
      for (int j = 0; j < 4; j++)
        out[i * 4 + j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(VectorTransformScalarLoop);

// A frustum looking along +z: near plane z = 1, far plane z = 100, sides at
// |x| = z and |y| = z.
vix::Frustum AlongZ() {
  // 1/sqrt(2) gives the slanted side planes unit normals, so plane distances are true lengths,
  // comparable with a radius. Normals point inwards: (0, 0, 50) lies 49 from the near plane, 50
  // from the far one and about 35.4 from each side.
  const float s = 0.70710677f;
  vix::Frustum f;
  f.mPlanes[0] = vix::TPlane<float>(0, 0, 1, -1);
  f.mPlanes[1] = vix::TPlane<float>(0, 0, -1, 100);
  f.mPlanes[2] = vix::TPlane<float>(s, 0, s, 0);
  f.mPlanes[3] = vix::TPlane<float>(-s, 0, s, 0);
  f.mPlanes[4] = vix::TPlane<float>(0, s, s, 0);
  f.mPlanes[5] = vix::TPlane<float>(0, -s, s, 0);
  return f;
}

void FrustumContainsSphere(benchmark::State& state) {
  vix::Frustum f = AlongZ();
  Random15 rnd;
  std::vector<vix::Sphere> spheres(kVectors);
  for (auto& s : spheres)
    s = vix::Sphere(TVector3<float>(rnd.Next(-150, 150), rnd.Next(-150, 150), rnd.Next(-20, 150)), rnd.Next(0.5f, 10));
  int64_t inside = 0;
  for (auto _ : state) {
    // The vix:: qualifier is needed: unqualified, the name would find this benchmark function.
    for (const vix::Sphere& s : spheres)
      inside += vix::FrustumContainsSphere(f, s) ? 1 : 0;
    benchmark::DoNotOptimize(inside);
  }
  state.SetItemsProcessed(state.iterations() * kVectors);
  // The total grows over all passes, so dividing by the iterations gives the hits of one pass,
  // from 0 to 4096.
  state.counters["inside"] = double(inside) / double(state.iterations());
}
BENCHMARK(FrustumContainsSphere);

} // namespace

BENCHMARK_MAIN();
