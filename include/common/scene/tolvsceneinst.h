// The game's running scene: a scene instance that knows the path it was
// started from, the path to go to next and whether it should end, and that
// updates the component families once per frame in the game's fixed order.
#pragma once

#include "common/components/camera/CameraComponent.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/string_pool.h"

namespace tolv {

class TolvSceneInst : public vix::rtti::RTTI<TolvSceneInst, vix::ent::SceneInst, vix::rtti::AbstractPolicy> {
public:
  using ComponentList = vix::ent::SceneInst::ComponentList;
  // A family's list of the world camera's frame.
  using SubsetList = ent::CameraComponentInst::ComponentList;
  // The frame clock in seconds; it must never go back.
  using ClockFunction = float (*)();

  static constexpr float kMaxFrameStep = 0.1f;
  static constexpr float kStartFrameStep = 1.0f / 30.0f;

  // Pools the family names.
  static void Describe();

  explicit TolvSceneInst(vix::ent::SceneData* data);
  ~TolvSceneInst() override;

  // One frame: reads the clock, and in the running mode advances the scene
  // time by the step (at most 0.1 s), updates the families in order and
  // then processes the queued deactivations and activations. Mode 4 only
  // zeroes the frame step.
  void Update();

  // Empties the family lists, the active entities and the deactivation queue.
  void OnCompose() override;
  // The same; then the scene clock restarts with a frame step of 1/30 s.
  void OnBeginStart() override;
  // Composes the entities again.
  void SlotSceneDataChanged() override;

  // The camera's list of the family for this frame, made empty when absent;
  // an empty list when the camera has no lists this frame.
  static const SubsetList& GetFamilySubset(ent::CameraComponentInst& camera, vix::PoolString family);

  // Adds the ten per-family performance items to the tracker, once.
  static void RegisterPerformanceItems();

  // The clock that Update reads; null restores the engine clock.
  static void SetClock(ClockFunction clock);

  vix::PoolString mNextScenePath;
  vix::PoolString mCurrentScenePath;
  bool mbEndScene = false;
  // The scene time before the last step.
  float mfPrevGameTime = 0;

private:
  void EmptyActiveLists();
  // The camera component of the entity "world"; null (said once) without one.
  ent::CameraComponentInst* FindWorldCamera();

  bool mbWorldCameraWarned = false;
};

// Pools the family names the scene updates (idempotent).
void RegisterFamilyNames();

} // namespace tolv
