// The lighting components. A light entity's lighting component makes the
// light its description asks for, placed by the entity's scene description;
// the world's lighting manager component owns the scene's light manager and
// each frame keeps active the registered lights inside the game camera's
// view.
#pragma once

#include "pkg/ent/component.h"
#include "vix/lev2/gfx/lighting/lightmanager.h"

namespace vix::lev2 {
class Light;
class LightData;
} // namespace vix::lev2

namespace tolv::ent {

// Family "lighting" (never updated). Property "LightData": an embedded light
// description, owned by the data; null when the data names none.
class LightingComponentData : public vix::rtti::RTTI<LightingComponentData, vix::ent::ComponentData> {
public:
  static void Describe();
  LightingComponentData() = default;
  ~LightingComponentData() override;
  LightingComponentData(const LightingComponentData&) = delete;
  LightingComponentData& operator=(const LightingComponentData&) = delete;

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  vix::lev2::LightData* GetLightData() const { return mpLightData; }
  // The data owns the description from then on (a previous one is deleted).
  void SetLightData(vix::lev2::LightData* data);

private:
  vix::lev2::LightData* mpLightData = nullptr;
};

class LightingComponentInst
    : public vix::rtti::RTTI<LightingComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // Makes the light of the data's description, or none.
  LightingComponentInst(const LightingComponentData* data, vix::ent::Entity* entity);
  ~LightingComponentInst() override;
  LightingComponentInst(const LightingComponentInst&) = delete;
  LightingComponentInst& operator=(const LightingComponentInst&) = delete;

  void DoUpdate(vix::ent::SceneInst*) override {}

  // Owned; null without a recognised description.
  vix::lev2::Light* GetLight() const { return mpLight; }

private:
  vix::lev2::Light* mpLight = nullptr;
};

// Family "light". Property "Manager": the embedded light manager settings.
class LightingManagerComponentData
    : public vix::rtti::RTTI<LightingManagerComponentData, vix::ent::ComponentData> {
public:
  static void Describe();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  vix::lev2::LightManagerData& GetManagerData() const { return mManagerData; }

private:
  vix::Object* AccessManager() { return &mManagerData; }

  mutable vix::lev2::LightManagerData mManagerData;
};

class LightingManagerComponentInst
    : public vix::rtti::RTTI<LightingManagerComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  // Builds the manager and makes it the scene's light manager.
  LightingManagerComponentInst(const LightingManagerComponentData* data, vix::ent::Entity* entity);
  ~LightingManagerComponentInst() override;
  LightingManagerComponentInst(const LightingManagerComponentInst&) = delete;
  LightingManagerComponentInst& operator=(const LightingManagerComponentInst&) = delete;

  // Culls the registered lights against the frustum of the camera data
  // published as "game"; nothing when there is none.
  void DoUpdate(vix::ent::SceneInst* scene) override;

  // Registers a light entity's light. The manager holds 8: a further light is
  // refused with a warning naming the entity, and false is returned.
  bool AddLight(vix::lev2::Light* light, const vix::ent::Entity* owner);

  vix::lev2::LightManager& GetLightManager() { return mLightManager; }

private:
  vix::lev2::LightManager mLightManager;
};

} // namespace tolv::ent
