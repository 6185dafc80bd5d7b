// The HUD component pair.
#include "common/components/hud/HudComponent.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/texture.h"

namespace tolv::ent {

// Registers the HUD component in the "animate" family, creates its instances, and loads the life
// bar texture when the data object is built, so creating an instance does not load it again.
void HudComponentData::Describe() { vix::ent::ComponentDataClass::SetFamily(GetClassStatic(), "animate"); }

HudComponentData::HudComponentData()
    : mpLifeBarTexture(vix::asset::LoadAsset<vix::lev2::CTexture>(kLifeBarTexture)) {}

vix::ent::ComponentInst* HudComponentData::CreateComponent(vix::ent::Entity* entity) const {
  return new HudComponentInst(this, entity);
}

} // namespace tolv::ent

VIX_RTTI_IMPLEMENT(tolv::ent::HudComponentData, "HudComponentData");
VIX_RTTI_IMPLEMENT(tolv::ent::HudComponentInst, "HudComponentInst");
