// The application's script functions: application variables, collected-item
// icons, scene changes, the game's completion and the screen fades. Scripts
// call them on "Application".
#include "common/application/tolvapplication.h"

#include "common/menu/hud.h"
#include "pkg/ent/entity.h"

#include "vix/kernel/debug.h"
#include "vix/reflect/ObjectFunctor.h"

namespace tolv {

namespace {

// Shared by FadeIn and FadeOut, so both take equally long.
constexpr float kFadeSeconds = 2.0f;
// The least value each entry of a profile's MaxSkulls must reach: 15 passes, 14 does not.
constexpr int32_t kAllSkullsPerWorld = 15;

} // namespace

// Each string is the name scripts call and each pointer the method behind it. A method can be
// renamed without touching scripts, but a changed string breaks the scripts that use it.
void TolvApplication::Describe() {
  using vix::reflect::MakeObjectFunctor;
  using A = TolvApplication;
  auto& d = GetClassStatic()->Description();
  d.AddFunctor("SetVariable", MakeObjectFunctor(&A::SetVariable));
  d.AddFunctor("GetVariable", MakeObjectFunctor(&A::GetVariable));
  d.AddFunctor("IsVariable", MakeObjectFunctor(&A::IsVariable));
  d.AddFunctor("InitandIsVariable", MakeObjectFunctor(&A::InitandIsVariable));
  d.AddFunctor("IncrementVariable", MakeObjectFunctor(&A::IncrementVariable));
  d.AddFunctor("DecrementVariable", MakeObjectFunctor(&A::DecrementVariable));
  d.AddFunctor("PrintVariable", MakeObjectFunctor(&A::PrintVariable));
  d.AddFunctor("PrintVariables", MakeObjectFunctor(&A::PrintVariables));
  d.AddFunctor("SkullCollected", MakeObjectFunctor(&A::SkullCollected));
  d.AddFunctor("SalvageCollected", MakeObjectFunctor(&A::SalvageCollected));
  d.AddFunctor("FlowerCollected", MakeObjectFunctor(&A::FlowerCollected));
  d.AddFunctor("PowercellCollected", MakeObjectFunctor(&A::PowercellCollected));
  d.AddFunctor("KeyCollected", MakeObjectFunctor(&A::KeyCollected));
  d.AddFunctor("GotoScene", MakeObjectFunctor(&A::GotoScene));
  // Stays registered although it only prints a notice, so a script that still calls it finds a
  // function.
  d.AddFunctor("FinishedLevel", MakeObjectFunctor(&A::FinishedLevel));
  d.AddFunctor("FinishedGame", MakeObjectFunctor(&A::FinishedGame));
  d.AddFunctor("AllSkullsCollected", MakeObjectFunctor(&A::AllSkullsCollected));
  d.AddFunctor("SetCameraLeadInDistance", MakeObjectFunctor(&A::SetCameraLeadInDistance));
  d.AddFunctor("FadeIn", MakeObjectFunctor(&A::FadeIn));
  d.AddFunctor("FadeOut", MakeObjectFunctor(&A::FadeOut));
}

// This handler and the four after it differ only in the item kind they pass to the HUD. None of
// them changes a profile's counts.
void TolvApplication::SkullCollected(vix::ent::Entity* entity) {
  HUDManager::GetRef().AddItemSpring(entity, HUDManager::EITEM_SKULL);
}

void TolvApplication::SalvageCollected(vix::ent::Entity* entity) {
  HUDManager::GetRef().AddItemSpring(entity, HUDManager::EITEM_SALVAGE);
}

void TolvApplication::FlowerCollected(vix::ent::Entity* entity) {
  HUDManager::GetRef().AddItemSpring(entity, HUDManager::EITEM_FLOWER);
}

void TolvApplication::PowercellCollected(vix::ent::Entity* entity) {
  HUDManager::GetRef().AddItemSpring(entity, HUDManager::EITEM_POWERCELL);
}

void TolvApplication::KeyCollected(vix::ent::Entity* entity) {
  HUDManager::GetRef().AddItemSpring(entity, HUDManager::EITEM_KEY);
}

void TolvApplication::FinishedLevel(int) {
  vixprintf("Application:FinishedLevel() is deprecated. Please don't use it anymore!\n");
}

// Raises the count in memory only; nothing is saved here, whereas GotoScene ends with
// SaveProfiles. miCurrentProfile must already be a valid slot index.
void TolvApplication::FinishedGame() { ++mProfiles[miCurrentProfile].TimesBeaten; }

// Looks at every slot in use, not just the current one, and one complete profile is enough. A slot
// with a single entry of 14 fails however high its others are. With no slot in use the answer is
// false.
bool TolvApplication::AllSkullsCollected() const {
  for (const TolvGameProfile& profile : mProfiles) {
    if (!profile.InUse)
      continue;
    // Starts afresh for each profile; one entry below the limit clears it for good, so a short
    // world can't be made up for by a later one.
    bool all = true;
    for (int32_t skulls : profile.MaxSkulls)
      all = all && skulls >= kAllSkullsPerWorld;
    if (all)
      return true;
  }
  return false;
}

void TolvApplication::FadeIn() { HUDManager::GetRef().FadeIn(kFadeSeconds); }

void TolvApplication::FadeOut() { HUDManager::GetRef().FadeOut(kFadeSeconds); }

} // namespace tolv
