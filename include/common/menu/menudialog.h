// The modal message box: a centred box with a message and up to two buttons.
// While it is open the menu manager gives it all menu input and draws only it.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix::lev2 {
class CTexture;
class InputState;
class Renderer;
} // namespace vix::lev2

class AnimSprite;

class MenuDialog {
public:
  using Callback = void (*)(int32_t choice);

  // Closed; no background for an empty path.
  explicit MenuDialog(const char* background);
  ~MenuDialog();
  MenuDialog(const MenuDialog&) = delete;
  MenuDialog& operator=(const MenuDialog&) = delete;

  // The choice starts at 0 for types 0, 3, 4 and 5, else at 1.
  void Open(int32_t type, Callback callback, vix::PoolString text, const vix::TVector2<float>& size);
  void Update(const vix::lev2::InputState& input);
  void Draw(vix::lev2::Renderer* renderer);
  bool IsOpen() const { return mbOpen; }
  // Where the message is cut in two: the first newline at or after index 8,
  // or the end.
  static int32_t SplitIndex(const char* text);

  int32_t miType = 0;
  vix::PoolString mText;
  int32_t miChoice = 0;
  vix::TVector2<float> mSize{0, 0};
  bool mbOpen = false;
  AnimSprite* mpBackground = nullptr;
  vix::lev2::CTexture* mpAtlas = nullptr;
  Callback mpCallback = nullptr;
};
