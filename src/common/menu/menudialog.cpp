/*
 * Shows a message box centred on the viewport and reports the chosen button through a callback.
 * Open sets the type, text, size and starting choice; Update then moves the choice and closes the
 * box on Select, while Draw queues its text, buttons and background. The type number decides which
 * buttons there are, and Update and Draw both ask TwoButtonLabels, so the input always fits what
 * is shown.
 */
#include "common/menu/menudialog.h"

#include "common/menu/menu.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/Localization/LocalizationManager.h"
#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"

#include <string>

namespace {

using vix::TVector2;

constexpr float kTextDepth = 0.25f;
constexpr float kButtonDepth = 0.3f;

// The two button labels of each type that has two (translation keys).
bool TwoButtonLabels(int32_t type, int& first, int& second) {
  switch (type) {
  case 1:
  case 5:
    first = 12;
    second = 13;
    return true;
  case 3:
    first = 9;
    second = 10;
    return true;
  case 4:
    first = 8;
    second = 7;
    return true;
  default:
    return false;
  }
}

} // namespace

MenuDialog::MenuDialog(const char* background)
    : mpAtlas(vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(tolv::kMenuAtlasPath))) {
  // With a null or empty path no sprite is made, and Draw leaves the background out.
  if (background != nullptr && background[0] != '\0')
    mpBackground = new AnimSprite(background, -1, -1, true, false);
}

MenuDialog::~MenuDialog() { delete mpBackground; }

void MenuDialog::Open(int32_t type, Callback callback, vix::PoolString text, const TVector2<float>& size) {
  miType = type;
  mpCallback = callback;
  mText = text;
  mSize = size;
  // Choice 0 is the upper button and 1 the lower. Type 1 has two buttons and starts on the lower
  // one; types 3, 4 and 5 start on the upper.
  miChoice = (type == 0 || type == 3 || type == 4 || type == 5) ? 0 : 1;
  mbOpen = true;
}

// Type 2 has no buttons and takes no input, so Update does not close it. With two buttons, Up or
// Down uses up the update, and a Select pressed at the same time is ignored.
void MenuDialog::Update(const vix::lev2::InputState&) {
  int first = 0;
  int second = 0;
  if (miType == 2)
    return;
  if (TwoButtonLabels(miType, first, second)) {
    if (MenuInputPressed(EMENUTRIGGER_UP)) {
      if (miChoice == 1)
        miChoice = 0;
      return;
    }
    if (MenuInputPressed(EMENUTRIGGER_DOWN)) {
      if (miChoice == 0)
        miChoice = 1;
      return;
    }
  }
  if (!MenuInputPressed(EMENUTRIGGER_SELECT))
    return;
  // Closed before the callback runs, so that a callback which opens the dialog again is not
  // undone.
  mbOpen = false;
  if (mpCallback != nullptr)
    mpCallback(miChoice);
}

// The index of the first newline at position 8 or later, or the text's length if there is none.
// "Delete Profile?\nSure" splits at 15; in "Hi\nthere" the newline at 2 is too early, so the
// result is the length, 8. The text must not be null.
int32_t MenuDialog::SplitIndex(const char* text) {
  int32_t i = 0;
  for (; text[i] != '\0'; ++i)
    if (i >= 8 && text[i] == '\n')
      return i;
  return i;
}

void MenuDialog::Draw(vix::lev2::Renderer* renderer) {
  const TVector2<float> viewport = tolv::MenuViewportSize(renderer);
  const TVector2<float> o(viewport.x / 2.0f - mSize.x / 2.0f, viewport.y / 2.0f - mSize.y / 2.0f);
  const TVector2<float> m(float(int32_t(o.x + 0.05f * mSize.x)), float(int32_t(o.y)));
  MenuFont* font = MenuManager::GetCurrentFont();
  const uint32_t red = renderer->GetTarget()->CColor4ToU32(kMenuRed);

  const char* text = mText.c_str() != nullptr ? mText.c_str() : "";
  const int32_t split = SplitIndex(text);
  const std::string first(text, size_t(split));
  DrawMenuText(first.c_str(), renderer, font, m.x, m.y, kTextDepth, 1.0f, red);
  if (text[split] != '\0') {
    // The second part keeps the newline it starts with, so it is moved down just by the newlines
    // inside the first part.
    int newlines = 0;
    for (char c : first)
      newlines += c == '\n' ? 1 : 0;
    const float lineheight = font != nullptr ? float(font->GetLineHeight()) : 0.0f;
    DrawMenuText(text + split, renderer, font, m.x, float(int32_t(float(newlines) * lineheight + m.y)), kTextDepth,
                 1.0f, red);
  }
  if (miType == 4)
    DrawMenuText(vix::GetTranslatedString(14), renderer, font, m.x, m.y, kTextDepth, 1.0f, red);
  else if (miType == 5)
    DrawMenuText(vix::GetTranslatedString(11), renderer, font, m.x, m.y, kTextDepth, 1.0f, kMenuWhite);

  const float cx = viewport.x / 2.0f;
  const float cy = viewport.y / 2.0f;
  int firstlabel = 0;
  int secondlabel = 0;
  if (miType == 0) {
    MenuManager::DrawButton(renderer, cx - 150.0f, cy, 300.0f, 50.0f, kButtonDepth, true,
                            vix::GetTranslatedString(18));
  } else if (TwoButtonLabels(miType, firstlabel, secondlabel)) {
    MenuManager::DrawButton(renderer, cx - 150.0f, cy, 340.0f, 50.0f, kButtonDepth, miChoice == 0,
                            vix::GetTranslatedString(firstlabel));
    // The lower button sits 75 pixels below the upper one, which is 50 high, leaving a gap of 25.
    MenuManager::DrawButton(renderer, cx - 150.0f, cy + 75.0f, 340.0f, 50.0f, kButtonDepth, miChoice == 1,
                            vix::GetTranslatedString(secondlabel));
  }
  if (mpBackground != nullptr)
    mpBackground->Draw(renderer, o.x, o.y, mSize.x, mSize.y, 0.35f, vix::lev2::EBLENDING_SUBTRACTIVE,
                       {1, 1, 1, 1});
}
