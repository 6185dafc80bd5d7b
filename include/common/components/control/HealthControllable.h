// The health controllable: one entity's health, changed by attack collisions
// and script calls. It tells its own entity of deaths, hurts, heals and the
// health level against its percentage thresholds, knocks the entity back on
// heavy hits and shows the model's damage mesh of the current percentage.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"

namespace tolv::ent {

// Family: the empty name.
class HealthControllableData : public vix::rtti::RTTI<HealthControllableData, vix::ent::ComponentData> {
public:
  // Health percentage to a mesh name that is also a sound name.
  using Thresholds = vix::vixlut<float, vix::PoolString>;

  static void Describe();

  HealthControllableData() : mPercentThresholds(vix::EKEYPOLICY_MULTILUT) {}

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  Thresholds& GetPercentThresholds() { return mPercentThresholds; }
  const Thresholds& GetPercentThresholds() const { return mPercentThresholds; }

  float mfMaximum = 100.0f;
  float mfMinimumChange = 0.0f;
  float mfKnockedbackThresh = 5000.0f;
  float mfKnockedbackBaseDist = 200.0f;

private:
  Thresholds mPercentThresholds;
};

// A Maximum of 0 or less reads every percentage as 0; such an entity gets no
// status events and no mesh update.
class HealthControllableInst
    : public vix::rtti::RTTI<HealthControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();

  // Health 0, then raised to the maximum (events included).
  HealthControllableInst(const HealthControllableData* data, vix::ent::Entity* entity);

  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  // Restore, enable-damage and attack collisions.
  bool Notify(const vix::event::Event* event) override;

  // Script functions.
  void SetHealth(float value);
  float GetHealth() const { return mfHealth; }
  vix::PoolString GetHealthStr() const;
  void ChangeHealth(float delta);
  void SetHealthPercentage(float percent);
  float GetHealthPercentage() const;
  void ChangeHealthPercentage(float percent);
  float GetMaximum() const { return mpData->mfMaximum; }
  vix::PoolString GetMaximumStr() const;
  void RestoreHealth();
  void SetTakeDamage(bool enable) { mbTakeDamage = enable; }
  bool GetTakeDamage() const { return mbTakeDamage; }

  // Shows the mesh of the current percentage; with changed, a change of the
  // shown meshes also plays the mesh's sound (below 100 %), starts the
  // "submesh" scripts and spawns "submesh".
  void UpdateDamageMesh(bool changed);

private:
  // health * 100 / Maximum in extended precision, rounded to float; 0 for a
  // Maximum of 0 or less.
  float Percentage(float health) const;
  bool HasMaximum() const { return mpData->mfMaximum > 0.0f; }
  void Send(const vix::event::Event& event);
  bool AttackCollision(const vix::event::Event* event);

  const HealthControllableData* mpData;
  bool mbTakeDamage = true;
  float mfHealth = 0.0f;
};

} // namespace tolv::ent
