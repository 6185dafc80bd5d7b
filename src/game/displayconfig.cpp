#include "game/displayconfig.h"

#include "common/application/profilesfile.h"

#include <tinyxml2.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace tolv {

int32_t giDisplayWidth = kDefaultDisplayWidth;
int32_t giDisplayHeight = kDefaultDisplayHeight;

int32_t AtoiRules(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  int64_t value = 0;
  const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; std::isdigit(*p); ++p)
    value = std::min<int64_t>(value * 10 + (*p - '0'), limit);
  if (negative)
    return int32_t(-value);
  return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

void SplitResolutionText(const char* text, int32_t& width, int32_t& height) {
  width = AtoiRules(text);
  const char* x = std::strchr(text, 'x');
  height = AtoiRules(x != nullptr ? x + 1 : text);
}

bool ReadDisplayConfig(const char* data, size_t size, int32_t& width, int32_t& height) {
  tinyxml2::XMLDocument document;
  if (document.Parse(data, size) != tinyxml2::XML_SUCCESS)
    return false;
  const tinyxml2::XMLElement* settings = document.FirstChildElement("grix_settings");
  const tinyxml2::XMLElement* resolution =
      settings != nullptr ? settings->FirstChildElement("resolution") : nullptr;
  const tinyxml2::XMLNode* first = resolution != nullptr ? resolution->FirstChild() : nullptr;
  const char* text = first != nullptr ? first->Value() : nullptr;
  if (text == nullptr)
    return false;
  int32_t w = 0, h = 0;
  SplitResolutionText(text, w, h);
  if (w < 1 || w > kMaxDisplaySize || h < 1 || h > kMaxDisplaySize)
    return false;
  width = w;
  height = h;
  return true;
}

std::filesystem::path DisplayConfigPath() {
  const std::filesystem::path folder = ProfilesFile::DefaultFolder();
  if (folder.empty())
    return {};
  return folder / kDisplayConfigFileName;
}

bool LoadDisplayConfig() {
  const std::filesystem::path path = DisplayConfigPath();
  if (path.empty())
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadDisplayConfig(text.data(), text.size(), giDisplayWidth, giDisplayHeight);
}

} // namespace tolv
