/*
 * Keeps the registered menu pages, the stack of open ones and the message box, and routes input,
 * drawing and cursor sounds to them. Only the top page, or the message box while it is open, is
 * updated and drawn. All state is static and shared: pages are owned by the name table, while the
 * stack merely points at them. Init sets up the fonts, colours, icon, box and sound bank; pages
 * are then added by name and opened with PushMenu. Reset drops the pages but keeps what Init made.
 */
#include "common/menu/menumanager.h"

#include "common/menu/menudialog.h"
#include "common/menu/menufile.h"

#include "vix/asset/Asset.h"
#include "vix/asset/AssetSet.h"
#include "vix/file/file.h"
#include "vix/file/path.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/font/gridfont.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_manager.h"

#include <cstring>
#include <memory>

// The last element is the top page. The entries are borrowed from sMenus, so a page must leave
// this stack before it is deleted.
vix::fixedvector<tolv::Menu*, MenuManager::kMaxStack> MenuManager::sStack;
// Owns the pages. AddMenu refuses a name that is already there, so each name leads to one page.
vix::fixedlut<vix::PoolString, tolv::Menu*, MenuManager::kMaxMenus> MenuManager::sMenus(vix::EKEYPOLICY_LUT);
// The font that MeasureText, DrawText and DrawButton use. It is the decorative one except while
// Draw is drawing the message box.
MenuFont* MenuManager::spCurrentFont = nullptr;
MenuFont* MenuManager::spDecorativeFont = nullptr;
MenuFont* MenuManager::spPlainFont = nullptr;
MenuDialog* MenuManager::spDialog = nullptr;
vix::TVector4<float> MenuManager::sItemColor(1, 0, 0, 1);
vix::TVector4<float> MenuManager::sSelectedItemColor(1, 1, 0, 1);
MenuManager::ItemCallback MenuManager::spItemCallback = nullptr;
MenuManager::ValueCallback MenuManager::spValueCallback = nullptr;
bool MenuManager::sbPaused = false;
AnimSprite* MenuManager::spSkullIcon = nullptr;
vix::lev2::AudioBank* MenuManager::spSoundBank = nullptr;

namespace {

constexpr const char* kDialogBackground = "data://menuhud/textures/dialogbg";
constexpr const char* kSkullIcon = "data://menuhud/textures/skull_icon";
constexpr int kMenuInputDevices = 4;

} // namespace

// True when at least one of the four devices reports the trigger through the remap table; absent
// devices are skipped. It asks the input manager directly and not the state given to Update.
bool MenuInputPressed(int trigger) {
  vix::lev2::CInputManager& input = vix::lev2::CInputManager::GetRef();
  for (int i = 0; i < kMenuInputDevices; ++i) {
    vix::lev2::CInputDevice* device = input.GetInputDevice(i);
    if (device != nullptr && device->RefInputState().GetPressed(trigger, vix::lev2::GetTriggerRemapTable()))
      return true;
  }
  return false;
}

// The asset set's line names a font that does not load and the menus as its
// asker.
MenuFont* MenuManager::LoadFont(const char* path) {
  vix::asset::LoadRequester asking("the menus");
  return vix::asset::LoadAsset<MenuFont>(vix::PieceString(path));
}

// May run again: the box and the icon are deleted and rebuilt, and the stack is emptied, while the
// registered pages stay. Fonts already set are kept, including ones that SetFonts put in for a
// missing font.
void MenuManager::Init(const vix::TVector4<float>& itemcolor, const vix::TVector4<float>& selectedcolor,
                       ItemCallback itemcallback, ValueCallback valuecallback) {
  sStack.clear();
  // The box made by an earlier start-up is replaced.
  delete spDialog;
  spDialog = new MenuDialog(kDialogBackground);
  if (spPlainFont == nullptr)
    spPlainFont = LoadFont(kPlainFontPath);
  if (spDecorativeFont == nullptr)
    spDecorativeFont = LoadFont(kDecorativeFontPath);
  SetFonts(spPlainFont, spDecorativeFont);
  sItemColor = itemcolor;
  sSelectedItemColor = selectedcolor;
  spItemCallback = itemcallback;
  spValueCallback = valuecallback;
  delete spSkullIcon;
  // The negative frame width makes the sprite show its whole texture, and the negative tick count
  // keeps it from advancing.
  spSkullIcon = new AnimSprite(kSkullIcon, -1, -1, true, false);
  spSoundBank = vix::asset::DeclareAsset<vix::lev2::AudioBank>(vix::PieceString(kSoundBankPath));
}

// A menu font that did not load is replaced by the other one, and with
// neither each is the engine's default font drawn at the missing font's line
// height: the menus and the message box stay readable at the size they are
// laid out for, their texts laid out in the font that draws them.
void MenuManager::SetFonts(MenuFont* plain, MenuFont* decorative) {
  if (plain == nullptr && decorative == nullptr) {
    plain = vix::DefaultPageFont(kPlainLineHeight);
    decorative = vix::DefaultPageFont(kDecorativeLineHeight);
  }
  spPlainFont = plain != nullptr ? plain : decorative;
  spDecorativeFont = decorative != nullptr ? decorative : plain;
  spCurrentFont = spDecorativeFont;
}

// Reads the whole file into memory and hands it to LoadMenusFromText, whose result it returns. The
// extension is set to xml here, and a null path is treated as an empty one.
bool MenuManager::LoadMenus(vix::PoolString path) {
  vix::file::Path xml(path.c_str() != nullptr ? path.c_str() : "");
  xml.SetExtension("xml");
  void* buffer = nullptr;
  int length = 0;
  {
    vix::CFile file(xml, vix::EFM_READ);
    if (!file.IsOpen() || file.Load(&buffer, length) != vix::EFEC_FILE_OK) {
      // A failed Load may already have set the buffer, so it is freed here; if it is still null,
      // delete[] does nothing.
      delete[] static_cast<char*>(buffer);
      vixprintf("ERROR: MenuManager: the menu file <%s> could not be read; no menu is loaded\n", xml.c_str());
      return false;
    }
  }
  // Takes over the buffer and frees it on return, so the parser must copy whatever it wants to
  // keep from the text.
  std::unique_ptr<char[]> text(static_cast<char*>(buffer));
  return LoadMenusFromText(text.get(), size_t(length), xml.c_str());
}

// Takes ownership whatever the result. On a duplicate name the new menu is deleted and the first
// one stays, so the caller must not touch its pointer after false.
bool MenuManager::AddMenu(tolv::Menu* menu) {
  if (sMenus.find(menu->mName) != sMenus.end()) {
    delete menu;
    return false;
  }
  sMenus.insert(menu->mName, menu);
  return true;
}

tolv::Menu* MenuManager::FindMenu(vix::PoolString name) {
  auto it = sMenus.find(name);
  return it != sMenus.end() ? (*it).second : nullptr;
}

// The old top page is suspended before the new one goes on the stack, and the new page is
// activated before it is resumed. An unknown name returns false with the stack and the current
// page untouched.
bool MenuManager::PushMenu(vix::PoolString name) {
  tolv::Menu* menu = FindMenu(name);
  if (menu == nullptr)
    return false;
  if (tolv::Menu* top = GetTopMenu())
    top->Suspend();
  sStack.push_back(menu);
  menu->Activate();
  menu->Resume();
  return true;
}

// Undoes PushMenu in reverse and resumes the page that is uncovered. The page leaves the stack
// before its Suspend and Deactivate run, so GetTopMenu already gives the page below during those
// calls. The page itself stays registered and can be pushed again.
bool MenuManager::PopMenu() {
  if (sStack.size() == 0)
    return false;
  tolv::Menu* menu = sStack[sStack.size() - 1];
  sStack.pop_back();
  menu->Suspend();
  menu->Deactivate();
  if (tolv::Menu* top = GetTopMenu())
    top->Resume();
  return true;
}

namespace {

// The page name matters only when pausing; resuming pops whatever page is on top. The result is
// that of the push or pop, and the audio state is changed even when that fails.
bool Pause(bool paused, const char* page) {
  vix::lev2::AudioDevice::GetDevice()->SetPauseState(paused);
  return paused ? MenuManager::PushMenu(vix::AddPooledString(page)) : MenuManager::PopMenu();
}

} // namespace

bool MenuManager::SetPaused(bool paused) {
  sbPaused = paused;
  return Pause(paused, "Pause");
}

// Differs from SetPaused only in the page it opens; both share the same paused flag.
bool MenuManager::SetMenuPaused(bool paused) {
  sbPaused = paused;
  return Pause(paused, "MenuPause");
}

// Only one message box can be open. A request made while one is showing is dropped, and its
// callback is not passed on.
void MenuManager::OpenDialog(vix::PoolString text, int32_t type, DialogCallback callback,
                             const vix::TVector2<float>& size) {
  if (spDialog == nullptr || spDialog->IsOpen())
    return;
  spDialog->Open(type, callback, text, size);
}

// An open message box takes the input alone, so the page beneath stands still until it closes.
// Without device 0 nothing is updated.
void MenuManager::Update() {
  vix::CheckpointScope scope("MenuManager::Update");
  vix::lev2::CInputDevice* device = vix::lev2::CInputManager::GetRef().GetInputDevice(0);
  if (device == nullptr)
    return;
  const vix::lev2::InputState& input = device->RefInputState();
  if (spDialog != nullptr && spDialog->IsOpen())
    spDialog->Update(input);
  else if (tolv::Menu* top = GetTopMenu())
    top->Update(input);
}

void MenuManager::Draw(vix::lev2::Renderer* renderer) {
  vix::CheckpointScope scope("MenuManager::Draw");
  if (spDialog != nullptr && spDialog->IsOpen()) {
    // The box is drawn in the plain font, and helpers that read spCurrentFont must measure with
    // that same font. The decorative font is put back afterwards for the pages, which measure text
    // outside this call too.
    spCurrentFont = spPlainFont;
    spDialog->Draw(renderer);
    spCurrentFont = spDecorativeFont;
    return;
  }
  if (tolv::Menu* top = GetTopMenu())
    top->Draw(renderer);
}

// An all-zero rectangle is the answer when the message box is open or there is no page.
tolv::MenuRect MenuManager::GetErasedRect(vix::lev2::Renderer* renderer) {
  tolv::Menu* top = GetTopMenu();
  if ((spDialog != nullptr && spDialog->IsOpen()) || top == nullptr)
    return tolv::MenuRect{0, 0, 0, 0, 0, 0};
  return top->GetErasedRect(renderer);
}

// A missing sound bank or program leaves the cursor silent and is not treated as an error.
void MenuManager::PlayCursorSound(const char* program) {
  if (spSoundBank == nullptr)
    return;
  const vix::lev2::AudioProgram* found = spSoundBank->FindProgram(vix::AddPooledString(program));
  if (found == nullptr)
    return;
  vix::lev2::AudioInstrumentPlayParam params;
  params.mbMenu = true;
  vix::lev2::AudioDevice::GetDevice()->PlaySound(found, params);
}

void MenuManager::PlayCursorMove() { PlayCursorSound("cursor_move"); }

void MenuManager::PlayCursorSelect() { PlayCursorSound("cursor_select"); }

// The width is measured unscaled and then multiplied: 100 at scale 0.75 gives 75. The height is
// one line's, whatever the text holds, and a null text or font measures as zero.
vix::TVector2<float> MenuManager::MeasureText(const char* text, float scale) {
  if (spCurrentFont == nullptr || text == nullptr)
    return {0, 0};
  const int width = spCurrentFont->GetTextWidth(text, int(std::strlen(text)));
  return {float(width) * scale, float(spCurrentFont->GetLineHeight()) * scale};
}

void MenuManager::DrawText(const char* text, const vix::TVector2<float>& position, float depth,
                           const vix::TVector4<float>& color, float scale, vix::lev2::Renderer* renderer) {
  const uint32_t word = renderer->GetTarget()->CColor4ToU32(color);
  DrawMenuText(text, renderer, spCurrentFont, position.x, position.y, depth, scale, word);
}

// The frame uses the message box's atlas, or null when there is no box. The label is centred and
// cut to whole pixels: x 100, width 200 and a label 51 wide give 174.5, drawn at 174. Its depth
// differs by 0.01 to set it apart from the frame.
void MenuManager::DrawButton(vix::lev2::Renderer* renderer, float x, float y, float width, float height,
                             float depth, bool selected, const char* label) {
  vix::lev2::CTexture* atlas = spDialog != nullptr ? spDialog->mpAtlas : nullptr;
  tolv::DrawMenuFrame(renderer, atlas, x, y, width, height, depth, selected);
  const vix::TVector2<float> t = MeasureText(label, 1.0f);
  DrawMenuText(label, renderer, spCurrentFont, float(int32_t(x + width / 2.0f - t.x / 2.0f)),
               float(int32_t(y + height / 2.0f - t.y / 2.0f)), depth - 0.01f, 1.0f, 0xffffffffu);
}

void MenuManager::Reset() {
  // The stack is emptied first because its pointers are about to be deleted. The open pages get no
  // Suspend or Deactivate call.
  sStack.clear();
  for (int i = 0; i < sMenus.size(); ++i)
    delete sMenus[i].second;
  while (sMenus.size() > 0)
    sMenus.erase(sMenus.begin());
  // The box is closed by its flag alone; the object is kept for the next OpenDialog.
  if (spDialog != nullptr)
    spDialog->mbOpen = false;
  sbPaused = false;
}
