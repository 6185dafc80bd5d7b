// Level descriptions for levelgen: a ground grid in world units (y up) whose
// cells get heights, ramps, holes and materials from rectangles, and
// decorative boxes that are drawn but not walked on.
//
//   # a comment; blank lines are skipped; "# " after the words of a line
//                      starts a comment too
//   grid <size> <columns> <rows> [<x> <z>]
//                      first: square cells of <size> units, 1 to 256 columns
//                      (along x) and rows (along z), the grid's corner at
//                      (x, z) (default 0 0); every cell starts at height 0
//   material <name> <texture> <repeat>
//                      a material: its texture (a path without ".." segments,
//                      not absolute) repeating <repeat> times per unit
//   ground <material>  the material of cells no rectangle names (default:
//                      the first material)
//   walls <material>   the material of the walls (default: the ground's)
//   height <x0> <z0> <x1> <z1> <h> [<material>]
//                      the cells inside the rectangle lie flat at height h
//   ramp <x0> <z0> <x1> <z1> x|z <h0> <h1> [<material>]
//                      the cells inside slope along x (or z) from h0 at x0
//                      (z0) to h1 at x1 (z1)
//   hole <x0> <z0> <x1> <z1>
//                      the cells inside are removed
//   box <x0> <y0> <z0> <x1> <y1> <z1> <material>
//                      a box between two corners, drawn; solid with a margin
//   margin <units>     the walkable mesh keeps a walker's middle this far
//                      (0 to 1000; default 0) from the foot of every wall
//                      taller than a step and from every box standing on its
//                      ground, so that no body of that radius enters them;
//                      the drawn model is the same
//   drop <x0> <z0> <x1> <z1>
//                      things shoved about on the cells inside (a boulder
//                      on its plinth) walk a piece of mesh of their own,
//                      laid before the walkers' so that a thing placed
//                      there is placed on it: the cells cut as the
//                      walkers' are, and at every edge of the rectangle
//                      that stands more than a step over the ground beyond
//                      it, a wall down to the strip of that ground the
//                      margin keeps walkers out of (clear of every other
//                      wall and box), where a thing shoved over the edge
//                      falls and lands; walkers on the same cells walk the
//                      walkers' mesh, whose margin closes the drop; needs a
//                      margin
//
// Rectangles lie on cell lines inside the grid (x0 < x1, z0 < z1); later
// lines override earlier ones cell by cell.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace vixtools {

constexpr int kLevelMaxCells = 256;      // columns and rows each
constexpr int kLevelMaxMaterials = 32;
constexpr int kLevelMaxBoxes = 256;
constexpr int kLevelMaxDrops = 64;
constexpr double kLevelMaxCoordinate = 1.0e6; // any coordinate or height, in units
constexpr double kLevelMaxMargin = 1000.0;

struct LevelMaterial {
  std::string name;
  std::string texture;
  double repeat = 1.0;
  int line = 0;
};

// One cell: its corner heights at (x0, z0), (x1, z0), (x1, z1) and (x0, z1).
struct LevelCell {
  bool walkable = true;
  double heights[4] = {0, 0, 0, 0};
  int material = -1; // -1: the ground material
  int line = 0;      // the line that last set the cell (the grid's at first)
};

struct LevelBox {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
  int material = 0;
  int line = 0;
};

// A rectangle of the grid given by a drop line, in world units.
struct LevelArea {
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  int line = 0;
  bool Contains(double x, double z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
};

struct LevelDescription {
  double size = 0;
  int columns = 0;
  int rows = 0;
  double originX = 0, originZ = 0;
  int gridLine = 0;
  std::vector<LevelMaterial> materials;
  int groundMaterial = -1; // -1: the first material
  int wallMaterial = -1;   // -1: the ground material
  std::vector<LevelCell> cells; // row by row (z), columns along x
  std::vector<LevelBox> boxes;
  double margin = 0;
  int marginLine = 0;
  std::vector<LevelArea> drops;

  LevelCell& Cell(int column, int row) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
  const LevelCell& Cell(int column, int row) const {
    return cells[size_t(row) * size_t(columns) + size_t(column)];
  }
  double CornerX(int column) const { return originX + double(column) * size; }
  double CornerZ(int row) const { return originZ + double(row) * size; }
  int GroundMaterial() const { return groundMaterial >= 0 ? groundMaterial : 0; }
  int WallMaterial() const { return wallMaterial >= 0 ? wallMaterial : GroundMaterial(); }
  bool InDropArea(double x, double z) const {
    for (const LevelArea& area : drops)
      if (area.Contains(x, z))
        return true;
    return false;
  }
};

// Reads a level description; false with "line N: ..." at the first line that
// cannot be understood or breaks a bound.
bool ParseLevelDescription(std::istream& in, LevelDescription& level, std::string& error);

} // namespace vixtools
