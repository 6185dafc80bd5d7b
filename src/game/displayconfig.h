// The display configuration: the size of the game window, its drawing buffer
// and the game viewport, read once at start-up from "GrixConfig.xml" in the
// game's settings folder (the profiles file's folder).
//
// The file is an XML document whose element "grix_settings" has a child
// "resolution" holding text such as "1024x768": the width before the first
// lower-case 'x', the height after it, each read by the C atoi rules. Text
// without an 'x' gives both numbers from the whole text ("800" is 800 by 800).
// Whatever is missing, unreadable or outside 1..16384 keeps 640 by 480.
//
// The game checks the size before it opens its window: a size larger than
// the desktop is reduced to the desktop's size, a size below 320 by 240 or
// text that is no size keeps 640 by 480, and each of these prints one
// "WARNING: " line naming the file, the value read and the size used. A file
// that is not there is no mistake: it keeps 640 by 480 silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tolv {

constexpr int32_t kDefaultDisplayWidth = 640;
constexpr int32_t kDefaultDisplayHeight = 480;
constexpr int32_t kMaxDisplaySize = 16384;
constexpr int32_t kMinDisplayWidth = 320;
constexpr int32_t kMinDisplayHeight = 240;
constexpr const char kDisplayConfigFileName[] = "GrixConfig.xml";

// The configured size; 640 by 480 until LoadDisplayConfig finds a usable one.
extern int32_t giDisplayWidth;
extern int32_t giDisplayHeight;

// The C atoi rules: leading blanks, an optional sign, then decimal digits up
// to the first other character; 0 without digits. Values beyond the 32-bit
// range saturate.
int32_t AtoiRules(const char* text);

// Splits resolution text at its first lower-case 'x'.
void SplitResolutionText(const char* text, int32_t& width, int32_t& height);

// The size the game uses for a configuration document, and the warning line
// (without its line break; empty when the document's size is used as it
// stands). The desktop's size is 0 by 0 when unknown: sizes up to 16384 are
// then taken.
struct DisplayChoice {
  int32_t width = kDefaultDisplayWidth;
  int32_t height = kDefaultDisplayHeight;
  bool fromFile = false; // the document gave the size (perhaps reduced)
  std::string warning;
};
DisplayChoice ChooseDisplaySize(const char* data, size_t size, int32_t desktopWidth, int32_t desktopHeight,
                                const char* fileName);

// The configuration file's path; empty when no settings folder is known.
std::filesystem::path DisplayConfigPath();

// Reads the configuration file into the two globals, checked against the
// desktop's size, printing the warning line when there is one; without a
// usable size they keep what they hold. True when the file gave the size.
bool LoadDisplayConfig();

} // namespace tolv
