// Navigation meshes for the component tests: written by navwrite's library
// from a description (or from raw bytes) into a temporary folder and loaded
// through the mesh's own loader.
#pragma once

#include "common/components/collide/NavMesh.h"
#include "chunk_writer.h"

#include "testing/temp_folder.h"

#include <memory>
#include <string>

namespace navtest {

using Vec2 = vix::TVector2<float>;
using Vec3 = vix::TVector3<float>;

// Runs the class initialisation pass once per process.
void InitializeClassesOnce();

// A folder of mesh files for one test.
class MeshFiles {
public:
  // Writes the file navwrite makes from the description; its full name.
  std::string FromDescription(const std::string& name, const std::string& description) const;
  // Writes the bytes as they are.
  std::string FromBytes(const std::string& name, const vixtools::ChunkWriter::Bytes& bytes) const;

  const vixtest::TempFolder& Folder() const { return mFolder; }

private:
  vixtest::TempFolder mFolder;
};

// Loads a mesh from a description; fails the test when the load fails.
std::unique_ptr<tolv::ent::NavMeshData> LoadMesh(const std::string& description);

// Loads a file; `printed` (when given) receives what the load printed on
// standard output.
std::unique_ptr<tolv::ent::NavMeshData> LoadFile(const std::string& path, bool* loaded,
                                                 std::string* printed = nullptr);

// The "data" chunk of a nav file from raw numbers: counts, then the words.
vixtools::ChunkWriter::Bytes NavBytes(const std::vector<int32_t>& words);
int32_t FloatBits(float value);

// Each component within the tolerance.
void ExpectNear(const Vec3& got, const Vec3& want, float tolerance);

} // namespace navtest
