// A running scene drawn through the test renderer on the Direct3D target,
// headless: the model entity shows where its transform puts it, the
// sky-screen entity's textured sphere fills the rest behind it, its image
// spread over the dome; a sky whose file is missing draws nothing.
#include "ent_gfx_testing.h"
#include "testing/ent_test_classes.h"
#include "testing/test_renderer.h"
#include "pkg/ent/modelarchetype.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3d9/device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace enttest;
using vix::ent::SceneData;
using vix::ent::SceneInst;
using vix::ent::SkyScreenArchetype;
using vix::lev2::CTexture;
using vix::lev2::GfxTargetDX;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;

TEST(ModelScenePixels, TheModelShowsWhereItsTransformPutsItWithTheSkyBehind) {
  InitializeClassesOnce();
  GfxTargetDX* target = EntDxWindow().target;
  ServeEntModels();
  std::unique_ptr<SceneData> data = LoadTyped<SceneData>(DataPath("model_scene.qsx"));
  ASSERT_NE(data, nullptr);
  auto* sky_kind = dynamic_cast<SkyScreenArchetype*>(data->FindSceneObject(vix::AddPooledString("sky_kind")));
  ASSERT_NE(sky_kind, nullptr);
  std::unique_ptr<CTexture> sky(CTexture::CreateBlank(4, 4, 0));
  sky->FillTexels(V4(0, 0, 1, 1));
  sky_kind->SetSkyTexture(sky.get());
  SceneInst scene(data.get());
  scene.SetMode(2);

  target->SetViewport(0, 0, target->GetW(), target->GetH()); // other tests leave theirs
  vix::lev2::CameraData camera;
  camera.SetGfxTarget(target);
  camera.SetView(V3(0, 0, -5), V3(0, 0, 0), V3(0, 1, 0), 1.0f, 10000.0f, 60.0f);
  camera.CalcMatrices();
  vixtest::TestRenderer renderer(target);
  renderer.SetCameraData(&camera);
  target->PushVMatrix(camera.GetVMatrix());
  target->PushPMatrix(camera.GetPMatrix());
  GfxTargetDX::GetDevice()->Clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer, 0xFF000000u,
                                  1.0f, 0);
  scene.QueueDrawables(&renderer);
  renderer.DrawQueue();
  EXPECT_NE(sky_kind->GetSkyMaterial(), nullptr);

  // The pixel where a world point shows.
  auto pixel_at = [&](const V3& world) {
    V4 clip = V4(world.x, world.y, world.z, 1.0f).Transform(camera.GetVPMatrix());
    clip.PerspectiveDivide();
    const int x = int((clip.x * 0.5f + 0.5f) * float(target->GetW()));
    const int y = int((0.5f - clip.y * 0.5f) * float(target->GetH()));
    return vixtest::BackBufferPixel(x, y);
  };
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kSkyBlue = 0xFF0000FFu;
  struct Probe {
    V3 world;
    uint32_t color;
  };
  // The statue's square spans x 0.5 to 2.5, y -1 to 1 (its model spans -1 to
  // 1, moved by 1.5 along x); untransformed it would cover the origin. The
  // sky sphere is a dome: it shows above the horizon (the eye's height).
  const Probe probes[] = {{V3(1.5f, 0, 0), kWhite},        {V3(0.8f, 0.7f, 0), kWhite},
                          {V3(2.2f, -0.7f, 0), kWhite},     {V3(-0.5f, 0.5f, 0), kSkyBlue},
                          {V3(-2.0f, 1, 0), kSkyBlue},      {V3(1.5f, 1.6f, 0), kSkyBlue},
                          {V3(3.2f, 0.5f, 0), kSkyBlue}};
  for (const Probe& p : probes)
    EXPECT_EQ(pixel_at(p.world), p.color) << p.world.x << "," << p.world.y;

  // Every draw takes the archetype's current texture; without one the
  // sphere is still drawn, untextured.
  auto redraw = [&](uint32_t background = 0xFF000000u) {
    GfxTargetDX::GetDevice()->Clear(0, nullptr, plat::gfx::kClearTarget | plat::gfx::kClearZBuffer,
                                    background, 1.0f, 0);
    scene.QueueDrawables(&renderer);
    renderer.DrawQueue();
  };
  std::unique_ptr<CTexture> dusk(CTexture::CreateBlank(4, 4, 0));
  dusk->FillTexels(V4(1, 0, 0, 1));
  sky_kind->SetSkyTexture(dusk.get());
  vix::lev2::GfxMaterial3DSolid* material = sky_kind->GetSkyMaterial();
  redraw();
  EXPECT_EQ(sky_kind->GetSkyMaterial(), material); // made once
  EXPECT_EQ(material->GetTexture(), dusk.get());
  EXPECT_EQ(pixel_at(V3(-2.0f, 1, 0)), 0xFFFF0000u);
  EXPECT_EQ(pixel_at(V3(1.5f, 0, 0)), kWhite);
  sky_kind->SetSkyTexture(nullptr);
  redraw();
  EXPECT_EQ(material->GetTexture(), nullptr);
  EXPECT_EQ(pixel_at(V3(1.5f, 0, 0)), kWhite);

  // The image spreads over the dome as seen from above: its left half (u
  // below 0.5) over the half of negative x, its right half over the other.
  std::unique_ptr<CTexture> halves(CTexture::CreateBlank(4, 4, 0));
  for (int u = 0; u < 4; ++u)
    for (int v = 0; v < 4; ++v)
      halves->SetTexel(u < 2 ? V4(1, 0, 0, 1) : V4(0, 0, 1, 1), vix::TVector2<float>((u + 0.5f) / 4, (v + 0.5f) / 4));
  sky_kind->SetSkyTexture(halves.get());
  redraw();
  EXPECT_EQ(pixel_at(V3(-3.0f, 1, 0)), 0xFFFF0000u);
  EXPECT_EQ(pixel_at(V3(3.5f, 1, 0)), kSkyBlue);

  // A sky whose file is missing: its loader says so, and the sky leaves the
  // background as it was. Assets live as long as the program, and one whose
  // load failed is not read again: each run of the test names a sky of its
  // own (the program may run its tests more than once).
  static int sRuns = 0;
  const std::string missingName = "data://nowhere/no_such_sky_" + std::to_string(++sRuns);
  CTexture* missing = vix::asset::DeclareAsset<CTexture>(vix::PieceString(missingName.c_str()));
  ASSERT_NE(missing, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(missing->Load());
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
  EXPECT_NE(printed.find("no_such_sky"), std::string::npos) << printed;
  sky_kind->SetSkyTexture(missing);
  constexpr uint32_t kBackground = 0xFF204060u;
  redraw(kBackground);
  EXPECT_EQ(pixel_at(V3(-2.0f, 1, 0)), kBackground);
  EXPECT_EQ(pixel_at(V3(3.2f, 0.5f, 0)), kBackground);
  EXPECT_EQ(pixel_at(V3(1.5f, 0, 0)), kWhite);
  sky_kind->SetSkyTexture(nullptr);

  target->PopPMatrix();
  target->PopVMatrix();
  renderer.ResetQueue();
}

} // namespace
