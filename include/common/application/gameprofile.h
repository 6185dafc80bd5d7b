// One saved game: whether the slot is used, the collectible counters of the
// world being played, the best counts per world, the highest world reached,
// how often the game was finished and the last scene entered.
#pragma once

#include "vix/kernel/string_pool.h"
#include "vix/object/Object.h"

#include <cstdint>

namespace tolv {

class TolvSceneInst;

class TolvGameProfile : public vix::rtti::RTTI<TolvGameProfile, vix::Object> {
public:
  static constexpr int kNumWorlds = 7;
  static constexpr int kLastAssertLength = 2;
  static constexpr int kSceneNameLength = 32;

  // Also builds the level list.
  static void Describe();

  // A reset profile.
  TolvGameProfile();

  // Free slot, no counts, world 1, scene "levels/1/0/1_0".
  void Reset();

  // The best counts of world index+1; an index above 6 stops the program.
  int32_t GetMaxSkulls(unsigned index) const;
  int32_t GetMaxSalvage(unsigned index) const;

  // Keeps the scene name terminated within its 32 characters, whatever was read.
  bool PostDeserialize(vix::reflect::IDeserializer& deserializer) override;
  void TerminateSceneName() { LastSceneLoaded[kSceneNameLength - 1] = '\0'; }

  // Progress. Names are bare level names; scenes are running game scenes
  // (their current path tells the world) or null.

  // A used slot is reset first; the slot becomes used and starts on the name.
  void StartNewGame(vix::PoolString name);
  // Running counts cleared, then the change of scene recorded.
  void StartLevel(vix::PoolString name);
  // Reads the scene's counts; leaving a world banks the bests of worlds 1
  // to 7, keeps the level-end figures and clears the running counts; then
  // the name becomes the last scene (cut to 31 characters).
  void OnSceneChange(vix::PoolString name, TolvSceneInst* scene);
  // Raises the running counts to the scene's (whole numbers, cut towards
  // zero); flowers count only in world 1. Nothing in world 0.
  void UpdateCollectibles(TolvSceneInst* scene);
  // Zeroes the scene's count variables (when given) and the running counts.
  void ResetCollectibles(TolvSceneInst* scene);
  // Writes the running counts into the scene's variables as decimal text.
  void PushCollectiblesToScene(TolvSceneInst* scene) const;
  int32_t GetTotalSkulls() const;
  int32_t GetTotalSalvage() const;
  float GetCompletionPercent() const;
  // The world of the last scene.
  int32_t GetLastWorld() const;

  // Saved, in this order.
  bool InUse;
  bool Corrupt; // set when the slot failed to load
  int32_t CurrSkulls;
  int32_t CurrSalvage;
  int32_t CurrFlowers;
  int32_t HighestLevel;
  int32_t TimesBeaten;
  int32_t MaxSkulls[kNumWorlds];
  int32_t MaxSalvage[kNumWorlds];
  char LastAssert[kLastAssertLength];
  char LastSceneLoaded[kSceneNameLength];

  // Only in memory: the counts of the last world finished, for the level-end screen.
  int32_t LastWorldSkulls;
  int32_t LastWorldMaxSkulls;
  int32_t LastWorldSalvage;
  int32_t LastWorldMaxSalvage;
};

} // namespace tolv
