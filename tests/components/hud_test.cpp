// The HUD component: its data declares the life-bar texture; its instance
// does nothing.
#include "common/components/hud/HudComponent.h"
#include "component_harness.h"
#include "testing/null_loader.h"
#include "vix/asset/AssetClass.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using comptest::P;
using tolv::ent::HudComponentData;
using tolv::ent::HudComponentInst;

// A 2 by 2 uncompressed 32-bit TGA image.
std::string SmallTga() {
  std::string bytes(18, '\0');
  bytes[2] = 2;  // true colour
  bytes[12] = 2; // width
  bytes[14] = 2; // height
  bytes[16] = 32;
  bytes[17] = 8; // alpha bits
  bytes += std::string(2 * 2 * 4, '\x7f');
  return bytes;
}

TEST(Hud, BuildingTheDataDeclaresTheLifeBarTexture) {
  comptest::InitializeOnce();
  vixtest::EnsureNullLoaderTarget();
  comptest::WriteDataFile("menuhud/textures/quorr_lifebar.tga", SmallTga());
  std::unique_ptr<HudComponentData> data;
  comptest::CaptureOutput([&] { data = std::make_unique<HudComponentData>(); });
  vix::asset::Asset* declared =
      vix::lev2::CTexture::GetClassStatic()->FindAsset("data://menuhud/textures/quorr_lifebar");
  ASSERT_NE(declared, nullptr);
  EXPECT_EQ(data->GetLifeBarTexture(), declared);
  EXPECT_EQ(data->GetFamily(), P("animate"));

  // A second data shares the one asset.
  std::unique_ptr<HudComponentData> again;
  comptest::CaptureOutput([&] { again = std::make_unique<HudComponentData>(); });
  EXPECT_EQ(again->GetLifeBarTexture(), declared);
}

TEST(Hud, TheInstanceDoesNothing) {
  comptest::InitializeOnce();
  vixtest::EnsureNullLoaderTarget();
  std::unique_ptr<HudComponentData> data;
  comptest::CaptureOutput([&] { data = std::make_unique<HudComponentData>(); });
  comptest::EntityHarness harness("world");
  auto* inst = harness.Add<HudComponentInst>(*data);
  EXPECT_EQ(inst->GetHudData(), data.get());
  const std::string printed = comptest::CaptureOutput([&] { inst->Update(&harness.GetScene()); });
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(harness.GetEntity().GetDrawables().empty());
  vix::event::Event event;
  EXPECT_FALSE(inst->Notify(&event));
}

} // namespace
