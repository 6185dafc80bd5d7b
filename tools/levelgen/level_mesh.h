// From a level description to the walkable mesh and the level's model: the
// ground triangles of the walkable cells, walls joining side-by-side cells of
// different heights edge to edge, neighbours across shared edges, and the
// descriptions that navwrite and modelwrite turn into files.
#pragma once

#include "level_description.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vixtools {

constexpr int kNavMaxTriangles = 999;
constexpr int32_t kNavGround = 0; // triangle kinds written to the mesh
constexpr int32_t kNavWall = 1;

struct NavPoint {
  float x = 0, y = 0, z = 0;
};

struct LevelNavTri {
  int32_t kind = kNavGround;
  int32_t verts[3] = {0, 0, 0};
  int32_t neighbors[3] = {-1, -1, -1}; // across edge e, from v[e] to v[(e+1) mod 3]
  int line = 0;                        // the description line the triangle comes from
  int material = 0;
};

struct LevelNavMesh {
  std::vector<NavPoint> vertices;
  std::vector<LevelNavTri> triangles;
};

// Builds the mesh of the walkable cells with its walls and neighbours; false
// with "line N: ..." when the ground alone has more than 999 triangles, or
// when two side-by-side cells cross in height along their shared edge (no
// wall can join them).
bool BuildLevelNavMesh(const LevelDescription& level, LevelNavMesh& mesh, std::string& error);

// The mesh walkers walk: the mesh above, or, with a margin, that of the
// cells cut a margin away from the foot of every wall taller than a step
// (10 units, what a walker climbs in a frame) and round every box standing
// on the ground, without the pieces nearer than the margin to either; the
// level's model stays that of the cells. With drop areas, their own piece
// comes first: the walkers' pieces inside the areas, walled down at the
// edges they drop by to the strips below that the margin cut, and joined to
// nothing of the walkers' mesh. False with "line N: ..." as above, or when
// the margin cuts the ground into more than 4096 pieces.
bool BuildLevelWalkMesh(const LevelDescription& level, LevelNavMesh& mesh, std::string& error);

// The triangle's normal as the mesh loader computes it: Cross(v1 - v0,
// v2 - v0) in single precision, divided by its length above 0.005.
std::array<float, 3> NavTriNormal(const LevelNavMesh& mesh, const LevelNavTri& tri);

// Checks the mesh against the rules a loaded mesh must keep: at most 999
// triangles, vertex indices inside the table, neighbours -1 or a triangle
// that names the triangle back across the same edge run the other way,
// ground triangles with a normal y of at least 2^-23 and walls below it.
// False with "line N: ..." naming the description line of the first
// triangle that breaks one.
bool CheckLevelNavMesh(const LevelNavMesh& mesh, int gridLine, std::string& error);

// The navwrite description of the mesh: "vertex" lines, then "tri" lines
// with their neighbours given.
std::string NavDescriptionText(const LevelNavMesh& mesh);

// The modelwrite description of the level: one mesh per material used
// (ground cells, walls and boxes), triangles with normals and texture
// coordinates (the material's repeat per unit), and the bounds.
std::string LevelModelText(const LevelDescription& level, const LevelNavMesh& mesh);

// Both descriptions of a level; false with "line N: ..." for a description
// that cannot be read or whose mesh would break the rules.
bool GenerateLevel(std::istream& in, std::string& model, std::string& nav, std::string& error);

} // namespace vixtools
