// The heads-up display: the one display object, its switches, its elements
// and its screen fade. Scene changes, the world controller and the script
// functions write its switches and start its fades; the driver initialises,
// attaches, updates and draws it once per frame. Virtual positions are on a
// 640 x 480 screen, scaled to the viewport; sizes are pixels.
#pragma once

#include "vix/kernel/fixedlut.h"
#include "vix/kernel/fixedvector.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

#include <cstdint>

namespace vix {
template <typename TextureType> class TFont;
}
namespace vix::ent {
class Entity;
class SceneInst;
} // namespace vix::ent
namespace vix::lev2 {
class CTexture;
class CUIViewport;
class GfxTarget;
class Renderer;
} // namespace vix::lev2

class AnimSprite;
class HudBossHealth;
class HudCounter;
class HudIconRow;
class HudLifeBar;

// A point pulled towards its target on a damped spring.
struct HudSpring {
  static constexpr float kStiffness = 150.0f;
  static constexpr float kDamping = 25.0f;
  static constexpr float kMaxSubStep = 0.01f;

  HudSpring() = default;
  // At rest on the point: target and position there, no velocity.
  explicit HudSpring(const vix::TVector2<float>& point, float stiffness = kStiffness, float damping = kDamping)
      : mTarget(point), mPosition(point), mVelocity(0, 0), mfStiffness(stiffness), mfDamping(damping) {}

  // Integrates dt seconds in whole sub-steps of at most 0.01 s (so perhaps
  // slightly more than dt); nothing for a step of 0 or less.
  void Step(float dt);

  vix::TVector2<float> mTarget{0, 0};
  vix::TVector2<float> mPosition{0, 0};
  vix::TVector2<float> mVelocity{0, 0};
  float mfStiffness = kStiffness;
  float mfDamping = kDamping;
};

// A whole-texture sprite (looping, not playing) of the texture; null when
// the texture does not load, so that nothing is drawn for it.
AnimSprite* LoadHudSprite(const char* texturepath);

// Lays the text out as data (never as a format) from the pixel position in
// the font, in glyph renderables blended with alpha; long texts go on in
// further renderables. Nothing for an empty text or without a font.
void DrawHudText(const char* text, vix::lev2::Renderer* renderer, vix::TFont<vix::lev2::CTexture>* font, float x,
                 float y, float depth, float scale, uint32_t color);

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

  enum EItemKind : int {
    EITEM_SKULL = 0,
    EITEM_SALVAGE = 1,
    EITEM_FLOWER = 2,
    EITEM_POWERCELL = 3,
    EITEM_KEY = 4,
    EITEM_CARD = 5,
    EITEM_FLEABOX = 6,
  };

  // The one display object.
  static HUDManager& GetRef();

  // Once, after the drawing target exists: stores the viewport, loads the
  // font when none is set and builds every element.
  void Init(vix::lev2::CUIViewport* viewport);
  // The running scene, or null when it ends. A scene gets the display's six
  // variables declared ("0" unless it has them).
  void AttachScene(vix::ent::SceneInst* scene);
  // Once per frame: nothing while disabled or paused.
  void Update();
  // Once per frame, into the renderer's target: nothing without a scene or
  // while disabled.
  void Draw(vix::lev2::Renderer* renderer);
  // The rows of a viewport of that height that this frame's letterbox bars
  // cover, whatever is drawn there before them: `top` rows from the top and
  // `bottom` from the bottom. None when no bars show, or where the alpha test
  // may drop a bar's pixels (a texel of the bars' texture without alpha, or
  // no texture that can be read).
  struct CoveredRows {
    int top = 0;
    int bottom = 0;
  };
  CoveredRows LetterboxCover(vix::lev2::GfxTarget* target, int height) const;
  // Launches the icon of a collected item from the entity's place on screen
  // towards the counter or row of its kind (0 to 6).
  void AddItemSpring(vix::ent::Entity* entity, int kind);

  // The attached scene's frame step; 0 without a scene.
  float GetFrameStep() const;
  // Whether the attached scene's current path is the level of the world and
  // scene digits ("data://levels/W/S/...").
  bool IsSceneLevel(char world, char scene) const;
  // Whether the attached scene's current path is a menu scene.
  bool IsMenuScene() const;

  // A fade from black over the given seconds; a new fade replaces a running
  // one. A duration of 0 or less ends at once (no fade left).
  void FadeIn(float seconds = 1.0f);
  // A fade to black over the given seconds, then held black; 0 or less goes
  // black at once.
  void FadeOut(float seconds = 1.0f);

  vix::TFont<vix::lev2::CTexture>* mpFont = nullptr;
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
  void PlaceWidgets(float dt);
  void StepItemSprings(float dt);
  void DrawFade(vix::lev2::Renderer* renderer, float width, float height) const;
  void DrawSkipNotice(vix::lev2::Renderer* renderer) const;
  // Whether Draw draws the letterbox bars, and their height in a viewport of
  // that height.
  bool LetterboxShows() const { return mpSceneInst != nullptr && mbEnabled && mbLetterbox; }
  float LetterboxBar(float height) const;
  void DrawLetterbox(vix::lev2::Renderer* renderer, float width, float height) const;
  void DrawItemSprings(vix::lev2::Renderer* renderer) const;
};
