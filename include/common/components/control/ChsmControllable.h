// The state-machine controllable: one hierarchical state machine per entity.
// The data names the machine asset; the runtime holds the entity's instance
// of it, restarts it at scene start, runs its queued actions and ticks it
// once per frame, hands it the entity's events and sets its triggers.
#pragma once

#include "pkg/chsm/asset.h"
#include "pkg/chsm/machine.h"
#include "pkg/chsm/trigger.h"
#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"

namespace tolv::ent {

// Family "chsm". Property "ComponentAsset": the machine asset.
class ChsmControllableData : public vix::rtti::RTTI<ChsmControllableData, vix::ent::ComponentData> {
public:
  static void Describe();
  ChsmControllableData() = default;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  vix::chsm::ComponentAsset* GetComponentAsset() const { return mpAsset; }
  void SetComponentAsset(vix::chsm::ComponentAsset* asset) { mpAsset = asset; }

private:
  vix::chsm::ComponentAsset* mpAsset = nullptr;
};

class ChsmControllableInst
    : public vix::rtti::RTTI<ChsmControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();
  ChsmControllableInst(const ChsmControllableData* data, vix::ent::Entity* entity);
  ~ChsmControllableInst() override;
  ChsmControllableInst(const ChsmControllableInst&) = delete;
  ChsmControllableInst& operator=(const ChsmControllableInst&) = delete;

  // Takes the asset's root as the machine and makes this entity's instance
  // of it, when the asset is set and its root is a machine; false otherwise
  // (the component then stays unbound). Done once, at entity link.
  bool BindMachine();

  // True (kept out of the "chsm" update list) when no machine is bound and
  // the data's asset has none to bind: its update would do nothing.
  bool DoNotify(vix::ent::SceneInst* scene) override;
  void DoUpdate(vix::ent::SceneInst* scene) override;
  void DoStart(vix::ent::SceneInst* scene, const vix::TMatrix4<float>& start) override;
  void DoStop(vix::ent::SceneInst* scene) override;
  bool Notify(const vix::event::Event* event) override;

  // Script functions.
  vix::chsm::Trigger* FindTrigger(vix::PoolString path);
  bool IsTriggerActive(const vix::chsm::Trigger* trigger) const;
  void TriggerActivate(vix::chsm::Trigger* trigger);
  void TriggerDeactivate(vix::chsm::Trigger* trigger);

  // For other components: no message without a machine.
  vix::chsm::Trigger* FindTriggerQuiet(vix::PoolString path) const;
  void RestartMachine();

  // The per-frame work of DoUpdate.
  void Advance();

  const vix::chsm::Machine* GetMachine() const { return mpMachine; }
  vix::chsm::ComponentInstance* GetInstance() const { return mpInstance; }

protected:
  // Stage 0: the machine's instance; stage 1: its data block.
  void DoFetchAhead(int stage) const override;

private:
  vix::chsm::Machine* RootMachine() const;
  void DeactivateTree(const vix::chsm::Trigger* trigger);

  const ChsmControllableData* mpData;
  const vix::chsm::Machine* mpMachine = nullptr;
  vix::chsm::ComponentInstance* mpInstance = nullptr;
};

} // namespace tolv::ent
