// The kinds of menu items and the two kinds of values: what each does when it
// is the selected item and gets input, and what it adds to the base drawing.
#pragma once

#include "common/menu/menu.h"

#include "vix/kernel/fixedlut.h"

#include <cstdint>

namespace tolv {

class CallbackMenuItem : public MenuItem {
public:
  using Callback = void (*)(CallbackMenuItem* item);

  CallbackMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
                   const vix::TVector2<float>& position, const vix::TVector2<float>& size, Callback callback);

  // Select: the select sound, then the callback.
  void HandleInput(const vix::lev2::InputState& input) override;

  Callback mpCallback;
  void* mpUserData = nullptr;
};

// Pushes the page named by its target.
class PushMenuItem : public CallbackMenuItem {
public:
  PushMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
               const vix::TVector2<float>& position, const vix::TVector2<float>& size, vix::PoolString target);

  vix::PoolString mTarget;
};

// Pops the top page.
class PopMenuItem : public CallbackMenuItem {
public:
  PopMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
              const vix::TVector2<float>& position, const vix::TVector2<float>& size);
};

void PushMenuCallback(CallbackMenuItem* item);
void PopMenuCallback(CallbackMenuItem* item);

// One of the three save profiles: start or continue, level select, delete.
class ProfileMenuItem : public MenuItem {
public:
  ProfileMenuItem(Menu* menu, vix::PoolString name, const vix::TVector2<float>& position,
                  const vix::TVector2<float>& size, int32_t index);

  void HandleInput(const vix::lev2::InputState& input) override;
  void Draw(vix::lev2::Renderer* renderer) override;

  void StartGame();
  void ShowLevelSelect();
  void DeleteProfile();

  int32_t miProfileIndex;
};

// One world of the level select.
class LevelSelectMenuItem : public MenuItem {
public:
  LevelSelectMenuItem(Menu* menu, vix::PoolString name, const vix::TVector2<float>& position,
                      const vix::TVector2<float>& size, int32_t index);

  void HandleInput(const vix::lev2::InputState& input) override;
  void Draw(vix::lev2::Renderer* renderer) override;

  // The world is one of the seven and the current profile has reached it,
  // or has beaten the game.
  bool IsUnlocked() const;

  int32_t miWorldIndex;
};

// Carries a value that gets the input and draws beside the label.
class ValueMenuItem : public MenuItem {
public:
  ValueMenuItem(Menu* menu, vix::PoolString name, vix::PoolString text, int32_t halign, int32_t valign,
                const vix::TVector2<float>& position, const vix::TVector2<float>& size, MenuValue* value);
  ~ValueMenuItem() override;

  void HandleInput(const vix::lev2::InputState& input) override;
  void Draw(vix::lev2::Renderer* renderer) override;

  MenuValue* mpValue;
};

// A choice among texts, in key order, wrapping at both ends.
class MenuEnumValue : public MenuValue {
public:
  static constexpr int kMaxEntries = 32;

  explicit MenuEnumValue(Callback callback);

  int32_t HandleInput(const vix::lev2::InputState& input) override;
  void Draw(vix::lev2::Renderer* renderer, const vix::TVector2<float>& position, bool selected) override;

  // False for a key already present; the first key added becomes current.
  bool AddEntry(int32_t key, vix::PoolString text);
  bool SetCurrent(int32_t key);
  // The current entry's text, or null.
  const char* GetCurrentText() const;

  vix::fixedlut<int32_t, vix::PoolString, kMaxEntries> mEntries;
  int32_t miCurrent = -1;
};

// A fraction from 0 to 1, moved by a step and held at both ends.
class MenuSliderValue : public MenuValue {
public:
  MenuSliderValue(Callback callback, float value, float step);

  int32_t HandleInput(const vix::lev2::InputState& input) override;
  void Draw(vix::lev2::Renderer* renderer, const vix::TVector2<float>& position, bool selected) override;

  float mfValue;
  float mfStep;
  vix::lev2::CTexture* mpBarTexture;
  vix::lev2::CTexture* mpKnobTexture;
};

} // namespace tolv
