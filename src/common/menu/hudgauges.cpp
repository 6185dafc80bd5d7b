/*
 * Draws the players' round life bars and the boss's health bar from textured quads. A life bar
 * looks everything up afresh at each draw, going from its slot to a character and from there to
 * the player's health, and darkens the used-up part with subtractive masks over four quarters;
 * only its blink and frame animation are stepped beforehand. The boss bar instead caches a
 * fraction and a visibility flag in its update, and its draw relies on them. Both draw nothing
 * without a scene.
 */
#include "common/menu/hudgauges.h"

#include "common/application/tolvapplication.h"
#include "common/archetypes/WorldController.h"
#include "common/components/control/HealthControllable.h"
#include "common/menu/hud.h"
#include "common/menu/hudcounters.h"
#include "common/menu/menusprite.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/application/app_context.h"
#include "vix/asset/Asset.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/format.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/lev2/gfx/texture.h"

#include <cmath>

namespace {

using vix::lev2::SVtxV12C4T8;

constexpr uint32_t kGaugeWhite = 0xffffffffu;
constexpr const char* kFramePaths[] = {
    "data://menuhud/textures/grix_lifebar", "data://menuhud/textures/kesh_lifebar",
    "data://menuhud/textures/tobble_lifebar", "data://menuhud/textures/quorr_lifebar"};

// Portrait index, offset factor and size factor of a character (0 Grix,
// 1 Tobble, 2 Quorr, 3 Kesh).
struct PortraitPlace {
  int32_t portrait;
  float offset;
  float size;
};
// Indexed by character, not by slot. Offset and size are fractions of the bar: for character 1 on
// a bar 100 wide the portrait starts at 12.5 and is 75 wide, which leaves 12.5 on the far side.
constexpr PortraitPlace kPortraitPlaces[] = {{0, 0.175f, 0.65f}, {2, 0.125f, 0.75f}, {3, 0.175f, 0.65f},
                                             {1, 0.15f, 0.65f}};

vix::lev2::CTexture* DeclareTexture(const char* path) {
  return vix::asset::DeclareAsset<vix::lev2::CTexture>(vix::PieceString(path));
}

vix::lev2::CTexture* LoadTexture(const char* path) {
  return vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(path));
}

// One quad at the depth with white vertices; corners top-left, top-right,
// bottom-right, bottom-left, each with its texture coordinate.
struct Corner {
  float x, y, u, v;
};
void AddGaugeQuad(vix::lev2::CGlyphsRenderable* renderable, const Corner (&c)[4], float depth) {
  renderable->AddQuad(SVtxV12C4T8({c[0].x, c[0].y, depth}, {c[0].u, c[0].v}, kGaugeWhite),
                      SVtxV12C4T8({c[1].x, c[1].y, depth}, {c[1].u, c[1].v}, kGaugeWhite),
                      SVtxV12C4T8({c[2].x, c[2].y, depth}, {c[2].u, c[2].v}, kGaugeWhite),
                      SVtxV12C4T8({c[3].x, c[3].y, depth}, {c[3].u, c[3].v}, kGaugeWhite));
}

// The renderable comes back already queued but without geometry, so the caller still has to add
// its quads.
vix::lev2::CGlyphsRenderable* QueueQuad(vix::lev2::Renderer* renderer, vix::lev2::CTexture* texture,
                                        int32_t blending, float depth) {
  vix::lev2::CGlyphsRenderable* renderable = renderer->QueueGlyphsRenderable();
  renderable->mpTexture = texture;
  renderable->meBlendingMode = blending;
  renderable->mDepth = depth;
  return renderable;
}

// The whole texture from (x0, y0) to (x1, y1), unblended.
void DrawBarQuad(vix::lev2::Renderer* renderer, vix::lev2::CTexture* texture, float x0, float y0, float x1, float y1,
                 float depth) {
  AddGaugeQuad(QueueQuad(renderer, texture, vix::lev2::EBLENDING_OFF, depth),
               {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}}, depth);
}

// The mask of a partly full quarter, r points into it.
int32_t PartialMask(float r) { return 7 - int32_t(std::trunc(r)) / 3; }

} // namespace

HudLifeBar::HudLifeBar(int32_t slot, const vix::TVector2<float>& position, const vix::TVector2<float>& size)
    : mPosition(position), mSize(size), miSlot(slot) {
  // The check keeps the index inside the four paths; another slot loads no frame, and drawing and
  // stepping both test for that.
  if (slot >= 0 && slot < 4)
    mpFrame = LoadHudSprite(kFramePaths[slot]);
  mpDangerTexture = DeclareTexture("data://menuhud/textures/lifebar_danger");
  for (int k = 1; k <= kNumMasks; ++k) {
    char path[64];
    // File numbers start at 1 but list positions at 0, so mask 0 is lifealpha01 and mask 7 is
    // lifealpha08.
    std::snprintf(path, sizeof(path), "data://menuhud/textures/lifealpha0%d", k);
    mQuarterMasks.push_back(DeclareTexture(path));
  }
}

HudLifeBar::~HudLifeBar() { delete mpFrame; }

void HudLifeBar::StepBlink(float dt) {
  if (mpFrame != nullptr)
    mpFrame->Advance();
  mfBlinkTime -= dt;
  if (mfBlinkTime <= 0.0f) {
    // Adding the period rather than resetting to it carries the overshoot into the next interval,
    // so the blink rate does not drift with the frame time. One call flips the state at most once,
    // even after a long frame.
    mfBlinkTime += kBlinkPeriod;
    mbBlink = !mbBlink;
  }
}

// Splits a percentage into one mask index per quarter, where 7 stands for a used-up quarter and a
// negative index for one that needs no mask. The quarters empty in order from out[0]. For 60 the
// first is 7, the second has 10 points left and gets 7 - 10 / 3 = 4 in whole numbers, and the last
// two are -1.
void HudLifeBar::QuarterMasks(float p, int32_t (&out)[4]) {
  if (p > 75.0f) {
    out[0] = PartialMask(p - 75.0f);
    out[1] = out[2] = out[3] = -1;
  } else if (p > 50.0f) {
    out[0] = 7;
    // At exactly 75 this branch is taken with 25 points left: 7 - 25 / 3 = -1, so the full quarter
    // is left unmasked. Anything from 24 points up is treated the same way.
    out[1] = PartialMask(p - 50.0f);
    out[2] = out[3] = -1;
  } else if (p > 25.0f) {
    out[0] = out[1] = 7;
    out[2] = PartialMask(p - 25.0f);
    out[3] = -1;
  } else {
    out[0] = out[1] = out[2] = 7;
    // At zero or below the last quarter is used up as well, so all four get mask 7.
    out[3] = p > 0.0f ? PartialMask(p) : 7;
  }
}

void HudLifeBar::Draw(vix::lev2::Renderer* renderer) const {
  const HUDManager& hud = HUDManager::GetRef();
  if (hud.mpSceneInst == nullptr)
    return;
  auto* world = hud.mpSceneInst->FindTypedEntityComponent<tolv::WorldControllerInst>("world");
  // A slot with no matching entry in the world's player list draws nothing at all, not even an
  // empty frame.
  if (world == nullptr || miSlot < 0 || miSlot >= int32_t(world->GetPlayers().size()))
    return;

  const vix::lev2::GfxTarget* target = renderer->GetTarget();
  const float X = mPosition.x * float(target->GetVPW()) / 640.0f;
  // The bar hangs from the viewport's bottom edge with a 20 pixel gap: a height of 480 and a bar
  // 64 high give 396.
  const float Y = float(target->GetVPH()) - mSize.y - 20.0f;
  const float w = mSize.x;
  const float h = mSize.y;

  auto* app = dynamic_cast<tolv::TolvApplication*>(vix::AppContextStack::GetRef().GetCurrentApplication());
  // From here two indices are in play: miSlot picks the controller and the entry in the player
  // order, while c picks the portrait and the player entity. Without the expected application, or
  // with a slot past the order's end, c is -1 and the checks below skip both lookups.
  const int32_t c = app != nullptr && miSlot < int32_t(app->mPlayerOrder.size()) ? app->mPlayerOrder[miSlot] : -1;
  const PortraitPlace* place = c >= 0 && c < 4 ? &kPortraitPlaces[c] : nullptr;

  // Stays 0 when the player or the health component is missing, so such a bar looks the same as
  // that of a dead player: grey and fully masked.
  float p = 0.0f;
  if (c >= 0 && c < int32_t(world->GetPlayers().size()) && world->GetPlayers()[c] != nullptr) {
    const auto* health = world->GetPlayers()[c]->GetTypedComponent<tolv::ent::HealthControllableInst>();
    if (health != nullptr)
      p = health->GetHealthPercentage();
  }
  // Health is tested before the controller, so a player at zero gets the darkest grey whether or
  // not a controller is attached.
  const vix::TVector4<float> color = p <= 0.0f                         ? vix::TVector4<float>(0.4f, 0.4f, 0.4f, 1)
                                     : world->SlotHasController(miSlot) ? vix::TVector4<float>(1, 1, 1, 1)
                                                                        : vix::TVector4<float>(0.6f, 0.6f, 0.6f, 1);

  if (place != nullptr && place->portrait < int32_t(hud.mPortraits.size()) &&
      hud.mPortraits[place->portrait] != nullptr)
    hud.mPortraits[place->portrait]->Draw(renderer, X + w * place->offset, Y + h * place->offset, w * place->size,
                                          h * place->size, 0.65f, vix::lev2::EBLENDING_OFF, color);

  // A full bar needs no masks. The test also keeps the points passed on for the first quarter
  // below 25.
  if (p < 100.0f) {
    int32_t masks[4];
    QuarterMasks(p, masks);
    const float mx = X + w / 2.0f;
    const float my = Y + h / 2.0f;
    // The mask turns a quarter clockwise from one quarter to the next.
    const Corner quarters[4][4] = {
        {{mx, Y, 0, 0}, {X + w, Y, 1, 0}, {X + w, my, 1, 1}, {mx, my, 0, 1}},
        {{mx, my, 0, 1}, {X + w, my, 0, 0}, {X + w, Y + h, 1, 0}, {mx, Y + h, 1, 1}},
        {{X, my, 1, 1}, {mx, my, 0, 1}, {mx, Y + h, 0, 0}, {X, Y + h, 1, 0}},
        {{X, Y, 1, 0}, {mx, Y, 1, 1}, {mx, my, 0, 1}, {X, my, 0, 0}}};
    for (int q = 0; q < 4; ++q) {
      if (masks[q] < 0)
        continue;
      vix::lev2::CTexture* mask = masks[q] < int32_t(mQuarterMasks.size()) ? mQuarterMasks[masks[q]] : nullptr;
      AddGaugeQuad(QueueQuad(renderer, mask, vix::lev2::EBLENDING_SUBTRACTIVE, 0.8f), quarters[q], 0.8f);
    }
    // The warning covers the whole bar, and only in the last quarter of life; at zero it stops and
    // the masks alone remain.
    if (p > 0.0f && p <= 25.0f && mbBlink)
      DrawBarQuad(renderer, mpDangerTexture, X, Y, X + w, Y + h, 0.7f);
  }

  if (mpFrame != nullptr)
    mpFrame->Draw(renderer, X, Y, w, h, 0.85f, vix::lev2::EBLENDING_ALPHA, color);
}

HudBossHealth::HudBossHealth()
    : mpBarTexture(LoadTexture("data://menuhud/textures/bosshealthbar02")),
      mpBackTexture(LoadTexture("data://menuhud/textures/bosshealthbg")),
      mpFillTexture(LoadTexture("data://menuhud/textures/bosshealthfg")) {}

void HudBossHealth::Update() {
  const vix::ent::SceneInst* scene = HUDManager::GetRef().mpSceneInst;
  if (scene == nullptr)
    return;
  const int32_t health = ReadHudVariable(*scene, vix::AddPooledLiteral("bosshealth"));
  const int32_t maximum = ReadHudVariable(*scene, vix::AddPooledLiteral("bossmaxhealth"));
  // The test avoids dividing by zero when the maximum is unset or unreadable, both of which read
  // as 0. A maximum that is not positive also hides the bar.
  mfFraction = maximum != 0 ? float(health) / float(maximum) : 0.0f;
  mbVisible = maximum > 0;
}

void HudBossHealth::Draw(vix::lev2::Renderer* renderer) const {
  if (!mbVisible || HUDManager::GetRef().mpSceneInst == nullptr)
    return;
  const float cx = float(renderer->GetTarget()->GetVPW()) / 2.0f;
  DrawBarQuad(renderer, mpBarTexture, cx - 179.2f, 16.0f, cx + 179.2f, 105.6f, 0.8f);
  DrawBarQuad(renderer, mpBackTexture, cx - 74.2f, 50.6f, cx + 106.4f, 74.0f, 0.7f);
  // The left edge is fixed and the right one moves: a fraction of 1 ends at cx + 106.4, the back's
  // own right edge, and 0.5 ends at cx + 16.1. The whole texture is squeezed into that width
  // rather than cut off. The depth differs slightly from the back's because the two quads overlap.
  DrawBarQuad(renderer, mpFillTexture, cx - 74.2f, 50.6f, cx - 74.2f + mfFraction * 180.6f, 74.0f, 0.69f);
}
