// The world controller: the level-wide component of the entity named
// "world". So far it carries the switches other components read each frame:
// the conveyor (its velocity in the data, on or off) and whether a cinematic
// runs.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/vixvector.h"
#include "vix/math/vector.h"

namespace tolv {

class WorldControllerData : public vix::rtti::RTTI<WorldControllerData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // The velocity conveyor floors add to grounded characters, as (world x,
  // world z).
  const vix::TVector2<float>& GetConveyorVelocity() const { return mConveyorVelocity; }
  void SetConveyorVelocity(const vix::TVector2<float>& velocity) { mConveyorVelocity = velocity; }

private:
  vix::TVector2<float> mConveyorVelocity;
};

class WorldControllerInst
    : public vix::rtti::RTTI<WorldControllerInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  WorldControllerInst(const WorldControllerData* data, vix::ent::Entity* entity);

  // The world controller receives no events.
  bool Notify(const vix::event::Event*) override { return false; }

  const WorldControllerData* GetWorldControllerData() const { return mData; }

  // The conveyor moves characters: its switch is on and no cinematic runs.
  bool IsConveyorEnabled() const { return mbConveyorEnabled && !mbCinematicRunning; }
  void SetConveyorEnabled(bool enable) { mbConveyorEnabled = enable; }

  // The cinematic state; the cinematic operations drive it.
  bool IsCinematicRunning() const { return mbCinematicRunning; }
  void SetCinematicRunning(bool running) { mbCinematicRunning = running; }

  // Whether the entity is one of the player characters, respectively an
  // enemy. So far a player is told by its archetype alone and no entity
  // counts as an enemy: the state-machine test of both comes with the
  // state-machine controllable.
  bool EntityIsPlayer(const vix::ent::Entity* entity) const;
  bool EntityIsEnemy(const vix::ent::Entity* entity) const;

  // Whether the character in the order slot has a controller; false for a
  // slot at or beyond the number of players.
  bool SlotHasController(int32_t slot) const;

  // The player characters, in the order found at start-up; not owned.
  vix::vector<vix::ent::Entity*> mPlayers;

private:
  const WorldControllerData* mData;
  bool mbConveyorEnabled = true;
  bool mbCinematicRunning = false;
};

} // namespace tolv
