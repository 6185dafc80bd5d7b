// The primitive shapes: what Init fills, read back from the null target's
// plain memory, and what the Render operations draw.
#include "fx_test_support.h"
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/kernel/random.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxprimitives.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vix::lev2;
using V3 = vix::TVector3<float>;
using Prims = CGfxPrimitives;

// Fills the shared buffers before a test and records draws in a target of its own. Filling and
// drawing use different targets, so the recording holds nothing from Init.
class PrimitivesTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    // Runs before each test, but the buffers are static and a repeated Init leaves them as they
    // are, so the filling happens once per process.
    Prims::Init(InitTarget());
  }
  // The target the shapes are filled through lives as long as the program.
  static GfxTarget* InitTarget() {
    // Held through a pointer that is not deleted, so it outlives the individual fixtures. Creating
    // it on first use keeps it out of static initialisation.
    static GfxTargetDummy* sTarget = new GfxTargetDummy;
    return sTarget;
  }
  vixtest::RecordingTarget target;
};

// Positions come from sines and cosines and get a small tolerance. Colours are packed integers and
// must match exactly.
void ExpectVertex(const SVtxV12C4T8& v, const V3& p, uint32_t color) {
  EXPECT_NEAR(v.mX, p.x, 1e-4f);
  EXPECT_NEAR(v.mY, p.y, 1e-4f);
  EXPECT_NEAR(v.mZ, p.z, 1e-4f);
  EXPECT_EQ(v.mColor, color);
}

TEST_F(PrimitivesTest, EveryBufferIsFilledAsTabled) {
  const uint32_t grey = 0xFF7F7F7Fu;
  // One row per buffer, with the first and last vertex as a sample of the contents. A wrong step
  // count or loop bound usually moves the last vertex.
  struct Case {
    const char* name;
    // The capacity can exceed the vertices filled. The terrain has room for 80 * 80 * 6 = 38400
    // vertices and fills 79 * 79 * 6 = 37446.
    int capacity, aux;
    EPrimitiveType prim;
    // The number of vertices, not shapes. The grid has 32 steps of two lines, 128 vertices, plus
    // one vertical line, which makes 130.
    int count;
    V3 first;
    uint32_t first_color;
    V3 last;
    uint32_t last_color;
    int auxflag;
  } cases[Prims::kNumBuffers] = {
      {"grid", 1000, 400, EPRIM_LINES, 130, {-100, 0, -100}, grey, {0, 100, 0}, 0xFF00FF00u, 1},
      {"cone", 1000, 400, EPRIM_TRIANGLES, 189, {0, 0, 1}, grey, {0, 1, 0}, grey, 1},
      {"dircone", 1000, 400, EPRIM_TRIANGLES, 189, {0, 0, 1.5f}, grey, {0, 20, 0}, grey, 0},
      {"axis", 6, 6, EPRIM_LINES, 6, {0, 0, 0}, 0xFFFF0000u, {0, 0, 1}, 0xFF0000FFu, 1},
      {"tricircle", 204, 204, EPRIM_LINES, 192, {0, 0, 1}, 0xFF00FF00u, {0, 0, 1}, 0xFFFF0000u, 1},
      {"diamond", 18, 18, EPRIM_TRIANGLES, 18, {0, 0, 1}, grey, {0, -1, 0}, grey, 1},
      {"eqsphere", 256, 256, EPRIM_POINTS, 256, {0, 50, 0}, 0xFF000000u, {0, -50, 0},
       0xFF00FF00u, 1},
      {"skysphere", 32768, 32768, EPRIM_TRIANGLES, 12000, {0, 0, 1}, 0x11111111u,
       {std::cos(0.475f * 3.14159265f) * std::sin(6.2831853f), std::sin(0.475f * 3.14159265f),
        std::cos(0.475f * 3.14159265f)},
       0xFFFFFFFFu, 1},
      {"ground", 6, 6, EPRIM_TRIANGLES, 6, {-1, 0, -1}, 0xFFFFFFFFu, {-1, 0, 1}, 0xFFFFFFFFu, 1},
      {"perlin", 38400, 38400, EPRIM_TRIANGLES, 37446, {}, 0, {}, 0, 1},
      {"circlestrip", 1000, 1000, EPRIM_TRIANGLES, 378, {0, 0, 1}, grey, {0, 0, 0.85f}, grey, 1},
      {"circlestripui", 1000, 1000, EPRIM_QUADS, 252, {0, 1, 0}, 0xFF7F00FFu, {0, 0.5f, 0},
       0xFF7F0000u, 1},
      {"circleui", 1000, 1000, EPRIM_TRIANGLES, 189, {0, 0, 0}, 0xFFBFBFBFu,
       {std::sin(62 * 6.2831853f / 63), std::cos(62 * 6.2831853f / 63), 0}, 0xFFFEFEFEu, 1},
      {"cylinder", 722, 722, EPRIM_TRIANGLES, 720, {1, 0, 0}, grey, {1, 1, 0}, grey, 1},
      {"capsule", 362, 362, EPRIM_TRIANGLES, 360, {1, 0, 0}, grey, {1, 1, 0}, grey, 1},
      {"dome", 3000, 3000, EPRIM_TRIANGLES, 3000,
       {0, std::sin(0.05f * 3.14159265f), std::cos(0.05f * 3.14159265f)}, 0x11111111u,
       {0, 1, 0}, 0xFFFFFFFFu, 1},
      {"box", 36, 36, EPRIM_TRIANGLES, 36, {0.5f, 0.5f, 0.5f}, grey, {-0.5f, 0.5f, -0.5f}, grey, 1},
      {"axisline", 36, 36, EPRIM_TRIANGLES, 36, {0.2f, 20, 0.2f}, grey, {-0.2f, 20, -0.2f}, grey, 0},
      {"axiscone", 1000, 400, EPRIM_TRIANGLES, 189, {0, 15, 1}, grey, {0, 20, 0}, grey, 1},
      {"axisbox", 36, 36, EPRIM_TRIANGLES, 36, {0.75f, 20, 0.75f}, grey, {-0.75f, 20, -0.75f},
       grey, 1},
      {"wirebox", 48, 48, EPRIM_LINES, 24, {0.5f, 0.5f, 0.5f}, grey, {-0.5f, -0.5f, -0.5f}, grey, 1},
      {"wiredome", 204, 204, EPRIM_LINES, 192, {0, 0, 1}, 0xFF00FF00u, {0, 0, -1}, 0xFFFF0000u, 1},
  };
  // The row number is the buffer index, so the order of the table matters. Other tests rely on the
  // same numbers, for example 16 for the box and 20 for the wire box.
  for (int i = 0; i < Prims::kNumBuffers; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    VertexBufferBase* vb = Prims::GetRef().GetBuffer(i);
    EXPECT_TRUE(vb->IsStatic());
    EXPECT_FALSE(vb->IsLocked());
    EXPECT_EQ(vb->GetMax(), c.capacity);
    EXPECT_EQ(vb->GetAuxCount(), c.aux);
    EXPECT_EQ(vb->GetPrimType(), c.prim);
    EXPECT_EQ(vb->GetNumVertices(), c.count);
    EXPECT_EQ(vb->miAuxFlag, c.auxflag);
    // The terrain uses a larger vertex, and reading it through this type would mix up its fields.
    // Its row therefore has zeros for the samples, and its format is checked after the loop.
    if (vb->GetStreamFormat() != EVTXSTREAMFMT_V12C4T8)
      continue;
    const auto* v = static_cast<const SVtxV12C4T8*>(vb->GetVertexPointer());
    ExpectVertex(v[0], c.first, c.first_color);
    ExpectVertex(v[c.count - 1], c.last, c.last_color);
  }
  EXPECT_EQ(Prims::GetRef().GetBuffer(9)->GetStreamFormat(), EVTXSTREAMFMT_V12N12B12T8C4);
}

TEST_F(PrimitivesTest, GridEndsAtNinetyThreeSeventyFiveWithColouredCentreLines) {
  // A step i fills four vertices from 4 * i on, a line along X and then one along Z. Steps are 200
  // / 32 = 6.25 apart from -100, so step 16 lies at 0 and step 31 at 93.75, one step short of 100.
  const SVtxV12C4T8* v = Prims::GetGridVB().GetVertices();
  // i = 31: the last pair of lines, at 93.75.
  ExpectVertex(v[124], V3(-100, 0, 93.75f), 0xFF7F7F7Fu);
  ExpectVertex(v[127], V3(93.75f, 0, 100), 0xFF7F7F7Fu);
  // i = 16: the centre lines, red then blue, packed ABGR.
  ExpectVertex(v[64], V3(-100, 0, 0), 0xFF0000FFu);
  ExpectVertex(v[67], V3(0, 0, 100), 0xFFFF0000u);
}

TEST_F(PrimitivesTest, PointSphereAndDomeDetails) {
  // The colour counts the points: point k adds k * 256, so the 256 points run from 0xFF000000 to
  // 0xFF00FF00. Point 0 is the pole at height 50, and the first ring lies a twentieth of a half
  // turn below it, at about 49.38.
  const auto* points = static_cast<const SVtxV12C4T8*>(Prims::GetRef().GetBuffer(6)->GetVertexPointer());
  for (int k = 0; k < 256; ++k)
    ASSERT_EQ(points[k].mColor, 0xFF000000u + uint32_t(k) * 256u) << k;
  // Ring 1 (three points) starts right after the pole.
  EXPECT_NEAR(points[1].mY, 50.0f * std::cos(3.14159265f / 20.0f), 1e-3f);

  const auto* sky = static_cast<const SVtxV12C4T8*>(Prims::GetRef().GetBuffer(7)->GetVertexPointer());
  // The minimum starts far above the expected range, so the first vertex already replaces it.
  float umax = 0, vmax = 0, umin = 1e9f;
  for (int i = 0; i < 12000; ++i) {
    umax = std::max(umax, sky[i].mU);
    vmax = std::max(vmax, sky[i].mV);
    umin = std::min(umin, sky[i].mU);
    ASSERT_EQ(sky[i].mU, std::floor(sky[i].mU)); // whole numbers
  }
  EXPECT_EQ(umax, 32767.0f);
  EXPECT_EQ(vmax, 32767.0f);
  EXPECT_GE(umin, 0.0f);
  // The six shades repeat with the six vertices of a dome quad, so vertex 6 has the shade of
  // vertex 0 again.
  const uint32_t colors[6] = {0x11111111u, 0x44444444u, 0x77777777u,
                              0xAAAAAAAAu, 0xCCCCCCCCu, 0xFFFFFFFFu};
  const auto* dome = static_cast<const SVtxV12C4T8*>(Prims::GetRef().GetBuffer(15)->GetVertexPointer());
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(dome[i].mColor, colors[i % 6]);
    ASSERT_EQ(dome[i].mU, 0.0f);
    ASSERT_EQ(dome[i].mV, 0.0f);
    // Allows for rounding at the horizon, where a height of zero can come out slightly negative.
    ASSERT_GE(dome[i].mY, -1e-6f); // above the XZ plane
  }
}

TEST_F(PrimitivesTest, ASecondInitChangesNothing) {
  // Both bytes and handles are kept, because they catch different things: refilling in place would
  // keep the handle, and making a new buffer with the same contents would keep the bytes.
  std::vector<std::vector<unsigned char>> before;
  std::vector<void*> handles;
  for (int i = 0; i < Prims::kNumBuffers; ++i) {
    VertexBufferBase* vb = Prims::GetRef().GetBuffer(i);
    const auto* first = static_cast<const unsigned char*>(vb->GetVertexPointer());
    before.emplace_back(first, first + size_t(vb->GetNumVertices()) * size_t(vb->GetVtxSize()));
    handles.push_back(vb->GetHandle());
  }
  GfxTargetDummy other;
  // Init is tried with a different target and then with the one used before. Neither may refill
  // the buffers or move them to another target.
  Prims::Init(&other);
  Prims::Init(InitTarget());
  for (int i = 0; i < Prims::kNumBuffers; ++i) {
    VertexBufferBase* vb = Prims::GetRef().GetBuffer(i);
    EXPECT_EQ(vb->GetHandle(), handles[size_t(i)]);
    const auto* first = static_cast<const unsigned char*>(vb->GetVertexPointer());
    EXPECT_EQ(std::vector<unsigned char>(first, first + before[size_t(i)].size()),
              before[size_t(i)]);
  }
}

TEST_F(PrimitivesTest, RenderOperationsDrawTheirBuffersWithTheirOwnTypes) {
  target.BindMaterial(&ui_material);
  Prims::RenderAxis(&target);
  Prims::RenderBox(&target, true);
  Prims::RenderAxisLineCone(&target);
  Prims::RenderSkySphere(&target);
  // The calls give 1 + 2 + 2 + 1 draws. The flag passed to RenderBox adds the wire box after the
  // solid one, and the cone operation draws the cone first and then its line.
  ASSERT_EQ(target.draws.size(), 6u);
  EXPECT_EQ(target.draws[0].vb, &Prims::GetAxisVB());
  EXPECT_EQ(target.draws[0].type, EPRIM_LINES);
  EXPECT_EQ(target.draws[0].count, 6);
  EXPECT_EQ(target.draws[1].vb, Prims::GetRef().GetBuffer(16));
  EXPECT_EQ(target.draws[2].vb, Prims::GetRef().GetBuffer(20));
  EXPECT_EQ(target.draws[3].vb, Prims::GetRef().GetBuffer(18));
  EXPECT_EQ(target.draws[4].vb, Prims::GetRef().GetBuffer(17));
  EXPECT_EQ(target.draws[5].count, 12000);
}

TEST_F(PrimitivesTest, EachQuadOperationRefillsItsOwnBufferPerCall) {
  target.BindMaterial(&ui_material);
  // The four corners become two triangles, six vertices. The third vertex is p2 and the sixth is
  // p3, which is why indices 2 and 5 are read below.
  vix::TVector4<float> p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), p3(1, 1, 0);
  Prims::RenderQuad(&target, p0, p1, p2, p3);
  // Changes just the last corner, so the second draw differs from the first in a known vertex.
  vix::TVector4<float> q3(5, 5, 5);
  Prims::RenderQuad(&target, p0, p1, p2, q3);
  Prims::RenderQuadAtZ(&target, 0, 2, 0, 3, 7, 0, 1, 0, 1);
  ASSERT_EQ(target.draws.size(), 3u);
  // Both quads go through the same buffer, so the buffer holds the later one. The comparison below
  // works because the recording copies the bytes at each draw.
  EXPECT_EQ(target.draws[0].vb, target.draws[1].vb);
  // RenderQuadAtZ has a buffer of its own, and a call to it does not overwrite a quad from
  // RenderQuad.
  EXPECT_NE(target.draws[2].vb, target.draws[0].vb);
  for (const auto& d : target.draws) {
    EXPECT_EQ(d.count, 6);
    EXPECT_EQ(d.type, EPRIM_TRIANGLES);
  }
  const auto* first = reinterpret_cast<const SVtxV12C4T8*>(target.draws[0].bytes.data());
  const auto* second = reinterpret_cast<const SVtxV12C4T8*>(target.draws[1].bytes.data());
  ExpectVertex(first[5], V3(1, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(first[5].mU, 1.0f);
  EXPECT_EQ(first[2].mV, 1.0f);
  ExpectVertex(second[5], V3(5, 5, 5), 0xFFFFFFFFu);
  const auto* atz = reinterpret_cast<const SVtxV12C4T8*>(target.draws[2].bytes.data());
  // The corner order differs from RenderQuad: the third vertex is (x2, y2) and the sixth is (x1,
  // y2), here (2, 3) and (0, 3) at height 7.
  ExpectVertex(atz[2], V3(2, 3, 7), 0xFFFFFFFFu);
  ExpectVertex(atz[5], V3(0, 3, 7), 0xFFFFFFFFu);

  // The orthographic quad draws under its own matrices and restores them.
  Prims::RenderOrthoQuad(&target, 0, 1, 0, 1, 0, 1, 0, 1);
  // Whatever the call pushed has been popped again, and a caller's matrices remain on top.
  EXPECT_EQ(target.GetMStackDepth(), 0);
  EXPECT_EQ(target.GetVStackDepth(), 0);
  EXPECT_EQ(target.GetPStackDepth(), 0);
  EXPECT_EQ(target.draws.size(), 4u);
}

TEST_F(PrimitivesTest, CapsuleDomesKeepTheRadiusAndTheWorldAxes) {
  target.BindMaterial(&ui_material);
  vix::TMatrix4<float> m;
  // A scale of 3 under a radius of 0.5 tells the two apart: a cap that took over the model scale
  // would come out at 1.5.
  m.SetScale(3.0f);
  m.SetTranslation(1, 2, 3);
  target.PushMMatrix(m);
  Prims::RenderCapsule(&target, 0.5f);
  EXPECT_EQ(target.GetMStackDepth(), 1);
  // The caps are drawn under matrices of their own. Afterwards the caller's matrix has to be back
  // on top, unchanged.
  EXPECT_EQ(target.RefMMatrix(), m);
  ASSERT_EQ(target.draws.size(), 3u);
  const vix::TMatrix4<float>& top = target.draws[0].model;
  EXPECT_FLOAT_EQ(top.GetElemYX(0, 0), 0.5f); // radius 0.5, not 1.5
  EXPECT_FLOAT_EQ(top.GetElemYX(1, 1), 0.5f);
  // Row 3 holds the translation. The top cap sits where the model matrix takes (0, 1, 0), at
  // height 2 + 3 * 1 = 5, so its place follows the scale although its size does not.
  EXPECT_FLOAT_EQ(top.GetElemYX(3, 1), 2.0f + 3.0f); // M applied to (0, 1, 0)
  const vix::TMatrix4<float>& bottom = target.draws[1].model;
  // The same dome serves both ends. A half turn about Z negates x and y, so it points down.
  EXPECT_NEAR(bottom.GetElemYX(1, 1), -0.5f, 1e-6f); // turned half round Z
  EXPECT_NEAR(bottom.GetElemYX(0, 0), -0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(bottom.GetElemYX(3, 1), 2.0f);
  EXPECT_EQ(target.draws[0].vb, Prims::GetRef().GetBuffer(15));
  EXPECT_EQ(target.draws[2].vb, Prims::GetRef().GetBuffer(14));
  EXPECT_EQ(target.draws[2].model, m);
  target.PopMMatrix();
}

TEST_F(PrimitivesTest, TheTerrainIsTheSameForTheSameSeedWithUnitNormals) {
  GfxTargetDummy dummy;
  auto build = [&](uint32_t seed) {
    // Seeds the generator before the noise object is made, so that random numbers drawn from here
    // on come from this seed.
    vix::SRand(seed);
    PerlinNoise2D noise;
    StaticVertexBuffer<SVtxV12N12B12T8C4> vb(38400, 0, EPRIM_TRIANGLES);
    // The fill writes into locked memory and sets the vertex count. The buffer has to be unlocked
    // again before its contents are read.
    dummy.VtxBuf_Lock(vb, 0, 0);
    Prims::FillPerlinTerrain(&dummy, vb, noise);
    dummy.VtxBuf_UnLock(vb);
    EXPECT_EQ(vb.GetNumVertices(), 37446);
    const auto* first = static_cast<const unsigned char*>(vb.GetVertexPointer());
    // The bytes are copied out before the release, after which the buffer's memory is no longer
    // there to read.
    std::vector<unsigned char> bytes(first, first + 37446 * sizeof(SVtxV12N12B12T8C4));
    dummy.VtxBuf_Release(vb);
    return bytes;
  };
  // The first two builds share a seed and must match byte for byte. The third shows that the seed
  // has an effect, so a constant terrain would not pass.
  const auto a = build(2024), b = build(2024), c = build(7);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const auto* v = reinterpret_cast<const SVtxV12N12B12T8C4*>(a.data());
  for (int i = 0; i < 37446; ++i) {
    const float len = std::sqrt(v[i].mNX * v[i].mNX + v[i].mNY * v[i].mNY + v[i].mNZ * v[i].mNZ);
    ASSERT_NEAR(len, 1.0f, 1e-4f) << i;
    ASSERT_EQ(v[i].mBX, v[i].mNX);
  }
  // First cell: V(0,0), V(0,1), V(1,1).
  EXPECT_FLOAT_EQ(v[0].mX, -100.0f);
  // The terrain spans 200 units in 80 steps, so neighbours are 2.5 apart: one step from -100 is
  // -97.5, and a texture coordinate advances by 1/80.
  EXPECT_FLOAT_EQ(v[0].mZ, -100.0f);
  EXPECT_FLOAT_EQ(v[1].mZ, -97.5f);
  EXPECT_FLOAT_EQ(v[2].mX, -97.5f);
  EXPECT_FLOAT_EQ(v[2].mU, 1.0f / 80.0f);
}

// Before Init (a fresh process), shapes draw nothing and need no material.
TEST(PrimitivesBeforeInit, DrawNothing) {
  // The render calls still reach the target, but with a count of 0, so two draws are recorded. No
  // material is bound and nothing may stop because of that. The child reports its checks through
  // the exit code.
  EXPECT_EXIT(
      {
        vixtest::RecordingTarget target;
        CGfxPrimitives::RenderAxis(&target);
        CGfxPrimitives::RenderPerlinTerrain(&target);
        const bool empty = CGfxPrimitives::GetAxisVB().GetNumVertices() == 0 &&
                           target.draws.size() == 2 && target.draws[0].count == 0;
        std::exit(empty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(PrimitivesBeforeInit, TheLoaderTargetInitialisesThePrimitives) {
  // The dummy target class is set after the class link, so that it is the one in force when the
  // window is made. The grid must be empty beforehand, or the filled buffers afterwards would
  // prove nothing about SetLoaderTarget. Both findings are joined in the exit code.
  EXPECT_EXIT(
      {
        GfxClassLink();
        GfxTargetDummy::SetAsTargetClass(); // headless: no device window here
        // The loader target also makes the default materials over the engine's shaders.
        vixtest::UseShaderRoot(std::string(VIX_TEST_DATA_DIR) + "/../../data", "shaders\\dummy\\");
        const bool made = CGfxPrimitives::GetGridVB().GetNumVertices() == 0;
        auto* window = new GfxWindow(0, 0, 32, 32, "loader");
        GfxEnv::GetRef()->SetLoaderTarget(window);
        const bool filled = CGfxPrimitives::GetGridVB().GetNumVertices() == 130 &&
                            CGfxPrimitives::GetPerlinVB().GetNumVertices() == 37446;
        std::exit(made && filled ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
