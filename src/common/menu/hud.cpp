#include "common/menu/hud.h"

#include "vix/kernel/string_pool.h"

namespace {

constexpr const char* kInternedNames[] = {"numberpowercells", "key", "cineskip", "letterbox", "bosshealth",
                                          "bossmaxhealth",    "0",   "50",       "100"};

} // namespace

// Made on first use, so that the string pool exists when it interns.
HUDManager& HUDManager::GetRef() {
  static HUDManager sManager;
  return sManager;
}

HUDManager::HUDManager() : mItemIcons(vix::EKEYPOLICY_LUT), mItemSprings(vix::EKEYPOLICY_LUT) {
  mLifeBars.reserve(kNumPlayers);
  mPortraits.reserve(kNumPlayers);
  for (const char* name : kInternedNames)
    vix::AddPooledLiteral(name);
}

void HUDManager::StartFade(float seconds, EFadeMode running, EFadeMode done) {
  // A fade of no length would divide by its duration: it is over at once.
  if (!(seconds > 0.0f)) {
    mfFadeTimeLeft = 0;
    mfFadeTime = 0;
    meFadeMode = done;
    return;
  }
  mfFadeTimeLeft = seconds;
  mfFadeTime = seconds;
  meFadeMode = running;
}

void HUDManager::FadeIn(float seconds) { StartFade(seconds, EFADE_IN, EFADE_NONE); }

void HUDManager::FadeOut(float seconds) { StartFade(seconds, EFADE_OUT, EFADE_BLACK); }
