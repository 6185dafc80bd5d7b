// Navigation meshes (".nav") from a readable description. Blank lines and
// text from '#' to the end of a line are ignored; tokens are separated by
// spaces or tabs.
//
//   vertex X Y Z [extra W1 W2 ...]
//       one vertex, numbered from 0 in order of appearance; the 32-bit words
//       after "extra" are written as the vertex's extra words (none without)
//   tri KIND V0 V1 V2
//       one triangle, numbered from 0 in order of appearance; its neighbours
//       are computed from shared edges: an edge shared with exactly one other
//       triangle, running the other way in it, makes the two neighbours;
//       otherwise the edge is a border (-1)
//   tri KIND V0 V1 V2 N0 N1 N2
//       a triangle with its neighbours given: written as given, unchecked
//   grid COLUMNS ROWS SIZE
//   row H0 H1 ...
//       a grid of square ground cells SIZE wide, cell (c, r) covering x from
//       c*SIZE to (c+1)*SIZE and z from r*SIZE to (r+1)*SIZE at the height
//       that the r-th "row" line after "grid" gives in its c-th place (ROWS
//       lines of COLUMNS heights each). Each cell is two ground triangles
//       (kind 0); between two side-by-side cells of different heights two
//       wall triangles (kind 1) join the lower cell's edge to the higher
//       cell's, facing the lower cell. Grid vertices are shared where cells
//       meet at the same height and are numbered after the vertices before
//       the grid; its triangles get computed neighbours.
//
// The file has the type "nav" and one chunk "data": the vertex count, the
// triangle count, per vertex x y z, four zero words, the extra count and the
// extra words, per triangle the kind, three vertex indices and three
// neighbours, every number 32 bits little-endian.
#pragma once

#include "chunk_writer.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vixtools {

struct NavVertex {
  float x = 0, y = 0, z = 0;
  std::vector<int32_t> extra;
};

struct NavTriangle {
  int32_t kind = 0;
  int32_t verts[3] = {0, 0, 0};
  int32_t neighbors[3] = {-1, -1, -1};
  bool given = false; // neighbours given in the description
};

struct NavDescription {
  std::vector<NavVertex> vertices;
  std::vector<NavTriangle> triangles;
};

// Fills the mesh from a description and computes the neighbours that are not
// given; false with a message naming the line when a line cannot be
// understood or a triangle names a vertex that does not exist.
bool ParseNavDescription(std::istream& in, NavDescription& mesh, std::string& error);

// Sets the neighbours of every triangle whose neighbours were not given.
void ComputeNavNeighbors(NavDescription& mesh);

// Adds a grid of ground cells (heights row by row, `columns` per row) and the
// walls between cells of different heights.
void AddNavGrid(NavDescription& mesh, int columns, int rows, float size, const std::vector<float>& heights);

// The whole ".nav" file.
ChunkWriter::Bytes BuildNav(const NavDescription& mesh);

} // namespace vixtools
