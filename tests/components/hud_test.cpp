// The HUD component: its data declares the life-bar texture; its instance
// does nothing.
#include "camera_fixtures.h"
#include "common/components/hud/HudComponent.h"
#include "component_harness.h"
#include "vix/asset/AssetClass.h"
#include "vix/object/Event.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using comptest::P;
using tolv::ent::HudComponentData;
using tolv::ent::HudComponentInst;

// Declaring and loading are checked apart: the path is known to the texture class once the data
// exists, even though the load itself fails.
TEST(Hud, BuildingTheDataDeclaresTheLifeBarTexture) {
  std::unique_ptr<HudComponentData> data = cameratest::MakeHudData();
  vix::asset::Asset* declared =
      vix::lev2::CTexture::GetClassStatic()->FindAsset("data://menuhud/textures/quorr_lifebar");
  // A fatal check, because the next line dereferences the pointer.
  ASSERT_NE(declared, nullptr);
  EXPECT_FALSE(declared->IsLoaded()) << "no such file is served";
  EXPECT_EQ(data->GetLifeBarTexture(), nullptr) << "the load's result, null when it fails";
  EXPECT_EQ(data->GetFamily(), P("animate"));

  // A second data declares the same asset again.
  cameratest::MakeHudData();
  // Pointer equality shows that the existing entry was reused instead of a second one being made
  // for the same path.
  EXPECT_EQ(vix::lev2::CTexture::GetClassStatic()->FindAsset("data://menuhud/textures/quorr_lifebar"), declared);
}

TEST(Hud, TheInstanceDoesNothing) {
  // Declared before the harness and so destroyed after it: the instance points back at this data
  // instead of holding a copy.
  std::unique_ptr<HudComponentData> data = cameratest::MakeHudData();
  comptest::EntityHarness harness("world");
  auto* inst = harness.Add<HudComponentInst>(*data);
  EXPECT_EQ(inst->GetHudData(), data.get());
  const std::string printed = comptest::CaptureOutput([&] { inst->Update(&harness.GetScene()); });
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(harness.GetEntity().GetDrawables().empty());
  vix::event::Event event;
  // False means the event was not handled.
  EXPECT_FALSE(inst->Notify(&event));
}

} // namespace
