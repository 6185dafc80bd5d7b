/*
 * Lays out, updates and draws menu pages, each of which owns its items, icons and background
 * sprite. A page places itself in viewport pixels, and its items and icons place themselves from
 * the page. Update moves the selection, advances the animations and passes the input on to the
 * selected item. Draw settles the page's size first, then queues the items, icons, bars and title,
 * and last the subtractive background, with callbacks round it when part of it can be replaced by
 * a clear. What the two textures' texels say about the bars and the white part of the background
 * is kept in the page once it has been read.
 */
#include "common/menu/menu.h"

#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/rendercontext.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <string>
#include <vector>

namespace tolv {

namespace {

using vix::TVector2;
using vix::lev2::SVtxV12C4T8;

constexpr const char* kBackgroundPath = "data://menuhud/textures/menubg";
// The time handed to the audio device at each page update, however much time has really gone by.
constexpr float kMenuUpdateStep = 0.03f;
// The top of the icon named "Logo", in pixels.
constexpr float kLogoTop = 10.0f;
// The shares of the page background's width that fade out at its left and
// at its right.
constexpr float kBackgroundLeftFade = 0.055f;
constexpr float kBackgroundFade = 0.125f;

vix::lev2::CTexture* LoadAtlas() {
  return vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(kMenuAtlasPath));
}

// The match is exact and case-sensitive, so renaming a page to or from one of these names changes
// its whole layout. The pool string's text may be null, which strcmp must not be given.
bool NamedFixedLayout(vix::PoolString name) {
  const char* text = name.c_str();
  return text != nullptr && (std::strcmp(text, "Main") == 0 || std::strcmp(text, "Level Select") == 0);
}

} // namespace

vix::TVector2<float> MenuViewportSize(vix::lev2::Renderer* renderer) {
  const vix::lev2::SRect& viewport = renderer->GetTarget()->GetViewport();
  return {float(viewport.w), float(viewport.h)};
}

// Gives what is left of a w by h viewport once the erased rectangle is taken away, provided that
// is a single rectangle; otherwise the whole viewport, which the callers take as "nothing to
// clear". With 1280 by 720 and an erased part of 0..900 over the full height, the rest is
// 900..1280, 380 wide. An erased part of 200..900 would leave two strips, so the whole viewport
// comes back.
MenuRect UncoveredRect(const MenuRect& erased, int w, int h) {
  MenuRect area{0, 0, w, h, w, h};
  if (erased.width <= 0 || erased.height <= 0)
    return area;
  // One rectangle remains if the erased part spans the full height and touches the left or right
  // side, or spans the full width and touches the top or bottom. An erased part that covers
  // everything takes the first branch and leaves a width of 0.
  const bool across = erased.left <= 0 && erased.right >= w;
  const bool down = erased.top <= 0 && erased.bottom >= h;
  if (down && erased.left <= 0)
    area.left = std::min(erased.right, w);
  else if (down && erased.right >= w)
    area.right = std::max(erased.left, 0);
  else if (across && erased.top <= 0)
    area.top = std::min(erased.bottom, h);
  else if (across && erased.bottom >= h)
    area.bottom = std::max(erased.top, 0);
  area.width = area.right - area.left;
  area.height = area.bottom - area.top;
  return area;
}

// The rectangle is relative to the viewport and counts down from its top, while the scissor's y
// counts up from the bottom of the target. With a target 720 high and a viewport at 0, rows
// 100..300 give y = 720 - 300 = 420 and a height of 200. The test stays on until EndBackgroundClip
// turns it off.
void ScissorTo(vix::lev2::GfxTarget* target, const vix::lev2::SRect& viewport, const MenuRect& rect) {
  target->SetScissor(viewport.x + rect.left, target->GetH() - (viewport.y + rect.bottom), rect.width, rect.height);
  target->SetScissorTest(true);
}

void DrawMenuFrame(vix::lev2::Renderer* renderer, vix::lev2::CTexture* atlas, float x, float y, float width,
                   float height, float depth, bool selected) {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = atlas;
  renderable->meBlendingMode = vix::lev2::EBLENDING_ALPHA;
  renderable->mDepth = depth;
  // The atlas holds the two frames one above the other: the selected one ends at the split, the
  // plain one starts there and runs to the texture's bottom edge.
  const float v0 = selected ? kAtlasSelectedTopV : kAtlasFrameSplitV;
  const float v1 = selected ? kAtlasFrameSplitV : 1.0f;
  renderable->AddQuad(SVtxV12C4T8({x, y, depth}, {0.0f, v0}, kMenuWhite),
                      SVtxV12C4T8({x + width, y, depth}, {1.0f, v0}, kMenuWhite),
                      SVtxV12C4T8({x + width, y + height, depth}, {1.0f, v1}, kMenuWhite),
                      SVtxV12C4T8({x, y + height, depth}, {0.0f, v1}, kMenuWhite));
}

// ---------------------------------------------------------------------------
// Items

MenuItem::MenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
                   const TVector2<float>& position, const TVector2<float>& size)
    : mpMenu(menu), mName(name), mText(text), miHAlign(halign), miVAlign(valign), mpAtlas(LoadAtlas()),
      mPosition(position), mSize(size) {}

MenuItem::~MenuItem() = default;

// Returns the longest beginning of the text, in whole characters, that is no wider than width at
// this scale. Null counts as empty, and the result is empty when not even the first character
// fits.
std::string FitMenuText(const char* text, float scale, float width) {
  std::string fitted = text != nullptr ? text : "";
  // Whole UTF-8 characters come off the end until the rest fits.
  while (!fitted.empty() && MenuManager::MeasureText(fitted.c_str(), scale).x > width) {
    size_t end = fitted.size() - 1;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to its first byte.
    // For "é" (C3 A9) it starts at A9, steps back to C3 and removes both; cutting A9 alone would
    // leave broken UTF-8. The end > 0 test stops the walk at the start of the string.
    while (end > 0 && (static_cast<unsigned char>(fitted[end]) & 0xC0u) == 0x80u)
      --end;
    fitted.erase(end);
  }
  return fitted;
}

bool MenuItem::IsSelected() const { return mpMenu != nullptr && mpMenu->GetSelectedItem() == this; }

// The item's position is a share of the page's rectangle. On a page of the fixed layout this also
// rewrites mSize.x, so it has to run before the width is used, as it does in Draw.
TVector2<float> MenuItem::GetTopLeft(vix::lev2::Renderer* renderer) {
  const MenuRect rect = mpMenu->GetScreenRect(renderer);
  TVector2<float> p(float(rect.left) + mPosition.x * float(rect.width),
                    float(rect.top) + mPosition.y * float(rect.height));
  // The box keeps 10 pixels free on both sides of the left half: in a viewport 1280 wide it starts
  // at 10 and is 640 - 20 = 620 wide, ending at 630. The vertical position still comes from the
  // page's rectangle.
  if (mpMenu->HasFixedLayout()) {
    p.x = 10.0f;
    mSize.x = MenuViewportSize(renderer).x / 2.0f - 20.0f;
  }
  return p;
}

void MenuItem::Draw(vix::lev2::Renderer* renderer) {
  const TVector2<float> p = GetTopLeft(renderer);
  const bool selected = IsSelected();
  DrawMenuFrame(renderer, mpAtlas, p.x, p.y, mSize.x, mSize.y, 0.45f, selected);
  const vix::TVector4<float>& color = selected ? MenuManager::GetSelectedItemColor() : MenuManager::GetItemColor();
  // A text wider than the box less its 16-pixel margin (a long translation)
  // is cut to what fits, so that it never runs over the frame or its
  // neighbours.
  const std::string text = FitMenuText(mText.c_str(), mfTextScale, mSize.x - 16.0f);
  const TVector2<float> t = MenuManager::MeasureText(text.c_str(), mfTextScale);
  // The 16-pixel margin applies to left-aligned text; the other two alignments use the whole box.
  // In a box 300 wide, a text 100 wide starts 16 pixels in at the left, 100 in when centred and
  // 200 in at the right.
  float x = p.x + 16.0f;
  if (miHAlign == EMENUALIGN_RIGHT)
    x = p.x + mSize.x - t.x;
  else if (miHAlign == EMENUALIGN_CENTER)
    x = p.x + mSize.x / 2.0f - t.x / 2.0f;
  // The same alignment constants serve the vertical axis, where the right one means the bottom and
  // whatever is neither right nor centre means the top.
  float y = p.y;
  if (miVAlign == EMENUALIGN_RIGHT)
    y = p.y + mSize.y - t.y;
  else if (miVAlign == EMENUALIGN_CENTER)
    y = p.y + mSize.y / 2.0f - t.y / 2.0f;
  MenuManager::DrawText(text.c_str(), TVector2<float>(x, y), 0.4f, color, mfTextScale, renderer);
}

// ---------------------------------------------------------------------------
// Icons

MenuIcon::MenuIcon(Menu* menu, vix::PoolString name, const TVector2<float>& position, const TVector2<float>& size,
                   vix::PoolString text, AnimSprite* sprite)
    : mpMenu(menu), mName(name), mPosition(position), mSize(size), mText(text), mpSprite(sprite) {}

// The icon owns the sprite given to its constructor, so a sprite must not be shared between icons.
MenuIcon::~MenuIcon() { delete mpSprite; }

// Works out the page's corner from its centre and size, then adds the icon's position as a share
// of that size. It reads the size that Menu::Draw has just stored, and unlike GetScreenRect it
// does not round to whole pixels.
void MenuIcon::Draw(vix::lev2::Renderer* renderer) {
  const TVector2<float> viewport = MenuViewportSize(renderer);
  const TVector2<float>& mpos = mpMenu->GetPosition();
  const TVector2<float>& msize = mpMenu->GetSize();
  float x = mpos.x * viewport.x - msize.x / 2.0f + msize.x * mPosition.x;
  float y = mpos.y * viewport.y - msize.y / 2.0f + msize.y * mPosition.y;
  const char* name = mName.c_str();
  // The logo ignores its own position: it is centred on a quarter of the viewport's width, the
  // middle of the left half. At 1280 wide, a logo of 400 starts at 320 - 200 = 120.
  if (name != nullptr && std::strcmp(name, "Logo") == 0) {
    x = viewport.x * 0.25f - mSize.x / 2.0f;
    y = kLogoTop;
  }
  if (mpSprite != nullptr)
    mpSprite->Draw(renderer, x, y, mSize.x, mSize.y, 0.45f, vix::lev2::EBLENDING_ALPHA, {1, 1, 1, 1});
  // The label starts at the icon's right edge and is centred on its height.
  if (!mText.empty()) {
    const TVector2<float> t = MenuManager::MeasureText(mText.c_str(), 0.5f);
    MenuManager::DrawText(mText.c_str(), TVector2<float>(x + mSize.x, y + mSize.y / 2.0f - t.y / 2.0f), 0.45f,
                          kMenuRed, 0.5f, renderer);
  }
}

// ---------------------------------------------------------------------------
// Pages

Menu::Menu(vix::PoolString name, vix::PoolString title, const TVector2<float>& position,
           const TVector2<float>& size)
    : mName(name), mTitle(title), mpBackground(new AnimSprite(kBackgroundPath, -1, -1, true, false)),
      mpAtlas(LoadAtlas()), mPosition(position), mSize(size) {}

// The page owns the items and icons added to it. The atlas comes from the asset loader and is not
// deleted here.
Menu::~Menu() {
  for (int i = 0; i < mItems.size(); ++i)
    delete mItems[i];
  for (int i = 0; i < mIcons.size(); ++i)
    delete mIcons[i];
  delete mpBackground;
}

bool Menu::HasFixedLayout() const { return NamedFixedLayout(mName); }

// Takes ownership of the item. The first one added becomes the selection, but it is not told so
// with OnSelect until Activate or Resume runs.
void Menu::AddItem(MenuItem* item) {
  mItems.push_back(item);
  if (miSelection == -1)
    miSelection = 0;
}

void Menu::AddIcon(MenuIcon* icon) { mIcons.push_back(icon); }

// An empty page gives null whatever n is; otherwise n must be an index within the items.
MenuItem* Menu::GetItem(int n) const { return mItems.size() > 0 ? mItems[n] : nullptr; }

MenuItem* Menu::GetSelectedItem() const { return HasValidSelection() ? mItems[miSelection] : nullptr; }

void Menu::Activate() {
  if (HasValidSelection())
    mItems[miSelection]->OnSelect();
}

void Menu::Resume() { Activate(); }

// The item being left is told before the selection goes back to the first one, so OnDeselect
// reaches the right item. A page that is suspended and resumed therefore starts again at its top
// item. -1 stands for no selection.
void Menu::LeaveSelection() {
  if (HasValidSelection())
    mItems[miSelection]->OnDeselect();
  miSelection = mItems.size() > 0 ? 0 : -1;
}

void Menu::Deactivate() { LeaveSelection(); }

void Menu::Suspend() { LeaveSelection(); }

void Menu::Update(const vix::lev2::InputState& input) {
  vix::lev2::AudioDevice::GetDevice()->Update(kMenuUpdateStep);
  mpBackground->Advance();
  // Back holds the cursor still for this update, but the animations, the items' updates and the
  // selected item's input handling below still run.
  if (!MenuInputPressed(EMENUTRIGGER_BACK)) {
    // Up is tested first, so it wins when both directions are pressed. The selection stops at the
    // first and last items without wrapping, and the sound is played just when it really moves.
    int step = 0;
    if (MenuInputPressed(EMENUTRIGGER_UP) || MenuInputPressed(EMENUTRIGGER_UP2)) {
      if (mItems.size() > 0 && miSelection > 0)
        step = -1;
    } else if (MenuInputPressed(EMENUTRIGGER_DOWN) || MenuInputPressed(EMENUTRIGGER_DOWN2)) {
      if (mItems.size() > 0 && miSelection < mItems.size() - 1)
        step = 1;
    }
    if (step != 0) {
      if (HasValidSelection())
        mItems[miSelection]->OnDeselect();
      // The index changes between the two calls, so the old item hears OnDeselect before the new
      // one hears OnSelect.
      miSelection += step;
      if (HasValidSelection())
        mItems[miSelection]->OnSelect();
      MenuManager::PlayCursorMove();
    }
  }
  for (int i = 0; i < mIcons.size(); ++i)
    if (mIcons[i]->mpSprite != nullptr)
      mIcons[i]->mpSprite->Advance();
  for (int i = 0; i < mItems.size(); ++i)
    mItems[i]->Update();
  // This comes after the move, so a newly selected item handles the same input that brought the
  // cursor to it.
  if (HasValidSelection())
    mItems[miSelection]->HandleInput(input);
}

// The page's position is its centre as a share of the viewport, and its size is in pixels. The
// edges are cut to whole pixels first and the width and height taken from them, so right - left
// always equals width. With a viewport 1280 wide, a centre at 0.5 and a size of 300.5, the edges
// 489.75 and 790.25 become 489 and 790, and the width 301.
MenuRect Menu::GetScreenRect(vix::lev2::Renderer* renderer) const {
  const TVector2<float> viewport = MenuViewportSize(renderer);
  const float left = mPosition.x * viewport.x - mSize.x / 2.0f;
  const float top = mPosition.y * viewport.y - mSize.y / 2.0f;
  MenuRect rect;
  rect.left = int32_t(left);
  rect.top = int32_t(top);
  rect.right = int32_t(left + mSize.x);
  rect.bottom = int32_t(top + mSize.y);
  rect.width = rect.right - rect.left;
  rect.height = rect.bottom - rect.top;
  return rect;
}

void Menu::Draw(vix::lev2::Renderer* renderer) {
  const TVector2<float> viewport = MenuViewportSize(renderer);
  const PagePlace place = PlacePage(viewport);
  const TVector2<float> p = place.corner;
  // Stored before the items and icons are drawn, because GetScreenRect and MenuIcon::Draw read it.
  // For a page of the fixed layout this is what makes it follow a change of the viewport.
  mSize = place.size;
  float smallest = 10000.0f;
  float largest = 0.0f;
  for (int i = 0; i < mItems.size(); ++i) {
    mItems[i]->Draw(renderer);
    smallest = std::min(smallest, mItems[i]->mPosition.y);
    largest = std::max(largest, mItems[i]->mPosition.y);
  }
  for (int i = 0; i < mIcons.size(); ++i)
    mIcons[i]->Draw(renderer);

  const MenuRect r = GetScreenRect(renderer);
  // The bars reach from the highest item to the lowest, both shifted down by 30 pixels. On a page
  // 600 high whose top is at 0, with items at 0.2 and 0.8, they run from 150 to 510.
  const float top = p.y + float(r.height) * smallest + 30.0f;
  const float bottom = p.y + float(r.height) * largest + 30.0f;
  const float cx = p.x + float(r.width) / 2.0f;
  if (SideBarsShow(renderer)) {
    vix::lev2::CGlyphsRenderable* bars = renderer->QueueGlyphsRenderable();
    bars->mpTexture = mpAtlas;
    bars->meBlendingMode = vix::lev2::EBLENDING_ALPHA;
    bars->mDepth = 0.49f;
    // Two bars 50 pixels wide stand evenly about the page's centre, at cx - 125..cx - 75 and cx +
    // 75..cx + 125. The texture is turned a quarter: v runs across a bar's width and u down its
    // height, from 1 to 0.
    for (float left : {cx - 125.0f, cx + 75.0f}) {
      const float right = left + 50.0f;
      bars->AddQuad(SVtxV12C4T8({left, top, 0.49f}, {1.0f, 0.0f}, kMenuWhite),
                    SVtxV12C4T8({right, top, 0.49f}, {1.0f, kAtlasBarBottomV}, kMenuWhite),
                    SVtxV12C4T8({right, bottom, 0.49f}, {0.0f, kAtlasBarBottomV}, kMenuWhite),
                    SVtxV12C4T8({left, bottom, 0.49f}, {0.0f, 0.0f}, kMenuWhite));
    }
  }

  if (!mTitle.empty()) {
    // Centred on the viewport, which is the page's centre but for the pages
    // of the fixed layout: their title is centred on the page, under its
    // logo when it has one (centred on the viewport it stood over the
    // stage, white on the sky).
    const TVector2<float> t = MenuManager::MeasureText(mTitle.c_str(), 1.0f);
    float x = (viewport.x - t.x) / 2.0f;
    float y = p.y + 10.0f;
    if (HasFixedLayout()) {
      x = p.x + (mSize.x - t.x) / 2.0f;
      // The title moves down to 4 pixels below the logo if that is lower than its usual place. A
      // logo 120 high puts it at 10 + 120 + 4 = 134.
      for (int i = 0; i < mIcons.size(); ++i)
        if (const char* name = mIcons[i]->mName.c_str(); name != nullptr && std::strcmp(name, "Logo") == 0)
          y = std::max(y, kLogoTop + mIcons[i]->mSize.y + 4.0f);
    }
    DrawMenuText(mTitle.c_str(), renderer, MenuManager::GetCurrentFont(), float(int32_t(x)), float(int32_t(y)), 0.45f,
                 1.0f, kMenuWhite);
  }
  // Where the background sets every channel to 0, a clear of that
  // rectangle makes the same pixels for a fraction of the work, and the quad
  // is drawn only into the rest, when the rest is one rectangle. The clear
  // and the scissor go round the quad in the order the queue draws (the last
  // queued first).
  const BackgroundQuad quad = PlaceBackground(viewport);
  const MenuRect erased = GetErasedRect(renderer);
  const MenuRect rest = UncoveredRect(erased, int(viewport.x), int(viewport.y));
  // UncoveredRect returns the whole viewport when a clear would not help, so a smaller rest is the
  // sign that the two callbacks are needed. They must be queued both or not at all, since one
  // turns the scissor on and the other turns it off.
  const bool cleared = rest.width < int(viewport.x) || rest.height < int(viewport.y);
  if (cleared)
    QueueBackgroundStep(renderer, &EndBackgroundClip);
  mpBackground->Draw(renderer, quad.left, quad.top, quad.width, quad.height, 0.5f,
                     vix::lev2::EBLENDING_SUBTRACTIVE, {1, 1, 1, 1});
  if (cleared)
    QueueBackgroundStep(renderer, &ClearUnderBackground);
}

void Menu::QueueBackgroundStep(vix::lev2::Renderer* renderer, vix::lev2::CallbackRenderable::RenderCallbackType step) {
  vix::lev2::CallbackRenderable* callback = renderer->QueueCallbackRenderable();
  // The callback shares the sort key of the glyph quads, so that sorting by key does not part it
  // from the background quad it belongs to.
  callback->mSortKey = vix::lev2::CGlyphsRenderable::kSortKey;
  // The page travels as a bare pointer, so it must stay alive until the queue has been drawn.
  callback->mUserData = reinterpret_cast<uintptr_t>(this);
  callback->mRenderCallback = step;
}

// Runs just before the background quad is drawn. It works the rectangles out again with the
// functions that Draw used, so the viewport has to be the same size as when the step was queued.
// After the clear it leaves the scissor on the rest, which keeps the quad off the pixels already
// done.
void Menu::ClearUnderBackground(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                                const vix::lev2::CallbackRenderable* renderable) {
  Menu* page = reinterpret_cast<Menu*>(renderable->mUserData);
  const vix::lev2::SRect viewport = target->GetViewport();
  const MenuRect erased = page->GetErasedRect(context.mpRenderer);
  const MenuRect rest = UncoveredRect(erased, viewport.w, viewport.h);
  target->ClearColorRect(viewport.x + erased.left, viewport.y + erased.top, erased.width, erased.height,
                         {0, 0, 0, 0});
  ScissorTo(target, viewport, rest);
}

// Runs after the background quad; without it, whatever is drawn next would be clipped to the same
// rectangle.
void Menu::EndBackgroundClip(vix::lev2::RenderDrawContext&, vix::lev2::GfxTarget* target,
                             const vix::lev2::CallbackRenderable*) {
  target->SetScissorTest(false);
}

Menu::PagePlace Menu::PlacePage(const TVector2<float>& viewport) const {
  // A page of the fixed layout is the viewport's left half.
  if (HasFixedLayout())
    return {TVector2<float>(0, 0), TVector2<float>(viewport.x / 2.0f, viewport.y)};
  // The position is the page's centre: in 1280 by 720, a page of 400 by 300 at (0.5, 0.5) has its
  // corner at (440, 210).
  return {TVector2<float>(mPosition.x * viewport.x - mSize.x / 2.0f, mPosition.y * viewport.y - mSize.y / 2.0f),
          mSize};
}

Menu::BackgroundQuad Menu::PlaceBackground(const TVector2<float>& viewport) const {
  const PagePlace place = PlacePage(viewport);
  const TVector2<float> p = place.corner, size = place.size;
  // The background's right eighth fades into the stage; a page of the fixed
  // layout reaches its items to its right edge, so its background reaches
  // past the page by the fade and ends softly beyond them. Its left edge is
  // the screen's, where its items' labels start a few pixels in: its left
  // fade, a share of a page that grows with the screen, lies off the screen
  // (on it, it would reach under the labels on a wide screen).
  BackgroundQuad quad{p.x, p.y, size.x, size.y};
  if (HasFixedLayout()) {
    // Widened so that the part between the two fades covers exactly the page. With a page 640
    // wide, the quad is 640 / 0.82 = 780.5 wide and starts at -42.9; the left fade ends at 0 and
    // the right one runs from 640 to 737.6.
    quad.width = size.x / (1.0f - kBackgroundLeftFade - kBackgroundFade);
    quad.left = p.x - kBackgroundLeftFade * quad.width;
  }
  return quad;
}

// Tells whether the atlas's bar band has anything visible in it, so that wholly transparent bars
// are not queued. The answer is worked out from the texels once and then remembered.
bool Menu::SideBarsShow(vix::lev2::Renderer* renderer) {
  if (mbAtlasRead)
    return mbBarsShow;
  std::vector<uint32_t> texels;
  // While the texels cannot be read, the bars are drawn to be on the safe side, and nothing is
  // remembered, so the next frame tries again.
  if (mpAtlas == nullptr || !renderer->GetTarget()->TexReadTexels(mpAtlas, texels))
    return true;
  mbAtlasRead = true;
  const int w = mpAtlas->GetWidth(), h = mpAtlas->GetHeight();
  if (w <= 0 || h <= 0 || texels.size() != size_t(w) * size_t(h))
    return mbBarsShow;
  // The band's rows with the next one beyond its end, and the last row.
  const int last = std::min(h - 1, int(std::ceil(kAtlasBarBottomV * float(h))) + 1);
  // The top byte of a texel is its alpha; one texel in the row that is not fully transparent is
  // enough.
  auto shows = [&](int y) {
    for (int x = 0; x < w; ++x)
      if ((texels[size_t(y) * size_t(w) + size_t(x)] >> 24) != 0)
        return true;
    return false;
  };
  // The rows just outside the band count too, because a filtered sample at the band's edge can mix
  // in its neighbour, and at v = 0 that neighbour is the last row if the texture repeats.
  mbBarsShow = shows(h - 1);
  for (int y = 0; y <= last && !mbBarsShow; ++y)
    mbBarsShow = shows(y);
  return mbBarsShow;
}

// Finds the viewport pixels that the background will certainly turn to 0, or an empty rectangle if
// there are none. The widest run of white columns is looked for once and kept; its place on the
// screen is worked out at each call, since the viewport may change. The sprite's texture must
// therefore stay the same after the first successful read.
MenuRect Menu::GetErasedRect(vix::lev2::Renderer* renderer) {
  MenuRect none{0, 0, 0, 0, 0, 0};
  vix::lev2::CTexture* texture = mpBackground->mpTexture;
  // Only a still image of the whole texture: an animation strip would
  // sample another part of it each frame.
  if (texture == nullptr || mpBackground->miFrameWidth >= 0)
    return none;
  if (!mbBackgroundRead) {
    std::vector<uint32_t> texels;
    // A failed read leaves the flag unset, so a later call tries again, whereas a texture whose
    // size does not match its texels is not read a second time.
    if (!renderer->GetTarget()->TexReadTexels(texture, texels))
      return none;
    mbBackgroundRead = true;
    const int w = texture->GetWidth(), h = texture->GetHeight();
    if (w <= 0 || h <= 0 || texels.size() != size_t(w) * size_t(h))
      return none;
    // Subtracting opaque white leaves 0 in every channel (alpha too) whatever
    // lies under it.
    auto erases = [&](int x) {
      // The whole column has to be white, because the erased rectangle spans the quad's full
      // height.
      for (int y = 0; y < h; ++y) {
        const uint32_t texel = texels[size_t(y) * size_t(w) + size_t(x)];
        if (texel != 0xFFFFFFFFu)
          return false;
      }
      return true;
    };
    // Collects runs of white columns as half-open spans and keeps the widest, the first one on a
    // tie. With columns 1, 2, 4, 5 and 6 white, the run 1..3 is kept first and then replaced by
    // 4..7.
    for (int x = 0; x < w;) {
      if (!erases(x)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < w && erases(end))
        ++end;
      if (end - x > miWhiteEnd - miWhiteFirst) {
        miWhiteFirst = x;
        miWhiteEnd = end;
      }
      x = end;
    }
  }
  if (miWhiteEnd <= miWhiteFirst)
    return none;
  const TVector2<float> viewport = MenuViewportSize(renderer);
  const BackgroundQuad quad = PlaceBackground(viewport);
  const float texturewidth = float(texture->GetWidth());
  // Texture columns become pixels in proportion to the quad: in a quad at 0 and 640 wide, columns
  // 0..192 of 256 cover 0..480.
  const float left = quad.left + quad.width * float(miWhiteFirst) / texturewidth;
  const float right = quad.left + quad.width * float(miWhiteEnd) / texturewidth;
  // The pixels whose centres (x + 0.5) lie inside the span by a margin that
  // rounding in the rasteriser's interpolation never crosses.
  constexpr float kMargin = 0.25f;
  // The first pixel whose centre lies at least the margin inside the edge, held to the viewport.
  // An edge at 100 gives pixel 100; one at 100.3 gives 101, as the centre 100.5 is just 0.2
  // inside.
  auto first = [](float edge, float most) {
    return int32_t(std::clamp(std::ceil(edge + kMargin - 0.5f), 0.0f, most));
  };
  // The matching end is exclusive: an edge at 480 gives 480, while one at 479.6 gives 479, which
  // leaves out the pixel centred on 479.5.
  auto end = [](float edge, float most) {
    return int32_t(std::clamp(std::floor(edge - kMargin - 0.5f) + 1.0f, 0.0f, most));
  };
  MenuRect rect;
  rect.left = first(left, viewport.x);
  // Keeps the width from going negative when the span is too narrow to hold a pixel; UncoveredRect
  // takes a width of 0 as nothing erased.
  rect.right = std::max(rect.left, end(right, viewport.x));
  rect.top = first(quad.top, viewport.y);
  rect.bottom = std::max(rect.top, end(quad.top + quad.height, viewport.y));
  rect.width = rect.right - rect.left;
  rect.height = rect.bottom - rect.top;
  return rect;
}

} // namespace tolv
