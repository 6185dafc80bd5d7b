// Drawing particle systems on the null target: what is skipped, the six
// vertices of each particle in the shared buffer (corners by alignment, size,
// grey and spin), the material and its raster settings, the model matrix and
// the draw by primitive type.
#include "particle_fixtures.h"

#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace particletest;
using tolv::ent::ParticleItem;
using tolv::ent::TestSystem;
using vix::lev2::SVtxV12C4T8;

constexpr float kPi = 3.1415927f;

// An entity with one system of the item, drawn through a renderer that runs
// the callbacks on a recording null target.
struct DrawFixture {
  explicit DrawFixture(std::unique_ptr<ParticleItem> made = MakeItem()) : item(std::move(made)) {
    ParticleDxWindow();
    system.reset(static_cast<TestSystem*>(item->CreateSystem(fixture.entity.get())));
  }
  // A live particle placed by hand.
  void AddParticle(const Vec3& position, float age) {
    auto& pool = system->RefPool();
    auto* p = pool.mFree.back();
    pool.mFree.pop_back();
    p->mPosition = position;
    p->mfAge = age;
    p->mfLifespan = item->GetEmitter().mfLifespan;
    pool.mActive.push_back(p);
  }
  void Draw(vix::lev2::CameraData* camera = nullptr) {
    target.RefUIBatchBuffer().Reset();
    target.draws.clear();
    DrawEntity(renderer, *fixture.entity, camera);
  }
  std::vector<SVtxV12C4T8> Vertices() { return target.Vertices(); }
  vix::lev2::GfxMaterial3DSolid* Material() { return system->RefDrawRecord().mpMaterial; }

  EntityFixture fixture;
  std::unique_ptr<ParticleItem> item;
  std::unique_ptr<TestSystem> system;
  RecordingTarget target;
  CallingRenderer renderer{&target};
};

// The vertices of one particle of the item at that place and age.
std::vector<SVtxV12C4T8> DrawOneParticle(std::unique_ptr<ParticleItem> item, const Vec3& position, float age) {
  DrawFixture f(std::move(item));
  f.AddParticle(position, age);
  f.Draw();
  std::vector<SVtxV12C4T8> v = f.Vertices();
  EXPECT_EQ(v.size(), 6u);
  if (v.size() != 6u)
    v.resize(6);
  return v;
}

Vec3 Position(const SVtxV12C4T8& v) { return Vec3(v.mX, v.mY, v.mZ); }

void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(ParticleDraw, NothingDuringPickingOrBeforeTheStartTime) {
  {
    DrawFixture f;
    f.AddParticle(Vec3(0, 0, 0), 0.0f);
    f.target.SetPickState(1);
    f.Draw();
    EXPECT_EQ(f.renderer.called, 1);
    EXPECT_TRUE(f.target.draws.empty());
    EXPECT_EQ(f.target.RefUIBatchBuffer().GetNumVertices(), 0);
    EXPECT_EQ(f.Material(), nullptr);
  }
  {
    auto item = MakeItem();
    item->mfStartTime = 0.5f;
    DrawFixture f(std::move(item));
    f.AddParticle(Vec3(0, 0, 0), 0.0f);
    f.Draw();
    EXPECT_TRUE(f.target.draws.empty());
    EXPECT_EQ(f.Material(), nullptr);
    f.system->Update(0.5f); // system time reaches the start time
    f.Draw();
    EXPECT_EQ(f.target.draws.size(), 1u);
  }
}

TEST(ParticleDraw, TheMaterialIsMadeAtTheFirstDrawEvenWithoutParticlesAndKept) {
  DrawFixture f;
  f.Draw();
  EXPECT_TRUE(f.target.draws.empty());
  EXPECT_EQ(f.target.RefUIBatchBuffer().GetNumVertices(), 0);
  vix::lev2::GfxMaterial3DSolid* material = f.Material();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetColorMode(), vix::lev2::GfxMaterial3DSolid::EMODE_USER);
  EXPECT_EQ(material->GetShaderName(), "tessorshader://solid");
  EXPECT_EQ(material->GetTechniqueName(), "particle");
  f.AddParticle(Vec3(0, 0, 0), 0.0f);
  f.Draw();
  EXPECT_EQ(f.Material(), material);
}

// Each row: alignment, then the expected corner directions c0..c3.
TEST(ParticleDraw, CornersFollowTheAlignmentAndSize) {
  const struct {
    int alignment;
    Vec3 c[4];
  } rows[] = {
      {tolv::ent::EPIA_XZ, {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)}},
      {tolv::ent::EPIA_XY, {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)}},
      {tolv::ent::EPIA_YZ, {Vec3(0, -1, -1), Vec3(0, 1, -1), Vec3(0, 1, 1), Vec3(0, -1, 1)}},
      {7, {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 0)}},
  };
  for (const auto& row : rows) {
    auto item = MakeItem();
    item->meAlignment = tolv::ent::ParticleItemAlignment(row.alignment);
    item->RefController().mfPointSizeStart = 4.0f;
    const Vec3 p(10, 20, 30);
    const auto v = DrawOneParticle(std::move(item), p, 0.0f);
    // Triangles P0 P3 P1 and P3 P2 P1.
    const int corner_of_vertex[6] = {0, 3, 1, 3, 2, 1};
    for (int i = 0; i < 6; ++i)
      ExpectNear(Position(v[size_t(i)]), p + row.c[corner_of_vertex[i]] * 4.0f,
                 ("alignment " + std::to_string(row.alignment) + " vertex " + std::to_string(i)).c_str());
  }
}

// The camera's screen axes, turned into the entity's frame, so that the
// world matrix turns the quad back to face the camera.
TEST(ParticleDraw, BillboardCornersFaceTheCameraWhateverTheEntityTurn) {
  auto item = MakeItem();
  item->RefController().mfPointSizeStart = 2.0f;
  DrawFixture f(std::move(item));
  vix::TMatrix4<float> world;
  world.SetRotateY(kPi / 2.0f);
  world.SetTranslation(100.0f, 0.0f, 0.0f);
  f.fixture.SetWorld(world);
  f.AddParticle(Vec3(0, 0, 0), 0.0f);
  vix::lev2::CameraData camera; // no target: identity matrices, axes x and y
  camera.SetView(Vec3(0, 0, -10), Vec3(0, 0, 0), Vec3(0, 1, 0), 1.0f, 100.0f, 45.0f);
  camera.CalcMatrices();
  const Vec3 x = camera.GetXNormal(), y = camera.GetYNormal();
  ASSERT_NEAR(x.Mag(), 1.0f, 1e-5f);
  f.Draw(&camera);
  const auto v = f.Vertices();
  ASSERT_EQ(v.size(), 6u);
  auto in_world = [&](const SVtxV12C4T8& vertex) {
    const vix::TVector4<float> w = Position(vertex).Transform(world);
    return Vec3(w.x, w.y, w.z) - world.GetTranslation();
  };
  ExpectNear(in_world(v[0]), (Vec3() - x - y) * 2.0f, "P0");
  ExpectNear(in_world(v[2]), (x - y) * 2.0f, "P1");
  ExpectNear(in_world(v[4]), (x + y) * 2.0f, "P2");
  ExpectNear(in_world(v[1]), (Vec3() - x + y) * 2.0f, "P3");
}

// Size and grey move from their start to their end values over the
// lifespan; the grey byte is repeated in all four channels.
TEST(ParticleDraw, SizeAndGreyFollowTheAgeFraction) {
  const struct {
    float lifespan, age, grey_start, grey_end;
    float size;
    uint32_t color;
  } rows[] = {
      {1.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0xFFFFFFFFu},   {1.0f, 0.0f, 0.2f, 0.2f, 2.0f, 0x33333333u},
      {2.0f, 1.0f, 1.0f, 0.0f, 4.0f, 0x7F7F7F7Fu},   {1.0f, 0.999f, 0.0f, 1.0f, 5.996f, 0xFEFEFEFEu},
      {1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0x00000000u},
      // Beyond the editor ranges: clamped, never undefined.
      {1.0f, 0.0f, 2.0f, 2.0f, 2.0f, 0xFFFFFFFFu},   {1.0f, 0.0f, -1.0f, -1.0f, 2.0f, 0x00000000u},
      {1.0f, 3.0f, 1.0f, 0.0f, 6.0f, 0x00000000u},   // an age past the lifespan counts as the end
      {0.0f, 0.5f, 1.0f, 0.0f, 2.0f, 0xFFFFFFFFu},   // no lifespan: the start values
      {-1.0f, 0.5f, 1.0f, 0.0f, 2.0f, 0xFFFFFFFFu},
  };
  for (const auto& row : rows) {
    auto item = MakeItem();
    item->RefEmitter().mfLifespan = row.lifespan;
    item->meAlignment = tolv::ent::EPIA_XY;
    item->RefController().mfPointSizeStart = 2.0f;
    item->RefController().mfPointSizeEnd = 6.0f;
    item->RefController().mfColorScaleStart = row.grey_start;
    item->RefController().mfColorScaleEnd = row.grey_end;
    const auto v = DrawOneParticle(std::move(item), Vec3(0, 0, 0), row.age);
    for (const auto& vertex : v) {
      EXPECT_EQ(vertex.mColor, row.color) << row.lifespan << " " << row.age << " " << row.grey_start;
      EXPECT_TRUE(std::isfinite(vertex.mX) && std::isfinite(vertex.mU) && std::isfinite(vertex.mV));
    }
    EXPECT_NEAR(v[4].mX, row.size, 1e-4f) << "P2 sits one size out " << row.lifespan << " " << row.age;
  }
}

// Texture coordinates lie on the circle of radius 0.707 about the middle,
// turned by SpinBase + age x SpinRate.
TEST(ParticleDraw, TextureCoordinatesTurnWithSpin) {
  const float r = 0.707f;
  const struct {
    float base, rate, age;
    float u[4], v[4]; // P0..P3
  } rows[] = {
      {kPi / 4, 0.0f, 0.0f, {0.5f - r * 0.7071068f, 0.5f - r * 0.7071068f, 0.5f + r * 0.7071068f, 0.5f + r * 0.7071068f},
       {0.5f + r * 0.7071068f, 0.5f - r * 0.7071068f, 0.5f - r * 0.7071068f, 0.5f + r * 0.7071068f}},
      {0.0f, 0.0f, 0.0f, {0.5f, 0.5f - r, 0.5f, 0.5f + r}, {0.5f + r, 0.5f, 0.5f - r, 0.5f}},
      {0.0f, 2.0f, kPi / 4, {0.5f - r, 0.5f, 0.5f + r, 0.5f}, {0.5f, 0.5f - r, 0.5f, 0.5f + r}},
  };
  for (const auto& row : rows) {
    auto item = MakeItem();
    item->RefEmitter().mfLifespan = 10.0f;
    item->RefController().mfSpinBase = row.base;
    item->RefController().mfSpinRate = row.rate;
    const auto v = DrawOneParticle(std::move(item), Vec3(0, 0, 0), row.age);
    const int vertex_of_corner[4] = {0, 2, 4, 1};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(v[size_t(vertex_of_corner[k])].mU, row.u[k], 1e-5f) << "P" << k << " base " << row.base;
      EXPECT_NEAR(v[size_t(vertex_of_corner[k])].mV, row.v[k], 1e-5f) << "P" << k << " base " << row.base;
    }
    EXPECT_EQ(v[3].mU, v[1].mU);
    EXPECT_EQ(v[5].mV, v[2].mV);
  }
}

TEST(ParticleDraw, AtMostFortyParticlesAreDrawn) {
  DrawFixture f;
  f.system->RefPool().Init(41); // more than any system holds
  for (int i = 0; i < 41; ++i)
    f.AddParticle(Vec3(float(i), 0, 0), 0.0f);
  f.Draw();
  const auto v = f.Vertices();
  ASSERT_EQ(v.size(), 240u);
  // No camera: billboard corners collapse onto the particle.
  EXPECT_EQ(v[239].mX, 39.0f) << "the 40th particle is the last drawn";
  ASSERT_EQ(f.target.draws.size(), 1u);
  EXPECT_EQ(f.target.draws[0].count, 240);
}

TEST(ParticleDraw, RasterSettingsTextureAndTheModelMatrix) {
  auto item = MakeItem();
  item->meBlendMode = vix::lev2::EBLENDING_ADDITIVE;
  item->mfScale = 2.0f;
  vix::lev2::CTexture texture;
  item->SetTexture(&texture);
  DrawFixture f(std::move(item));
  vix::TMatrix4<float> world;
  world.SetTranslation(5.0f, 6.0f, 7.0f);
  f.fixture.SetWorld(world);
  f.AddParticle(Vec3(1, 1, 1), 0.0f);
  f.Draw();
  ASSERT_EQ(f.target.draws.size(), 1u);
  const DrawCall& call = f.target.draws[0];
  EXPECT_EQ(call.material, f.Material());
  EXPECT_EQ(call.type, vix::lev2::EPRIM_POINTSPRITES);
  EXPECT_EQ(call.count, 6);
  // Scale first, then the world matrix: local (1, 1, 1) lands at (7, 8, 9).
  const vix::TVector4<float> placed = Vec3(1, 1, 1).Transform(call.model);
  ExpectNear(Vec3(placed.x, placed.y, placed.z), Vec3(7, 8, 9), "model matrix");
  const vix::lev2::SRasterState& raster = f.Material()->RefRasterState();
  EXPECT_EQ(raster.GetAlphaTest(), vix::lev2::EALPHATEST_GREATER);
  EXPECT_EQ(raster.GetAlphaRef(), 0u);
  EXPECT_EQ(raster.GetDepthTest(), vix::lev2::EDEPTHTEST_LEQUALS);
  EXPECT_FALSE(raster.GetZWriteMask());
  EXPECT_EQ(raster.GetBlending(), vix::lev2::EBLENDING_ADDITIVE);
  EXPECT_EQ(raster.GetCullTest(), vix::lev2::ECULLTEST_OFF);
  EXPECT_EQ(raster.GetShadeModel(), vix::lev2::ESHADEMODEL_SMOOTH) << "other fields as the material had them";
  EXPECT_EQ(raster.GetPointSize(), 32.0f);
  EXPECT_EQ(f.Material()->GetTexture(), &texture);
  EXPECT_EQ(f.target.RefMMatrix().GetTranslation().x, 0.0f) << "the model matrix is popped";
}

TEST(ParticleDraw, OnlyLineTriangleAndSpriteTypesDraw) {
  using namespace vix::lev2;
  const struct {
    EPrimitiveType type;
    bool draws;
  } rows[] = {{EPRIM_NONE, false},         {EPRIM_POINTS, false},       {EPRIM_LINES, true},
              {EPRIM_LINESTRIP, true},     {EPRIM_LINELOOP, false},     {EPRIM_TRIANGLES, true},
              {EPRIM_QUADS, false},        {EPRIM_TRIANGLESTRIP, true}, {EPRIM_TRIANGLEFAN, true},
              {EPRIM_QUADSTRIP, false},    {EPRIM_MULTI, false},        {EPRIM_POINTSPRITES, true},
              {EPRIM_END, false}};
  for (const auto& row : rows) {
    auto item = MakeItem();
    item->RefController().mePrimType = row.type;
    DrawFixture f(std::move(item));
    f.AddParticle(Vec3(0, 0, 0), 0.0f);
    f.AddParticle(Vec3(1, 0, 0), 0.0f);
    f.Draw();
    EXPECT_EQ(f.Vertices().size(), 12u) << "written whatever the type " << row.type;
    ASSERT_EQ(f.target.draws.size(), row.draws ? 1u : 0u) << row.type;
    if (row.draws) {
      EXPECT_EQ(f.target.draws[0].type, row.type);
      EXPECT_EQ(f.target.draws[0].count, 12);
    }
  }
}

// Two systems of one entity in one frame each lock their own range of the
// shared buffer: the second starts where the first ended.
TEST(ParticleDraw, SystemsShareTheBufferOneAfterAnother) {
  ParticleDxWindow();
  EntityFixture fixture;
  tolv::ent::ParticleControllableData data;
  data.AddItem(vix::AddPooledString("a"), MakeItem().release());
  data.AddItem(vix::AddPooledString("b"), MakeItem().release());
  std::unique_ptr<vix::ent::ComponentInst> inst(data.CreateComponent(fixture.entity.get()));
  fixture.scene.mfDeltaTime = 0.0625f;
  for (int i = 0; i < 3; ++i)
    inst->DoUpdate(&fixture.scene);
  RecordingTarget target;
  CallingRenderer renderer(&target);
  DrawEntity(renderer, *fixture.entity);
  ASSERT_EQ(target.draws.size(), 2u);
  EXPECT_EQ(target.draws[0].base, 0);
  EXPECT_EQ(target.draws[0].count, 18);
  EXPECT_EQ(target.draws[1].base, 18);
  EXPECT_EQ(target.draws[1].count, 18);
}

} // namespace
