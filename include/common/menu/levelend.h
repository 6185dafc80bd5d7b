// The level-end screen: when a level ends towards another world, a panel
// with the skulls and salvage of the world just finished beside the current
// profile's bests, shown until Select is pressed. One static object.
#pragma once

#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
template <typename TextureType> class TFont;
}
namespace vix::lev2 {
class CTexture;
class Renderer;
} // namespace vix::lev2

class AnimSprite;

class LevelEndScreen {
public:
  using DoneCallback = void (*)();

  static LevelEndScreen& GetRef();

  // Once at start-up: the font, the three sprites and the panel atlas.
  void Init();
  // Shows the screen for the zero-based world; the callback runs once when
  // the player closes it.
  void Show(int32_t world, DoneCallback callback);
  // While showing: advances the sprites and closes on Select's pressed edge
  // on any of input devices 0 to 3.
  void Update();
  // While showing: the panels, texts, icons, separators and background.
  void Draw(vix::lev2::Renderer* renderer) const;

  bool mbActive = false;
  int32_t miWorld = 0;
  vix::TFont<vix::lev2::CTexture>* mpFont = nullptr;
  AnimSprite* mpBackground = nullptr;
  AnimSprite* mpSkullIcon = nullptr;
  AnimSprite* mpSalvageIcon = nullptr;
  vix::lev2::CTexture* mpElementsTexture = nullptr;
  DoneCallback mpDoneCallback = nullptr;

private:
  LevelEndScreen() = default;
  LevelEndScreen(const LevelEndScreen&) = delete;
  LevelEndScreen& operator=(const LevelEndScreen&) = delete;
};
