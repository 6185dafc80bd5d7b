#include "common/menu/levelend.h"

#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/application/app_context.h"
#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/Localization/LocalizationManager.h"

#include <algorithm>
#include <cstdio>

namespace {

using vix::lev2::SVtxV12C4T8;

constexpr float kEndTextDepth = 0.7f;
constexpr float kEndPanelDepth = 0.75f;
constexpr float kEndSeparatorDepth = 0.78f;
constexpr float kEndBackgroundDepth = 0.8f;
constexpr uint32_t kEndWhite = 0xFFFFFFFFu;
// The best results' colour: an opaque gold, set apart from this run's white
// figures. The screen was first made with the word 0x0FFFFFFF, which on the
// device (0xAARRGGBB) is white at an alpha of 15 in 255: unreadable.
const vix::TVector4<float> kEndBestColor(1.0f, 0.85f, 0.3f, 1.0f);

// The title and header panels' part of the atlas, and the rows'.
constexpr float kEndHeaderUV[4] = {0.08984f, 0.72f, 0.898f, 0.976f};
constexpr float kEndRowUV[4] = {0.08f, 0.72f, 0.902f, 0.976f};
constexpr float kEndFooterUV[4] = {0.205f, 0.43f, 0.77f, 0.703f};

// One panel: the atlas from (x0, y0) to (x1, y1) with the top-left and
// bottom-right texture coordinates, blended with alpha.
void DrawPanel(vix::lev2::Renderer* renderer, vix::lev2::CTexture* atlas, float x0, float y0, float x1, float y1,
               const float (&uv)[4]) {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = atlas;
  renderable->meBlendingMode = vix::lev2::EBLENDING_ALPHA;
  renderable->mDepth = kEndPanelDepth;
  renderable->AddQuad(SVtxV12C4T8({x0, y0, kEndPanelDepth}, {uv[0], uv[1]}, kEndWhite),
                      SVtxV12C4T8({x1, y0, kEndPanelDepth}, {uv[2], uv[1]}, kEndWhite),
                      SVtxV12C4T8({x1, y1, kEndPanelDepth}, {uv[2], uv[3]}, kEndWhite),
                      SVtxV12C4T8({x0, y1, kEndPanelDepth}, {uv[0], uv[3]}, kEndWhite));
}

// The atlas's separator strip, turned a quarter, from (x0, y0) to (x1, y1).
void AddSeparator(vix::lev2::CGlyphsRenderable* renderable, float x0, float y0, float x1, float y1) {
  renderable->AddQuad(SVtxV12C4T8({x0, y0, kEndSeparatorDepth}, {0.746f, 0.298f}, kEndWhite),
                      SVtxV12C4T8({x1, y0, kEndSeparatorDepth}, {0.746f, 0.39f}, kEndWhite),
                      SVtxV12C4T8({x1, y1, kEndSeparatorDepth}, {0.222f, 0.39f}, kEndWhite),
                      SVtxV12C4T8({x0, y1, kEndSeparatorDepth}, {0.222f, 0.298f}, kEndWhite));
}

} // namespace

LevelEndScreen& LevelEndScreen::GetRef() {
  static LevelEndScreen sScreen;
  return sScreen;
}

void LevelEndScreen::Init() {
  mpFont = vix::asset::LoadAsset<vix::TFont<vix::lev2::CTexture>>(
      vix::PieceString("data://fonts/demonnight/demon_night"));
  // Without its font the screen writes in the menus' (their other font
  // stands in for a missing one), which also measures its texts.
  if (mpFont == nullptr)
    mpFont = MenuManager::GetDecorativeFont();
  delete mpBackground;
  delete mpSkullIcon;
  delete mpSalvageIcon;
  mpBackground = LoadHudSprite("data://menuhud/textures/level_end_bg");
  mpSkullIcon = LoadHudSprite("data://menuhud/textures/skull_icon");
  mpSalvageIcon = LoadHudSprite("data://menuhud/textures/salvage_icon");
  mpElementsTexture =
      vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString("data://menuhud/textures/level_end_elements01"));
}

void LevelEndScreen::Show(int32_t world, DoneCallback callback) {
  mbActive = true;
  miWorld = world;
  mpDoneCallback = callback;
}

void LevelEndScreen::Update() {
  if (!mbActive)
    return;
  for (AnimSprite* sprite : {mpBackground, mpSkullIcon, mpSalvageIcon})
    if (sprite != nullptr)
      sprite->Advance();
  if (!MenuInputPressed(EMENUTRIGGER_SELECT))
    return;
  mbActive = false;
  if (mpDoneCallback != nullptr)
    mpDoneCallback();
}

void LevelEndScreen::Draw(vix::lev2::Renderer* renderer) const {
  if (!mbActive)
    return;
  const vix::lev2::GfxTarget* target = renderer->GetTarget();
  const float width = float(target->GetVPW());
  const float height = float(target->GetVPH());
  const float cx = width / 2.0f;
  const float cy = height / 2.0f;

  int32_t skulls = 0, maxskulls = 0, salvage = 0, maxsalvage = 0;
  auto* app = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  if (app != nullptr) {
    const tolv::TolvGameProfile& profile = app->GetProfile(unsigned(app->GetCurrentProfile()));
    skulls = profile.LastWorldSkulls;
    maxskulls = profile.LastWorldMaxSkulls;
    salvage = profile.LastWorldSalvage;
    maxsalvage = profile.LastWorldMaxSalvage;
  }

  // 1. The title.
  const char* title = vix::GetTranslatedString(2);
  const vix::TVector2<float> t = MenuManager::MeasureText(title, 1.0f);
  const float h = t.y;
  DrawHudText(title, renderer, mpFont, cx - t.x / 2.0f, cy - 165.0f - h / 2.0f, kEndTextDepth, 1.0f, kEndWhite);
  DrawPanel(renderer, mpElementsTexture, cx - (t.x / 2.0f + 10.0f), cy - 195.0f, cx + t.x / 2.0f + 10.0f,
            cy - 135.0f, kEndHeaderUV);

  // 2. The column headers; the panels are as wide as the wider one.
  const char* left = vix::GetTranslatedString(3);
  const char* right = vix::GetTranslatedString(4);
  const float w3 = MenuManager::MeasureText(left, 1.0f).x;
  const float w4 = MenuManager::MeasureText(right, 1.0f).x;
  const float M = std::max(w3, w4);
  DrawHudText(left, renderer, mpFont, cx - 40.0f - w3, cy - 75.0f - h / 2.0f, kEndTextDepth, 1.0f, kEndWhite);
  DrawHudText(right, renderer, mpFont, cx + 40.0f, cy - 75.0f - h / 2.0f, kEndTextDepth, 1.0f, kEndWhite);
  const float xL = cx - 40.0f - w3 / 2.0f;
  const float xR = cx + 40.0f + w4 / 2.0f;
  DrawPanel(renderer, mpElementsTexture, cx - (M + 50.0f), cy - 105.0f, cx + M + 50.0f, cy - 45.0f, kEndHeaderUV);

  char text[32];
  // 3. Skulls, centred on the columns. Each panel is queued after what it
  // holds, as the title's and the headers' are: the renderer draws its queue
  // from the last renderable to the first, and a row's panel queued first
  // was drawn over its figures and icon, dimming them.
  if (mpSkullIcon != nullptr)
    mpSkullIcon->Draw(renderer, cx - 25.0f, cy - 25.0f, 50.0f, 50.0f, kEndTextDepth, vix::lev2::EBLENDING_OFF,
                      vix::TVector4<float>(1, 1, 1, 1));
  std::snprintf(text, sizeof(text), "%d/15", int(skulls));
  DrawHudText(text, renderer, mpFont, xL - MenuManager::MeasureText(text, 1.0f).x / 2.0f, cy - h / 2.0f,
              kEndTextDepth, 1.0f, kEndWhite);
  const uint32_t best = renderer->GetTarget()->CColor4ToU32(kEndBestColor);
  std::snprintf(text, sizeof(text), "%d/15", int(maxskulls));
  DrawHudText(text, renderer, mpFont, xR - MenuManager::MeasureText(text, 1.0f).x / 2.0f, cy - h / 2.0f,
              kEndTextDepth, 1.0f, best);
  DrawPanel(renderer, mpElementsTexture, cx - (M + 50.0f), cy - 30.0f, cx + M + 50.0f, cy + 30.0f, kEndRowUV);

  // 4. Salvage, ending on the columns.
  if (mpSalvageIcon != nullptr)
    mpSalvageIcon->Draw(renderer, cx - 25.0f, cy + 50.0f, 50.0f, 50.0f, kEndTextDepth, vix::lev2::EBLENDING_OFF,
                        vix::TVector4<float>(1, 1, 1, 1));
  std::snprintf(text, sizeof(text), "%d", int(salvage));
  DrawHudText(text, renderer, mpFont, xL - MenuManager::MeasureText(text, 1.0f).x, cy + 75.0f - h / 2.0f,
              kEndTextDepth, 1.0f, kEndWhite);
  std::snprintf(text, sizeof(text), "%d", int(maxsalvage));
  DrawHudText(text, renderer, mpFont, xR - MenuManager::MeasureText(text, 1.0f).x, cy + 75.0f - h / 2.0f,
              kEndTextDepth, 1.0f, best);
  DrawPanel(renderer, mpElementsTexture, cx - (M + 50.0f), cy + 45.0f, cx + M + 50.0f, cy + 105.0f, kEndRowUV);

  // 5. The footer.
  const char* footer = vix::GetTranslatedString(5);
  const float w5 = MenuManager::MeasureText(footer, 1.0f).x;
  DrawHudText(footer, renderer, mpFont, cx - w5 / 2.0f, cy + 150.0f - h / 2.0f, kEndTextDepth, 1.0f, kEndWhite);
  DrawPanel(renderer, mpElementsTexture, cx - 175.0f, cy + 120.0f, cx + 175.0f, cy + 180.0f, kEndFooterUV);

  // 6. The two separators in one renderable.
  vix::lev2::CGlyphsRenderable* separators = renderer->QueueGlyphsRenderable();
  separators->mpTexture = mpElementsTexture;
  separators->meBlendingMode = vix::lev2::EBLENDING_OFF;
  separators->mDepth = kEndSeparatorDepth;
  AddSeparator(separators, cx - 100.0f, cy - 165.0f, cx - 75.0f, cy + 90.0f);
  AddSeparator(separators, cx + 75.0f, cy - 165.0f, cx + 100.0f, cy + 90.0f);

  // 7. The background over the whole viewport.
  if (mpBackground != nullptr)
    mpBackground->Draw(renderer, 0.0f, 0.0f, width, height, kEndBackgroundDepth, vix::lev2::EBLENDING_OFF,
                       vix::TVector4<float>(1, 1, 1, 1));
}
