/*
 * Builds and takes down the state that the display's tests run on. SetUp puts the texture files in
 * place, loads a level, starts its world and only then initialises the display and attaches the
 * scene to it. Tests then change the scene through the small helpers, advance the display with
 * Step and read what DrawHud recorded. The display is a singleton that outlives each fixture, so
 * TearDown detaches the scene, deletes what the display holds and clears its pointers before the
 * level goes.
 */
#include "hud_testing.h"

#include "common/archetypes/WorldController.h"
#include "common/components/control/HealthControllable.h"

#include "common/menu/menusprite.h"

#include "pkg/ent/entity.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/texture.h"

namespace hudtest {

// The work sits in the initialiser of a local static, which C++ runs on the first call only; later
// calls find it done.
void PrepareHudData() {
  static const bool sDone = [] {
    menutest::PrepareMenuData();
    for (const char* name :
         {"grix_portrait", "kesh_portrait", "tobble_portrait", "quorr_portrait", "skull_icon", "salvage_icon",
          "flower_icon", "powercell_icon", "key_icon", "card_icon", "fleabox_icon", "no_skip_button", "letterbox",
          "fade", "grix_lifebar", "kesh_lifebar", "tobble_lifebar", "quorr_lifebar", "lifebar_danger",
          "lifealpha01", "lifealpha02", "lifealpha03", "lifealpha04", "lifealpha05", "lifealpha06", "lifealpha07",
          "lifealpha08", "bosshealthbar02", "bosshealthfg", "level_end_elements01"})
      menutest::WriteDataFile(std::string("menuhud/textures/") + name + ".tga", "");
    return true;
  }();
  (void)sDone;
}

vix::lev2::CTexture* Texture(const char* path) {
  return vix::asset::DeclareAsset<vix::lev2::CTexture>(vix::PieceString(path));
}

void HudTest::SetUp() {
  PrepareHudData();
  MenuTest::SetUp();
  mLevel = shelltest::LoadScene("../hud/level.qsx");
  ASSERT_NE(mLevel.mScene, nullptr);
  shelltest::SetModeQuietly(*mLevel.mScene, 2);
  mpWorld = mLevel.mScene->FindTypedEntityComponent<tolv::WorldControllerInst>("world");
  // A failed assertion here ends SetUp and skips the test body, but TearDown still runs, which is
  // why it checks the scene for null.
  ASSERT_NE(mpWorld, nullptr);
  // The world's start finds the players and gives pad 0 to the lead.
  ASSERT_EQ(mpWorld->GetApplication(), &mApp);
  mpWorld->Startup(mLevel.mScene.get());
  ASSERT_EQ(mpWorld->GetPlayers().size(), 4u);
  // The scene is given the address of a fixture member, so it has to be released while the fixture
  // still exists.
  mLevel.mScene->SetNamedObject(vix::AddPooledString("game"), &mCamera);
  SetLevel("data://levels/1/1/1_1.qsx");

  HUDManager& hud = Hud();
  hud.Init(&mViewport);
  hud.AttachScene(mLevel.mScene.get());
  hud.mbEnabled = true;
  hud.mbShowHud = true;
}

void HudTest::TearDown() {
  HUDManager& hud = Hud();
  hud.AttachScene(nullptr);
  hud.mbEnabled = hud.mbLetterbox = hud.mbShowSkipNotice = hud.mbShowHud = hud.mbShowFlowers = false;
  hud.mfFadeTime = hud.mfFadeTimeLeft = 0;
  hud.meFadeMode = HUDManager::EFADE_NONE;
  hud.mfSkullShowTime = hud.mfSalvageShowTime = 0;
  // Back to the object's starting state, which other tests of the program
  // look at.
  for (HudCounter** counter : {&hud.mpSkullCounter, &hud.mpSalvageCounter, &hud.mpFlowerCounter}) {
    // Deleting null does nothing, so counters that were not created need no check. The loop goes
    // over the addresses of the pointers so that the display's own fields become null.
    delete *counter;
    *counter = nullptr;
  }
  for (HudIconRow** row : {&hud.mpPowerCellRow, &hud.mpKeyRow, &hud.mpCardRow, &hud.mpFleaBoxRow}) {
    delete *row;
    *row = nullptr;
  }
  for (HudLifeBar* bar : hud.mLifeBars)
    delete bar;
  // The vector holds plain pointers, so the bars are deleted first. Clearing keeps the capacity,
  // which the test of the starting values expects to be at least 4.
  hud.mLifeBars.clear();
  for (AnimSprite* portrait : hud.mPortraits)
    delete portrait;
  hud.mPortraits.clear();
  for (auto& entry : hud.mItemIcons)
    delete entry.second;
  while (hud.mItemIcons.size() > 0)
    hud.mItemIcons.erase(hud.mItemIcons.begin());
  while (hud.mItemSprings.size() > 0)
    hud.mItemSprings.erase(hud.mItemSprings.begin());
  delete hud.mpSkipNoticeSprite;
  delete hud.mpBossHealth;
  hud.mpSkipNoticeSprite = nullptr;
  hud.mpBossHealth = nullptr;
  hud.mpLetterboxTexture = hud.mpFadeTexture = nullptr;
  hud.mpFont = nullptr;
  // The viewport is a member of this fixture, and the display would otherwise keep pointing at it
  // after the fixture is gone.
  hud.mpViewport = nullptr;
  if (mLevel.mScene != nullptr)
    shelltest::SetModeQuietly(*mLevel.mScene, 4);
  mLevel = {};
  MenuTest::TearDown();
}

void HudTest::SetLevel(const char* path) { mLevel.mScene->mCurrentScenePath = vix::AddPooledString(path); }

void HudTest::Step(float dt) {
  // Update takes no time argument; the step reaches it through the scene, so it is set first.
  mLevel.mScene->mfDeltaTime = dt;
  Hud().Update();
}

std::vector<vix::lev2::CGlyphsRenderable>& HudTest::DrawHud() {
  Hud().Draw(&mRenderer);
  return mRenderer.Flush();
}

void HudTest::SetVariable(const char* name, const char* value) {
  mLevel.mScene->SetVariable(vix::AddPooledString(name), vix::AddPooledString(value));
}

// The index is not checked; SetUp has asserted four players, so 0 to 3 are valid.
vix::ent::Entity* HudTest::Player(int character) { return mpWorld->GetPlayers()[character]; }

void HudTest::SetHealthPercent(int character, float percent) {
  // The assertion below returns from this helper only; the calling test goes on.
  auto* health = Player(character)->GetTypedComponent<tolv::ent::HealthControllableInst>();
  ASSERT_NE(health, nullptr);
  health->SetHealthPercentage(percent);
}

} // namespace hudtest
