// The world entity's HUD component. The heads-up display draws and updates
// itself; building the component's data declares the life-bar texture, and
// the instance does nothing.
#pragma once

#include "pkg/ent/component.h"

namespace vix::lev2 {
class CTexture;
}

namespace tolv::ent {

// Family "animate"; no properties.
class HudComponentData : public vix::rtti::RTTI<HudComponentData, vix::ent::ComponentData> {
public:
  static constexpr const char* kLifeBarTexture = "data://menuhud/textures/quorr_lifebar";

  static void Describe();
  HudComponentData();

  vix::ent::ComponentInst* CreateComponent(vix::ent::Entity* entity) const override;

  // Belongs to the texture asset set.
  vix::lev2::CTexture* GetLifeBarTexture() const { return mpLifeBarTexture; }

private:
  vix::lev2::CTexture* mpLifeBarTexture;
};

class HudComponentInst
    : public vix::rtti::RTTI<HudComponentInst, vix::ent::ComponentInst, vix::rtti::AbstractPolicy> {
public:
  HudComponentInst(const HudComponentData* data, vix::ent::Entity* entity) : RTTIType(data, entity), data(data) {}

  void DoUpdate(vix::ent::SceneInst*) override {}

  const HudComponentData* GetHudData() const { return data; }

private:
  const HudComponentData* data;
};

} // namespace tolv::ent
