/*
 * Drives the in-game display: counters, icon rows, life bars and flying pickup icons, plus fades,
 * letterbox bars and a skip notice. Init builds the widgets for a viewport and can be repeated;
 * AttachScene supplies the scene whose time step drives the timers and springs. Each frame, Update
 * refreshes the widgets before PlaceWidgets chooses the targets their springs head for, and Draw
 * then queues renderables from that state. AddItemSpring starts an icon's flight from an entity
 * toward its counter, and StepItemSprings moves the icon and removes it on arrival.
 */
#include "common/menu/hud.h"

#include "common/application/levels.h"
#include "common/application/tolvapplication.h"
#include "common/menu/glyphtext.h"
#include "common/menu/hudcounters.h"
#include "common/menu/hudgauges.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/format.h"
#include "vix/kernel/string_pool.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/ui/ui.h"
#include "vix/Localization/LocalizationManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using vix::TVector2;
using vix::lev2::SVtxV12C4T8;

constexpr const char* kInternedNames[] = {"numberpowercells", "key", "cineskip", "letterbox", "bosshealth",
                                          "bossmaxhealth",    "0",   "50",       "100"};
// The variables a scene is given when it is attached.
constexpr const char* kDeclaredVariables[] = {"numberpowercells", "key",        "cineskip",
                                              "letterbox",        "bosshealth", "bossmaxhealth"};

constexpr const char* kHudFontPath = "data://fonts/demonnight/demon_night";
constexpr const char* kPortraitPaths[] = {
    "data://menuhud/textures/grix_portrait", "data://menuhud/textures/kesh_portrait",
    "data://menuhud/textures/tobble_portrait", "data://menuhud/textures/quorr_portrait"};
// Indexed by the EITEM_ constants, so the order of the paths has to follow theirs.
constexpr const char* kItemIconPaths[HUDManager::kNumItemKinds] = {
    "data://menuhud/textures/skull_icon",     "data://menuhud/textures/salvage_icon",
    "data://menuhud/textures/flower_icon",    "data://menuhud/textures/powercell_icon",
    "data://menuhud/textures/key_icon",       "data://menuhud/textures/card_icon",
    "data://menuhud/textures/fleabox_icon"};

constexpr float kVirtualWidth = 640.0f;
constexpr float kVirtualHeight = 480.0f;
constexpr float kShowTime = 5.0f;
constexpr float kArrivalDistance = 10.0f;
constexpr float kItemIconSize = 32.0f;
const TVector2<float> kIconSize(32.0f, 32.0f);

// Shown and hidden places of the counters and rows, virtual.
const TVector2<float> kSkullShown(20, 20), kSkullHidden(20, -40);
const TVector2<float> kSalvageShown(500, 20), kSalvageHidden(500, -40);
const TVector2<float> kFlowerShown(300, 20), kFlowerHidden(300, -40);
// The icon rows share one place. Draw picks a single row among key, card and flea box, so those
// three never overlap.
const TVector2<float> kRowShown(320, 20), kRowHidden(320, -40);

constexpr float kFadeDepth = 0.51f;
constexpr float kLetterboxDepth = 0.6f;
constexpr float kNoticeDepth = 0.1f;
constexpr float kSpringDepth = 0.7f;
constexpr uint32_t kWhiteWord = 0xffffffffu;

void DeleteSprite(AnimSprite*& sprite) {
  delete sprite;
  sprite = nullptr;
}

template <typename T> void Replace(T*& member, T* fresh) {
  delete member;
  member = fresh;
}

// A quad of the whole texture from (x0, y0) to (x1, y1), white vertices.
void AddWholeQuad(vix::lev2::CGlyphsRenderable* renderable, float x0, float y0, float x1, float y1, float depth) {
  renderable->AddQuad(SVtxV12C4T8({x0, y0, depth}, {0.0f, 0.0f}, kWhiteWord),
                      SVtxV12C4T8({x1, y0, depth}, {1.0f, 0.0f}, kWhiteWord),
                      SVtxV12C4T8({x1, y1, depth}, {1.0f, 1.0f}, kWhiteWord),
                      SVtxV12C4T8({x0, y1, depth}, {0.0f, 1.0f}, kWhiteWord));
}

// The level of darkness for the fade quad. With 0.5 of 2 seconds left, a fade-in gives 0.25 and is
// clearing, while a fade-out gives 0.75 and is closing. The default covers EFADE_BLACK; a total of
// 0 yields the finished state instead of a division.
float FadeAlpha(int32_t mode, float left, float total) {
  switch (mode) {
  case HUDManager::EFADE_IN:
    return total > 0.0f ? left / total : 0.0f;
  case HUDManager::EFADE_OUT:
    return total > 0.0f ? 1.0f - left / total : 1.0f;
  default:
    return 1.0f;
  }
}

} // namespace

void HudSpring::Step(float dt) {
  if (!(dt > 0.0f))
    return;
  // Long frames are cut into steps of at most kMaxSubStep, because a stiff spring integrated in
  // one large step can swing ever wider. The last step is not shortened: a dt of 2.5 steps takes
  // three.
  const float h = std::min(dt, kMaxSubStep);
  for (float t = 0.0f; dt > t; t += h) {
    // A pull toward the target minus a drag on the speed. The velocity is updated first and then
    // moves the position, which keeps the spring steadier than the reverse order.
    const TVector2<float> a = (mPosition - mTarget) * -mfStiffness - mVelocity * mfDamping;
    mVelocity = mVelocity + a * h;
    mPosition = mPosition + mVelocity * h;
  }
}

// Returns null when the texture is missing, so the result has to be tested before drawing. The
// caller owns the sprite.
AnimSprite* LoadHudSprite(const char* texturepath) {
  auto* sprite = new AnimSprite(texturepath, -1, -1, true, false);
  if (sprite->mpTexture != nullptr)
    return sprite;
  delete sprite;
  return nullptr;
}

void DrawHudText(const char* text, vix::lev2::Renderer* renderer, vix::TFont<vix::lev2::CTexture>* font, float x,
                 float y, float depth, float scale, uint32_t color) {
  if (text == nullptr || text[0] == '\0' || font == nullptr)
    return;
  // Texts come from language files and scene variables: data, never a format.
  const char16_t* wide = vix::FormatWideString("%s", text);
  vix::lev2::CGlyphsRenderable* renderable = vix::QueueGlyphText(renderer, depth, color);
  vix::lev2::EmitGlyphText_Hud(renderable, *font, wide, x, y, depth, scale, color, renderer);
}

// Made on first use, so that the string pool exists when it interns.
HUDManager& HUDManager::GetRef() {
  static HUDManager sManager;
  return sManager;
}

HUDManager::HUDManager() : mItemIcons(vix::EKEYPOLICY_LUT), mItemSprings(vix::EKEYPOLICY_LUT) {
  mLifeBars.reserve(kNumPlayers);
  mPortraits.reserve(kNumPlayers);
  for (const char* name : kInternedNames)
    vix::AddPooledLiteral(name);
}

void HUDManager::Init(vix::lev2::CUIViewport* viewport) {
  mpViewport = viewport;
  // A font from an earlier Init is kept, unlike the sprites and widgets below, which are rebuilt.
  if (mpFont == nullptr)
    mpFont = vix::asset::LoadAsset<vix::TFont<vix::lev2::CTexture>>(vix::PieceString(kHudFontPath));
  // Without its font the display writes in the menus' (their other font
  // stands in for a missing one).
  if (mpFont == nullptr)
    mpFont = MenuManager::GetDecorativeFont();

  // A second start-up replaces what the first one built.
  for (AnimSprite*& portrait : mPortraits)
    DeleteSprite(portrait);
  mPortraits.clear();
  // A portrait that fails to load leaves a null entry, so later ones keep their positions.
  for (const char* path : kPortraitPaths)
    mPortraits.push_back(LoadHudSprite(path));

  Replace(mpSkullCounter, new HudCounter("skulls", kItemIconPaths[EITEM_SKULL], kSkullHidden, kIconSize));
  Replace(mpSalvageCounter, new HudCounter("salvage", kItemIconPaths[EITEM_SALVAGE], kSalvageHidden, kIconSize));
  Replace(mpFlowerCounter, new HudCounter("numberflowers", kItemIconPaths[EITEM_FLOWER], kFlowerHidden, kIconSize));
  Replace(mpPowerCellRow,
          new HudIconRow("numberpowercells", kItemIconPaths[EITEM_POWERCELL], kRowHidden, kIconSize, false));
  Replace(mpKeyRow, new HudIconRow("key", kItemIconPaths[EITEM_KEY], kRowHidden, kIconSize, true));
  // The key, card and flea-box rows are given the same variable name; they differ in their icon,
  // and the level decides which one is drawn.
  Replace(mpCardRow, new HudIconRow("key", kItemIconPaths[EITEM_CARD], kRowHidden, kIconSize, true));
  Replace(mpFleaBoxRow, new HudIconRow("key", kItemIconPaths[EITEM_FLEABOX], kRowHidden, kIconSize, true));

  for (HudLifeBar* bar : mLifeBars)
    delete bar;
  mLifeBars.clear();
  for (int32_t slot = 0; slot < kNumPlayers; ++slot)
    mLifeBars.push_back(new HudLifeBar(slot, {30.0f + 150.0f * float(slot), 340.0f}, {96.0f, 96.0f}));

  Replace(mpBossHealth, new HudBossHealth());

  while (mItemSprings.size() > 0)
    mItemSprings.erase(mItemSprings.begin());
  // Every kind gets an empty array here, so a later lookup fails only for a kind outside the
  // range.
  for (int kind = 0; kind < kNumItemKinds; ++kind)
    mItemSprings.insert(kind, SpringArray());

  for (auto& entry : mItemIcons)
    delete entry.second;
  while (mItemIcons.size() > 0)
    mItemIcons.erase(mItemIcons.begin());
  for (int kind = 0; kind < kNumItemKinds; ++kind)
    mItemIcons.insert(kind, LoadHudSprite(kItemIconPaths[kind]));

  Replace(mpSkipNoticeSprite, LoadHudSprite("data://menuhud/textures/no_skip_button"));
  // Declared here, loaded with the other pending assets before the first frame.
  mpLetterboxTexture =
      vix::asset::DeclareAsset<vix::lev2::CTexture>(vix::PieceString("data://menuhud/textures/letterbox"));
  mpFadeTexture = vix::asset::DeclareAsset<vix::lev2::CTexture>(vix::PieceString("data://menuhud/textures/fade"));
}

void HUDManager::AttachScene(vix::ent::SceneInst* scene) {
  mpSceneInst = scene;
  if (scene == nullptr)
    return;
  const vix::PoolString zero = vix::AddPooledLiteral("0");
  for (const char* name : kDeclaredVariables)
    scene->InitandIsVariable(vix::AddPooledLiteral(name), zero);
}

float HUDManager::GetFrameStep() const { return mpSceneInst != nullptr ? mpSceneInst->mfDeltaTime : 0.0f; }

bool HUDManager::IsSceneLevel(char world, char scene) const {
  // The cast gives null both for no scene and for a scene of another type.
  const auto* game = dynamic_cast<const tolv::TolvSceneInst*>(mpSceneInst);
  if (game == nullptr || !game->mCurrentScenePath.IsSet())
    return false;
  const char* path = game->mCurrentScenePath.c_str();
  // The digits stand at 14 and 16 of "data://levels/W/S/..."; a shorter
  // path names no level.
  if (std::strlen(path) <= 16)
    return false;
  // The arguments are digit characters, not numbers: for world 6, scene 1, position 14 holds '6'
  // and position 16 holds '1'.
  return path[14] == world && path[16] == scene;
}

bool HUDManager::IsMenuScene() const {
  const auto* game = dynamic_cast<const tolv::TolvSceneInst*>(mpSceneInst);
  return game != nullptr && tolv::IsMenuScenePath(game->mCurrentScenePath);
}

void HUDManager::StartFade(float seconds, EFadeMode running, EFadeMode done) {
  // A fade of no length would divide by its duration: it is over at once.
  if (!(seconds > 0.0f)) {
    mfFadeTimeLeft = 0;
    mfFadeTime = 0;
    meFadeMode = done;
    return;
  }
  // Left and total start equal, so FadeAlpha begins at 1 for a fade-in and at 0 for a fade-out.
  mfFadeTimeLeft = seconds;
  mfFadeTime = seconds;
  meFadeMode = running;
}

void HUDManager::FadeIn(float seconds) { StartFade(seconds, EFADE_IN, EFADE_NONE); }

// A fade-out ends in EFADE_BLACK, which Draw keeps covering with a full quad until another fade
// starts; a fade-in ends in EFADE_NONE, for which no quad is drawn.
void HUDManager::FadeOut(float seconds) { StartFade(seconds, EFADE_OUT, EFADE_BLACK); }

void HUDManager::Update() {
  vix::CheckpointScope scope("HUDManager::Update");
  // Pausing freezes the fades and flying icons, but Draw does not test for it and goes on showing
  // the display.
  if (!mbEnabled || MenuManager::IsPaused())
    return;
  // The counters and rows refresh before PlaceWidgets asks them whether they changed.
  for (HudCounter* counter : {mpSkullCounter, mpSalvageCounter, mpFlowerCounter})
    if (counter != nullptr)
      counter->Update();
  for (HudIconRow* row : {mpPowerCellRow, mpKeyRow, mpCardRow, mpFleaBoxRow})
    if (row != nullptr)
      row->Update();

  const float dt = GetFrameStep();
  for (HudLifeBar* bar : mLifeBars)
    bar->StepBlink(dt);

  // The time runs down even when no fade is active, hence the clamp to 0. A fade ends only once
  // the time drops below 0, so one left at exactly 0 finishes on the next frame that advances.
  mfFadeTimeLeft -= dt;
  if (mfFadeTimeLeft < 0.0f) {
    if (meFadeMode == EFADE_IN)
      meFadeMode = EFADE_NONE;
    else if (meFadeMode == EFADE_OUT)
      meFadeMode = EFADE_BLACK;
    mfFadeTimeLeft = 0;
  }

  PlaceWidgets(dt);
  StepItemSprings(dt);
  if (mpBossHealth != nullptr)
    mpBossHealth->Update();
}

void HUDManager::PlaceWidgets(float dt) {
  // The pointer leads to the manager's own timer, so the countdown carries over between frames.
  struct Flash {
    HudCounter* counter;
    float* showtime;
    TVector2<float> shown, hidden;
  };
  for (const Flash& f : {Flash{mpSkullCounter, &mfSkullShowTime, kSkullShown, kSkullHidden},
                         Flash{mpSalvageCounter, &mfSalvageShowTime, kSalvageShown, kSalvageHidden}}) {
    if (f.counter == nullptr)
      continue;
    // A change restarts the full 5 seconds, so a run of pickups keeps the counter in view. Without
    // one, steps of 0.5 send it back after ten frames.
    if (f.counter->Changed()) {
      *f.showtime = kShowTime;
      f.counter->mSpring.mTarget = f.shown;
      continue;
    }
    if (*f.showtime > 0.0f)
      *f.showtime -= dt;
    if (*f.showtime <= 0.0f) {
      *f.showtime = 0.0f;
      f.counter->mSpring.mTarget = f.hidden;
    }
  }
  // The flower counter has no timer; while the flag is set, each update sends it to its shown
  // place.
  if (mpFlowerCounter != nullptr && mbShowFlowers)
    mpFlowerCounter->mSpring.mTarget = kFlowerShown;

  if (mpPowerCellRow != nullptr) {
    // A change shows the row even when the count has just dropped to 0; the next unchanged frame
    // then hides it. An unchanged positive count leaves the target as it was.
    if (mpPowerCellRow->Changed())
      mpPowerCellRow->mSpring.mTarget = kRowShown;
    else if (mpPowerCellRow->miValue <= 0)
      mpPowerCellRow->mSpring.mTarget = kRowHidden;
  }
  // The key row decides for the card and flea-box rows too.
  if (mpKeyRow != nullptr) {
    const bool changed = mpKeyRow->Changed();
    if (changed || mpKeyRow->miValue <= 0) {
      for (HudIconRow* row : {mpKeyRow, mpCardRow, mpFleaBoxRow})
        if (row != nullptr)
          row->mSpring.mTarget = changed ? kRowShown : kRowHidden;
    }
  }
}

void HUDManager::StepItemSprings(float dt) {
  for (auto& entry : mItemSprings) {
    SpringArray& springs = entry.second;
    int i = 0;
    while (i < springs.size()) {
      HudSpring& spring = springs[i];
      spring.Step(dt);
      const TVector2<float> d = spring.mPosition - spring.mTarget;
      // Arrival is a distance of 10 or less: an offset of (6, 8) measures exactly 10 and is
      // removed, while (6, 9) is about 10.8 and flies on. After a removal i stays, since the next
      // spring now stands there.
      if (std::sqrt(d.x * d.x + d.y * d.y) > kArrivalDistance) {
        ++i;
        continue;
      }
      // Arrived: the later springs move down one place, in order.
      for (int j = i; j + 1 < springs.size(); ++j)
        springs[j] = springs[j + 1];
      springs.pop_back();
    }
  }
}

void HUDManager::AddItemSpring(vix::ent::Entity* entity, int kind) {
  if (mpSceneInst == nullptr || entity == nullptr || mpViewport == nullptr)
    return;
  const auto* camera =
      static_cast<const vix::lev2::CameraData*>(mpSceneInst->FindNamedObject(vix::AddPooledLiteral("game")));
  if (camera == nullptr)
    return;
  vix::TVector3<float> projected;
  mpViewport->Project(projected, entity->GetPosition(), camera->GetPMatrix(), camera->GetVMatrix(),
                      vix::TMatrix4<float>());

  // The kind is exchanged before the target and array are looked up, so the flying icon matches
  // the row that Draw chooses for the same level.
  if (kind == EITEM_KEY) {
    if (IsSceneLevel('2', '1'))
      kind = EITEM_CARD;
    else if (IsSceneLevel('6', '1'))
      kind = EITEM_FLEABOX;
  }
  TVector2<float> target = kind == EITEM_SKULL     ? TVector2<float>(20, 32)
                           : kind == EITEM_SALVAGE ? TVector2<float>(500, 32)
                                                   : TVector2<float>(320, 32);
  // Targets are virtual and have to be scaled to the viewport: at 1280 by 960, (500, 32) becomes
  // (1000, 64).
  target.x *= float(mpViewport->GetW()) / kVirtualWidth;
  target.y *= float(mpViewport->GetH()) / kVirtualHeight;

  auto found = mItemSprings.find(kind);
  if (found == mItemSprings.end())
    return;
  SpringArray& springs = (*found).second;
  // A full array keeps the springs in flight: the new one is dropped.
  if (springs.size() >= MAX_NUM_SPRINGS)
    return;
  HudSpring spring(TVector2<float>(projected.x, projected.y));
  spring.mTarget = target;
  springs.push_back(spring);
}

void HUDManager::Draw(vix::lev2::Renderer* renderer) {
  vix::CheckpointScope scope("HUDManager::Draw");
  if (mpSceneInst == nullptr || !mbEnabled)
    return;
  vix::lev2::GfxTarget* target = renderer->GetTarget();
  const float width = float(target->GetVPW());
  const float height = float(target->GetVPH());

  // The fade, notice and letterbox come before the cinematic test below, so they show while the
  // rest is hidden.
  if (meFadeMode != EFADE_NONE)
    DrawFade(renderer, width, height);
  if (mbShowSkipNotice)
    DrawSkipNotice(renderer);
  {
    vix::CheckpointScope bars("HUDManager::1");
    if (LetterboxShows())
      DrawLetterbox(renderer, width, height);
  }
  // Cinematics show nothing else of the display.
  if (mbLetterbox || mbShowSkipNotice || !mbShowHud)
    return;

  {
    vix::CheckpointScope counters("HUDManager::2");
    for (HudCounter* counter : {mpSkullCounter, mpSalvageCounter})
      if (counter != nullptr)
        counter->Draw(renderer);
    // A visible boss gauge takes the place of the flower counter and the icon rows.
    if (mpBossHealth == nullptr || !mpBossHealth->mbVisible) {
      auto* app = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
      if (mpFlowerCounter != nullptr && app != nullptr &&
          app->GetProfile(unsigned(app->GetCurrentProfile())).GetLastWorld() <= 1)
        mpFlowerCounter->Draw(renderer);
      if (mpPowerCellRow != nullptr)
        mpPowerCellRow->Draw(renderer);
      HudIconRow* keys = IsSceneLevel('2', '1') ? mpCardRow : IsSceneLevel('6', '1') ? mpFleaBoxRow : mpKeyRow;
      if (keys != nullptr)
        keys->Draw(renderer);
    }
  }
  {
    vix::CheckpointScope gauges("HUDManager::3");
    for (HudLifeBar* bar : mLifeBars)
      bar->Draw(renderer);
  }
  {
    vix::CheckpointScope springs("HUDManager::4");
    DrawItemSprings(renderer);
  }
  {
    vix::CheckpointScope boss("HUDManager::5");
    if (mpBossHealth != nullptr)
      mpBossHealth->Draw(renderer);
  }
}

void HUDManager::DrawFade(vix::lev2::Renderer* renderer, float width, float height) const {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = mpFadeTexture;
  renderable->meBlendingMode = vix::lev2::EBLENDING_SUBTRACTIVE;
  renderable->mDepth = kFadeDepth;
  // Subtractive blending takes light away, so a level of 1 darkens the most and 0 leaves the
  // picture as it is. The level goes into the three colour channels, while alpha stays at 1.
  const float a = FadeAlpha(meFadeMode, mfFadeTimeLeft, mfFadeTime);
  renderable->mColor = vix::TVector4<float>(a, a, a, 1.0f);
  AddWholeQuad(renderable, 0.0f, 0.0f, width, height, kFadeDepth);
}

void HUDManager::DrawSkipNotice(vix::lev2::Renderer* renderer) const {
  if (mpSkipNoticeSprite != nullptr)
    mpSkipNoticeSprite->Draw(renderer, 20.0f, 15.0f, 32.0f, 32.0f, kNoticeDepth, vix::lev2::EBLENDING_ALPHA,
                             vix::TVector4<float>(1, 1, 1, 1));
  const char* text = vix::GetTranslatedString(1);
  // Measured at the scale it is drawn with, so that taking off half the height centres the text on
  // y = 27: a height of 20 starts it at 17.
  const TVector2<float> size = MenuManager::MeasureText(text, 0.75f);
  const uint32_t red = renderer->GetTarget()->CColor4ToU32(vix::TVector4<float>(1, 0, 0, 1));
  DrawHudText(text, renderer, mpFont, 60.0f, 27.0f - size.y / 2.0f, kNoticeDepth, 0.75f, red);
}

// The virtual height cancels out, leaving a plain share of the height: a fraction of 0.125 at 960
// gives 60 times 2, or 120 rows.
float HUDManager::LetterboxBar(float height) const {
  return mfLetterboxFraction * kVirtualHeight * (height / kVirtualHeight);
}

// Counts the rows at top and bottom that the bars are sure to hide. In doubt, as with a texture
// that cannot be read or has a fully transparent texel, it returns the CoveredRows as constructed.
HUDManager::CoveredRows HUDManager::LetterboxCover(vix::lev2::GfxTarget* target, int height) const {
  CoveredRows rows;
  if (!LetterboxShows() || height <= 0)
    return rows;
  // Every texel the bars may sample passes the alpha test (alpha above 0):
  // the bars are drawn without blending, so they hide what lies under them.
  std::vector<uint32_t> texels;
  if (mpLetterboxTexture == nullptr || !target->TexReadTexels(mpLetterboxTexture, texels) || texels.empty())
    return rows;
  if (std::any_of(texels.begin(), texels.end(), [](uint32_t texel) { return (texel >> 24) == 0; }))
    return rows;
  // Each bar covers the rows whose pixel centres it holds: at least the
  // whole rows of its height (a fractional bar covers part of one more).
  const float bar = LetterboxBar(float(height));
  // Clamped before the conversion, which is undefined for values outside the range of int; a bar
  // that is 0, negative or not a number covers nothing. A bar of 52.5 counts as 52 rows.
  const int whole = bar > 0.0f ? int(std::min(std::floor(bar), float(height))) : 0;
  rows.top = whole;
  rows.bottom = whole;
  return rows;
}

void HUDManager::DrawLetterbox(vix::lev2::Renderer* renderer, float width, float height) const {
  // LetterboxCover takes its rows from the same LetterboxBar, so the two agree. At a height of 480
  // and a bar of 60, the second quad runs from 420 to 480.
  const float bar = LetterboxBar(height);
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = mpLetterboxTexture;
  renderable->meBlendingMode = vix::lev2::EBLENDING_OFF;
  renderable->mDepth = kLetterboxDepth;
  // Every corner on the first texel: the bars take its colour.
  for (const float top : {0.0f, height - bar}) {
    const float bottom = top + bar;
    renderable->AddQuad(SVtxV12C4T8({0.0f, top, kLetterboxDepth}, {0.0f, 0.0f}, kWhiteWord),
                        SVtxV12C4T8({width, top, kLetterboxDepth}, {0.0f, 0.0f}, kWhiteWord),
                        SVtxV12C4T8({width, bottom, kLetterboxDepth}, {0.0f, 0.0f}, kWhiteWord),
                        SVtxV12C4T8({0.0f, bottom, kLetterboxDepth}, {0.0f, 0.0f}, kWhiteWord));
  }
}

void HUDManager::DrawItemSprings(vix::lev2::Renderer* renderer) const {
  for (const auto& entry : mItemSprings) {
    // One sprite serves all springs of its kind; a kind whose icon failed to load is skipped.
    auto icon = mItemIcons.find(entry.first);
    if (icon == mItemIcons.end() || (*icon).second == nullptr)
      continue;
    const SpringArray& springs = entry.second;
    for (int i = 0; i < springs.size(); ++i)
      (*icon).second->Draw(renderer, springs[i].mPosition.x, springs[i].mPosition.y, kItemIconSize, kItemIconSize,
                           kSpringDepth, vix::lev2::EBLENDING_OFF, vix::TVector4<float>(1, 1, 1, 1));
  }
}
