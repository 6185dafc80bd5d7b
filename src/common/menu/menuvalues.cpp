/*
 * Holds the editable values shown beside a menu label: a choice from a list and a slider from 0 to
 * 1. The owning item passes input and drawing on to them. A left or right press changes the stored
 * value and then returns the result of Changed, while input that changes nothing returns 0.
 */
#include "common/menu/menuitems.h"
#include "common/menu/menumanager.h"
#include "common/menu/menusprite.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/lev2/input/input_state.h"

#include <algorithm>

namespace tolv {

namespace {

constexpr const char* kBarTexturePath = "data://menuhud/textures/barbg";
constexpr const char* kKnobTexturePath = "data://menuhud/textures/sliderbg";

vix::lev2::CTexture* LoadValueTexture(const char* path) {
  return vix::asset::LoadAsset<vix::lev2::CTexture>(vix::PieceString(path));
}

// Values read the state the page hands down (device 0, where every device
// is merged).
bool ValuePressed(const vix::lev2::InputState& input, int trigger) {
  return input.GetPressed(trigger, vix::lev2::GetTriggerRemapTable());
}

} // namespace

// ---------------------------------------------------------------------------
// Enumerations

MenuEnumValue::MenuEnumValue(Callback callback) : MenuValue(callback), mEntries(vix::EKEYPOLICY_LUT) {}

// The first entry added becomes the current one, so a filled list has a valid choice before
// SetCurrent is called. A key already present is refused and keeps its old text.
bool MenuEnumValue::AddEntry(int32_t key, vix::PoolString text) {
  if (mEntries.find(key) != mEntries.end())
    return false;
  if (mEntries.size() == 0)
    miCurrent = key;
  mEntries.insert(key, text);
  return true;
}

// An unknown key is refused and the present choice stays, which keeps miCurrent pointing at a real
// entry.
bool MenuEnumValue::SetCurrent(int32_t key) {
  if (mEntries.find(key) == mEntries.end())
    return false;
  miCurrent = key;
  return true;
}

// Null when the current key has no entry, as in an empty list; Draw then shows nothing.
const char* MenuEnumValue::GetCurrentText() const {
  auto it = mEntries.find(miCurrent);
  return it != mEntries.end() ? (*it).second.c_str() : nullptr;
}

int32_t MenuEnumValue::HandleInput(const vix::lev2::InputState& input) {
  const int count = mEntries.size();
  if (count == 0)
    return 0;
  // The search works on positions, since keys need not be consecutive. If the current key is not
  // found, stepping starts from position 0.
  int index = 0;
  for (int i = 0; i < count; ++i)
    if (mEntries[i].first == miCurrent)
      index = i;
  // Both directions wrap: with 3 entries, right from position 2 gives 0, and left from 0 gives (0
  // + 3 - 1) % 3 = 2. Adding count before subtracting keeps the remainder from going negative.
  // Select steps forward like right.
  if (ValuePressed(input, EMENUTRIGGER_RIGHT) || ValuePressed(input, EMENUTRIGGER_SELECT))
    index = (index + 1) % count;
  else if (ValuePressed(input, EMENUTRIGGER_LEFT))
    index = (index + count - 1) % count;
  else
    return 0;
  miCurrent = mEntries[index].first;
  return Changed();
}

void MenuEnumValue::Draw(vix::lev2::Renderer* renderer, const vix::TVector2<float>& position, bool selected) {
  const char* text = GetCurrentText();
  if (text == nullptr)
    return;
  MenuManager::DrawText(text, position, 0.4f,
                        selected ? MenuManager::GetSelectedItemColor() : MenuManager::GetItemColor(), 1.0f,
                        renderer);
}

// ---------------------------------------------------------------------------
// Sliders

MenuSliderValue::MenuSliderValue(Callback callback, float value, float step)
    : MenuValue(callback), mfValue(value), mfStep(step), mpBarTexture(LoadValueTexture(kBarTexturePath)),
      mpKnobTexture(LoadValueTexture(kKnobTexturePath)) {}

// Each step is clamped, so 0.95 with a step of 0.1 ends at 1.0. A press at either end leaves the
// value alone but still goes through Changed.
int32_t MenuSliderValue::HandleInput(const vix::lev2::InputState& input) {
  if (ValuePressed(input, EMENUTRIGGER_RIGHT))
    mfValue = std::min(mfValue + mfStep, 1.0f);
  else if (ValuePressed(input, EMENUTRIGGER_LEFT))
    mfValue = std::max(mfValue - mfStep, 0.0f);
  else
    return 0;
  return Changed();
}

void MenuSliderValue::Draw(vix::lev2::Renderer* renderer, const vix::TVector2<float>& position, bool) {
  DrawMenuQuad(position.x, position.y, 100.0f, 10.0f, 0.4f, mpBarTexture, renderer);
  // The knob's left edge follows the value along the 100-pixel bar: 0.5 puts it 50 pixels in, and
  // 1.0 puts it just past the bar's end. Starting 5 pixels higher centres its height of 20 on the
  // bar's 10.
  DrawMenuQuad(position.x + mfValue * 100.0f, position.y - 5.0f, 5.0f, 20.0f, 0.39f, mpKnobTexture, renderer);
}

} // namespace tolv
