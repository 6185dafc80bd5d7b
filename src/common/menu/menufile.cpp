/*
 * Builds menu pages from XML text. LoadMenusFromText parses it, applies the defaults, then turns
 * each menu element into a page with its icons and items and hands it to the manager. Pages, items
 * and icons read their attributes through ReadPlacement, which changes just the fields whose
 * attributes are present, so what the caller puts there beforehand acts as the default. The
 * defaults live in one shared record and carry over from one text to the next.
 */
#include "common/menu/menufile.h"

#include "common/menu/menu.h"
#include "common/menu/menuitems.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/Asset.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/texture.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;
using vix::TVector2;

constexpr const char* kUntranslated = "<untranslated>";

struct TextKey {
  const char* text;
  int key;
};

// The first column must equal the text in the menu file letter by letter. A text that is missing
// here is shown as kUntranslated, so a new label needs an entry.
constexpr TextKey kTextTable[] = {
    {"Select", 21},  {"Back", 22},       {"Levels", 23},     {"Delete", 24},     {"Delete Profile?", 25},
    {"No", 26},      {"Yes", 27},        {"Resume", 28},     {"Exit Game", 29},  {"Paused", 30},
    {"Exit Game?", 31}, {"Exit to Main Menu?", 32}, {"Main Menu", 33},
};

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The span of a leading decimal number: spaces, a sign, digits, a fraction and
// an exponent; its end (the start when there is no digit).
const char* DecimalSpan(const char* text, const char*& start, bool integer) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
    ++p;
  start = p;
  if (*p == '+' || *p == '-')
    ++p;
  // Digits on either side of the point will do: ".5" and "5." are numbers, "." alone is not.
  bool digits = false;
  while (*p >= '0' && *p <= '9') {
    ++p;
    digits = true;
  }
  if (!integer) {
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') {
        ++p;
        digits = true;
      }
    }
    // The exponent belongs to the number just when a digit follows it: "2e3" is taken whole, but
    // "2em" ends after the 2.
    if (digits && (*p == 'e' || *p == 'E')) {
      const char* e = p + 1;
      if (*e == '+' || *e == '-')
        ++e;
      if (*e >= '0' && *e <= '9') {
        while (*e >= '0' && *e <= '9')
          ++e;
        p = e;
      }
    }
  }
  return digits ? p : start;
}

vix::PoolString Intern(const char* text) { return vix::AddPooledString(text != nullptr ? text : ""); }

vix::PoolString TranslatedText(const char* text) { return Intern(TranslateMenuText(text != nullptr ? text : "")); }

// Gives 0, 1 or 2 for the first word, "Center" or the last word. An unknown word keeps the current
// value, so the default stands.
int32_t ReadAlign(const char* word, int32_t current, const char* first, const char* last) {
  if (Is(word, first))
    return 0;
  if (Is(word, "Center"))
    return 1;
  if (Is(word, last))
    return 2;
  return current;
}

// The attributes that pages, items and icons share.
struct Placement {
  vix::PoolString name = Intern("");
  vix::PoolString text = Intern("");
  TVector2<float> position{0, 0};
  TVector2<float> size{0, 0};
  int32_t halign = 1;
  int32_t valign = 1;
  int32_t index = -1;
  // Points into the XML document's own memory, so it must be used while the document is alive; the
  // name and text are pooled instead.
  const char* texture = "";
};

// Positions are divided by the authored screen size and become shares, while sizes stay in pixels:
// a PosX of half the authored width becomes 0.5, an ExtX of 300 stays 300. Attributes with other
// names are passed over.
void ReadPlacement(const XMLElement* element, Placement& placement) {
  for (const XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
    const char* name = a->Name();
    const char* value = a->Value();
    if (Is(name, "Name"))
      placement.name = Intern(value);
    else if (Is(name, "Text"))
      placement.text = TranslatedText(value);
    else if (Is(name, "PosX"))
      placement.position.x = float(ReadMenuNumber(value) / tolv::kMenuAuthoredWidth);
    else if (Is(name, "PosY"))
      placement.position.y = float(ReadMenuNumber(value) / tolv::kMenuAuthoredHeight);
    else if (Is(name, "ExtX"))
      placement.size.x = float(ReadMenuNumber(value));
    else if (Is(name, "ExtY"))
      placement.size.y = float(ReadMenuNumber(value));
    else if (Is(name, "HAlign"))
      placement.halign = ReadAlign(value, placement.halign, "Left", "Right");
    else if (Is(name, "VAlign"))
      placement.valign = ReadAlign(value, placement.valign, "Top", "Bottom");
    else if (Is(name, "Index"))
      placement.index = ReadMenuInteger(value);
    else if (Is(name, "Texture"))
      placement.texture = value;
  }
}

float Clamp01(double value) { return value < 0.0 ? 0.0f : value > 1.0 ? 1.0f : float(value); }

} // namespace

MenuDefaults& RefMenuDefaults() {
  static MenuDefaults sDefaults;
  return sDefaults;
}

// An empty text comes back as it is, so an item without a label does not show the untranslated
// mark. The text must not be null; TranslatedText sees to that for its callers.
const char* TranslateMenuText(const char* text) {
  if (text[0] == '\0')
    return text;
  for (const TextKey& entry : kTextTable)
    if (Is(text, entry.text))
      return vix::GetTranslatedString(entry.key);
  return kUntranslated;
}

// Reads the number at the start of the text and ignores what follows: " +12.5px" gives 12.5, and a
// text without a leading number gives 0. Unlike strtod, from_chars does not depend on the locale,
// so the point is the decimal sign everywhere.
double ReadMenuNumber(const char* text) {
  const char* start = nullptr;
  const char* end = DecimalSpan(text, start, false);
  if (end == start)
    return 0.0;
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  const char* first = *start == '+' ? start + 1 : start;
  double value = 0.0;
  const auto result = std::from_chars(first, end, value);
  // This error covers both too large and too small, and the exponent's sign tells them apart:
  // "-1e999" gives the largest double negated, "1e-999" gives zero. An "e" at or beyond the end of
  // the span is not part of the number and does not count.
  if (result.ec == std::errc::result_out_of_range) {
    // Too large keeps its sign at the largest double; too small is zero.
    const char* mantissa = first + (*first == '-' ? 1 : 0);
    const char* e = std::strpbrk(mantissa, "eE");
    const bool large = e == nullptr || e >= end || e[1] != '-';
    const double magnitude = large ? std::numeric_limits<double>::max() : 0.0;
    return *first == '-' ? -magnitude : magnitude;
  }
  return value;
}

// Stops at the first character that is not a digit, so "3.9" gives 3. Values out of range stop at
// the limits: "9999999999" gives 2147483647.
int32_t ReadMenuInteger(const char* text) {
  const char* start = nullptr;
  const char* end = DecimalSpan(text, start, true);
  if (end == start)
    return 0;
  const char* first = *start == '+' ? start + 1 : start;
  int32_t value = 0;
  const auto result = std::from_chars(first, end, value);
  if (result.ec == std::errc::result_out_of_range)
    return *first == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return value;
}

// Starts from the defaults in force, so an element that names just PosX leaves the other values
// alone. Of the attributes read, the position and size are kept.
void ReadMenuDefaults(const XMLElement* element) {
  MenuDefaults& defaults = RefMenuDefaults();
  Placement placement;
  placement.position = defaults.mMenuPosition;
  placement.size = defaults.mMenuSize;
  ReadPlacement(element, placement);
  defaults.mMenuPosition = placement.position;
  defaults.mMenuSize = placement.size;
}

// Works as ReadMenuDefaults does, but for items, and keeps the two alignments as well.
void ReadMenuItemDefaults(const XMLElement* element) {
  MenuDefaults& defaults = RefMenuDefaults();
  Placement placement;
  placement.position = defaults.mItemPosition;
  placement.size = defaults.mItemSize;
  placement.halign = defaults.miHAlign;
  placement.valign = defaults.miVAlign;
  ReadPlacement(element, placement);
  defaults.mItemPosition = placement.position;
  defaults.mItemSize = placement.size;
  defaults.miHAlign = placement.halign;
  defaults.miVAlign = placement.valign;
}

// The page is made before its children, because each item and icon is given a pointer to it. The
// items keep the order of the file, which is the order the cursor moves in. An element of an
// unknown kind gives no item and is skipped. The caller takes over the page.
tolv::Menu* ReadMenu(const XMLElement* element) {
  const MenuDefaults& defaults = RefMenuDefaults();
  Placement placement;
  placement.position = defaults.mMenuPosition;
  placement.size = defaults.mMenuSize;
  ReadPlacement(element, placement);
  auto* menu = new tolv::Menu(placement.name, placement.text, placement.position, placement.size);
  for (const XMLElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (Is(child->Name(), "MenuIcon")) {
      menu->AddIcon(ReadMenuIcon(menu, child));
    } else if (tolv::MenuItem* item = ReadMenuItem(menu, child)) {
      menu->AddItem(item);
    }
  }
  return menu;
}

tolv::MenuItem* ReadMenuItem(tolv::Menu* menu, const XMLElement* element) {
  const MenuDefaults& defaults = RefMenuDefaults();
  Placement p;
  p.position = defaults.mItemPosition;
  p.size = defaults.mItemSize;
  p.halign = defaults.miHAlign;
  p.valign = defaults.miVAlign;
  ReadPlacement(element, p);
  const char* kind = element->Name();
  if (Is(kind, "CallbackMenuItem"))
    return new tolv::CallbackMenuItem(menu, p.name, p.text, p.halign, p.valign, p.position, p.size,
                                      MenuManager::GetItemCallback());
  // The text of the PushMenu child names the page to open; without the child or its text the name
  // is empty.
  if (Is(kind, "PushMenuItem")) {
    const XMLElement* target = element->FirstChildElement("PushMenu");
    const char* text = target != nullptr ? target->GetText() : nullptr;
    return new tolv::PushMenuItem(menu, p.name, p.text, p.halign, p.valign, p.position, p.size, Intern(text));
  }
  if (Is(kind, "PopMenuItem"))
    return new tolv::PopMenuItem(menu, p.name, p.text, p.halign, p.valign, p.position, p.size);
  // Profile and level items are told apart by their index, -1 when the attribute is absent, and
  // any text or alignment read for them is not passed on.
  if (Is(kind, "ProfileMenuItem"))
    return new tolv::ProfileMenuItem(menu, p.name, p.position, p.size, p.index);
  if (Is(kind, "LevelSelectMenuItem"))
    return new tolv::LevelSelectMenuItem(menu, p.name, p.position, p.size, p.index);
  if (Is(kind, "ValueMenuItem"))
    return new tolv::ValueMenuItem(menu, p.name, p.text, p.halign, p.valign, p.position, p.size,
                                   ReadMenuValue(element->FirstChildElement()));
  return nullptr;
}

// The item defaults do not apply to icons: one without ExtX and ExtY has a size of 0. The new icon
// takes over the sprite.
tolv::MenuIcon* ReadMenuIcon(tolv::Menu* menu, const XMLElement* element) {
  Placement p;
  ReadPlacement(element, p);
  auto* sprite = new AnimSprite(nullptr, -1, -1, true, false);
  // Declared by name for the loading that follows, not loaded here.
  sprite->mpTexture = vix::asset::DeclareAsset<vix::lev2::CTexture>(vix::PieceString(p.texture));
  return new tolv::MenuIcon(menu, p.name, p.position, p.size, p.text, sprite);
}

// Gives null when there is no element or its kind is unknown, and ValueMenuItem then receives that
// null.
tolv::MenuValue* ReadMenuValue(const XMLElement* element) {
  if (element == nullptr)
    return nullptr;
  if (Is(element->Name(), "MenuEnumValue")) {
    auto* value = new tolv::MenuEnumValue(MenuManager::GetValueCallback());
    for (const XMLElement* entry = element->FirstChildElement("EnumVal"); entry != nullptr;
         entry = entry->NextSiblingElement("EnumVal")) {
      const char* key = entry->Attribute("Value");
      const char* text = entry->Attribute("Text");
      // An entry without a Value gets the key 0, and one without a Text an empty label.
      value->AddEntry(key != nullptr ? ReadMenuInteger(key) : 0, TranslatedText(text));
    }
    return value;
  }
  if (Is(element->Name(), "MenuSliderValue")) {
    // Both numbers are held to 0..1, so an Interval of "1.5" becomes 1. Without the attributes the
    // slider starts at 0 with an interval of 1.
    const char* interval = element->Attribute("Interval");
    const char* start = element->Attribute("Value");
    return new tolv::MenuSliderValue(MenuManager::GetValueCallback(),
                                     Clamp01(start != nullptr ? ReadMenuNumber(start) : 0.0),
                                     Clamp01(interval != nullptr ? ReadMenuNumber(interval) : 1.0));
  }
  return nullptr;
}

// When the text does not parse, the defaults and pages stay as they were and the result is false.
// A null source keeps the failure out of the log.
bool MenuManager::LoadMenusFromText(const char* text, size_t length, const char* source) {
  tinyxml2::XMLDocument document;
  if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
    if (source != nullptr)
      vixprintf("ERROR: MenuManager: the menu file <%s> is damaged (%s at line %d); no menu is loaded\n", source,
                document.ErrorName(), document.ErrorLineNum());
    return false;
  }
  // Read ahead of the pages wherever the element stands in the text, since ReadMenu and
  // ReadMenuItem copy the defaults as they build.
  if (const XMLElement* defaults = document.FirstChildElement("Defaults")) {
    for (const XMLElement* child = defaults->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      if (Is(child->Name(), "Menu"))
        ReadMenuDefaults(child);
      else if (Is(child->Name(), "MenuItem"))
        ReadMenuItemDefaults(child);
    }
  }
  // A text that parses but has no Menus element still counts as loaded and adds no page.
  if (const XMLElement* menus = document.FirstChildElement("Menus"))
    for (const XMLElement* element = menus->FirstChildElement("Menu"); element != nullptr;
         element = element->NextSiblingElement())
      AddMenu(ReadMenu(element));
  return true;
}
