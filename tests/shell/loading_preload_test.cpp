// The preload lists and the preload loop over the game's asset classes.
#include "hud_testing.h"
#include "menu_testing.h"
#include "testing/served_folder.h"

#include "common/application/preload.h"

#include "model_description.h"
#include "pkg/ent/archetypeasset.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Looks the name up among the assets of T's own class and does not load it. The result is null
// when that class has no such name, so callers can test for it; the cast itself checks nothing.
template <typename T> T* Declared(const char* name) {
  return static_cast<T*>(T::GetClassStatic()->FindAsset(vix::PieceString(name)));
}

// Counts the entries before the closing null, so a list that holds only the null gives 0. The list
// pointer itself must not be null.
int Count(const char* const* list) {
  int n = 0;
  while (list[n] != nullptr)
    ++n;
  return n;
}

TEST(Preload, TheListsNameTheCharactersPickupsAndInterfaceTextures) {
  // The counts and the last indices go together: 9 archetypes end at index 8 and 19 textures at
  // index 18. A name added to a list changes both here.
  EXPECT_EQ(Count(tolv::kPreloadArchetypes), 9);
  EXPECT_STREQ(tolv::kPreloadArchetypes[0], "data://archetypes/player/grix");
  EXPECT_STREQ(tolv::kPreloadArchetypes[8], "data://archetypes/pickup/secretskull");
  EXPECT_EQ(Count(tolv::kPreloadTextures), 19);
  EXPECT_STREQ(tolv::kPreloadTextures[0], "data://menuhud/textures/grix_portrait");
  EXPECT_STREQ(tolv::kPreloadTextures[18], "data://menuhud/textures/letterbox");
  EXPECT_EQ(Count(tolv::kPreloadModels), 0);
  EXPECT_EQ(Count(tolv::kPreloadAnimations), 0);
}

// Each name is declared on its list's asset class and nothing is loaded; an
// empty list declares nothing.
TEST(Preload, DeclaringTheListsDeclaresEachNameOnItsClass) {
  hudtest::PrepareHudData();
  // What the declaring prints is captured and dropped, to keep it out of the test's own output.
  testing::internal::CaptureStdout();
  tolv::DeclarePreloadLists();
  testing::internal::GetCapturedStdout();
  for (const char* const* name = tolv::kPreloadArchetypes; *name != nullptr; ++name) {
    ASSERT_NE(Declared<vix::ent::ArchetypeAsset>(*name), nullptr) << *name;
    // The same name must be unknown to the texture class, which shows that names are kept apart by
    // class.
    EXPECT_EQ(Declared<vix::lev2::CTexture>(*name), nullptr) << *name;
  }
  for (const char* const* name = tolv::kPreloadTextures; *name != nullptr; ++name)
    ASSERT_NE(Declared<vix::lev2::CTexture>(*name), nullptr) << *name;
  EXPECT_EQ(tolv::PreloadModels(tolv::kPreloadModels), 0);
  EXPECT_EQ(tolv::PreloadAnimations(tolv::kPreloadAnimations), 0);
  // This test writes no files for these two names: declaring needs only the name. The result
  // counts the names without the closing null, hence 2.
  const char* const textures[] = {"data://preload/list_a", "data://preload/list_b", nullptr};
  EXPECT_EQ(tolv::PreloadTextures(textures), 2);
  EXPECT_FALSE(Declared<vix::lev2::CTexture>("data://preload/list_a")->IsLoaded());
}

// A preloaded archetype refers to a model: the loop loads the archetype, the
// model it declared and the declared textures, and ends once a pass loads
// nothing, also when a declared name has no file.
TEST(Preload, TheLoopLoadsUntilAPassLoadsNothing) {
  hudtest::PrepareHudData();
  vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap(); // as the start-up's class link does
  // One triangle with a basic material, written as text and built into model bytes in memory, so
  // the test needs no model file of its own.
  std::istringstream in("material solid MaterialBasic\ntechnique /modvtx EBLENDING_OFF\n"
                        "mesh quad\nsubmesh solid\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n"
                        "vertex 0 0 0 0 0 -1 0 1 0 0 0 i:-1\nvertex 1 0 0 0 0 -1 0 1 0 0 0 i:-1\n"
                        "vertex 1 1 0 0 0 -1 0 1 0 0 0 i:-1\ngroup EPRIM_TRIANGLES 0 2 1\n");
  vixtools::XgmModelDesc model;
  std::string error;
  ASSERT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
  const std::vector<unsigned char> bytes = vixtools::BuildModel(model);
  // The string is made from a begin and end pair because the bytes may hold zeros, which would cut
  // a string made from a plain pointer.
  vixtest::ServedDataFolder().Write("preload/statue.xgm", std::string(bytes.begin(), bytes.end()));
  // The model is named only inside this file and in neither list below, so the loop can learn of
  // it only by loading the archetype.
  vixtest::ServedDataFolder().Write(
      "preload/statue_kind.qsx",
      "<object type='ModelArchetype' id='0'><property name='Model'>"
      "<reference category='AssetClass'>\"xgmodel\" \"data://preload/statue\"</reference>"
      "</property></object>\n");
  // The file is empty but it exists, which is all that sets loop_a apart from loop_missing.
  vixtest::ServedDataFolder().Write("preload/loop_a.tga", "");

  const char* const archetypes[] = {"data://preload/statue_kind", nullptr};
  const char* const textures[] = {"data://preload/loop_a", "data://preload/loop_missing", nullptr};
  // Both lists are declared before the loop runs, since it works on assets already declared.
  tolv::PreloadArchetypes(archetypes);
  tolv::PreloadTextures(textures);
  testing::internal::CaptureStdout();
  const int passes = tolv::LoadPendingAssets();
  testing::internal::GetCapturedStdout();
  // Only a lower bound is checked, so the test does not depend on the order in which a pass visits
  // the classes.
  EXPECT_GE(passes, 2);
  EXPECT_TRUE(Declared<vix::ent::ArchetypeAsset>("data://preload/statue_kind")->IsLoaded());
  vix::lev2::XgmModel* statue = Declared<vix::lev2::XgmModel>("data://preload/statue");
  // Fatal, as the next line uses the pointer. Null here would mean that loading the archetype did
  // not declare its model.
  ASSERT_NE(statue, nullptr);
  EXPECT_TRUE(statue->IsLoaded());
  EXPECT_TRUE(Declared<vix::lev2::CTexture>("data://preload/loop_a")->IsLoaded());
  // The missing texture stays declared and unloaded. It must not count as something loaded, or the
  // loop would never reach a pass that loads nothing.
  EXPECT_FALSE(Declared<vix::lev2::CTexture>("data://preload/loop_missing")->IsLoaded());
  testing::internal::CaptureStdout();
  // One more pass reports that nothing was loaded, although loop_missing is still waiting.
  EXPECT_FALSE(tolv::LoadPendingAssetsOnce());
  testing::internal::GetCapturedStdout();
}

} // namespace
