/*
 * Works out the game's display size from an XML settings file. LoadDisplayConfig reads the file
 * and the desktop's size, ChooseDisplaySize parses and checks the text without touching the
 * globals, and only an accepted size is then stored in them. Refused or reduced sizes come back
 * with a warning line, which LoadDisplayConfig prints.
 */
#include "game/displayconfig.h"

#include "common/application/profilesfile.h"

#include "platform/win32/window.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace tolv {

int32_t giDisplayWidth = kDefaultDisplayWidth;
int32_t giDisplayHeight = kDefaultDisplayHeight;

int32_t AtoiRules(const char* text) {
  // Unsigned, because isdigit is undefined for negative char values.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    ++p;
  bool negative = false;
  if (*p == '+' || *p == '-')
    negative = *p++ == '-';
  int64_t value = 0;
  // One above the largest int32_t, so that the most negative value can still be reached. Clamping
  // at each digit also keeps the 64-bit sum from overflowing: "99999999999" stays at 2147483648
  // and returns 2147483647, or -2147483648 with a minus sign.
  const int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; std::isdigit(*p); ++p)
    value = std::min<int64_t>(value * 10 + (*p - '0'), limit);
  if (negative)
    return int32_t(-value);
  return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// Blanks around the 'x' do no harm: in "1024 x 768" the width stops at the blank and the height
// skips one. "x768" gives 0 by 768, which ChooseDisplaySize refuses.
void SplitResolutionText(const char* text, int32_t& width, int32_t& height) {
  width = AtoiRules(text);
  const char* x = std::strchr(text, 'x');
  height = AtoiRules(x != nullptr ? x + 1 : text);
}

namespace {

// The text of <grix_settings><resolution>, or null.
const char* ResolutionText(const char* data, size_t size, tinyxml2::XMLDocument& document) {
  // The returned text belongs to the document, so the caller supplies it and must keep it alive
  // while using the text.
  if (document.Parse(data, size) != tinyxml2::XML_SUCCESS)
    return nullptr;
  const tinyxml2::XMLElement* settings = document.FirstChildElement("grix_settings");
  const tinyxml2::XMLElement* resolution =
      settings != nullptr ? settings->FirstChildElement("resolution") : nullptr;
  const tinyxml2::XMLNode* first = resolution != nullptr ? resolution->FirstChild() : nullptr;
  return first != nullptr ? first->Value() : nullptr;
}

// The value as a warning quotes it: at most 40 characters, anything but
// printable ASCII shown as '?'.
std::string Quoted(const char* text) {
  constexpr size_t kShown = 40;
  std::string shown = "\"";
  size_t i = 0;
  for (; text[i] != '\0' && i < kShown; ++i)
    shown += text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?';
  // The loop stops at the end or after 40 characters; a character still waiting at i means the
  // text was cut, which the dots show.
  shown += text[i] != '\0' ? "...\"" : "\"";
  return shown;
}

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  // Cuts longer text to 511 characters and always ends it with a null.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

} // namespace

DisplayChoice ChooseDisplaySize(const char* data, size_t size, int32_t desktopWidth, int32_t desktopHeight,
                                const char* fileName) {
  DisplayChoice choice;
  tinyxml2::XMLDocument document;
  const char* text = ResolutionText(data, size, document);
  if (text == nullptr) {
    choice.warning = Line("WARNING: %s holds no <resolution> in <grix_settings>; using %dx%d", fileName,
                          kDefaultDisplayWidth, kDefaultDisplayHeight);
    return choice;
  }
  int32_t w = 0, h = 0;
  SplitResolutionText(text, w, h);
  const bool desktopKnown = desktopWidth > 0 && desktopHeight > 0;
  const int32_t maxWidth = desktopKnown ? std::min(desktopWidth, kMaxDisplaySize) : kMaxDisplaySize;
  const int32_t maxHeight = desktopKnown ? std::min(desktopHeight, kMaxDisplaySize) : kMaxDisplaySize;
  // With a known desktop an oversized value passes here and is reduced below; without one there is
  // nothing to reduce it to, so it is refused.
  if (w < 1 || h < 1 || (!desktopKnown && (w > kMaxDisplaySize || h > kMaxDisplaySize))) {
    choice.warning = Line("WARNING: %s: the resolution %s is not a size such as \"1024x768\"; using %dx%d", fileName,
                          Quoted(text).c_str(), kDefaultDisplayWidth, kDefaultDisplayHeight);
    return choice;
  }
  if (w < kMinDisplayWidth || h < kMinDisplayHeight) {
    choice.warning = Line("WARNING: %s: the resolution %s is smaller than %dx%d; using %dx%d", fileName,
                          Quoted(text).c_str(), kMinDisplayWidth, kMinDisplayHeight, kDefaultDisplayWidth,
                          kDefaultDisplayHeight);
    return choice;
  }
  choice.fromFile = true;
  // Each side is reduced on its own, so the proportions may change: 3000x600 on a 1920x1080
  // desktop becomes 1920x600.
  choice.width = std::min(w, maxWidth);
  choice.height = std::min(h, maxHeight);
  // Reached only with a known desktop, since otherwise both sides are already within the maximum.
  if (choice.width != w || choice.height != h)
    choice.warning = Line("WARNING: %s: the resolution %s is larger than the desktop (%dx%d); using %dx%d", fileName,
                          Quoted(text).c_str(), desktopWidth, desktopHeight, choice.width, choice.height);
  return choice;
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
  int desktopWidth = 0, desktopHeight = 0;
  if (!plat::Window::DesktopSize(desktopWidth, desktopHeight))
    desktopWidth = desktopHeight = 0;
  const DisplayChoice choice = ChooseDisplaySize(text.data(), text.size(), desktopWidth, desktopHeight,
                                                 path.string().c_str());
  if (!choice.warning.empty()) {
    std::printf("%s\n", choice.warning.c_str());
    std::fflush(stdout);
  }
  // Also false after a warning about a refused size; the globals then keep their values.
  if (!choice.fromFile)
    return false;
  giDisplayWidth = choice.width;
  giDisplayHeight = choice.height;
  return true;
}

} // namespace tolv
