/*
 * Shows script-driven numbers on the HUD, either as a figure beside an icon or as a row of
 * repeated icons. Both widgets update through one shared helper, which moves the spring and
 * re-reads the scene variable; drawing is const and uses whatever the last update stored.
 * Positions are kept in a 640 by 480 virtual space and turned into viewport pixels at each draw.
 * Updating needs only a scene, while drawing also needs that scene not to be a menu.
 */
#include "common/menu/hudcounters.h"

#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "pkg/ent/scene.h"
#include "vix/gfx/renderer/renderer.h"
#include "vix/lev2/gfx/gfxenums.h"
#include "vix/lev2/gfx/gfxtarget.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/stream/input_stream.h"

#include <cstdio>

namespace {

constexpr float kHudVirtualWidth = 640.0f;
constexpr float kHudVirtualHeight = 480.0f;
constexpr float kWidgetDepth = 0.7f;

// The spring's virtual position in pixels of the drawing target's viewport.
vix::TVector2<float> ToViewport(const HudSpring& spring, vix::lev2::Renderer* renderer) {
  const vix::lev2::GfxTarget* target = renderer->GetTarget();
  // On a 1280 by 960 viewport a spring at (320, 240) lands at (640, 480). Only the position is
  // scaled: icon sizes are passed on in viewport pixels as they are.
  return {spring.mPosition.x * float(target->GetVPW()) / kHudVirtualWidth,
          spring.mPosition.y * float(target->GetVPH()) / kHudVirtualHeight};
}

// Advances the icon, then with a scene steps the spring and reads the value.
void UpdateWidget(AnimSprite* icon, HudSpring& spring, vix::PoolString variable, int32_t& value,
                  int32_t& previous) {
  // The icon animates even without a scene, whereas the spring and both values then keep their
  // last state.
  if (icon != nullptr)
    icon->Advance();
  const HUDManager& hud = HUDManager::GetRef();
  if (hud.mpSceneInst == nullptr)
    return;
  spring.Step(hud.GetFrameStep());
  const int32_t fresh = ReadHudVariable(*hud.mpSceneInst, variable);
  // The old value must be saved before it is overwritten, so that the pair spans exactly one
  // update.
  previous = value;
  value = fresh;
}

// The display has a scene that is not a menu scene.
bool WidgetsShown() {
  const HUDManager& hud = HUDManager::GetRef();
  return hud.mpSceneInst != nullptr && !hud.IsMenuScene();
}

} // namespace

int32_t ReadHudVariable(const vix::ent::SceneInst& scene, vix::PoolString name) {
  const vix::PoolString text = scene.GetVariable(name);
  // An unset variable counts as 0, and so does text that does not parse as an integer, so callers
  // cannot tell either from a real 0.
  if (!text.IsSet())
    return 0;
  vix::stream::StringInputStream input{vix::PieceString(text.c_str())};
  vix::reflect::serialize::XMLDeserializer reader(input);
  reader.SetQuiet(true);
  int value = 0;
  return reader.Deserialize(value) ? int32_t(value) : 0;
}

HudCounter::HudCounter(const char* variable, const char* iconpath, const vix::TVector2<float>& start,
                       const vix::TVector2<float>& iconsize)
    : mVariable(vix::AddPooledString(variable)), mSpring(start), mIconSize(iconsize) {
  mpIcon = LoadHudSprite(iconpath);
}

HudCounter::~HudCounter() { delete mpIcon; }

void HudCounter::Update() { UpdateWidget(mpIcon, mSpring, mVariable, miValue, miPrevValue); }

void HudCounter::Draw(vix::lev2::Renderer* renderer) const {
  if (!WidgetsShown())
    return;
  const vix::TVector2<float> at = ToViewport(mSpring, renderer);
  if (mpIcon != nullptr)
    mpIcon->Draw(renderer, at.x, at.y, mIconSize.x, mIconSize.y, kWidgetDepth, vix::lev2::EBLENDING_OFF,
                 vix::TVector4<float>(1, 1, 1, 1));
  // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
  // always hold it.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", int(miValue));
  const vix::TVector2<float> size = MenuManager::MeasureText(text, 1.0f);
  // Each term truncated on its own: the number's bottom on the icon's.
  const float x = float(int32_t(at.x) + int32_t(mIconSize.x));
  // With at.y 100.6, an icon 32.6 high and text 20 high this gives 100 + 32 - 20 = 112, where
  // truncating the sum once would give 113.
  const float y = float(int32_t(at.y) + int32_t(mIconSize.y) - int32_t(size.y));
  const uint32_t red = renderer->GetTarget()->CColor4ToU32(vix::TVector4<float>(1, 0, 0, 1));
  DrawHudText(text, renderer, HUDManager::GetRef().mpFont, x, y, kWidgetDepth, 1.0f, red);
}

HudIconRow::HudIconRow(const char* variable, const char* iconpath, const vix::TVector2<float>& start,
                       const vix::TVector2<float>& iconsize, bool rightwards)
    : mSpring(start), mIconSize(iconsize), mVariable(vix::AddPooledString(variable)), mbRightwards(rightwards) {
  mpIcon = LoadHudSprite(iconpath);
}

HudIconRow::~HudIconRow() { delete mpIcon; }

void HudIconRow::Update() { UpdateWidget(mpIcon, mSpring, mVariable, miValue, miPrevValue); }

void HudIconRow::Draw(vix::lev2::Renderer* renderer) const {
  if (mpIcon == nullptr || !WidgetsShown())
    return;
  const vix::TVector2<float> at = ToViewport(mSpring, renderer);
  const float step = float(int32_t(mIconSize.x));
  const float right = float(renderer->GetTarget()->GetVPW());
  for (int32_t i = 0; i < miValue; ++i) {
    // A leftward row starts one step before the anchor, so with whole-pixel widths the first
    // icon's right edge sits on it: anchor 600 and step 32 give 568, then 536. A zero or negative
    // count never enters the loop.
    const float x = mbRightwards ? at.x + float(i) * step : at.x - float(i + 1) * step;
    // A count from a level script may be any number: the icons past the
    // screen's edge would show nothing and only fill the frame's queue.
    if ((mbRightwards && x >= right) || (!mbRightwards && x + mIconSize.x <= 0.0f))
      break;
    mpIcon->Draw(renderer, x, at.y, mIconSize.x, mIconSize.y, kWidgetDepth, vix::lev2::EBLENDING_OFF,
                 vix::TVector4<float>(1, 1, 1, 1));
  }
}
