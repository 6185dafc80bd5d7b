// The keyboard's pad in a check's hands: given to one character in place of
// the device it had, and the team kept from harm while the check steers it.
#pragma once

#include "common/archetypes/WorldController.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/control/HealthControllable.h"
#include "common/components/control/InputControllable.h"
#include "pkg/ent/entity.h"
#include "vix/lev2/input/input_device.h"

#include <cmath>

namespace datacheck {

// No player character takes damage from here on.
inline void Unhurt(const tolv::WorldControllerInst& world) {
  for (vix::ent::Entity* player : world.GetPlayers())
    if (auto* health = player->GetTypedComponent<tolv::ent::HealthControllableInst>())
      health->SetTakeDamage(false);
}

// A pad of keys handed to the character's input for as long as it lives (at
// the index of the device it replaces); the character has its own device
// back at the end. Nothing polls this pad but the check.
class HeldKeys {
public:
  explicit HeldKeys(vix::ent::Entity* who)
      : mpInput(who->GetTypedComponent<tolv::ent::InputControllableInst>()), mpBefore(mpInput->GetInputDevice()) {
    mKeys.SetIndex(mpBefore != nullptr ? mpBefore->GetIndex() : 0);
    mpInput->SetInputDevice(&mKeys);
  }
  ~HeldKeys() { mpInput->SetInputDevice(mpBefore); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

  void Set(int trigger, int value) { mKeys.RefInputState().SetTrigger(trigger, value); }

  // The stick held toward a direction on the ground (x, z), as the input
  // controllable turns it by the camera's view.
  void StickToward(const tolv::ent::CameraComponentInst& camera, float x, float z) {
    const vix::TVector3<float> d = camera.GetEye() - camera.GetLookat();
    const float t = -std::atan2(d.x, d.z);
    const float c = std::cos(t), s = std::sin(t);
    Set(tolv::ent::InputControllableInst::kTriggerStickX, int(std::lround(127.0f * (x * c + z * s))));
    Set(tolv::ent::InputControllableInst::kTriggerStickY, int(std::lround(127.0f * (-x * s + z * c))));
  }
  void StickLetGo() {
    Set(tolv::ent::InputControllableInst::kTriggerStickX, 0);
    Set(tolv::ent::InputControllableInst::kTriggerStickY, 0);
  }

  // This frame's edges, as a poll makes them.
  void BeginCycle() { mKeys.RefInputState().BeginCycle(); }

private:
  tolv::ent::InputControllableInst* mpInput;
  vix::lev2::CInputDevice* const mpBefore;
  vix::lev2::CInputDeviceDummy mKeys;
};

} // namespace datacheck
