/*
 * Menu entries that push or pop pages, start, delete or level-select a save slot, pick a world, or
 * edit a value. Input handlers query the triggers through MenuInputPressed, while value items hand
 * the page's input state on to the value they own. Slot and world items rebuild their text from
 * the profile on each Draw, so a changed profile shows without any notification. Choosing a slot
 * or a world first makes its profile current and updates it, then pops the pages and passes the
 * profile's last scene to GotoScene. World items read the current profile, so a slot must have
 * been made current before their page opens.
 */
#include "common/menu/menuitems.h"

#include "common/application/gameprofile.h"
#include "common/application/levels.h"
#include "common/application/tolvapplication.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/application/app_context.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/gfxenums.h"

#include <cstdio>
#include <string_view>

namespace tolv {

namespace {

using vix::TVector2;

constexpr const char* kNewGameLevel = "levels/1/0/1_0";

// Translation keys of the item labels.
constexpr int kKeyEmptyProfile = 15;
// HandleInput also fetches this text by its bare number 16 for the delete page's title, so a
// renumbering has to reach both places.
constexpr int kKeyUsedProfile = 16;
constexpr int kKeyLockedWorld = 19;
constexpr int kKeyWorld = 20;
// Between a slot's skull icon and its count, in pixels.
constexpr float kIconGap = 6.0f;

// Looks the application up on each call and keeps no pointer. The cast yields null for an
// application of another type, which the assert catches before the dereference.
TolvApplication& Application() {
  auto* app = dynamic_cast<TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  VIX_ASSERT_MSG(app != nullptr, "the menus need the game application");
  return *app;
}

// Gives the profile chosen by the last SetCurrentProfile. It is a reference, so StartLevel and
// other changes reach the application's own profile.
TolvGameProfile& CurrentProfile() {
  TolvApplication& app = Application();
  return app.GetProfile(unsigned(app.GetCurrentProfile()));
}


} // namespace

// ---------------------------------------------------------------------------
// Callback, push and pop items

CallbackMenuItem::CallbackMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign,
                                   int32_t valign, const TVector2<float>& position, const TVector2<float>& size,
                                   Callback callback)
    : MenuItem(menu, name, text, halign, valign, position, size), mpCallback(callback) {
  // The name is tested for null first because a string_view must not be built from a null pointer.
  // The comparison is by content, so renaming the "Level Select" page would bring its callback
  // items back to the normal text size.
  const char* menuname = menu != nullptr ? menu->mName.c_str() : nullptr;
  if (menuname != nullptr && std::string_view(menuname) == "Level Select")
    mfTextScale = 0.75f;
}

// An item without a callback ignores the press and makes no sound. The callback receives the item
// itself, which is how it reaches mTarget or mpUserData.
void CallbackMenuItem::HandleInput(const vix::lev2::InputState&) {
  if (mpCallback == nullptr || !MenuInputPressed(EMENUTRIGGER_SELECT))
    return;
  MenuManager::PlayCursorSelect();
  mpCallback(this);
}

// Hands PushMenuCallback to the base class, so the select press takes the ordinary
// CallbackMenuItem::HandleInput path and ends in PushMenu with mTarget.
PushMenuItem::PushMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
                           const TVector2<float>& position, const TVector2<float>& size, vix::PoolString target)
    : CallbackMenuItem(menu, name, text, halign, valign, position, size, PushMenuCallback), mTarget(target) {
  mpUserData = this;
}

PopMenuItem::PopMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
                         const TVector2<float>& position, const TVector2<float>& size)
    : CallbackMenuItem(menu, name, text, halign, valign, position, size, PopMenuCallback) {}

// Only push items carry this callback; the item itself names the page (its
// user pointer may have been given to a profile slot since).
void PushMenuCallback(CallbackMenuItem* item) { MenuManager::PushMenu(static_cast<PushMenuItem*>(item)->mTarget); }

// Pops whichever page is on top at the time of the press; the item is not needed to find it.
void PopMenuCallback(CallbackMenuItem*) { MenuManager::PopMenu(); }

// ---------------------------------------------------------------------------
// Profile slots

ProfileMenuItem::ProfileMenuItem(Menu* menu, vix::PoolString name, const TVector2<float>& position,
                                 const TVector2<float>& size, int32_t index)
    : MenuItem(menu, name, vix::AddPooledLiteral(""), EMENUALIGN_CENTER, EMENUALIGN_CENTER, position, size),
      miProfileIndex(index) {}

namespace {
// One text buffer per slot index: indices 0 to 7 each have their own, and the modulo in
// HandleInput folds higher ones back, so 9 would share buffer 1.
constexpr size_t kMaxDeleteTitles = 8;
// Size in bytes with the terminator; snprintf cuts a longer translated title to 159 bytes.
constexpr size_t kDeleteTitleSize = 160;
} // namespace

// The triggers are tested in a fixed order, so select wins over level select, and level select
// over delete, when several are pressed together. Delete only opens a confirmation page and is
// ignored on an unused slot.
void ProfileMenuItem::HandleInput(const vix::lev2::InputState&) {
  if (MenuInputPressed(EMENUTRIGGER_SELECT)) {
    Application().GetProfile(unsigned(miProfileIndex));
    MenuManager::PlayCursorSelect();
    StartGame();
  } else if (MenuInputPressed(EMENUTRIGGER_LEVELSELECT)) {
    ShowLevelSelect();
  } else if (MenuInputPressed(EMENUTRIGGER_DELETE) && Application().GetProfile(unsigned(miProfileIndex)).InUse) {
    MenuManager::PlayCursorSelect();
    // Without this return, a failed push would leave the slots' own page on top, and the title and
    // user pointer below would be written into that page.
    if (!MenuManager::PushMenu(vix::AddPooledLiteral("Delete Profile")))
      return;
    Menu* top = MenuManager::GetTopMenu();
    // The page names the slot it deletes: "Profile 2: Delete Profile?". The
    // texts are static storage (no level's memory), as a literal the pools
    // may hold for the program's life.
    static char sTitles[kMaxDeleteTitles][kDeleteTitleSize];
    char* title = sTitles[size_t(miProfileIndex) % kMaxDeleteTitles];
    std::snprintf(title, kDeleteTitleSize, "%s %d: %s", vix::GetTranslatedString(16), int(miProfileIndex + 1),
                  vix::GetTranslatedString(25));
    top->mTitle = vix::AddPooledLiteral(title);
    // The second item of the page is taken as the confirming one. It receives this slot through
    // mpUserData, so one shared page can serve every slot; a page with fewer items, or with
    // another item type there, is left alone.
    if (top->mItems.size() > 1)
      if (auto* confirm = dynamic_cast<CallbackMenuItem*>(top->mItems[1]))
        confirm->mpUserData = this;
  }
}

// Makes the slot current, closes the menu page and goes to a scene: the saved level for a used
// slot, the first level for an empty one. The profile is a reference into the application, so
// StartNewGame fills in the slot itself.
void ProfileMenuItem::StartGame() {
  TolvApplication& app = Application();
  app.SetCurrentProfile(unsigned(miProfileIndex));
  TolvGameProfile& profile = app.GetProfile(unsigned(miProfileIndex));
  vix::PoolString scene;
  MenuManager::PopMenu();
  if (profile.InUse) {
    // Has to come before LastSceneLoaded is used as a C string, which the formatting, the pooling
    // and the error message below all do.
    profile.TerminateSceneName();
    char full[64];
    std::snprintf(full, sizeof(full), "data://%s.qsx", profile.LastSceneLoaded);
    scene = IsMenuScenePath(full) ? vix::AddPooledLiteral(kNewGameLevel) : vix::AddPooledString(profile.LastSceneLoaded);
    // A saved level this game does not have (a save from another version of
    // the levels) would stop the program each time the slot is chosen: the
    // player is told and starts again from the first level.
    if (IsLevelName(profile.LastSceneLoaded) && !SceneFileExists(full)) {
      vixprintf("ERROR: profile slot %d was last in the level \"%s\", which does not exist; starting %s\n",
                int(miProfileIndex), profile.LastSceneLoaded, kNewGameLevel);
      scene = vix::AddPooledLiteral(kNewGameLevel);
    }
  } else {
    // The scene is read back from the profile after the new game is set up, so the profile and the
    // scene that is started agree.
    profile.StartNewGame(vix::AddPooledLiteral(kNewGameLevel));
    scene = vix::AddPooledString(profile.LastSceneLoaded);
  }
  app.GotoScene(scene);
}

// An unused slot has no progress to choose from, so the request is dropped without a sound.
void ProfileMenuItem::ShowLevelSelect() {
  TolvApplication& app = Application();
  if (!app.GetProfile(unsigned(miProfileIndex)).InUse)
    return;
  MenuManager::PlayCursorSelect();
  // Must precede the push: the world items find their unlock state and skull counts through the
  // current profile, not through this slot.
  app.SetCurrentProfile(unsigned(miProfileIndex));
  MenuManager::PushMenu(vix::AddPooledLiteral("Level Select"));
}

// Does nothing for an unused slot, so no save is written then. Otherwise the reset comes first, so
// that SaveProfiles stores the emptied slot.
void ProfileMenuItem::DeleteProfile() {
  TolvApplication& app = Application();
  TolvGameProfile& profile = app.GetProfile(unsigned(miProfileIndex));
  if (!profile.InUse)
    return;
  profile.Reset();
  app.SaveProfiles();
}

// Sets text, scale and alignment before the base class draws them. A used slot is left-aligned to
// leave room for the skull icon and count; an empty one shows only its centred label.
void ProfileMenuItem::Draw(vix::lev2::Renderer* renderer) {
  TolvGameProfile& profile = Application().GetProfile(unsigned(miProfileIndex));
  mfTextScale = 0.75f;
  if (profile.InUse) {
    char label[32];
    // The percent sign is passed as an argument to the last "%s", so it is printed as it stands. A
    // completion of 42 gives the translated word followed by " :  42%".
    std::snprintf(label, sizeof(label), "%s :  %d%s", vix::GetTranslatedString(kKeyUsedProfile),
                  int(profile.GetCompletionPercent()), "%");
    mText = vix::AddPooledString(label);
    miHAlign = EMENUALIGN_LEFT;
  } else {
    mText = vix::AddPooledString(vix::GetTranslatedString(kKeyEmptyProfile));
    miHAlign = EMENUALIGN_CENTER;
  }
  MenuItem::Draw(renderer);
  if (profile.InUse) {
    const float w = MenuViewportSize(renderer).x;
    const float y0 = GetTopLeft(renderer).y;
    // The width of four digits is reserved whatever the real count is, so the icon does not shift
    // as the count grows. In a viewport 1280 wide with m at 60, the icon starts at 640 - 60 - 32 -
    // 10 = 538.
    const float m = MenuManager::MeasureText("9999", 0.75f).x;
    // Centred down the frame (15 pixels down, the icon reached the frame's
    // bottom edge and its count touched the rim).
    const TVector2<float> place(w / 2.0f - m - 32.0f - 10.0f, y0 + (mSize.y - 32.0f) / 2.0f);
    MenuManager::GetSkullIcon()->Draw(renderer, place.x, place.y, 32.0f, 32.0f, 0.4f, vix::lev2::EBLENDING_OFF,
                                      {1, 1, 1, 1});
    char total[8];
    std::snprintf(total, sizeof(total), "%d", profile.GetTotalSkulls());
    const TVector2<float> t = MenuManager::MeasureText(total, 0.75f);
    // In the label's colour (the item colour on the selected item's fill
    // does not read), a few pixels clear of the icon.
    MenuManager::DrawText(total, TVector2<float>(place.x + 32.0f + kIconGap, place.y + 16.0f - t.y / 2.0f), 0.4f,
                          IsSelected() ? MenuManager::GetSelectedItemColor() : MenuManager::GetItemColor(), 0.75f,
                          renderer);
  }
  // The frame and label again, over the statistics.
  MenuItem::Draw(renderer);
}

// ---------------------------------------------------------------------------
// World items

LevelSelectMenuItem::LevelSelectMenuItem(Menu* menu, vix::PoolString name, const TVector2<float>& position,
                                         const TVector2<float>& size, int32_t index)
    : MenuItem(menu, name, vix::AddPooledLiteral(""), EMENUALIGN_LEFT, EMENUALIGN_CENTER, position, size),
      miWorldIndex(index) {}

bool LevelSelectMenuItem::IsUnlocked() const {
  // Only the seven worlds can be unlocked: an item without a valid index
  // would otherwise read outside the profile's per-world tables.
  if (miWorldIndex < 0 || miWorldIndex >= kNumWorlds)
    return false;
  const TolvGameProfile& profile = CurrentProfile();
  // HighestLevel 3 opens indices 0 and 1, the first two worlds, and HighestLevel 1 opens none. A
  // profile with a nonzero TimesBeaten has all seven open.
  return miWorldIndex < profile.HighestLevel - 1 || profile.TimesBeaten != 0;
}

// Back is handled before the unlock test, so a locked world can still be left. Selecting a locked
// world does nothing and makes no sound.
void LevelSelectMenuItem::HandleInput(const vix::lev2::InputState&) {
  if (MenuInputPressed(EMENUTRIGGER_BACK)) {
    MenuManager::PlayCursorSelect();
    MenuManager::PopMenu();
    return;
  }
  if (!MenuInputPressed(EMENUTRIGGER_SELECT) || !IsUnlocked())
    return;
  MenuManager::PlayCursorSelect();
  char path[48]; // "levels/7/1/7_1" at most
  // World indices count from 0 but level names from 1: index 2 gives "levels/3/1/3_1". IsUnlocked
  // has already limited the index to the valid worlds.
  std::snprintf(path, sizeof(path), "levels/%d/1/%d_1", miWorldIndex + 1, miWorldIndex + 1);
  TolvGameProfile& profile = CurrentProfile();
  profile.StartLevel(vix::AddPooledString(path));
  // Two pages are closed: this one and the slot page beneath it, from which ShowLevelSelect pushed
  // it.
  MenuManager::PopMenu();
  MenuManager::PopMenu();
  profile.TerminateSceneName();
  Application().GotoScene(vix::AddPooledString(profile.LastSceneLoaded));
}

// An open world shows its number, the skull icon and a count out of 15; a locked one shows only
// the locked text. The unlock test also guards the index passed to GetMaxSkulls.
void LevelSelectMenuItem::Draw(vix::lev2::Renderer* renderer) {
  mfTextScale = 0.75f;
  char label[16];
  if (IsUnlocked()) {
    std::snprintf(label, sizeof(label), "%s %d", vix::GetTranslatedString(kKeyWorld), miWorldIndex + 1);
    char count[16];
    std::snprintf(count, sizeof(count), "%d/15", CurrentProfile().GetMaxSkulls(unsigned(miWorldIndex)));
    const float w = MenuViewportSize(renderer).x;
    const float y0 = GetTopLeft(renderer).y;
    const float h = mSize.y;
    MenuManager::GetSkullIcon()->Draw(renderer, w / 2.0f - 120.0f, y0 + h / 2.0f - 12.0f, 24.0f, 24.0f, 0.4f,
                                      vix::lev2::EBLENDING_OFF, {1, 1, 1, 1});
    const TVector2<float> t = MenuManager::MeasureText(count, 0.75f);
    // Casting to int puts the count on whole pixels. A viewport 1280 wide places the icon at 520
    // and the count at 560, which leaves 16 pixels after the 24-pixel icon.
    const float x = float(int32_t(w / 2.0f) - 80);
    const float y = float(int32_t(y0) + int32_t(h / 2.0f) - int32_t(t.y / 2.0f));
    DrawMenuText(count, renderer, MenuManager::GetCurrentFont(), x, y, 0.4f, 0.75f, kMenuWhite);
  } else {
    std::snprintf(label, sizeof(label), "%s", vix::GetTranslatedString(kKeyLockedWorld));
  }
  mText = vix::AddPooledString(label);
  MenuItem::Draw(renderer);
}

// ---------------------------------------------------------------------------
// Value items

ValueMenuItem::ValueMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign,
                             int32_t valign, const TVector2<float>& position, const TVector2<float>& size,
                             MenuValue* value)
    : MenuItem(menu, name, text, halign, valign, position, size), mpValue(value) {}

// The item owns the value passed to its constructor, so a value must not be shared between items
// or deleted elsewhere.
ValueMenuItem::~ValueMenuItem() { delete mpValue; }

void ValueMenuItem::HandleInput(const vix::lev2::InputState& input) {
  if (mpValue != nullptr)
    mpValue->HandleInput(input);
}

// The value is placed from the label's left edge, so the label's origin is worked out again here
// from the alignment. With a frame 400 wide and a centred label 100 wide, the label starts 150
// pixels in and the value 350 pixels in.
void ValueMenuItem::Draw(vix::lev2::Renderer* renderer) {
  MenuItem::Draw(renderer);
  if (mpValue == nullptr)
    return;
  TVector2<float> origin = GetTopLeft(renderer);
  const TVector2<float> p = origin;
  const TVector2<float> t = MenuManager::MeasureText(mText.c_str(), 1.0f);
  if (miHAlign == EMENUALIGN_RIGHT)
    origin.x = p.x + mSize.x - t.x;
  else if (miHAlign == EMENUALIGN_CENTER)
    origin.x = p.x + mSize.x / 2.0f - t.x / 2.0f;
  // The vertical alignment uses the same constants as the horizontal one, so EMENUALIGN_RIGHT here
  // means the bottom edge.
  if (miVAlign == EMENUALIGN_RIGHT)
    origin.y = p.y + mSize.y - t.y;
  else if (miVAlign == EMENUALIGN_CENTER)
    origin.y = p.y + mSize.y / 2.0f - t.y / 2.0f;
  mpValue->Draw(renderer, TVector2<float>(origin.x + 200.0f, origin.y), IsSelected());
}

} // namespace tolv
