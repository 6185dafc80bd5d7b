// The level the build made from tests/data/tools/level.lvl (levelgen, then
// modelwrite and navwrite) read back through the engine: the navigation mesh
// through the chunk reader and the mesh component's loader, checked again
// and walked; the model through the model reader, drawn headless.
#include "generated_draw_testing.h"
#include "level_mesh.h"

#include "common/components/collide/NavMesh.h"
#include "vix/file/chunkfile.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Vec3 = vix::TVector3<float>;

const std::string kFixtures = VIX_GENERATED_FIXTURES;

std::unique_ptr<tolv::ent::NavMeshData> LoadLevelMesh() {
  gentest::Window();
  auto mesh = std::make_unique<tolv::ent::NavMeshData>();
  mesh->SetMeshFile(vix::file::Path((kFixtures + "/level.nav").c_str()));
  EXPECT_TRUE(mesh->Load());
  return mesh;
}

// The generated file is a chunk file of the type "nav" with its "data"
// chunk; the component's loader reads it (its own consistency check passes)
// and the tables still keep every rule.
TEST(LevelgenReadBack, TheMeshLoadsAsANavFileAndKeepsTheRules) {
  {
    gentest::Window();
    vix::ChunkFileReader<vix::NavChunkAllocator> reader(vix::file::Path((kFixtures + "/level.nav").c_str()), "nav");
    ASSERT_TRUE(reader.IsLoaded());
    vix::ChunkInputStream* data = reader.GetChunk("data");
    ASSERT_NE(data, nullptr);
    // The "data" payload passes to its reader, as it does to the mesh.
    const std::unique_ptr<unsigned char[]> payload(data->mpbase);
  }
  const auto loaded = LoadLevelMesh();
  ASSERT_EQ(loaded->GetNumTris(), 32); // 11 cells of ground, 10 wall triangles
  vixtools::LevelNavMesh copy;
  for (int v = 0; v < loaded->GetNumVerts(); ++v)
    copy.vertices.push_back({loaded->GetVert(v).x, loaded->GetVert(v).y, loaded->GetVert(v).z});
  int walls = 0;
  for (int t = 0; t < loaded->GetNumTris(); ++t) {
    const tolv::ent::NavTri& tri = loaded->GetTri(t);
    vixtools::LevelNavTri same;
    same.kind = tri.miKind;
    for (int i = 0; i < 3; ++i) {
      same.verts[i] = tri.miVerts[i];
      same.neighbors[i] = tri.miNeighbors[i];
    }
    copy.triangles.push_back(same);
    EXPECT_EQ(loaded->IsVerticalTri(t), tri.miKind == vixtools::kNavWall) << t;
    walls += loaded->IsVerticalTri(t);
  }
  EXPECT_EQ(walls, 10);
  std::string error;
  EXPECT_TRUE(vixtools::CheckLevelNavMesh(copy, 1, error)) << error;
}

// A walker goes up the ramp onto the platform without climbing a wall; at
// the platform's side it climbs only with enough step budget.
TEST(LevelgenReadBack, AWalkerTakesTheRampOntoThePlatformAndMeetsItsWall) {
  const auto mesh = LoadLevelMesh();
  tolv::ent::NavWalkState up;
  up.mPosition = Vec3(5, 0, 15);
  up.miTriangle = mesh->FindTri(up.mPosition);
  ASSERT_GE(up.miTriangle, 0);
  up.mDisplacement = Vec3(30, 0, 0);
  mesh->Walk(up);
  EXPECT_FALSE(up.mbHitWall);
  EXPECT_NEAR(up.mPosition.x, 35.0f, 1e-3f);
  EXPECT_NEAR(up.mPosition.y, 5.0f, 1e-3f);
  EXPECT_FALSE(mesh->IsVerticalTri(up.miTriangle));

  for (float budget : {1.0f, 10.0f}) {
    tolv::ent::NavWalkState step;
    step.mPosition = Vec3(25, 0, 5);
    step.miTriangle = mesh->FindTri(step.mPosition);
    step.mDisplacement = Vec3(10, 0, 0);
    step.mfStepBudget = budget;
    mesh->Walk(step);
    if (budget < 5) {
      EXPECT_TRUE(step.mbHitWall);
      EXPECT_LE(step.mPosition.x, 30.0f + 1e-3f);
      EXPECT_NEAR(step.mPosition.y, 0.0f, 1e-3f);
    } else {
      EXPECT_NEAR(step.mPosition.x, 35.0f, 1e-3f);
      EXPECT_NEAR(step.mPosition.y, 5.0f, 1e-3f);
      EXPECT_NEAR(step.mfStepBudget, 5.0f, 1e-3f);
    }
  }
}

// The model: one mesh per material, lit through the skinned technique; seen
// from above, grass where the ground is, stone on the platform, the crate on
// the ground and nothing over the hole; seen from the side, the platform's
// stone wall stands where the step is.
TEST(LevelgenReadBack, TheModelDrawsGroundWallsAndTheBoxWhereTheDescriptionPutsThem) {
  vix::lev2::XgmModel model;
  ASSERT_TRUE(gentest::LoadModel(model, "level"));
  EXPECT_TRUE(model.IsSkinned());
  EXPECT_EQ(model.GetNumMeshes(), 3);
  for (const char* name : {"crate", "grass", "stone"})
    EXPECT_GE(model.FindMeshIndex(vix::AddPooledString(name)), 0) << name;
  EXPECT_NEAR(model.GetBoundingCenter().x, 20.0f, 1e-4f);
  EXPECT_NEAR(model.GetBoundingAA_XYZ().y, 5.0f, 1e-4f);

  vix::lev2::XgmModelInst inst(&model);
  vix::lev2::CameraData above = gentest::Look(Vec3(20, 60, 15), Vec3(20, 0, 15), Vec3(0, 0, 1));
  const gentest::Frame top(inst, above);
  EXPECT_TRUE(gentest::Green(top.At(15, 0, 5))) << std::hex << top.At(15, 0, 5);
  EXPECT_TRUE(gentest::Red(top.At(35, 5, 25))) << std::hex << top.At(35, 5, 25);
  EXPECT_TRUE(gentest::Blue(top.At(4, 4, 4))) << std::hex << top.At(4, 4, 4);
  EXPECT_EQ(top.At(5, 0, 25), gentest::kClear);

  vix::lev2::CameraData side = gentest::Look(Vec3(12, 2.5f, 5), Vec3(30, 2.5f, 5), Vec3(0, 1, 0));
  const gentest::Frame wall(inst, side);
  EXPECT_TRUE(gentest::Red(wall.At(30, 2.5f, 5))) << std::hex << wall.At(30, 2.5f, 5);
  EXPECT_EQ(wall.At(30, 12, 5), gentest::kClear);
}

} // namespace
