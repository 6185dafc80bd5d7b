// The heads-up display's state: the one display object, its switches, its
// elements and its screen fade. Scene changes, the world controller and the
// script functions write its switches and start its fades.
#pragma once

#include "vix/kernel/fixedlut.h"
#include "vix/kernel/fixedvector.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix::ent {
class SceneInst;
}
namespace vix::lev2 {
class CTexture;
class CUIViewport;
template <typename TextureType> class TFont;
}

class AnimSprite;
class HudBossHealth;
class HudCounter;
class HudIconRow;
class HudLifeBar;

// A point pulled towards its target on a damped spring.
struct HudSpring {
  vix::TVector2<float> mTarget;
  vix::TVector2<float> mPosition;
  vix::TVector2<float> mVelocity;
  float mfStiffness;
  float mfDamping;
};

class HUDManager {
public:
  static constexpr int MAX_NUM_SPRINGS = 128;
  static constexpr int kNumItemKinds = 7;
  static constexpr int kNumPlayers = 4;

  enum EFadeMode : int32_t {
    EFADE_NONE = 0,
    EFADE_IN = 1,
    EFADE_OUT = 2,
    EFADE_BLACK = 3,
  };

  using SpringArray = vix::fixedvector<HudSpring, MAX_NUM_SPRINGS>;

  // The one display object.
  static HUDManager& GetRef();

  // A fade from black over the given seconds; a new fade replaces a running
  // one. A duration of 0 or less ends at once (no fade left).
  void FadeIn(float seconds = 1.0f);
  // A fade to black over the given seconds, then held black; 0 or less goes
  // black at once.
  void FadeOut(float seconds = 1.0f);

  vix::lev2::TFont<vix::lev2::CTexture>* mpFont = nullptr;
  vix::lev2::CUIViewport* mpViewport = nullptr;
  vix::ent::SceneInst* mpSceneInst = nullptr;
  float mfLetterboxFraction = 0.1f;
  bool mbEnabled = false;
  bool mbLetterbox = false;
  bool mbShowSkipNotice = false;
  bool mbShowHud = false;
  bool mbShowFlowers = false;
  HudCounter* mpSkullCounter = nullptr;
  HudCounter* mpSalvageCounter = nullptr;
  HudCounter* mpFlowerCounter = nullptr;
  float mfSkullShowTime = 0;
  float mfSalvageShowTime = 0;
  HudIconRow* mpPowerCellRow = nullptr;
  HudIconRow* mpKeyRow = nullptr;
  HudIconRow* mpCardRow = nullptr;
  HudIconRow* mpFleaBoxRow = nullptr;
  vix::vector<HudLifeBar*> mLifeBars;
  vix::vector<AnimSprite*> mPortraits;
  vix::fixedlut<int, AnimSprite*, kNumItemKinds> mItemIcons;
  vix::fixedlut<int, SpringArray, kNumItemKinds> mItemSprings;
  AnimSprite* mpSkipNoticeSprite = nullptr;
  vix::lev2::CTexture* mpLetterboxTexture = nullptr;
  vix::lev2::CTexture* mpFadeTexture = nullptr;
  HudBossHealth* mpBossHealth = nullptr;
  float mfFadeTimeLeft = 0;
  float mfFadeTime = 0;
  int32_t meFadeMode = EFADE_NONE;

private:
  // Interns the scene variable names and values the display declares.
  HUDManager();
  HUDManager(const HUDManager&) = delete;
  HUDManager& operator=(const HUDManager&) = delete;

  void StartFade(float seconds, EFadeMode running, EFadeMode done);
};
