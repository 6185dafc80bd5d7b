/*
 * Puts navigation meshes on disk and loads them back through the mesh class. A description is
 * parsed and built into bytes, FromBytes writes them, and LoadFile runs the class initialisation
 * before it creates a mesh and calls Load. LoadMesh joins these steps for a description that has
 * to load.
 */
#include "nav_fixtures.h"

#include "nav_description.h"
#include "vix/rtti/Class.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace navtest {

void InitializeClassesOnce() {
  static bool sDone = [] {
    vix::rtti::Class::InitializeClasses();
    return true;
  }();
  (void)sDone;
}

std::string MeshFiles::FromBytes(const std::string& name, const vixtools::ChunkWriter::Bytes& bytes) const {
  const std::string full = mFolder / name;
  // Binary mode, because a platform that translates line ends would change the words. The stream
  // closes on return, so the file is complete before a caller loads it.
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return full;
}

std::string MeshFiles::FromDescription(const std::string& name, const std::string& description) const {
  std::istringstream in(description);
  vixtools::NavDescription mesh;
  std::string error;
  // A parse error fails the test but does not end it: the file is still written.
  EXPECT_TRUE(vixtools::ParseNavDescription(in, mesh, error)) << error;
  return FromBytes(name, vixtools::BuildNav(mesh));
}

std::unique_ptr<tolv::ent::NavMeshData> LoadFile(const std::string& path, bool* loaded, std::string* printed) {
  InitializeClassesOnce();
  auto mesh = std::make_unique<tolv::ent::NavMeshData>();
  mesh->SetMeshFile(vix::file::Path(path.c_str()));
  if (printed != nullptr)
    testing::internal::CaptureStdout();
  const bool ok = mesh->Load();
  if (printed != nullptr)
    *printed = testing::internal::GetCapturedStdout();
  if (loaded != nullptr)
    *loaded = ok;
  return mesh;
}

std::unique_ptr<tolv::ent::NavMeshData> LoadMesh(const std::string& description) {
  MeshFiles files;
  bool loaded = false;
  auto mesh = LoadFile(files.FromDescription("mesh.nav", description), &loaded);
  EXPECT_TRUE(loaded);
  return mesh;
}

int32_t FloatBits(float value) {
  int32_t bits;
  // Copies the bit pattern, so 1.0f gives 0x3f800000, where a cast would give 1.
  std::memcpy(&bits, &value, 4);
  return bits;
}

void ExpectNear(const Vec3& got, const Vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

vixtools::ChunkWriter::Bytes NavBytes(const std::vector<int32_t>& words) {
  vixtools::ChunkWriter writer;
  writer.SetType("nav");
  auto& data = writer.AddChunk("data");
  for (int32_t word : words)
    vixtools::ChunkWriter::PutInt(data, word);
  return writer.Build();
}

} // namespace navtest
