// The line reader shared by the description tools: each line starts with a
// keyword; blank lines and lines starting with '#' are skipped; errors name
// the line.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>

namespace vixtools {

class DescriptionLines {
public:
  explicit DescriptionLines(std::istream& in) : mIn(in) {}

  // The next line holding a keyword: the keyword, and the rest in `words`.
  bool Next(std::string& keyword, std::istringstream& words) {
    std::string line;
    while (std::getline(mIn, line)) {
      ++miNumber;
      words.clear();
      words.str(line);
      if ((words >> keyword) && keyword[0] != '#')
        return true;
    }
    return false;
  }

  // The current line's number, counted from 1.
  int Number() const { return miNumber; }

  // Sets the error "line N: what" for the current line; returns false.
  bool Fail(std::string& error, const std::string& what) const {
    error = "line " + std::to_string(miNumber) + ": " + what;
    return false;
  }

private:
  std::istream& mIn;
  int miNumber = 0;
};

// A whole word as a 32-bit integer (decimal, or hexadecimal with 0x).
inline bool ParseInt(const std::string& word, int32_t& out) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 0);
  if (end == word.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
    return false;
  out = int32_t(value);
  return true;
}

// A whole word as a float.
inline bool ParseFloat(const std::string& word, float& out) {
  char* end = nullptr;
  out = std::strtof(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

} // namespace vixtools
