/*
 * Turns the text of a font description into a FontDescription and checks it as a whole.
 * ParseFontDescription takes one line at a time from DescriptionLines, handles the general
 * keywords itself and passes any other keyword to ParseGridLine or ParsePageLine, depending on the
 * form chosen so far; a form's own keywords must therefore follow the form line. Single values are
 * range-checked as they are read. What depends on several lines, such as a missing size or cells
 * that overrun the page, is checked after the last line by CheckGrid or CheckPages.
 */
#include "font_description.h"

#include "description_lines.h"

#include <algorithm>

namespace vixtools {
namespace {

// Reads exactly `count` integers. It fails when a word is missing or is no number, and also when a
// word is left over, so "size 10 12" is refused. Values read before a failure stay in `values`.
bool ReadInts(std::istringstream& words, int* values, int count) {
  for (int i = 0; i < count; ++i) {
    std::string word;
    int32_t value = 0;
    if (!(words >> word) || !ParseInt(word, value))
      return false;
    values[i] = value;
  }
  std::string rest;
  return !(words >> rest);
}

// A page size: a width and a height of 1 to 4096 pixels.
bool ReadPageSize(std::istringstream& words, int& width, int& height) {
  // The numbers go through a local array, so a refused line leaves width and height as they were.
  int v[2];
  if (!ReadInts(words, v, 2) || v[0] < 1 || v[1] < 1 || v[0] > 4096 || v[1] > 4096)
    return false;
  width = v[0];
  height = v[1];
  return true;
}

// The keywords of the grid form.
bool ParseGridLine(const std::string& keyword, std::istringstream& words, GridLayout& grid,
                   const DescriptionLines& lines, std::string& error) {
  if (keyword == "cell") {
    int v[2];
    if (!ReadInts(words, v, 2) || v[0] < 1 || v[1] < 1 || v[0] > 256 || v[1] > 256)
      return lines.Fail(error, "cell takes a width and a height of 1 to 256 pixels");
    grid.cellWidth = v[0];
    grid.cellHeight = v[1];
  } else if (keyword == "baseline") {
    int v = 0;
    // Negative rows are refused, which keeps a given baseline distinct from the -1 that stands for
    // the font's ascender.
    if (!ReadInts(words, &v, 1) || v < 0 || v > 256)
      return lines.Fail(error, "baseline takes a row of 0 to 256");
    grid.baseline = v;
  } else if (keyword == "page") {
    if (!ReadPageSize(words, grid.pageWidth, grid.pageHeight))
      return lines.Fail(error, "page takes a width and a height of 1 to 4096 pixels");
  } else if (keyword == "row") {
    int v[2];
    GridRow row;
    std::string word;
    // ReadInts cannot read these two numbers, since it would refuse the characters that follow
    // them.
    for (int i = 0; i < 2; ++i) {
      int32_t value = 0;
      if (!(words >> word) || !ParseInt(word, value) || value < 0 || value > 255)
        return lines.Fail(error, "row takes a row, a column (0 to 255) and its characters");
      v[i] = value;
    }
    // The extraction stops at white space: for "ab cd" it yields "ab", and the next test finds
    // "cd" and refuses the line.
    if (!(words >> row.characters))
      return lines.Fail(error, "row has no characters");
    if (words >> word)
      return lines.Fail(error, "row characters may not hold spaces");
    // The check goes byte by byte, so a character outside ASCII fails on its first byte; 0xE9, for
    // example, is 233 here.
    for (unsigned char c : row.characters)
      if (c < 33 || c > 126)
        return lines.Fail(error, "row characters must be printable ASCII");
    row.row = v[0];
    row.column = v[1];
    grid.rows.push_back(row);
  } else {
    return lines.Fail(error, "unknown keyword '" + keyword + "'");
  }
  return true;
}

// Checks what no single grid line can show, and fills in the page size when none was given.
bool CheckGrid(FontDescription& desc, std::string& error) {
  GridLayout& grid = desc.grid;
  // The cell line refuses sizes below 1, so 0 can only mean that there was no such line.
  if (grid.cellWidth == 0) {
    error = "the grid form needs a cell size";
    return false;
  }
  if (grid.rows.empty()) {
    error = "the grid form needs at least one row";
    return false;
  }
  // The extent counts from cell 0,0, including unused cells before a run. "row 1 2 abc" needs 2 +
  // 3 = 5 columns and 1 + 1 = 2 rows.
  int columns = 0, rows = 0;
  for (const GridRow& row : grid.rows) {
    columns = std::max(columns, row.column + int(row.characters.size()));
    rows = std::max(rows, row.row + 1);
  }
  if (grid.pageWidth == 0) {
    grid.pageWidth = columns * grid.cellWidth;
    grid.pageHeight = rows * grid.cellHeight;
  }
  // A derived page fits exactly, so only a given page can fail here. Three columns of 6 pixels
  // need 18 and do not fit on a page 12 wide.
  if (columns * grid.cellWidth > grid.pageWidth || rows * grid.cellHeight > grid.pageHeight) {
    error = "the cells do not fit on the page";
    return false;
  }
  return true;
}

// The keywords of the page form.
bool ParsePageLine(const std::string& keyword, std::istringstream& words, PageLayout& layout,
                   const DescriptionLines& lines, std::string& error) {
  if (keyword == "page") {
    if (!ReadPageSize(words, layout.pageWidth, layout.pageHeight))
      return lines.Fail(error, "page takes a width and a height of 1 to 4096 pixels");
  } else if (keyword == "name") {
    std::string name, rest;
    if (!(words >> name) || (words >> rest))
      return lines.Fail(error, "name takes one word");
    layout.name = name;
  } else if (keyword == "range") {
    int v[2];
    // The last code needs no test against 0, because it may not lie below the first.
    if (!ReadInts(words, v, 2) || v[0] < 0 || v[0] > v[1] || v[1] > 0x10FFFF)
      return lines.Fail(error, "range takes a first and a last code of 0 to 0x10FFFF, first not above last");
    // Two closed ranges overlap when each starts no later than the other ends. 100 to 200 meets 32
    // to 126, since 100 <= 126 and 32 <= 200. Ranges need not ascend; they keep the order of their
    // lines.
    for (const PageRange& other : layout.ranges)
      if (v[0] <= other.last && other.first <= v[1])
        return lines.Fail(error, "range overlaps an earlier range");
    layout.ranges.push_back({v[0], v[1]});
  } else if (keyword == "line") {
    int v = 0;
    if (!ReadInts(words, &v, 1) || v < 1 || v > 4096)
      return lines.Fail(error, "line takes an advance of 1 to 4096 pixels");
    layout.lineAdvance = v;
  } else {
    return lines.Fail(error, "unknown keyword '" + keyword + "'");
  }
  return true;
}

// Reports only the first thing missing, in the order size, name, ranges.
bool CheckPages(const PageLayout& layout, std::string& error) {
  if (layout.pageWidth == 0)
    error = "the page form needs a page size";
  else if (layout.name.empty())
    error = "the page form needs a name";
  else if (layout.ranges.empty())
    error = "the page form needs at least one range";
  else
    return true;
  return false;
}

} // namespace

// `desc` is filled line by line, so after a false return it may hold the values of the lines
// before the failure.
bool ParseFontDescription(std::istream& in, const std::string& folder, FontDescription& desc,
                          std::string& error) {
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    if (keyword == "font") {
      std::string file;
      if (!(words >> file))
        return lines.Fail(error, "font takes a file");
      // A successful extraction gives at least one character, so file[0] exists.
      desc.fontFile = (file[0] == '/' || folder.empty()) ? file : folder + "/" + file;
    } else if (keyword == "size") {
      if (!ReadInts(words, &desc.pixelSize, 1) || desc.pixelSize < 1 || desc.pixelSize > 512)
        return lines.Fail(error, "size takes a pixel size of 1 to 512");
    } else if (keyword == "render") {
      std::string mode;
      words >> mode;
      if (mode == "mono")
        desc.render = FontRender::kMono;
      else if (mode == "gray")
        desc.render = FontRender::kGray;
      else
        return lines.Fail(error, "render is mono or gray");
    } else if (keyword == "form") {
      std::string form;
      words >> form;
      // Any second form line is refused, even one that repeats the same form, so the keywords of
      // one description all go to one layout.
      if (desc.form != FontForm::kNone)
        return lines.Fail(error, "the form is given twice");
      if (form == "grid")
        desc.form = FontForm::kGrid;
      else if (form == "page")
        desc.form = FontForm::kPage;
      else
        return lines.Fail(error, "unknown form '" + form + "'");
    } else if (desc.form == FontForm::kGrid) {
      if (!ParseGridLine(keyword, words, desc.grid, lines, error))
        return false;
    } else if (desc.form == FontForm::kPage) {
      if (!ParsePageLine(keyword, words, desc.pages, lines, error))
        return false;
    } else {
      return lines.Fail(error, "unknown keyword '" + keyword + "' (the form comes first)");
    }
  }
  // Font, size and render lines may come before or after the form, so their presence can be judged
  // only at the end.
  if (desc.fontFile.empty() || desc.pixelSize == 0) {
    error = "a font file and a size are needed";
    return false;
  }
  switch (desc.form) {
  case FontForm::kGrid: return CheckGrid(desc, error);
  case FontForm::kPage: return CheckPages(desc.pages, error);
  case FontForm::kNone: break;
  }
  error = "no form given";
  return false;
}

} // namespace vixtools
