// The heads-up display's life gauges (one per player slot, along the bottom
// of the screen) and the boss health bar (top centre, driven by the scene
// variables "bosshealth" and "bossmaxhealth").
#pragma once

#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix::lev2 {
class CTexture;
class Renderer;
} // namespace vix::lev2

class AnimSprite;

class HudLifeBar {
public:
  static constexpr int kNumMasks = 8;
  static constexpr float kBlinkPeriod = 0.2f;

  // The frame sprite of the slot, the danger texture and the eight quarter
  // masks (declared; a failed declaration leaves null).
  HudLifeBar(int32_t slot, const vix::TVector2<float>& position, const vix::TVector2<float>& size);
  ~HudLifeBar();
  HudLifeBar(const HudLifeBar&) = delete;
  HudLifeBar& operator=(const HudLifeBar&) = delete;

  // Advances the frame and the blink by the scene's frame step.
  void StepBlink(float dt);
  // Portrait, quarter masks, danger overlay and frame of the slot's character.
  void Draw(vix::lev2::Renderer* renderer) const;

  // The mask index of each quarter (top right, bottom right, bottom left,
  // top left) for a health percentage: -1 full, 7 empty.
  static void QuarterMasks(float percent, int32_t (&out)[4]);

  float mfBlinkTime = 0;
  bool mbBlink = false;
  vix::TVector2<float> mPosition;
  vix::TVector2<float> mSize;
  int32_t miSlot;
  AnimSprite* mpFrame = nullptr;
  vix::lev2::CTexture* mpDangerTexture = nullptr;
  vix::vector<vix::lev2::CTexture*> mQuarterMasks;
};

class HudBossHealth {
public:
  // Loads the bar, background and fill textures (each may be null).
  HudBossHealth();

  // Reads the two scene variables of the attached scene.
  void Update();
  void Draw(vix::lev2::Renderer* renderer) const;

  float mfFraction = 0;
  bool mbVisible = false;
  vix::lev2::CTexture* mpBarTexture = nullptr;
  vix::lev2::CTexture* mpBackTexture = nullptr;
  vix::lev2::CTexture* mpFillTexture = nullptr;
};
