// The line reader shared by the description tools: each line starts with a
// keyword; blank lines and lines starting with '#' are skipped; errors name
// the line.
#pragma once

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

  // Sets the error "line N: what" for the current line; returns false.
  bool Fail(std::string& error, const std::string& what) const {
    error = "line " + std::to_string(miNumber) + ": " + what;
    return false;
  }

private:
  std::istream& mIn;
  int miNumber = 0;
};

} // namespace vixtools
