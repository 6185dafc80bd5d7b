// The particle controllable: a table of named particle items, each of which
// builds one particle system for the entity when it is composed; the systems
// advance once per frame while the component is enabled.
#pragma once

#include "pkg/ent/component.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"

namespace vix::event {
class Event;
}

namespace tolv::ent {

class TolvParticleSystem;

// The description of one particle effect; only its subclasses are made by
// name.
class ParticleItemBase : public vix::rtti::RTTI<ParticleItemBase, vix::Object, vix::rtti::AbstractPolicy> {
public:
  // The system this item runs on the entity, owned by the caller; null here.
  virtual TolvParticleSystem* CreateSystem(vix::ent::Entity* entity) const;
};

// One running particle effect of an entity.
class TolvParticleSystem : public vix::rtti::RTTI<TolvParticleSystem, vix::Object, vix::rtti::AbstractPolicy> {
public:
  virtual void Reset() {}
  virtual void Update(float) {}
  // Asks the processor for the blocks the next Update reads beyond the
  // system's first lines; a hint, empty here.
  virtual void FetchAhead() const {}

  float GetTime() const { return mfTime; }

protected:
  float mfTime = 0.0f; // seconds since the system started or was last reset
  uint32_t muReserved = 0;
};

class ParticleControllableData : public vix::rtti::RTTI<ParticleControllableData, vix::ent::ComponentData> {
public:
  using SystemTable = vix::vixlut<vix::PoolString, ParticleItemBase*>;

  static void Describe();
  ParticleControllableData();
  // The items belong to the data.
  ~ParticleControllableData() override;
  ParticleControllableData(const ParticleControllableData&) = delete;
  ParticleControllableData& operator=(const ParticleControllableData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  const SystemTable& GetSystems() const { return mSystems; }
  // Adds an item the data then owns; false (and the item deleted) when the
  // name is taken.
  bool AddItem(const vix::PoolString& name, ParticleItemBase* item);
  bool IsDefaultEnable() const { return mbDefaultEnable; }
  void SetDefaultEnable(bool enable) { mbDefaultEnable = enable; }

private:
  SystemTable mSystems;
  bool mbDefaultEnable = true;
};

class ParticleControllableInst
    : public vix::rtti::RTTI<ParticleControllableInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  static void Describe();
  // Builds one system per item that makes one, in table order.
  ParticleControllableInst(const ParticleControllableData* data, vix::ent::Entity* entity);
  // The systems (and with them their drawables) belong to the instance.
  ~ParticleControllableInst() override;
  ParticleControllableInst(const ParticleControllableInst&) = delete;
  ParticleControllableInst& operator=(const ParticleControllableInst&) = delete;

  void DoUpdate(vix::ent::SceneInst* scene) override;
  // Start and stop particle events switch every system of the entity.
  bool Notify(const vix::event::Event* event) override;

  // Every system back to time 0 with no live particle.
  void ResetSystems();

  bool IsEnabled() const { return mbEnabled; }
  void SetEnable(bool enable) { mbEnabled = enable; }

  const vix::vector<TolvParticleSystem*>& GetSystems() const { return mSystems; }

protected:
  // Stage 0: the list of systems; stage 1: the systems' first lines; stage
  // 2: each system's own blocks (TolvParticleSystem::FetchAhead).
  void DoFetchAhead(int stage) const override;

private:
  // The systems fetched ahead.
  static constexpr size_t kFetchSystems = 4;
  static constexpr size_t kSystemHead = 256;

  [[maybe_unused]] const ParticleControllableData* mpData;
  bool mbEnabled;
  vix::vector<TolvParticleSystem*> mSystems;
};

} // namespace tolv::ent
