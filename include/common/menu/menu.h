// Menu pages, the common part of their items, their icons and the base of the
// values some items carry. Pages are built once from the menu definition file
// and live as long as the menu manager keeps them; a page owns its items, its
// icons and its background.
#pragma once

#include <string>

#include "vix/gfx/renderer/renderable.h"
#include "vix/kernel/fixedvector.h"
#include "vix/kernel/string_pool.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix::lev2 {
class CTexture;
class GfxTarget;
struct SRect;
class InputState;
class Renderer;
struct RenderDrawContext;
} // namespace vix::lev2

class AnimSprite;

namespace tolv {

// The longest beginning of the text (whole UTF-8 characters) whose width in
// the current menu font at the scale is at most the width.
std::string FitMenuText(const char* text, float scale, float width);

class Menu;

// The virtual screen the file's positions are authored for.
constexpr float kMenuAuthoredWidth = 640.0f;
constexpr float kMenuAuthoredHeight = 480.0f;

enum EMenuAlign : int32_t {
  EMENUALIGN_LEFT = 0, // or top
  EMENUALIGN_CENTER = 1,
  EMENUALIGN_RIGHT = 2, // or bottom
};

// The atlas shared by pages, items and message box buttons, and its bands of v.
constexpr const char* kMenuAtlasPath = "data://menuhud/textures/profile_menu_elements01";
constexpr float kAtlasBarBottomV = 0.265f;
constexpr float kAtlasSelectedTopV = 0.25f;
constexpr float kAtlasFrameSplitV = 0.625f;

// A page's pixel rectangle.
struct MenuRect {
  int32_t left, top, right, bottom, width, height;
};

// The viewport's width and height in pixels.
vix::TVector2<float> MenuViewportSize(vix::lev2::Renderer* renderer);
// The least rectangle of a viewport of w x h pixels that holds every pixel
// outside the erased one: where the world is drawn under the menus, and the
// page's background quad. The whole viewport unless the erased rectangle
// spans it from edge to edge in one direction and touches a third edge.
MenuRect UncoveredRect(const MenuRect& erased, int w, int h);
// Turns on the target's scissor test over a rectangle of the viewport (its
// left and top counted from the viewport's).
void ScissorTo(vix::lev2::GfxTarget* target, const vix::lev2::SRect& viewport, const MenuRect& rect);

// One frame quad of the atlas (u 0 to 1) from (x, y) to (x + width, y + height),
// in the selected band or the other one.
void DrawMenuFrame(vix::lev2::Renderer* renderer, vix::lev2::CTexture* atlas, float x, float y, float width,
                   float height, float depth, bool selected);

class MenuItem {
public:
  MenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
           const vix::TVector2<float>& position, const vix::TVector2<float>& size);
  virtual ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  // Every frame, for every item of the top page; nothing in every kind.
  virtual void Update() {}
  // The selected item only, after the page moved its selection.
  virtual void HandleInput(const vix::lev2::InputState& input) = 0;
  // The base drawing: the frame and the label.
  virtual void Draw(vix::lev2::Renderer* renderer);
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

  // The item is its page's selected item.
  bool IsSelected() const;
  // The base drawing's top-left corner, with the fixed layout's column.
  vix::TVector2<float> GetTopLeft(vix::lev2::Renderer* renderer);

  Menu* mpMenu;
  vix::PoolString mName;
  vix::PoolString mText;
  int32_t miHAlign;
  int32_t miVAlign;
  vix::lev2::CTexture* mpAtlas;
  vix::TVector2<float> mPosition; // fractions of the page's size
  vix::TVector2<float> mSize;     // pixels
  float mfTextScale = 1.0f;
};

class MenuIcon {
public:
  MenuIcon(Menu* menu, vix::PoolString name, const vix::TVector2<float>& position,
           const vix::TVector2<float>& size, vix::PoolString text, AnimSprite* sprite);
  ~MenuIcon();
  MenuIcon(const MenuIcon&) = delete;
  MenuIcon& operator=(const MenuIcon&) = delete;

  void Draw(vix::lev2::Renderer* renderer);

  Menu* mpMenu;
  vix::PoolString mName;
  vix::TVector2<float> mPosition;
  vix::TVector2<float> mSize;
  vix::PoolString mText;
  AnimSprite* mpSprite;
};

class Menu {
public:
  static constexpr int kMaxItems = 32;
  static constexpr int kMaxIcons = 32;

  // No selection, no items, no icons; the background and the atlas are the
  // menus' own textures.
  Menu(vix::PoolString name, vix::PoolString title, const vix::TVector2<float>& position,
       const vix::TVector2<float>& size);
  virtual ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // Stack notifications: pushed, popped, the top again, covered.
  virtual void Activate();
  virtual void Deactivate();
  virtual void Resume();
  virtual void Suspend();

  void Update(const vix::lev2::InputState& input);
  void Draw(vix::lev2::Renderer* renderer);
  MenuRect GetScreenRect(vix::lev2::Renderer* renderer) const;
  // The pixels of the viewport whose every channel drawing the page's
  // background sets to 0 whatever lies under them: where its quad samples
  // texels that are opaque white in every row of its texture. The texture is
  // read once, on the first call whose target can read it. Width or height 0
  // when the page erases nothing.
  MenuRect GetErasedRect(vix::lev2::Renderer* renderer);
  // Whether the side bars can change a pixel. They cannot once the atlas has
  // been read and its side-bar band holds only texels of alpha 0 (with the
  // rows next to it that sampling may reach, and the last row, which a
  // wrapping sampler reaches above the first): the glyph renderer's alpha
  // test drops every pixel of such a quad, so it is not queued. The atlas is
  // read once, on the first call whose target can read it; until then the
  // bars show.
  bool SideBarsShow(vix::lev2::Renderer* renderer);

  // Appends; the first item becomes the selection when there is none. A 33rd
  // item or icon stops the program.
  void AddItem(MenuItem* item);
  void AddIcon(MenuIcon* icon);
  // Item n; null when the page has no items.
  MenuItem* GetItem(int n) const;
  const vix::TVector2<float>& GetPosition() const { return mPosition; }
  const vix::TVector2<float>& GetSize() const { return mSize; }
  MenuItem* GetSelectedItem() const;
  bool HasValidSelection() const { return miSelection >= 0 && miSelection < mItems.size(); }
  // "Main" and "Level Select" take the left half of the viewport.
  bool HasFixedLayout() const;

  vix::PoolString mName;
  vix::PoolString mTitle;
  AnimSprite* mpBackground;
  vix::lev2::CTexture* mpAtlas;
  vix::TVector2<float> mPosition; // the centre, fractions of the viewport
  vix::TVector2<float> mSize;     // pixels
  vix::fixedvector<MenuItem*, kMaxItems> mItems;
  int32_t miSelection = -1;
  vix::fixedvector<MenuIcon*, kMaxIcons> mIcons;

private:
  // The background's quad in pixels.
  struct BackgroundQuad {
    float left, top, width, height;
  };
  // The page's top left corner and its size in pixels.
  struct PagePlace {
    vix::TVector2<float> corner, size;
  };
  PagePlace PlacePage(const vix::TVector2<float>& viewport) const;
  BackgroundQuad PlaceBackground(const vix::TVector2<float>& viewport) const;
  // A step of the background's draw queued beside it as a callback.
  void QueueBackgroundStep(vix::lev2::Renderer* renderer, vix::lev2::CallbackRenderable::RenderCallbackType step);
  // Before the quad: the erased rectangle cleared, the scissor on the rest.
  static void ClearUnderBackground(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                                   const vix::lev2::CallbackRenderable* renderable);
  // After it: the scissor off.
  static void EndBackgroundClip(vix::lev2::RenderDrawContext& context, vix::lev2::GfxTarget* target,
                                const vix::lev2::CallbackRenderable* renderable);
  void LeaveSelection();

  // The background texture's columns [first, end) opaque white in every row,
  // once read.
  bool mbBackgroundRead = false;
  int32_t miWhiteFirst = 0;
  int32_t miWhiteEnd = 0;
  // Whether the atlas's side-bar band holds a texel that shows, once read.
  bool mbAtlasRead = false;
  bool mbBarsShow = true;
};

// The base of the values of value items.
class MenuValue {
public:
  using Callback = int32_t (*)(MenuValue* value);

  explicit MenuValue(Callback callback) : mpCallback(callback) {}
  virtual ~MenuValue() = default;
  MenuValue(const MenuValue&) = delete;
  MenuValue& operator=(const MenuValue&) = delete;

  // The input state of device 0; answers the value callback's result.
  virtual int32_t HandleInput(const vix::lev2::InputState& input) = 0;
  virtual void Draw(vix::lev2::Renderer* renderer, const vix::TVector2<float>& position, bool selected) = 0;

  Callback mpCallback;

protected:
  int32_t Changed() { return mpCallback != nullptr ? mpCallback(this) : 0; }
};

} // namespace tolv
