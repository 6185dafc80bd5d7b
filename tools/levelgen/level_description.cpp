/*
 * Reads a level description one line at a time into a LevelDescription, stopping with a message at
 * the first line that breaks a rule. The grid line allocates the cells, so lines that set cells,
 * boxes or drop areas must follow it, and a material must be given before a line that names it.
 * Later cell lines overwrite earlier ones, so their order matters. Requirements that depend on the
 * whole text, such as a drop area needing a margin, are tested after the last line.
 */
#include "level_description.h"

#include "description_lines.h"
#include "generated_text.h"

#include <cmath>

namespace vixtools {

namespace {

// The next word as a number of at most kLevelMaxCoordinate in size.
bool ReadNumber(std::istringstream& words, double& out) {
  std::string word;
  return (words >> word) && ParseBoundedNumber(word, kLevelMaxCoordinate, out);
}

// The next word as a material index; false with the error set.
bool ReadMaterial(std::istringstream& words, const LevelDescription& level, const DescriptionLines& lines,
                  int& out, std::string& error) {
  std::string name;
  if (!(words >> name))
    return lines.Fail(error, "a material name is missing");
  // Finds only materials of earlier lines. The index stays valid because parsing adds materials at
  // the end of the list and removes none.
  for (size_t m = 0; m < level.materials.size(); ++m)
    if (level.materials[m].name == name) {
      out = int(m);
      return true;
    }
  return lines.Fail(error, "no material is named " + name);
}

// The cell index of a coordinate on a cell line of the grid, or -1.
int CellLine(double value, double origin, double size, int count) {
  // With origin -8, size 2 and 8 columns, -2 is 3 steps and gives 3, while -3 is 2.5 steps and
  // gives -1. The tolerance of a millionth of a cell absorbs rounding with sizes such as 0.1.
  const double steps = (value - origin) / size;
  const double nearest = std::round(steps);
  // The value count is accepted too, as the far edge of the last cell. The range is tested on the
  // double, before a conversion to int could overflow.
  if (std::fabs(steps - nearest) > 1e-6 || nearest < 0 || nearest > count)
    return -1;
  return int(nearest);
}

struct CellRect {
  int c0 = 0, r0 = 0, c1 = 0, r1 = 0; // cells c0..c1-1, r0..r1-1
  // The coordinates as written, not snapped to the cell lines; ramps interpolate between them.
  double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

bool ReadRect(std::istringstream& words, const LevelDescription& level, const DescriptionLines& lines, CellRect& rect,
              std::string& error) {
  if (!ReadNumber(words, rect.x0) || !ReadNumber(words, rect.z0) || !ReadNumber(words, rect.x1) ||
      !ReadNumber(words, rect.z1))
    return lines.Fail(error, "a rectangle needs x0 z0 x1 z1");
  rect.c0 = CellLine(rect.x0, level.originX, level.size, level.columns);
  rect.c1 = CellLine(rect.x1, level.originX, level.size, level.columns);
  rect.r0 = CellLine(rect.z0, level.originZ, level.size, level.rows);
  rect.r1 = CellLine(rect.z1, level.originZ, level.size, level.rows);
  if (rect.c0 < 0 || rect.c1 < 0 || rect.r0 < 0 || rect.r1 < 0)
    return lines.Fail(error, "the rectangle does not lie on cell lines inside the grid");
  if (rect.c0 >= rect.c1 || rect.r0 >= rect.r1)
    return lines.Fail(error, "the rectangle is empty (x0 < x1 and z0 < z1 are needed)");
  return true;
}

bool ParseGrid(std::istringstream& words, LevelDescription& level, const DescriptionLines& lines,
               std::string& error) {
  std::string columns, rows;
  if (!ReadNumber(words, level.size) || !(words >> columns >> rows) || !ParseInt(columns, level.columns) ||
      !ParseInt(rows, level.rows))
    return lines.Fail(error, "grid needs a cell size, columns and rows");
  if (!(level.size > 0))
    return lines.Fail(error, "the cell size must be above 0");
  if (level.columns < 1 || level.rows < 1 || level.columns > kLevelMaxCells || level.rows > kLevelMaxCells)
    return lines.Fail(error, "a grid has 1 to " + std::to_string(kLevelMaxCells) + " columns and rows");
  // The corner is optional, so its first word is read by hand: no word keeps the origin already in
  // the level, but once x is there z must follow.
  std::string word;
  if (words >> word) {
    if (!ParseBoundedNumber(word, kLevelMaxCoordinate, level.originX) || !ReadNumber(words, level.originZ))
      return lines.Fail(error, "the grid's corner needs x and z");
  }
  if (std::fabs(level.CornerX(level.columns)) > kLevelMaxCoordinate ||
      std::fabs(level.CornerZ(level.rows)) > kLevelMaxCoordinate)
    return lines.Fail(error, "the grid reaches beyond " + std::to_string(int64_t(kLevelMaxCoordinate)) + " units");
  level.gridLine = lines.Number();
  LevelCell cell;
  cell.line = level.gridLine;
  level.cells.assign(size_t(level.columns) * size_t(level.rows), cell);
  return true;
}

bool ParseMaterial(std::istringstream& words, LevelDescription& level, const DescriptionLines& lines,
                   std::string& error) {
  LevelMaterial material;
  if (!(words >> material.name >> material.texture) || !ReadNumber(words, material.repeat))
    return lines.Fail(error, "material needs a name, a texture and a repeat per unit");
  if (!IsPlainName(material.name))
    return lines.Fail(error, "the material name " + material.name + " is refused: letters, digits, '_' and '-' only");
  if (!IsSafeAssetPath(material.texture))
    return lines.Fail(error, "the texture " + material.texture + " is refused: a \"..\" segment or an absolute path");
  if (!(material.repeat > 0))
    return lines.Fail(error, "the repeat per unit must be above 0");
  // Names must be unique, since ReadMaterial returns the first match and a second entry could
  // never be selected.
  for (const LevelMaterial& other : level.materials)
    if (other.name == material.name)
      return lines.Fail(error, "the material " + material.name + " is given twice (line " +
                                   std::to_string(other.line) + ")");
  if (level.materials.size() == size_t(kLevelMaxMaterials))
    return lines.Fail(error, "a level has at most " + std::to_string(kLevelMaxMaterials) + " materials");
  material.line = lines.Number();
  level.materials.push_back(material);
  return true;
}

// height, ramp and hole: sets the cells of the rectangle.
bool ParseCells(const std::string& keyword, std::istringstream& words, LevelDescription& level,
                const DescriptionLines& lines, std::string& error) {
  CellRect rect;
  if (!ReadRect(words, level, lines, rect, error))
    return false;
  bool alongX = true;
  double h0 = 0, h1 = 0;
  if (keyword == "height") {
    if (!ReadNumber(words, h0))
      return lines.Fail(error, "height needs a height after the rectangle");
    h1 = h0;
  } else if (keyword == "ramp") {
    std::string axis;
    if (!(words >> axis) || (axis != "x" && axis != "z") || !ReadNumber(words, h0) || !ReadNumber(words, h1))
      return lines.Fail(error, "ramp needs an axis (x or z) and two heights after the rectangle");
    alongX = axis == "x";
  }
  // -1 stands for no material given and keeps the one each cell already has.
  int material = -1;
  // Skipping blanks first tells an absent material from a wrong one: at the end of the line
  // nothing is read, otherwise the next word must name a material. A hole takes none, so a word
  // after its rectangle is refused below.
  if (keyword != "hole" && words >> std::ws && !words.eof() && !ReadMaterial(words, level, lines, material, error))
    return false;
  std::string what;
  if (!LineEnded(words, what))
    return lines.Fail(error, what);
  // Heights of a ramp follow the corner's place between the two edges; the
  // end corners get h0 and h1 exactly.
  const auto rampHeight = [&](double at, double from, double to) {
    // For a ramp along x from 0 to 8 with heights 0 and 4, the corner at x 2 has t 0.25 and height
    // 1. A height line has h1 equal to h0 and so comes out flat.
    const double t = (at - from) / (to - from);
    return h0 * (1.0 - t) + h1 * t;
  };
  for (int r = rect.r0; r < rect.r1; ++r)
    for (int c = rect.c0; c < rect.c1; ++c) {
      LevelCell& cell = level.Cell(c, r);
      cell.line = lines.Number();
      // A hole keeps its heights and material underneath. A later height or ramp line makes the
      // cell walkable again and, without a material of its own, brings the old one back.
      cell.walkable = keyword != "hole";
      if (!cell.walkable)
        continue;
      if (material >= 0)
        cell.material = material;
      // Corners run around the cell: (c, r), (c+1, r), (c+1, r+1), (c, r+1), and heights uses the
      // same order. Neighbouring cells of one ramp compute a shared corner from the same grid
      // line, so their edges meet.
      const double xs[4] = {level.CornerX(c), level.CornerX(c + 1), level.CornerX(c + 1), level.CornerX(c)};
      const double zs[4] = {level.CornerZ(r), level.CornerZ(r), level.CornerZ(r + 1), level.CornerZ(r + 1)};
      for (int k = 0; k < 4; ++k)
        cell.heights[k] = alongX ? rampHeight(xs[k], rect.x0, rect.x1) : rampHeight(zs[k], rect.z0, rect.z1);
    }
  return true;
}

bool ParseBox(std::istringstream& words, LevelDescription& level, const DescriptionLines& lines,
              std::string& error) {
  LevelBox box;
  for (double& v : box.min)
    if (!ReadNumber(words, v))
      return lines.Fail(error, "box needs two corners (x0 y0 z0 x1 y1 z1) and a material");
  for (double& v : box.max)
    if (!ReadNumber(words, v))
      return lines.Fail(error, "box needs two corners (x0 y0 z0 x1 y1 z1) and a material");
  if (!ReadMaterial(words, level, lines, box.material, error))
    return false;
  // Strict on each axis, so a box has volume. Unlike a rectangle, its corners need not lie on cell
  // lines.
  for (int i = 0; i < 3; ++i)
    if (!(box.min[i] < box.max[i]))
      return lines.Fail(error, "a box's first corner must lie below its second on every axis");
  if (level.boxes.size() == size_t(kLevelMaxBoxes))
    return lines.Fail(error, "a level has at most " + std::to_string(kLevelMaxBoxes) + " boxes");
  box.line = lines.Number();
  level.boxes.push_back(box);
  return true;
}

bool ParseDrop(std::istringstream& words, LevelDescription& level, const DescriptionLines& lines,
               std::string& error) {
  CellRect rect;
  if (!ReadRect(words, level, lines, rect, error))
    return false;
  std::string what;
  if (!LineEnded(words, what))
    return lines.Fail(error, what);
  if (level.drops.size() == size_t(kLevelMaxDrops))
    return lines.Fail(error, "a level has at most " + std::to_string(kLevelMaxDrops) + " drop areas");
  // Stores the coordinates as written rather than cell indices; the cells themselves stay
  // unchanged.
  level.drops.push_back({rect.x0, rect.z0, rect.x1, rect.z1, lines.Number()});
  return true;
}

} // namespace

// Expects a newly made level, since a column count above 0 is taken as a grid already read. On
// failure the level may be left partly filled.
bool ParseLevelDescription(std::istream& in, LevelDescription& level, std::string& error) {
  DescriptionLines lines(in);
  const bool read = ReadDescriptionLines(lines, error, [&](const std::string& keyword, std::istringstream& words) {
    if (keyword == "grid") {
      if (level.columns > 0)
        return lines.Fail(error, "the grid is given twice");
      return ParseGrid(words, level, lines, error);
    }
    if (keyword == "material")
      return ParseMaterial(words, level, lines, error);
    if (keyword == "margin") {
      std::string what;
      // Testing the end of the line here gives an extra word the margin message instead of the
      // general one from ReadDescriptionLines.
      if (!ReadNumber(words, level.margin) || !(level.margin >= 0.0 && level.margin <= kLevelMaxMargin) ||
          !LineEnded(words, what))
        return lines.Fail(error, "margin needs one distance from 0 to " + NumberText(kLevelMaxMargin));
      level.marginLine = lines.Number();
      return true;
    }
    if (keyword == "ground" || keyword == "walls") {
      int material = -1;
      // A repeated ground or walls line replaces the earlier choice.
      if (!ReadMaterial(words, level, lines, material, error))
        return false;
      (keyword == "ground" ? level.groundMaterial : level.wallMaterial) = material;
      return true;
    }
    if (keyword == "height" || keyword == "ramp" || keyword == "hole" || keyword == "box" || keyword == "drop") {
      if (level.columns == 0)
        return lines.Fail(error, keyword + " before the grid");
      if (keyword == "drop")
        return ParseDrop(words, level, lines, error);
      return keyword == "box" ? ParseBox(words, level, lines, error) : ParseCells(keyword, words, level, lines, error);
    }
    return lines.Fail(error, "unknown keyword " + keyword);
  });
  if (!read)
    return false;
  if (level.columns == 0)
    return lines.Fail(error, "the description has no grid");
  if (level.materials.empty())
    return lines.Fail(error, "the description has no material");
  // Without a margin the walkers' mesh keeps its drops and has no strip for
  // a drop area's landing.
  if (!level.drops.empty() && level.margin <= 0.0) {
    // The input has been read to its end by now, so the message is built from the line stored with
    // the first drop area.
    error = "line " + std::to_string(level.drops.front().line) + ": a drop area needs a margin";
    return false;
  }
  return true;
}

} // namespace vixtools
