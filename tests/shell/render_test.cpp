// The game renderer and the game viewport: glyph quads through the renderer's
// own vertex buffer, a running scene drawn through the window's target with
// the camera's head light or the scene's own lights, and what the viewport
// draws without a scene.
#include "menu_testing.h"
#include "render_testing.h"
#include "scene_testing.h"
#include "testing/death.h"
#include "testing/light_testing.h"
#include "testing/null_loader.h"

#include "common/application/gameviewport.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/lighting/Lighting.h"
#include "common/menu/hud.h"
#include "common/menu/menumanager.h"
#include "common/scene/tolvsceneinst.h"

#include "pkg/ent/entity.h"
#include "pkg/ent/scene.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/gfx/dummy/gfxtarget_dummy.h"
#include "vix/lev2/gfx/texture.h"
#include "vix/mem/memmanager.h"
#include "vix/object/LoadObject.h"

#include "platform/d3d9/gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::Channel;
using rendertest::WindowPixel;
using vix::lev2::CGlyphsRenderable;
using vix::lev2::SVtxV12C4T8;
using V3 = vix::TVector3<float>;
using V4 = vix::TVector4<float>;

TEST(TolvRendererDeath, InitWithoutATargetStops) {
  EXPECT_DEATH(
      {
        tolv::TolvRenderer renderer;
        renderer.Init(nullptr);
      },
      vixtest::AssertCondition("ptarg != 0"));
}

class TolvRendererPixels : public rendertest::DxTest {};

// Twelve full glyph renderables need four times the renderer's 2048 vertices
// in one frame: the buffer starts again from its beginning whenever the next
// renderable would pass its end, and every renderable still shows, each quad
// whole (corners 1, 2, 3 and 1, 3, 4).
TEST_F(TolvRendererPixels, GlyphRenderablesPastTheBufferEndStartItAgain) {
  tolv::TolvRenderer renderer;
  renderer.Init(target);
  std::unique_ptr<vix::lev2::CTexture> white(vix::lev2::CTexture::CreateBlank(4, 4, 0));
  white->FillTexels(V4(1, 1, 1, 1));
  constexpr int kRenderables = 12;
  const V4 colors[3] = {V4(1, 0, 0, 1), V4(0, 1, 0, 1), V4(0, 0, 1, 1)};
  // Renderable r covers a 10 x 16 cell of a 6 x 2 grid.
  auto cell = [](int r) { return std::pair<float, float>(float((r % 6) * 10), float((r / 6) * 16)); };
  for (int r = 0; r < kRenderables; ++r) {
    CGlyphsRenderable* glyphs = renderer.QueueGlyphsRenderable();
    glyphs->mpTexture = white.get();
    glyphs->mColor = colors[r % 3];
    const auto [x, y] = cell(r);
    for (int q = 0; q < 127; ++q)
      glyphs->AddQuad(SVtxV12C4T8({x, y, 0.5f}, {0, 0}, 0xFFFFFFFFu),
                      SVtxV12C4T8({x + 10, y, 0.5f}, {1, 0}, 0xFFFFFFFFu),
                      SVtxV12C4T8({x + 10, y + 16, 0.5f}, {1, 1}, 0xFFFFFFFFu),
                      SVtxV12C4T8({x, y + 16, 0.5f}, {0, 1}, 0xFFFFFFFFu));
  }
  target->SetClearColor(V4(0, 0, 0, 1));
  target->BeginFrame();
  renderer.DrawQueue();
  std::vector<uint32_t> seen;
  for (int r = 0; r < kRenderables; ++r) {
    const auto [x, y] = cell(r);
    // Near the top-right and bottom-left corners: one in each triangle.
    seen.push_back(WindowPixel(target, int(x) + 8, int(y) + 2));
    seen.push_back(WindowPixel(target, int(x) + 2, int(y) + 13));
  }
  target->EndFrame();
  EXPECT_GE(renderer.GetBufferWraps(), 4);
  EXPECT_LE(renderer.GetVertexBuffer().GetNumVertices(), tolv::TolvRenderer::kMaxVertices);
  const uint32_t expected[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  for (int r = 0; r < kRenderables; ++r) {
    EXPECT_EQ(seen[size_t(r) * 2], expected[r % 3]) << "renderable " << r << std::hex << " " << seen[size_t(r) * 2];
    EXPECT_EQ(seen[size_t(r) * 2 + 1], expected[r % 3]) << "renderable " << r;
  }
}

// A viewport that reads the centre pixel back at the end of its draw, still
// inside the window target's frame, and the whole frame when asked.
class ReadingViewport : public tolv::TolvVP {
public:
  using TolvVP::TolvVP;
  void draw(vix::lev2::GfxTarget* target) override {
    TolvVP::draw(target);
    centre = WindowPixel(static_cast<vix::lev2::GfxTargetDX*>(target), target->GetW() / 2, target->GetH() / 2);
    if (whole != nullptr) {
      whole->resize(size_t(target->GetW()) * size_t(target->GetH()));
      EXPECT_TRUE(vixtest::BackBufferPixelsInto(whole->data(), target->GetW(), target->GetH()));
    }
  }
  uint32_t centre = 0;
  std::vector<uint32_t>* whole = nullptr;
};

// The lit quad entity in front of the world camera, drawn by the viewport
// through the window's target each frame as the driver draws it.
class ViewportScene : public rendertest::DxTest {
protected:
  void SetUp() override {
    DxTest::SetUp();
    rendertest::ServeLitQuad();
    testing::internal::CaptureStdout();
    vix::Object* object = vix::LoadObject(rendertest::ViewportDataPath("lit_scene.qsx").c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    data.reset(dynamic_cast<vix::ent::SceneData*>(object));
    ASSERT_NE(data, nullptr) << printed;
    data->SetSceneArchetypesPrepared();
    scene = std::make_unique<tolv::TolvSceneInst>(data.get());
    shelltest::SetModeQuietly(*scene, 2);
    vix::ent::Entity* world = scene->FindEntity(vix::AddPooledLiteral("world"));
    ASSERT_NE(world, nullptr);
    camera = world->GetTypedComponent<tolv::ent::CameraComponentInst>();
    lighting = world->GetTypedComponent<tolv::ent::LightingManagerComponentInst>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(lighting, nullptr);
    camera->SetEye(V3(0, 0, -5));
    camera->SetLookat(V3(0, 0, 0));
    viewport = std::make_unique<ReadingViewport>(0, 0, target->GetW(), target->GetH());
    viewport->SetMenuPath("data://viewport/no_menus");
    // The menus load their fonts and textures as the menu tests do, through
    // the null loader target.
    menutest::PrepareMenuData();
    vixtest::UseNullLoaderTarget();
    testing::internal::CaptureStdout();
    viewport->Init(target);
    testing::internal::GetCapturedStdout();
    rendertest::ShellDxWindow();
    viewport->mpScene = scene.get();
    viewport->mpSceneData = data.get();
    window->SetRootWidget(viewport.get());
    target->SetClearColor(V4(0.25f, 0.25f, 0.25f, 1));
  }
  void TearDown() override {
    window->SetRootWidget(nullptr);
    viewport.reset();
    scene.reset();
    data.reset();
    MenuManager::Reset();
    DxTest::TearDown();
  }

  // One frame: the scene's update and the draw inside the frame's temporary
  // state; the camera forgets its lists before the state goes.
  uint32_t Frame() {
    vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
    memory->PushTemp(__FILE__, __LINE__);
    scene->Update();
    target->Draw();
    tolv::ent::CameraComponentInst::ClearSceneFrameLists(*scene);
    memory->PopTemp();
    return viewport->centre;
  }
  // A frame and what passed the depth test in it, with the world or without.
  uint64_t CountedFrame(bool world) {
    viewport->mpScene = world ? scene.get() : nullptr;
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    Frame();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
    glDeleteQueries(1, &query);
    viewport->mpScene = scene.get();
    return samples;
  }
  // The next frame as drawn, the world in it.
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    viewport->whole = &pixels;
    CountedFrame(true);
    viewport->whole = nullptr;
    return pixels;
  }

  std::unique_ptr<vix::ent::SceneData> data;
  std::unique_ptr<tolv::TolvSceneInst> scene;
  tolv::ent::CameraComponentInst* camera = nullptr;
  tolv::ent::LightingManagerComponentInst* lighting = nullptr;
  std::unique_ptr<ReadingViewport> viewport;
};

// The scene's manager holds no light: the head light at the camera lights
// the rigid model's face fully (a rigid draw without the light mask would
// bind no light and show black).
TEST_F(ViewportScene, ASceneWithoutLightsIsLitByTheCamerasHeadLight) {
  Frame(); // the camera learns the target's aspect on its first frame
  const uint32_t pixel = Frame();
  EXPECT_GT(Channel(pixel, 16), 200) << std::hex << pixel;
  EXPECT_GT(Channel(pixel, 8), 200) << std::hex << pixel;
  EXPECT_GT(Channel(pixel, 0), 200) << std::hex << pixel;
  EXPECT_EQ(viewport->GetRenderer().GetFrameInfo().mpLightManager, nullptr); // forgotten after the draw
}

// A red point light registered with the scene's lighting manager replaces the
// head light: the face turns red, with no white light left on it.
TEST_F(ViewportScene, ASceneLightReplacesTheHeadLight) {
  auto lamp = lighttest::MakePointLight(V3(0, 0, -2), 50.0f);
  lamp->data.SetColor(V3(1, 0, 0));
  ASSERT_TRUE(lighting->AddLight(lamp->get(), camera->GetEntity()));
  Frame();
  const uint32_t pixel = Frame();
  EXPECT_GT(Channel(pixel, 16), 100) << std::hex << pixel;
  EXPECT_LT(Channel(pixel, 8), 40) << std::hex << pixel;
  EXPECT_LT(Channel(pixel, 0), 40) << std::hex << pixel;
}

// Outside the running and paused modes the camera's drawables are not queued:
// the clear colour shows where the quad stood.
TEST_F(ViewportScene, AStoppedSceneQueuesNothing) {
  Frame();
  EXPECT_GT(Channel(Frame(), 8), 200);
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  memory->PushTemp(__FILE__, __LINE__);
  scene->Update();
  shelltest::SetModeQuietly(*scene, 1);
  target->Draw();
  tolv::ent::CameraComponentInst::ClearSceneFrameLists(*scene);
  memory->PopTemp();
  EXPECT_EQ(viewport->centre, 0xFF3F3F3Fu) << std::hex << viewport->centre;
}

// The main page over the lit quad at the screen's centre. The page's
// background is a 512 x 4 texture read from a file: white over the columns
// 28 to 447, which turns what lies under it black, and black beyond, which
// subtracts nothing; its core ends at the page's right edge, x 320.
class ViewportUnderMain : public ViewportScene {
protected:
  static constexpr int kW = 640, kH = 480;
  void SetUp() override {
    ViewportScene::SetUp();
    ASSERT_EQ(target->GetSwapChain(), nullptr); // frames read from the device's back buffer
    std::vector<uint32_t> texels(512 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = i % 512 >= 28 && i % 512 < 448 ? 0xFFFFFFFFu : 0xFF000000u;
    rendertest::WriteTga("viewport/cover.tga", 512, 4, texels);
    ASSERT_TRUE(target->LoadTexture(vix::file::Path("data://viewport/cover"), &background));
    // The page's own background file is empty here: its load tells so.
    testing::internal::CaptureStdout();
    auto* page = new tolv::Menu(vix::AddPooledLiteral("Main"), vix::AddPooledLiteral(""), {0.5f, 0.5f}, {300, 200});
    testing::internal::GetCapturedStdout();
    page->mpBackground->mpTexture = &background;
    // Side bars of a transparent atlas: the menus' alpha test drops them.
    atlas.reset(vix::lev2::CTexture::CreateBlank(4, 4, 0));
    page->mpAtlas = atlas.get();
    ASSERT_TRUE(MenuManager::AddMenu(page));
    ASSERT_TRUE(MenuManager::PushMenu(vix::AddPooledLiteral("Main")));
    Frame(); // the camera learns the target's aspect on its first frame
  }

  vix::lev2::CTexture background;
  std::unique_ptr<vix::lev2::CTexture> atlas;
};

// Under the page's white core the world is not drawn at all: the world's
// draws pass exactly the quad's pixels right of the page, as the frame
// without the page shows them.
TEST_F(ViewportUnderMain, TheWorldIsNotDrawnWhereThePageErasesIt) {
  MenuManager::PopMenu();
  const std::vector<uint32_t> stage = Picture();
  const uint64_t alone = CountedFrame(true) - CountedFrame(false);
  MenuManager::PushMenu(vix::AddPooledLiteral("Main"));
  size_t quad = 0, right = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (stage[size_t(y) * kW + size_t(x)] != 0xFF3F3F3Fu) {
        ++quad;
        right += x >= 320 ? 1 : 0;
      }
  ASSERT_EQ(alone, quad);
  ASSERT_GT(right, 0u);
  ASSERT_LT(right, quad);
  const uint64_t under = CountedFrame(true);
  EXPECT_EQ(under - CountedFrame(false), right);
}

// The page's own draws shade only the background's fade right of x 320 (the
// pixels whose centres lie on the quad, x 320 to 368, every row): its core is
// cleared, not drawn.
TEST_F(ViewportUnderMain, ThePageShadesOnlyItsBackgroundsFade) {
  const uint64_t page = CountedFrame(false);
  MenuManager::PopMenu();
  EXPECT_EQ(page - CountedFrame(false), uint64_t(369 - 320) * kH);
}

// The picture is the one the page always made, every channel of every
// pixel: 0 wherever a pixel's centre samples the white core, the world as
// drawn without the page elsewhere, with alpha 0 across the whole quad (its
// fade subtracts opaque black).
TEST_F(ViewportUnderMain, ThePictureIsTheOneDrawnWithTheWholeWorld) {
  MenuManager::PopMenu();
  const std::vector<uint32_t> stage = Picture();
  MenuManager::PushMenu(vix::AddPooledLiteral("Main"));
  const std::vector<uint32_t> menu = Picture();
  const float width = 320.0f / (1.0f - 0.055f - 0.125f), left = -0.055f * width;
  int wrong = 0, firstwrong = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float centre = float(x) + 0.5f;
      const int column = int(std::floor((centre - left) / width * 512.0f));
      const size_t i = size_t(y) * kW + size_t(x);
      uint32_t expected = stage[i];
      if (centre >= left && centre < left + width)
        expected = column >= 28 && column < 448 ? 0u : stage[i] & 0xFFFFFFu;
      if (menu[i] != expected && wrong++ == 0)
        firstwrong = int(i);
    }
  EXPECT_EQ(wrong, 0) << "first at x " << firstwrong % kW << " y " << firstwrong / kW;
  // The quad crosses the page's edge on the middle row.
  EXPECT_NE(stage[size_t(kH / 2) * kW + 320] & 0xFFFFFFu, 0x3F3F3Fu);
  EXPECT_NE(stage[size_t(kH / 2) * kW + 319] & 0xFFFFFFu, 0x3F3F3Fu);
}

// The cinematic bars over the lit quad, which spans the view from top to
// bottom seen from a camera close in front of it: the display attached to the scene draws them, 10 %
// of the height each unless a case sets another share, in the colour of
// their texture. The frames are read from the device's back buffer.
class ViewportUnderBars : public ViewportScene {
protected:
  static constexpr int kW = 640, kH = 480;
  static constexpr uint32_t kBarColour = 0xFF204060u;
  void SetUp() override {
    ViewportScene::SetUp();
    ASSERT_EQ(target->GetSwapChain(), nullptr);
    camera->SetEye(V3(0, 0, -1.1f));
    rendertest::WriteTga("viewport/bars.tga", 2, 2, std::vector<uint32_t>(4, kBarColour));
    rendertest::WriteTga("viewport/clear_bars.tga", 2, 2, std::vector<uint32_t>(4, kBarColour & 0xFFFFFFu));
    ASSERT_TRUE(target->LoadTexture(vix::file::Path("data://viewport/bars"), &bars));
    ASSERT_TRUE(target->LoadTexture(vix::file::Path("data://viewport/clear_bars"), &clearBars));
    HUDManager& hud = HUDManager::GetRef();
    hud.mpSceneInst = scene.get();
    hud.mbEnabled = true;
    hud.mpLetterboxTexture = &bars;
    Frame(); // the camera learns the target's aspect on its first frame
  }
  void TearDown() override {
    HUDManager& hud = HUDManager::GetRef();
    hud.mpSceneInst = nullptr;
    hud.mbEnabled = false;
    hud.mbLetterbox = false;
    hud.mpLetterboxTexture = nullptr;
    hud.mfLetterboxFraction = 0.1f;
    ViewportScene::TearDown();
  }

  vix::lev2::CTexture bars, clearBars;
};

// Under bars that hide what lies under them the world is not drawn: its
// draws pass only the rows between the bars' whole rows, and the picture is
// the world's with the bars over it, every pixel whose centre a bar holds
// in the bars' colour. Bars whose texture lets the alpha test drop them hide
// nothing, and the world is drawn whole. Bars of whole rows and of a
// fraction more, less and more than half a row.
TEST_F(ViewportUnderBars, TheWorldIsDrawnOnlyWhereTheBarsLeaveItToBeSeen) {
  HUDManager& hud = HUDManager::GetRef();
  const std::vector<uint32_t> stage = Picture();
  const uint64_t whole = CountedFrame(true) - CountedFrame(false);
  // The quad's pixels in each row: it spans the view from top to bottom.
  std::vector<size_t> quad(kH);
  for (size_t i = 0; i < stage.size(); ++i)
    quad[i / kW] += stage[i] != 0xFF3F3F3Fu ? 1 : 0;
  auto rows = [&](int from, int to) {
    size_t n = 0;
    for (int y = from; y < to; ++y)
      n += quad[size_t(y)];
    return n;
  };
  ASSERT_EQ(whole, rows(0, kH));
  ASSERT_GT(quad.front(), 0u);
  ASSERT_GT(quad.back(), 0u);
  struct Case {
    float share;
    bool opaque;
    int hidden; // whole rows of each bar left undrawn by the world
  };
  const Case cases[] = {{0.1f, true, 48}, {0.1027f, true, 49}, {0.1037f, true, 49}, {0.1f, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "share " << c.share << (c.opaque ? "" : ", bars without alpha"));
    hud.mfLetterboxFraction = c.share;
    hud.mpLetterboxTexture = c.opaque ? &bars : &clearBars;
    hud.mbLetterbox = true;
    const std::vector<uint32_t> shown = Picture();
    const uint64_t drawn = CountedFrame(true) - CountedFrame(false);
    hud.mbLetterbox = false;
    EXPECT_EQ(drawn, rows(c.hidden, kH - c.hidden));
    const float bar = c.share * float(kH);
    int wrong = 0, firstwrong = -1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float centre = float(y) + 0.5f;
        const bool underBar = c.opaque && (centre < bar || centre > float(kH) - bar);
        const size_t i = size_t(y) * kW + size_t(x);
        if (shown[i] != (underBar ? kBarColour : stage[i]) && wrong++ == 0)
          firstwrong = int(i);
      }
    EXPECT_EQ(wrong, 0) << "first at x " << firstwrong % kW << " y " << firstwrong / kW << ": " << std::hex
                        << shown[size_t(std::max(firstwrong, 0))];
  }
}

// The checkpoints the draw left, oldest first, from the last "TolvVP::draw
// begin" on.
std::vector<std::string> DrawCheckpoints() {
  std::vector<std::string> records;
  const int end = vix::CheckpointWriteIndex();
  for (int back = 1; back <= vix::kgchkpointcount; ++back) {
    const char* slot = vix::CheckpointSlot((end - back + vix::kgchkpointcount) % vix::kgchkpointcount);
    if (slot == nullptr)
      break;
    records.insert(records.begin(), slot);
    if (std::string(slot) == "beg TolvVP::draw begin")
      break;
  }
  return records;
}

// Without a scene only the interface pass runs: no camera, no lights, no
// queueing of drawables.
TEST(TolvViewport, WithoutASceneOnlyTheInterfaceIsDrawn) {
  menutest::PrepareMenuData();
  vix::lev2::GfxTargetDummy target;
  tolv::TolvVP viewport(0, 0, 640, 480);
  viewport.SetMenuPath("data://viewport/no_menus");
  testing::internal::CaptureStdout();
  viewport.Init(&target);
  testing::internal::GetCapturedStdout();
  target.BeginFrame();
  viewport.draw(&target);
  target.EndFrame();
  std::string joined;
  for (const std::string& record : DrawCheckpoints())
    if (record.rfind("beg TolvVP::", 0) == 0)
      joined += record.substr(4) + ";";
  EXPECT_EQ(joined, "TolvVP::draw begin;TolvVP::draw 1;TolvVP::draw 6;TolvVP::draw 7;TolvVP::draw 8;"
                    "TolvVP::draw 9;");
  EXPECT_EQ(target.GetMStackDepth(), 0);
  EXPECT_EQ(target.GetViewportStackDepth(), 0);
  EXPECT_EQ(target.GetRenderFrameInfo(), nullptr);
  MenuManager::Reset();
}

// The game window: named "yo", its viewport ("testvp") spans it and is laid
// out on its first draw, and becomes the root widget when attached.
TEST(TolvWindow, TheWindowHoldsItsViewportOverItsWholeRectangle) {
  tolv::TestGfxWindow<tolv::TolvVP> window(320, 200);
  EXPECT_EQ(window.GetName(), "yo");
  tolv::TolvVP& viewport = window.GetViewport();
  EXPECT_EQ(viewport.GetName(), "testvp");
  EXPECT_EQ(viewport.GetX(), 0);
  EXPECT_EQ(viewport.GetW(), 320);
  EXPECT_EQ(viewport.GetH(), 200);
  EXPECT_TRUE(viewport.GetFlagsRef().IsSizeDirty());
  EXPECT_EQ(window.GetRootWidget(), nullptr);
  window.AttachRootWidget();
  EXPECT_EQ(window.GetRootWidget(), &viewport);
  EXPECT_STREQ(viewport.GetMenuPath().c_str(), "data://menuhud/menu");
}

} // namespace
