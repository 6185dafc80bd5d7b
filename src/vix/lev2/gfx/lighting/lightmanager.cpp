/*
 * Collects the lights that a view can see and gives each one a bit, so that a 32-bit mask can name
 * a set of them.
 */
#include "vix/lev2/gfx/lighting/lightmanager.h"

#include "vix/lev2/gfx/lighting/light.h"

#include <bit>

namespace vix::lev2 {

void LightContainer::AddLight(Light* light) { mLights.insert(light->GetContainerKey(), light); }

void LightManager::GatherLights(const vix::Frustum& frustum) {
  mActiveLights.clear();
  for (const auto& entry : mLightContainer.GetLights()) {
    Light* light = entry.second;
    if (light->IsInFrustum(frustum)) {
      // Taken before the push, so the bit number equals the light's index in mActiveLights: the
      // third light gets 4.
      light->SetLightBit(1u << mActiveLights.size());
      mActiveLights.push_back(light);
    } else {
      light->SetLightBit(Light::kInactiveBit);
    }
  }
}

int LightMask::CountLights() const { return std::popcount(mMask); }

// Counts n from 1. For mask 0b10110, n of 2 gives bit 2. When n is past the last set bit, or 0,
// the highest one is returned, here 4; an empty mask gives -1.
int LightMask::GetLightIndex(int n) const {
  if (mMask == 0)
    return -1;
  int found = 0;
  int highest = -1;
  for (int bit = 0; bit < 32; ++bit) {
    if ((mMask & (1u << bit)) == 0)
      continue;
    highest = bit;
    if (++found == n)
      return bit;
  }
  return highest;
}

} // namespace vix::lev2

VIX_RTTI_IMPLEMENT(vix::lev2::LightManagerData, "LightManagerData");
