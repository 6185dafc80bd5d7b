// Helpers shared by the generators (levelgen, riggen): reading bounded
// numbers and checked names from descriptions, and writing numbers into the
// descriptions they generate so that each float reads back exactly and the
// same input always gives the same bytes.
#pragma once

#include "description_lines.h"
#include "vix/asset/AssetNameCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>

namespace vixtools {

// The number as the generated descriptions write it: the float nearest to
// it in the shortest text that reads back to the same float; 0 for -0.
inline std::string NumberText(double value) {
  float f = float(value);
  if (f == 0.0f)
    f = 0.0f;
  char text[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, double(f));
    if (std::strtof(text, nullptr) == f)
      break;
  }
  return text;
}

// Appends " <number>" for each value.
template <typename... Values>
void AppendNumbers(std::string& out, Values... values) {
  ((out += ' ', out += NumberText(double(values))), ...);
}

// A whole word as a finite number of at most `bound` in size.
inline bool ParseBoundedNumber(const std::string& word, double bound, double& out) {
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0' && std::isfinite(out) && std::fabs(out) <= bound;
}

// Names that become names in the generated files: 1 to 64 letters, digits,
// '_' or '-'.
inline bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 64)
    return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

// A texture path that stays inside the folder it is looked for in (the
// engine's own check of asset names, which also prints why it refuses).
inline bool IsSafeAssetPath(const std::string& path) {
  return vix::asset::CheckAssetName(vix::PieceString(path.c_str()), "texture");
}

// True when no word is left on the line; else `what` tells the word.
inline bool LineEnded(std::istringstream& words, std::string& what) {
  std::string rest;
  if (!(words >> rest))
    return true;
  what = "unexpected " + rest;
  return false;
}

// Drops a comment at the end of a line: from a word "#" (a '#' followed by
// a space, a tab or the end of the line) on. Colours such as "#ff0000" stay.
inline void StripComment(std::istringstream& words) {
  std::string rest(std::istreambuf_iterator<char>(words), {});
  for (size_t at = rest.find('#'); at != std::string::npos; at = rest.find('#', at + 1)) {
    const bool wordStart = at == 0 || rest[at - 1] == ' ' || rest[at - 1] == '\t';
    const bool alone = at + 1 == rest.size() || rest[at + 1] == ' ' || rest[at + 1] == '\t' || rest[at + 1] == '\r';
    if (wordStart && alone) {
      rest.erase(at);
      break;
    }
  }
  words.clear();
  words.str(rest);
}

// Reads a description line by line: `line(keyword, words)` handles one line
// (false with the error set through `lines`); a comment at its end is dropped
// first and a word it leaves is refused.
template <typename Line>
bool ReadDescriptionLines(DescriptionLines& lines, std::string& error, Line&& line) {
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    StripComment(words);
    if (!line(keyword, words))
      return false;
    std::string what;
    if (!LineEnded(words, what))
      return lines.Fail(error, what);
  }
  return true;
}

} // namespace vixtools
