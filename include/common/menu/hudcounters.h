// The collectible part of the heads-up display: number counters and icon
// rows that read a scene variable each frame and slide on a spring between a
// position above the screen and their place on it. Positions are virtual
// (640 x 480), icon sizes pixels.
#pragma once

#include "common/menu/hud.h"

#include "vix/kernel/string_pool.h"

class AnimSprite;

// The scene variable as a 32-bit whole number, read as the XML object form
// reads an int; 0 when it is missing or not a number.
int32_t ReadHudVariable(const vix::ent::SceneInst& scene, vix::PoolString name);

// A number next to an icon.
class HudCounter {
public:
  HudCounter(const char* variable, const char* iconpath, const vix::TVector2<float>& start,
             const vix::TVector2<float>& iconsize);
  ~HudCounter();
  HudCounter(const HudCounter&) = delete;
  HudCounter& operator=(const HudCounter&) = delete;

  // Advances the icon; with a scene, steps the spring by its frame step and
  // reads the value (the old one becomes the previous value).
  void Update();
  // The icon and the value beside it, its bottom on the icon's bottom.
  void Draw(vix::lev2::Renderer* renderer) const;
  bool Changed() const { return miValue != miPrevValue; }

  vix::PoolString mVariable;
  int32_t miValue = 0;
  int32_t miPrevValue = 0;
  HudSpring mSpring;
  vix::TVector2<float> mIconSize;
  AnimSprite* mpIcon = nullptr;
};

// One icon per unit of the value, to the left or the right of its position.
class HudIconRow {
public:
  HudIconRow(const char* variable, const char* iconpath, const vix::TVector2<float>& start,
             const vix::TVector2<float>& iconsize, bool rightwards);
  ~HudIconRow();
  HudIconRow(const HudIconRow&) = delete;
  HudIconRow& operator=(const HudIconRow&) = delete;

  void Update();
  void Draw(vix::lev2::Renderer* renderer) const;
  bool Changed() const { return miValue != miPrevValue; }

  HudSpring mSpring;
  vix::TVector2<float> mIconSize;
  vix::PoolString mVariable;
  int32_t miValue = 0;
  int32_t miPrevValue = 0;
  int32_t mbRightwards = 0;
  AnimSprite* mpIcon = nullptr;
};
