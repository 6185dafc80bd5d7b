// The generated descriptions of a level's model, read back as triangles:
// for the checks of what a level draws.
#pragma once

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace datacheck {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;
// Each line of a generated description, its first word apart from the rest.
inline void ForEachLine(const std::string& path, const std::function<void(const std::string&, std::istream&)>& take) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    take(word, words);
  }
}

inline Point ReadPoint(std::istream& words) {
  Point p{};
  words >> p[0] >> p[1] >> p[2];
  return p;
}

// The triangles of every mesh of a modelwrite description.
inline std::vector<Triangle> ModelTriangles(const std::string& path) {
  std::vector<Triangle> triangles;
  std::vector<Point> vertices;
  ForEachLine(path, [&](const std::string& word, std::istream& words) {
    if (word == "cluster") {
      vertices.clear();
    } else if (word == "vertex") {
      vertices.push_back(ReadPoint(words));
    } else if (word == "group") {
      std::string kind;
      words >> kind;
      std::vector<size_t> indices;
      for (size_t i; words >> i;)
        indices.push_back(i);
      if (kind != "EPRIM_TRIANGLES")
        return;
      for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Triangle t{};
        for (int k = 0; k < 3; ++k)
          t[size_t(k)] = indices[i + size_t(k)] < vertices.size() ? vertices[indices[i + size_t(k)]] : Point{};
        triangles.push_back(t);
      }
    }
  });
  return triangles;
}

} // namespace datacheck
