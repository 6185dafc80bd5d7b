// The menu definition file: an XML document with the element "Defaults" (the
// starting position, size and alignment of pages and items) and "Menus" (the
// pages with their items, icons and values). Positions are authored in a 640
// by 480 frame and kept as fractions; sizes are pixels.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

namespace tolv {
class Menu;
class MenuItem;
class MenuIcon;
class MenuValue;
} // namespace tolv

// The process-wide defaults that "Defaults" sets.
struct MenuDefaults {
  vix::TVector2<float> mMenuPosition{0, 0};
  vix::TVector2<float> mMenuSize{0, 0};
  vix::TVector2<float> mItemPosition{0, 0};
  vix::TVector2<float> mItemSize{0, 0};
  int32_t miHAlign = 1;
  int32_t miVAlign = 1;
};
MenuDefaults& RefMenuDefaults();

// The file's texts through the fixed table of translation keys; texts not in
// the table give "<untranslated>", the empty text itself.
const char* TranslateMenuText(const char* text);

// The leading decimal number of a text ("C" locale), 0 without one.
double ReadMenuNumber(const char* text);
// The leading decimal integer, held at the 32-bit limits; 0 without one.
int32_t ReadMenuInteger(const char* text);

void ReadMenuDefaults(const tinyxml2::XMLElement* element);
void ReadMenuItemDefaults(const tinyxml2::XMLElement* element);
tolv::Menu* ReadMenu(const tinyxml2::XMLElement* element);
tolv::MenuItem* ReadMenuItem(tolv::Menu* menu, const tinyxml2::XMLElement* element);
tolv::MenuIcon* ReadMenuIcon(tolv::Menu* menu, const tinyxml2::XMLElement* element);
tolv::MenuValue* ReadMenuValue(const tinyxml2::XMLElement* element);
