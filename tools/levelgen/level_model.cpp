// The level's model: one mesh per material, its triangles lit and textured
// by the basic material's skinned technique; and the generator's entry that makes both
// descriptions of a level.
#include "level_mesh.h"

#include "box_faces.h"
#include "generated_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace vixtools {

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec At(const NavPoint& p) { return {p.x, p.y, p.z}; }

// How a material maps positions to texture coordinates.
enum class Mapping { kGround, kWallX, kWallZ };

// `shared` maps the bits of a whole vertex record to its place in `vertices`, so equal corners are
// stored once; `indices` grows by three for each triangle kept.
struct ModelMesh {
  std::vector<std::array<float, 8>> vertices; // position, normal, u, v
  std::map<std::array<uint32_t, 8>, int> shared;
  std::vector<int> indices;
};

// Sorts triangles into one ModelMesh per material, at the same position as in `level.materials`,
// until Text() writes them out. It keeps a reference to the level, which must outlive it.
class LevelModelBuilder {
public:
  explicit LevelModelBuilder(const LevelDescription& level) : mLevel(level), mMeshes(level.materials.size()) {}

  // A triangle facing along `facing`: wound so that Cross(p1 - p0, p2 - p0)
  // points that way, as the mesh and the drawing both expect.
  void Triangle(int material, Vec p0, Vec p1, Vec p2, const Vec& facing, Mapping mapping) {
    // The cross product serves twice: its sign against `facing` tests the winding, and its
    // normalised form is the flat normal of all three corners.
    Vec n = Cross(Sub(p1, p0), Sub(p2, p0));
    // Swapping two corners reverses the winding, so the normal is negated with it. Corners
    // (0,0,0), (1,0,0), (0,0,1) give (0,-1,0); with `facing` up they are swapped and the normal
    // becomes (0,1,0).
    if (Dot(n, facing) < 0) {
      std::swap(p1, p2);
      n = {-n[0], -n[1], -n[2]};
    }
    const double length = std::sqrt(Dot(n, n));
    // A triangle without area has no direction to normalise; it is dropped here, before the
    // division and before it adds a vertex.
    if (length == 0)
      return;
    for (double& v : n)
      v /= length;
    for (const Vec* p : {&p0, &p1, &p2})
      Vertex(material, *p, n, mapping);
  }

  // The corners must follow the outline, in either direction, because the split runs from a to c
  // and Triangle settles the winding of each half.
  void Quad(int material, const Vec& a, const Vec& b, const Vec& c, const Vec& d, const Vec& facing, Mapping mapping) {
    Triangle(material, a, b, c, facing, mapping);
    Triangle(material, a, c, d, facing, mapping);
  }

  std::string Text() const;

private:
  void Vertex(int material, const Vec& p, const Vec& n, Mapping mapping) {
    const double repeat = mLevel.materials[size_t(material)].repeat;
    // Texture coordinates come from level positions, so the pattern runs on across neighbouring
    // triangles. With a repeat of 0.5, a kWallZ corner at y = 4, z = 10 gets u = 5, v = -2.
    const double u = (mapping == Mapping::kWallZ ? p[2] : p[0]) * repeat;
    const double v = (mapping == Mapping::kGround ? p[2] : -p[1]) * repeat;
    std::array<float, 8> record = {float(p[0]), float(p[1]), float(p[2]), float(n[0]),
                                   float(n[1]), float(n[2]), float(u),    float(v)};
    // The key compares bits, in which -0 and 0 differ; negating p[1] or a normal's component
    // produces -0.
    for (float& value : record)
      if (value == 0.0f)
        value = 0.0f; // one vertex for -0 and 0
    std::array<uint32_t, 8> key;
    std::memcpy(key.data(), record.data(), sizeof(key));
    ModelMesh& mesh = mMeshes[size_t(material)];
    // An existing entry keeps its index; a new one takes the size before the push, which is where
    // the record lands. Corners with different normals stay apart, which keeps edges hard.
    auto [it, added] = mesh.shared.try_emplace(key, int(mesh.vertices.size()));
    if (added)
      mesh.vertices.push_back(record);
    mesh.indices.push_back(it->second);
  }

  const LevelDescription& mLevel;
  std::vector<ModelMesh> mMeshes;
};

std::string LevelModelBuilder::Text() const {
  float lo[3], hi[3];
  // Starting from the opposite extremes lets the first vertex set both ends; the box means
  // something only once there is a vertex.
  std::fill(lo, lo + 3, std::numeric_limits<float>::max());
  std::fill(hi, hi + 3, -std::numeric_limits<float>::max());
  for (const ModelMesh& mesh : mMeshes)
    for (const auto& v : mesh.vertices)
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], v[size_t(i)]);
        hi[i] = std::max(hi[i], v[size_t(i)]);
      }
  // One joint that every vertex follows: the level draws through the lit,
  // skinned path of the basic material and stays where it was made.
  std::string text = "# Written by levelgen: one mesh per material, every vertex on the joint \"root\".\n"
                     "joint root -1\nbonespercluster 1\nbounds";
  // Centre first, then full extent: x 0..20, y 0..4, z 0..10 gives 10 2 5 20 4 10.
  AppendNumbers(text, (lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2, hi[0] - lo[0], hi[1] - lo[1],
                hi[2] - lo[2]);
  text += '\n';
  for (size_t m = 0; m < mMeshes.size(); ++m) {
    if (mMeshes[m].indices.empty())
      continue;
    const LevelMaterial& material = mLevel.materials[m];
    text += "material " + material.name + " MaterialBasic\ntechnique /lambert/tex/skinned EBLENDING_OFF\n";
    text += "texture ETEXDEST_DIFFUSE " + material.texture + " 1 1\n";
  }
  // Skips the same unused materials as the loop above, so each mesh written has its material
  // entry.
  for (size_t m = 0; m < mMeshes.size(); ++m) {
    const ModelMesh& mesh = mMeshes[m];
    if (mesh.indices.empty())
      continue;
    const std::string& name = mLevel.materials[m].name;
    text += "mesh " + name + "\nsubmesh " + name + "\ncluster EVTXSTREAMFMT_V12N12T8I4W4\n";
    for (const auto& v : mesh.vertices) {
      text += "vertex";
      AppendNumbers(text, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      text += " b:0 b:0 b:0 b:0 b:255 b:0 b:0 b:0\n";
    }
    text += "group EPRIM_TRIANGLES";
    // Indices count from 0 within each mesh, matching the vertex lines just written.
    for (int index : mesh.indices)
      text += ' ' + std::to_string(index);
    text += "\njoints root\n";
  }
  return text;
}

} // namespace

std::string LevelModelText(const LevelDescription& level, const LevelNavMesh& mesh) {
  LevelModelBuilder builder(level);
  for (const LevelNavTri& tri : mesh.triangles) {
    const Vec p0 = At(mesh.vertices[size_t(tri.verts[0])]);
    const Vec p1 = At(mesh.vertices[size_t(tri.verts[1])]);
    const Vec p2 = At(mesh.vertices[size_t(tri.verts[2])]);
    // The triangle's own normal is passed as `facing`, so Triangle keeps the winding the
    // navigation mesh gave it.
    const Vec facing = Cross(Sub(p1, p0), Sub(p2, p0));
    // A wall whose normal points mainly along x runs along z, so z carries its u.
    const Mapping mapping = tri.kind == kNavGround                        ? Mapping::kGround
                            : std::fabs(facing[0]) > std::fabs(facing[2]) ? Mapping::kWallZ
                                                                          : Mapping::kWallX;
    builder.Triangle(tri.material, p0, p1, p2, facing, mapping);
  }
  for (const LevelBox& box : level.boxes)
    ForEachBoxFace({box.min[0], box.min[1], box.min[2]}, {box.max[0], box.max[1], box.max[2]}, [&](const BoxFace& f) {
      Vec facing = {0, 0, 0};
      facing[size_t(f.axis)] = f.outward;
      const Mapping mapping = f.axis == 1 ? Mapping::kGround : f.axis == 0 ? Mapping::kWallZ : Mapping::kWallX;
      builder.Quad(box.material, f.corners[0], f.corners[1], f.corners[2], f.corners[3], facing, mapping);
    });
  return builder.Text();
}

// The steps stop at the first failure, which leaves its message in `error`; `model` and `nav` are
// assigned only after everything has passed.
bool GenerateLevel(std::istream& in, std::string& model, std::string& nav, std::string& error) {
  LevelDescription level;
  LevelNavMesh mesh, walk;
  if (!ParseLevelDescription(in, level, error) || !BuildLevelNavMesh(level, mesh, error) ||
      !CheckLevelNavMesh(mesh, level.gridLine, error) || !BuildLevelWalkMesh(level, walk, error) ||
      !CheckLevelNavMesh(walk, level.gridLine, error))
    return false;
  if (walk.triangles.empty()) {
    error = "line " + std::to_string(level.gridLine) + ": the level has no walkable cell";
    return false;
  }
  // The model is drawn from the full mesh, since a margin cuts ground from `walk` that must still
  // be visible.
  model = LevelModelText(level, mesh);
  nav = NavDescriptionText(walk);
  return true;
}

} // namespace vixtools
