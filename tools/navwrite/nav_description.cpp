/*
 * Reads the description line by line into vertices and triangles, then turns the finished mesh
 * into the bytes of the file. Listed vertices and triangles go straight into the mesh, while a
 * grid's heights are collected row by row and handed to AddNavGrid once complete. Vertex indices
 * are checked after the last line, and ComputeNavNeighbors follows, since it needs the whole
 * triangle list to know how many triangles use an edge. BuildNav writes the mesh as it stands,
 * without checks.
 */
#include "nav_description.h"

#include "description_lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <tuple>
#include <utility>

namespace vixtools {

namespace {

// The words of a line, without the comment.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

bool Fail(std::string& error, int line, const std::string& what) {
  error = "line " + std::to_string(line) + ": " + what;
  return false;
}

} // namespace

// Needs at least columns * rows heights. Two cells side by side with heights 0 and 2 give 8
// vertices and 4 ground triangles; the wall between them adds 2 triangles but no vertex, because
// its corners already belong to the two cells.
void AddNavGrid(NavDescription& mesh, int columns, int rows, float size, const std::vector<float>& heights) {
  // Keyed by grid corner and exact height. The map lives for one call, so a grid shares no
  // vertices with an earlier grid or with vertices listed by hand, and no neighbours are found
  // across such a seam.
  std::map<std::tuple<int, int, float>, int32_t> shared;
  const auto vertex = [&](int cx, int cz, float y) {
    auto [it, added] = shared.try_emplace(std::make_tuple(cx, cz, y), int32_t(mesh.vertices.size()));
    if (added)
      mesh.vertices.push_back(NavVertex{float(cx) * size, y, float(cz) * size, {}});
    return it->second;
  };
  const auto height = [&](int c, int r) { return heights[size_t(r) * size_t(columns) + size_t(c)]; };
  const auto triangle = [&](int32_t kind, int32_t a, int32_t b, int32_t c) {
    NavTriangle tri;
    tri.kind = kind;
    tri.verts[0] = a;
    tri.verts[1] = b;
    tri.verts[2] = c;
    mesh.triangles.push_back(tri);
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float h = height(c, r);
      const int32_t p00 = vertex(c, r, h), p01 = vertex(c, r + 1, h);
      const int32_t p10 = vertex(c + 1, r, h), p11 = vertex(c + 1, r + 1, h);
      triangle(0, p00, p01, p10); // wound to face up
      // Runs the diagonal from p10 to p01, against the first triangle's p01 to p10;
      // ComputeNavNeighbors links two triangles only when their common edge runs opposite ways.
      triangle(0, p11, p10, p01);
    }
  // A wall along the cell edge from corner P to corner Q (the edge runs
  // toward larger x or larger z), from the height `low` up to `high`.
  // Wound (P, Q, Q') and (Q', P', P), it faces -x for an edge along z and +z
  // for an edge along x; P and Q swap where that would face away from the
  // lower cell, so that the wall continues the lower cell's surface.
  const auto wall = [&](int px, int pz, int qx, int qz, float low, float high, bool lowOnPositiveSide) {
    // With heights 0 then 2 along x, the edge runs along z and the lower cell is on the negative
    // side: both flags are false, nothing is swapped and the wall faces -x. With 2 then 0 the
    // flags differ, so P and Q swap and it faces +x.
    const bool facesPositive = px != qx;
    if (facesPositive != lowOnPositiveSide) {
      std::swap(px, qx);
      std::swap(pz, qz);
    }
    const int32_t plo = vertex(px, pz, low), qlo = vertex(qx, qz, low);
    const int32_t qhi = vertex(qx, qz, high), phi = vertex(px, pz, high);
    triangle(1, plo, qlo, qhi);
    triangle(1, qhi, phi, plo);
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float h = height(c, r);
      // Looking only toward larger x here and larger z below visits each inner edge once; the
      // outer rim gets no walls.
      if (c + 1 < columns && height(c + 1, r) != h) {
        const float other = height(c + 1, r);
        wall(c + 1, r, c + 1, r + 1, std::min(h, other), std::max(h, other), other < h);
      }
      if (r + 1 < rows && height(c, r + 1) != h) {
        const float other = height(c, r + 1);
        wall(c, r + 1, c + 1, r + 1, std::min(h, other), std::max(h, other), other < h);
      }
    }
}

// The slot neighbors[e] belongs to the edge from verts[e] to verts[(e + 1) % 3]. For triangles (0,
// 1, 2) and (3, 2, 1), the edge 1-2 is slot 1 in both, so each gets the other's index there and -1
// elsewhere.
void ComputeNavNeighbors(NavDescription& mesh) {
  struct Use {
    size_t tri;
    int edge;
    int32_t from;
  };
  std::map<std::pair<int32_t, int32_t>, std::vector<Use>> edges;
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (int e = 0; e < 3; ++e) {
      const int32_t a = mesh.triangles[t].verts[e], b = mesh.triangles[t].verts[(e + 1) % 3];
      // The sorted pair puts both directions of an edge in one entry, and `from` keeps the
      // direction. Triangles with given neighbours are recorded too, so they count as users of
      // their edges.
      edges[std::minmax(a, b)].push_back(Use{t, e, a});
    }
  for (size_t t = 0; t < mesh.triangles.size(); ++t) {
    NavTriangle& tri = mesh.triangles[t];
    if (tri.given)
      continue;
    for (int e = 0; e < 3; ++e) {
      const int32_t a = tri.verts[e], b = tri.verts[(e + 1) % 3];
      const std::vector<Use>& uses = edges[std::minmax(a, b)];
      tri.neighbors[e] = -1;
      if (uses.size() != 2)
        continue;
      const Use& other = uses[0].tri == t && uses[0].edge == e ? uses[1] : uses[0];
      // A triangle using the same edge twice is not its own neighbour. The a != b test is needed
      // because an edge from a vertex to itself would pass the direction test trivially.
      if (other.tri != t && other.from == b && a != b)
        tri.neighbors[e] = int32_t(other.tri);
    }
  }
}

bool ParseNavDescription(std::istream& in, NavDescription& mesh, std::string& error) {
  std::string line;
  int number = 0;
  // The grid being read: its line, size and the heights read so far.
  int gridLine = 0, gridColumns = 0, gridRows = 0;
  float gridSize = 0;
  std::vector<float> gridHeights;
  // Runs parallel to mesh.triangles and holds the line to blame for each one; grid triangles get
  // the line of their "grid" keyword.
  std::vector<int> triLines;
  const auto finishGrid = [&]() {
    AddNavGrid(mesh, gridColumns, gridRows, gridSize, gridHeights);
    triLines.resize(mesh.triangles.size(), gridLine);
    gridLine = 0;
  };
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> words = Words(line);
    if (words.empty())
      continue;
    const std::string& keyword = words[0];
    const size_t count = words.size() - 1;
    if (gridLine != 0 && keyword != "row")
      return Fail(error, number, "the grid of line " + std::to_string(gridLine) + " needs " +
                                     std::to_string(gridRows) + " row lines");
    if (keyword == "vertex") {
      NavVertex v;
      if (count < 3 || !ParseFloat(words[1], v.x) || !ParseFloat(words[2], v.y) || !ParseFloat(words[3], v.z))
        return Fail(error, number, "vertex needs three numbers X Y Z");
      if (count > 3 && words[4] != "extra")
        return Fail(error, number, "vertex takes only \"extra\" after X Y Z");
      for (size_t i = 5; i < words.size(); ++i) {
        int32_t word = 0;
        if (!ParseInt(words[i], word))
          return Fail(error, number, "not a 32-bit integer: " + words[i]);
        v.extra.push_back(word);
      }
      mesh.vertices.push_back(v);
    } else if (keyword == "tri") {
      if (count != 4 && count != 7)
        return Fail(error, number, "tri needs KIND V0 V1 V2, optionally followed by N0 N1 N2");
      NavTriangle tri;
      int32_t values[7] = {};
      for (size_t i = 0; i < count; ++i)
        if (!ParseInt(words[i + 1], values[i]))
          return Fail(error, number, "not a 32-bit integer: " + words[i + 1]);
      tri.kind = values[0];
      std::copy(values + 1, values + 4, tri.verts);
      tri.given = count == 7;
      if (tri.given)
        std::copy(values + 4, values + 7, tri.neighbors);
      mesh.triangles.push_back(tri);
      triLines.push_back(number);
    } else if (keyword == "grid") {
      int32_t columns = 0, rows = 0;
      if (count != 3 || !ParseInt(words[1], columns) || !ParseInt(words[2], rows) ||
          !ParseFloat(words[3], gridSize) || columns < 1 || rows < 1 || !(gridSize > 0))
        return Fail(error, number, "grid needs COLUMNS ROWS (1 or more) and a cell SIZE above 0");
      // Multiplied in 64 bits because 100000 by 100000 would already overflow 32.
      if (int64_t(columns) * rows > 1000000)
        return Fail(error, number, "grid has more than 1000000 cells");
      gridLine = number;
      gridColumns = columns;
      gridRows = rows;
      gridHeights.clear();
    } else if (keyword == "row") {
      if (gridLine == 0)
        return Fail(error, number, "row outside a grid");
      if (count != size_t(gridColumns))
        return Fail(error, number, "row needs " + std::to_string(gridColumns) + " heights");
      for (size_t i = 1; i < words.size(); ++i) {
        float h = 0;
        // A NaN height would break the ordering of AddNavGrid's vertex map and differ from every
        // neighbour, itself included.
        if (!ParseFloat(words[i], h) || !std::isfinite(h))
          return Fail(error, number, "not a finite number: " + words[i]);
        gridHeights.push_back(h);
      }
      // Each accepted row adds exactly gridColumns heights, so the total meets this size exactly
      // at the last row and cannot step over it.
      if (gridHeights.size() == size_t(gridColumns) * size_t(gridRows))
        finishGrid();
    } else {
      return Fail(error, number, "unknown keyword " + keyword);
    }
  }
  if (gridLine != 0)
    return Fail(error, gridLine, "the grid needs " + std::to_string(gridRows) + " row lines");
  // Checked at the end so that a triangle may name vertices that appear further down. The negative
  // test comes first, before the cast to an unsigned type.
  for (size_t t = 0; t < mesh.triangles.size(); ++t)
    for (int32_t index : mesh.triangles[t].verts)
      if (index < 0 || size_t(index) >= mesh.vertices.size())
        return Fail(error, triLines[t], "tri names vertex " + std::to_string(index) + " of " +
                                            std::to_string(mesh.vertices.size()));
  ComputeNavNeighbors(mesh);
  return true;
}

ChunkWriter::Bytes BuildNav(const NavDescription& mesh) {
  ChunkWriter writer;
  writer.SetType("nav");
  ChunkWriter::Bytes& data = writer.AddChunk("data");
  ChunkWriter::PutInt(data, int32_t(mesh.vertices.size()));
  ChunkWriter::PutInt(data, int32_t(mesh.triangles.size()));
  for (const NavVertex& v : mesh.vertices) {
    ChunkWriter::PutFloat(data, v.x);
    ChunkWriter::PutFloat(data, v.y);
    ChunkWriter::PutFloat(data, v.z);
    for (int i = 0; i < 4; ++i)
      ChunkWriter::PutInt(data, 0);
    ChunkWriter::PutInt(data, int32_t(v.extra.size()));
    for (int32_t word : v.extra)
      ChunkWriter::PutInt(data, word);
  }
  for (const NavTriangle& tri : mesh.triangles) {
    ChunkWriter::PutInt(data, tri.kind);
    for (int32_t index : tri.verts)
      ChunkWriter::PutInt(data, index);
    for (int32_t neighbor : tri.neighbors)
      ChunkWriter::PutInt(data, neighbor);
  }
  return writer.Build();
}

} // namespace vixtools
