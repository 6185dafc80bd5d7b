// The application's script functions: their registration, a script that
// calls each by name through "Application", the deprecated level call, the
// game's completion over the three profiles, and the fades.
#include "common/application/tolvapplication.h"
#include "common/menu/hud.h"

#include "shell_testing.h"

#include "pkg/ent/archetype.h"
#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "pkg/script/script.h"
#include "vix/application/app_context.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/lev2/ui/ui.h"
#include "vix/reflect/Description.h"

#include "testing/functor_signatures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scriptfn_application {

using tolv::TolvApplication;
using vix::PoolString;

PoolString P(const char* text) { return vix::AddPooledString(text); }
// A std::string must not be made from a null pointer; an unset variable becomes "<null>" and fails
// a comparison with readable text.
std::string Text(PoolString text) { return text.c_str() != nullptr ? text.c_str() : "<null>"; }

// The application current while it lives.
class CurrentApplication {
public:
  // The former application is read before the body puts the new one in its place.
  CurrentApplication() : mpPrevious(vix::AppContextStack::GetRef().GetCurrentApplication()) {
    vix::AppContextStack::GetRef().SetCurrentApplication(&mApp);
  }
  // The destructor's body runs before the members go, so the stack no longer points to mApp when
  // that is destroyed.
  ~CurrentApplication() { vix::AppContextStack::GetRef().SetCurrentApplication(mpPrevious); }
  // A copy would put the former application back a second time and hold an application that was
  // never made current.
  CurrentApplication(const CurrentApplication&) = delete;
  CurrentApplication& operator=(const CurrentApplication&) = delete;
  TolvApplication mApp;

private:
  vix::Application* mpPrevious;
};

// The display attached to a scene with a "game" camera and a viewport, and
// an empty spring list per item kind; put back as it was afterwards.
class AttachedHud {
public:
  AttachedHud() : mHud(HUDManager::GetRef()), mViewport("hud", 0, 0, 640, 480, vix::TVector3<float>(), 1.0f) {
    mScene.SetNamedObject(P("game"), &mCamera);
    // The display is one shared object, so its pointers and fade values are saved before the
    // test's own replace them.
    mpOldScene = mHud.mpSceneInst;
    mpOldViewport = mHud.mpViewport;
    mHud.mpSceneInst = &mScene;
    mHud.mpViewport = &mViewport;
    mfFadeTimeLeft = mHud.mfFadeTimeLeft;
    mfFadeTime = mHud.mfFadeTime;
    meFadeMode = mHud.meFadeMode;
    for (int kind = 0; kind < HUDManager::kNumItemKinds; ++kind) {
      // A kind without a list gets one and is noted in mAdded, so the destructor removes just
      // those; a list already there is emptied, so that counts start from zero for each kind.
      if (mHud.mItemSprings.find(kind) == mHud.mItemSprings.end()) {
        mHud.mItemSprings.insert(kind, HUDManager::SpringArray());
        mAdded.push_back(kind);
      }
      (*mHud.mItemSprings.find(kind)).second.clear();
    }
  }
  ~AttachedHud() {
    for (auto& entry : mHud.mItemSprings)
      entry.second.clear();
    for (int kind : mAdded)
      mHud.mItemSprings.erase(mHud.mItemSprings.find(kind));
    // The display has to let go of the scene and the viewport here, since both are members of this
    // object and are destroyed right after the body.
    mHud.mpSceneInst = mpOldScene;
    mHud.mpViewport = mpOldViewport;
    mHud.mfFadeTimeLeft = mfFadeTimeLeft;
    mHud.mfFadeTime = mfFadeTime;
    mHud.meFadeMode = meFadeMode;
  }
  AttachedHud(const AttachedHud&) = delete;
  AttachedHud& operator=(const AttachedHud&) = delete;

  // Reads the entry without a check: the kind must lie from 0 to kNumItemKinds - 1, for which the
  // constructor has made sure of a list.
  size_t Springs(int kind) const { return (*mHud.mItemSprings.find(kind)).second.size(); }

private:
  HUDManager& mHud;
  vix::ent::SceneInst mScene;
  vix::lev2::CameraData mCamera;
  vix::lev2::CUIViewport mViewport;
  vix::ent::SceneInst* mpOldScene;
  vix::lev2::CUIViewport* mpOldViewport;
  float mfFadeTimeLeft;
  float mfFadeTime;
  int32_t meFadeMode;
  std::vector<int> mAdded;
};

// Owns a loaded timeline together with its entries. Null is accepted, so the result of a failed
// load can be passed straight in.
struct OwnedTimeline {
  explicit OwnedTimeline(vix::script::ScriptTimeline* t) : mTimeline(t) {}
  ~OwnedTimeline() {
    if (mTimeline == nullptr)
      return;
    // The entries are deleted first, because they can be reached only through the timeline.
    for (auto& entry : *mTimeline)
      delete entry.second;
    delete mTimeline;
  }
  vix::script::ScriptTimeline* mTimeline;
};

TEST(ApplicationScriptFunctions, AreRegisteredWithTheirSignatures) {
  shelltest::InitializeOnce();
  // The number is the count of arguments the script passes.
  const std::map<std::string, int> expected = {
      {"SetVariable", 2},       {"GetVariable", 1},        {"IsVariable", 2},        {"InitandIsVariable", 2},
      {"IncrementVariable", 1}, {"DecrementVariable", 1},  {"PrintVariable", 1},     {"PrintVariables", 0},
      {"SkullCollected", 1},    {"SalvageCollected", 1},   {"FlowerCollected", 1},   {"PowercellCollected", 1},
      {"KeyCollected", 1},      {"GotoScene", 1},          {"FinishedLevel", 1},     {"FinishedGame", 0},
      {"AllSkullsCollected", 0}, {"SetCameraLeadInDistance", 1}, {"FadeIn", 0},     {"FadeOut", 0}};
  // A map silently drops a repeated key, so the size is checked: a name written twice above would
  // otherwise hide that one is missing.
  ASSERT_EQ(expected.size(), 20u);
  const auto& description = TolvApplication::GetClassStatic()->Description();
  vixtest::ExpectFunctors(description, expected);
}

TEST(ApplicationScriptFunctions, AScriptCallsEachByName) {
  shelltest::InitializeOnce();
  // Has to be current before the script runs, as the script's "Application" calls are to reach
  // this object.
  CurrentApplication current;
  TolvApplication& app = current.mApp;
  AttachedHud hud;
  app.SetCurrentProfile(1);
  // Starts at 4 and not 0, so that the 5 expected later shows one added to the old value; profile
  // 0 must stay at 0, being not the current one.
  app.GetProfile(1).TimesBeaten = 4;

  vix::ent::EntData data;
  data.SetName("pickup");
  vix::ent::Entity pickup(&data, nullptr);
  // Makes the pickup the script's own entity while this object lives; declared after the entity,
  // it is gone before it.
  vix::script::ScriptSelfContext self(&pickup);

  testing::internal::CaptureStdout();
  OwnedTimeline timeline(
      vix::script::LoadScript((std::string(VIX_TEST_DATA_DIR) + "/script/application_calls").c_str(), nullptr));
  // The message is built only on failure, so the capture is ended here in that case alone and
  // otherwise runs on until both updates are done.
  ASSERT_NE(timeline.mTimeline, nullptr) << testing::internal::GetCapturedStdout();
  // Declared after the timeline and so destroyed first; the player never outlives the entries it
  // plays.
  vix::script::ScriptPlayer player(timeline.mTimeline);
  player.Start();
  player.Update(0.5f);
  // The fade is read between the two updates, because the second one starts the fade in and
  // overwrites these values.
  const float fade_left = HUDManager::GetRef().mfFadeTimeLeft;
  const int32_t fade_mode = HUDManager::GetRef().meFadeMode;
  player.Update(1.0f);
  const std::string printed = testing::internal::GetCapturedStdout();

  EXPECT_EQ(Text(app.GetVariable(P("door"))), "open") << printed;
  // Variables are kept as text, so numbers are compared as strings as well.
  EXPECT_EQ(Text(app.GetVariable(P("count"))), "2");
  EXPECT_EQ(Text(app.GetVariable(P("down"))), "-1");
  EXPECT_EQ(Text(app.GetVariable(P("copy"))), "2");
  EXPECT_EQ(Text(app.GetVariable(P("reached"))), "end");
  EXPECT_NE(printed.find("application variable \"door\" value is \"open\"\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("application variables:\n"), std::string::npos);
  EXPECT_NE(printed.find("Application:FinishedLevel() is deprecated. Please don't use it anymore!\n"),
            std::string::npos);
  // One icon per collect call, each of its own kind.
  for (int kind = 0; kind <= HUDManager::EITEM_KEY; ++kind)
    EXPECT_EQ(hud.Springs(kind), 1u) << kind;
  // No registered function collects a card, so this list has to stay empty.
  EXPECT_EQ(hud.Springs(HUDManager::EITEM_CARD), 0u);
  EXPECT_EQ(app.GetProfile(1).TimesBeaten, 5);
  EXPECT_EQ(app.GetProfile(0).TimesBeaten, 0);
  EXPECT_EQ(app.mfCameraLeadInDistance, 12.5f);
  // The fade out ran for two seconds, then the fade in replaced it.
  EXPECT_EQ(fade_mode, HUDManager::EFADE_OUT);
  EXPECT_FLOAT_EQ(fade_left, 2.0f);
  EXPECT_EQ(HUDManager::GetRef().meFadeMode, HUDManager::EFADE_IN);
  EXPECT_FLOAT_EQ(HUDManager::GetRef().mfFadeTime, 2.0f);
}

TEST(ApplicationScriptFunctions, AllSkullsCollectedLooksAtEveryProfileInUse) {
  shelltest::InitializeOnce();
  struct Case {
    const char* mLabel;
    bool mInUse[3];
    int32_t mSkulls[3]; // every world of the slot gets this many
    int32_t mShortWorld; // in every slot, this world gets one skull fewer (-1: none)
    bool mExpected;
  };
  // A slot counts when it is in use and has at least 15 skulls in every world: 14 fails, 15 and 99
  // pass. One such slot is enough, whichever profile is current.
  const Case cases[] = {
      {"nobody has all", {true, true, true}, {14, 3, 0}, -1, false},
      {"slot 2 has all while slot 0 is current", {true, false, true}, {0, 0, 15}, -1, true},
      {"a full slot not in use does not count", {true, true, false}, {1, 2, 20}, -1, false},
      {"one world short", {true, true, true}, {15, 15, 15}, 6, false},
      {"more than enough", {false, true, false}, {0, 99, 0}, -1, true},
  };
  for (const Case& c : cases) {
    TolvApplication app;
    app.SetCurrentProfile(0);
    for (unsigned slot = 0; slot < 3; ++slot) {
      tolv::TolvGameProfile& profile = app.GetProfile(slot);
      profile.InUse = c.mInUse[slot];
      // With 15 skulls and short world 6, world 6 gets 14 and the others 15, which fails in all
      // three slots. A short world of -1 equals no index, so nothing is taken off.
      for (int world = 0; world < tolv::TolvGameProfile::kNumWorlds; ++world)
        profile.MaxSkulls[world] = c.mSkulls[slot] - (world == c.mShortWorld ? 1 : 0);
    }
    EXPECT_EQ(app.AllSkullsCollected(), c.mExpected) << c.mLabel;
  }
}

TEST(ApplicationScriptFunctions, CollectCallsWithoutAnAttachedDisplayLaunchNothing) {
  shelltest::InitializeOnce();
  TolvApplication app;
  HUDManager& hud = HUDManager::GetRef();
  vix::ent::SceneInst* old_scene = hud.mpSceneInst;
  // Without a scene the display counts as not attached; the old pointer is put back at the end
  // because the display is shared.
  hud.mpSceneInst = nullptr;
  vix::ent::EntData data;
  vix::ent::Entity pickup(&data, nullptr);
  // Sums over all kinds and compares before with after, since springs of other tests may already
  // be in the lists.
  size_t before = 0;
  for (auto& entry : hud.mItemSprings)
    before += entry.second.size();
  // One call with an entity and one with null: neither may launch an icon or fail.
  app.SkullCollected(&pickup);
  app.KeyCollected(nullptr);
  size_t after = 0;
  for (auto& entry : hud.mItemSprings)
    after += entry.second.size();
  EXPECT_EQ(after, before);
  hud.mpSceneInst = old_scene;
}

} // namespace scriptfn_application
