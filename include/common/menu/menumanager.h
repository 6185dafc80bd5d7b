// The menu manager: the pages read from the menu definition file, the stack of
// pages on screen (only the top one is updated and drawn), the modal message
// box, the menu fonts, colours, callbacks, cursor sounds and the game's paused
// state. One static object; main thread only.
#pragma once

#include "common/menu/menu.h"
#include "common/menu/menuitems.h"
#include "common/menu/menusprite.h"

#include "vix/kernel/fixedlut.h"
#include "vix/kernel/fixedvector.h"

#include <cstddef>
#include <cstdint>

namespace vix::lev2 {
class AudioBank;
}

class MenuDialog;

// The pressed edge of the trigger on any of input devices 0 to 3 this frame.
bool MenuInputPressed(int trigger);

// The menus' input triggers.
enum EMenuTrigger : int {
  EMENUTRIGGER_UP = 128,
  EMENUTRIGGER_DOWN = 129,
  EMENUTRIGGER_LEFT = 130,
  EMENUTRIGGER_RIGHT = 131,
  EMENUTRIGGER_SELECT = 172,
  EMENUTRIGGER_BACK = 173,
  EMENUTRIGGER_LEVELSELECT = 178,
  EMENUTRIGGER_DELETE = 179,
  EMENUTRIGGER_UP2 = 184,
  EMENUTRIGGER_DOWN2 = 185,
};

class MenuManager {
public:
  static constexpr int kMaxStack = 32;
  static constexpr int kMaxMenus = 32;
  static constexpr const char* kPlainFontPath = "data://fonts/Vera/vera";
  static constexpr const char* kDecorativeFontPath = "data://fonts/demonnight/demon_night";
  // The two fonts' line heights in pixels, for which the pages, the message
  // box, the display and the level-end screen are laid out; a stand-in for a
  // missing font writes at them.
  static constexpr int32_t kPlainLineHeight = 21;
  static constexpr int32_t kDecorativeLineHeight = 33;
  static constexpr const char* kSoundBankPath = "data://audio/sfx/generic/menu";

  using ItemCallback = tolv::CallbackMenuItem::Callback;
  using ValueCallback = tolv::MenuValue::Callback;
  using DialogCallback = void (*)(int32_t choice);

  static void Init(const vix::TVector4<float>& itemcolor, const vix::TVector4<float>& selectedcolor,
                   ItemCallback itemcallback, ValueCallback valuecallback);
  // Reads the menu definition file (the path's extension becomes "xml");
  // false, with an "ERROR: " line naming the file, when the document does
  // not load: no menu is read then.
  static bool LoadMenus(vix::PoolString path);
  // Reads menus from the text of a menu definition file; false when it is
  // not well-formed, with an "ERROR: " line naming `source` when given.
  static bool LoadMenusFromText(const char* text, size_t length, const char* source = nullptr);
  // False (and the page dropped) when a page of that name is present.
  static bool AddMenu(tolv::Menu* menu);
  static tolv::Menu* FindMenu(vix::PoolString name);

  static bool PushMenu(vix::PoolString name);
  static bool PopMenu();
  static bool SetPaused(bool paused);
  static bool SetMenuPaused(bool paused);
  static bool IsPaused() { return sbPaused; }

  static void OpenDialog(vix::PoolString text, int32_t type, DialogCallback callback,
                         const vix::TVector2<float>& size);
  static MenuDialog* GetDialog() { return spDialog; }

  static void Update();
  static void Draw(vix::lev2::Renderer* renderer);
  // The viewport's pixels that this frame's menus turn black whatever lies
  // under them (Menu::GetErasedRect of the top page); nothing while the
  // message box is open, which is drawn instead of the page, or when no page
  // is up.
  static tolv::MenuRect GetErasedRect(vix::lev2::Renderer* renderer);

  static const vix::TVector4<float>& GetItemColor() { return sItemColor; }
  static const vix::TVector4<float>& GetSelectedItemColor() { return sSelectedItemColor; }
  static ItemCallback GetItemCallback() { return spItemCallback; }
  static ValueCallback GetValueCallback() { return spValueCallback; }

  static void PlayCursorMove();
  static void PlayCursorSelect();

  // The text's width up to its first newline and the font's line height,
  // both times the scale, in the current menu font; zero without one.
  static vix::TVector2<float> MeasureText(const char* text, float scale);
  static void DrawText(const char* text, const vix::TVector2<float>& position, float depth,
                       const vix::TVector4<float>& color, float scale, vix::lev2::Renderer* renderer);
  static void DrawButton(vix::lev2::Renderer* renderer, float x, float y, float width, float height, float depth,
                         bool selected, const char* label);

  // Loads a menu font; null, with one "ERROR: " line naming it, when it
  // does not load.
  static MenuFont* LoadFont(const char* path);
  // The two menu fonts; a null one is replaced by the other, and both null
  // by the engine's default font drawn at their line heights
  // (vix::DefaultPageFont; no text without its texture either). The current
  // font becomes the decorative one.
  static void SetFonts(MenuFont* plain, MenuFont* decorative);
  static MenuFont* GetCurrentFont() { return spCurrentFont; }
  static void SetCurrentFont(MenuFont* font) { spCurrentFont = font; }
  static MenuFont* GetPlainFont() { return spPlainFont; }
  static MenuFont* GetDecorativeFont() { return spDecorativeFont; }
  static AnimSprite* GetSkullIcon() { return spSkullIcon; }
  static vix::lev2::AudioBank* GetSoundBank() { return spSoundBank; }

  static int GetStackSize() { return sStack.size(); }
  static tolv::Menu* GetStackEntry(int i) { return sStack[i]; }
  static tolv::Menu* GetTopMenu() { return sStack.size() > 0 ? sStack[sStack.size() - 1] : nullptr; }
  static int GetNumMenus() { return sMenus.size(); }

  // Empties the stack and the table (deleting the pages), closes the message
  // box and clears the paused flag; the fonts stay. For programs that load
  // menus more than once.
  static void Reset();

private:
  static void PlayCursorSound(const char* program);

  static vix::fixedvector<tolv::Menu*, kMaxStack> sStack;
  static vix::fixedlut<vix::PoolString, tolv::Menu*, kMaxMenus> sMenus;
  static MenuFont* spCurrentFont;
  static MenuFont* spDecorativeFont;
  static MenuFont* spPlainFont;
  static MenuDialog* spDialog;
  static vix::TVector4<float> sItemColor;
  static vix::TVector4<float> sSelectedItemColor;
  static ItemCallback spItemCallback;
  static ValueCallback spValueCallback;
  static bool sbPaused;
  static AnimSprite* spSkullIcon;
  static vix::lev2::AudioBank* spSoundBank;
};

// The game's start-up of the menus: red items, yellow selection,
// TolvMenuAction, a value callback that does nothing, and the menu file.
void TolvMenuInit(const char* path = "data://menuhud/menu");
// The game's item callback, by item name: "Resume", "Do Exit", "Do Quit",
// "Delete Profile"; other names do nothing.
void TolvMenuAction(tolv::CallbackMenuItem* item);
