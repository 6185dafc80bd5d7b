// The lights of one world: at most 8 registered lights, of which those that
// touch the camera's frustum become, at each gathering, the active lights 0
// to 31 with the light bits 1 << index; a draw names the active lights that
// reach it with one 32-bit light mask.
#pragma once

#include "vix/kernel/fixedlut.h"
#include "vix/kernel/fixedvector.h"
#include "vix/lev2/gfx/lighting/light.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace vix {
struct Frustum;
}

namespace vix::lev2 {

class Light;

// The settings of a light manager; it has no properties of its own.
class LightManagerData : public rtti::RTTI<LightManagerData, Object> {};

// Registered lights sorted by their container key; lights of equal key keep
// their registration order. A ninth light stops the program.
class LightContainer {
public:
  static constexpr int kMaxLights = 8;
  using LutType = fixedlut<float, Light*, kMaxLights>;

  LightContainer() : mLights(EKEYPOLICY_MULTILUT) {}

  void AddLight(Light* light);

  int GetNumLights() const { return mLights.size(); }
  Light* GetLight(int index) const { return mLights[index].second; }
  const LutType& GetLights() const { return mLights; }

private:
  LutType mLights;
};

class LightManager {
public:
  static constexpr int kMaxActiveLights = 32;
  using ActiveList = fixedvector<Light*, kMaxActiveLights>;

  explicit LightManager(LightManagerData* data) : mpData(data) {}
  LightManager(const LightManager&) = delete;
  LightManager& operator=(const LightManager&) = delete;

  // Rebuilds the active list: every registered light, in container order,
  // that touches the frustum gets the bit 1 << (its active index); the others
  // get Light::kInactiveBit. A 33rd active light stops the program.
  void GatherLights(const vix::Frustum& frustum);

  LightManagerData* GetData() const { return mpData; }
  LightContainer& GetLightContainer() { return mLightContainer; }
  const LightContainer& GetLightContainer() const { return mLightContainer; }
  int GetNumActiveLights() const { return mActiveLights.size(); }
  // Stops the program for an index outside the active list.
  Light* GetActiveLight(int index) const { return mActiveLights[index]; }
  // For managers filled by hand: a light appended here has no bit until its
  // owner assigns 1 << its index.
  ActiveList& RefActiveLights() { return mActiveLights; }

private:
  LightManagerData* mpData; // not owned
  LightContainer mLightContainer;
  ActiveList mActiveLights;
};

// The active lights of one manager that reach one draw: bit i names active
// light i.
class LightMask {
public:
  LightMask() = default;
  LightMask(uint32_t mask, LightManager* manager) : mMask(mask), mpManager(manager) {}

  // Sets the light's bit; only active lights may be added.
  void AddLight(const Light* light) { mMask |= light->GetLightBit(); }
  // The number of set bits.
  int CountLights() const;
  // The bit number of the n-th set bit counting from bit 0 (n from 1); the
  // highest set bit for n beyond the count or n <= 0; -1 for an empty mask.
  int GetLightIndex(int n) const;

  uint32_t GetMask() const { return mMask; }
  void SetMask(uint32_t mask) { mMask = mask; }
  LightManager* GetManager() const { return mpManager; }
  void SetManager(LightManager* manager) { mpManager = manager; }

private:
  uint32_t mMask = 0;
  LightManager* mpManager = nullptr;
};

} // namespace vix::lev2
