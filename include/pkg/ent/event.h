// The entity package's events, read from data files (as the events that
// state-machine actions carry) and routed by entities.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/object/Event.h"

namespace vix::ent::event {

// Sets a scene variable of the entity's scene.
class SetSceneVariableEvent : public rtti::RTTI<SetSceneVariableEvent, vix::event::Event> {
public:
  static void Describe();

  SetSceneVariableEvent();
  // Pools both texts.
  SetSceneVariableEvent(const char* name, const char* value);

  PoolString GetName() const { return mName; }
  PoolString GetValue() const { return mValue; }
  void SetName(const char* name);
  void SetValue(const char* value);

private:
  PoolString mName;
  PoolString mValue;
};

// Carries an event to the entity's drawables. The carried event belongs to
// the drawable event (it is read as a nested object): it is deleted with it,
// and a clone carries a clone of it.
class DrawableEvent : public rtti::RTTI<DrawableEvent, vix::event::Event> {
public:
  static void Describe();

  explicit DrawableEvent(vix::event::Event* event = nullptr) : mEvent(event) {}
  ~DrawableEvent() override;
  DrawableEvent(const DrawableEvent&) = delete;
  DrawableEvent& operator=(const DrawableEvent&) = delete;

  Object* Clone() const override;

  vix::event::Event* GetEvent() const { return mEvent; }

private:
  vix::event::Event* mEvent;
};

// Enables or disables the mesh of that name in a model drawable.
class MeshEnableEvent : public rtti::RTTI<MeshEnableEvent, vix::event::Event> {
public:
  static void Describe();

  MeshEnableEvent();
  // Pools the name.
  MeshEnableEvent(const char* name, bool enable);

  PoolString GetName() const { return mName; }
  bool IsEnable() const { return mbEnable; }

private:
  PoolString mName;
  bool mbEnable = true;
};

} // namespace vix::ent::event
