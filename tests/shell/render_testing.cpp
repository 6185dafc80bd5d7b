/*
 * Gives drawing tests one shared window and small assets to draw. The DxTest fixture fetches the
 * window through ShellDxWindow before each test and hands loading back to the null loader target
 * afterwards. The window outlives the tests, so teardown also detaches what a test hung on it. The
 * lit quad is described as text, built into model bytes and written to the served folder beside
 * its texture.
 */
#include "render_testing.h"

#include "model_description.h"
#include "testing/null_loader.h"
#include "testing/served_folder.h"

#include "vix/asset/Asset.h"
#include "vix/lev2/gfx/font/fontman.h"
#include "vix/lev2/gfx/fxshader.h"
#include "vix/lev2/gfx/gfxmaterial_solid.h"
#include "vix/lev2/gfx/gfxmaterial_ui.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/gfxmaterial_wiibasic.h"

#include <sstream>

namespace rendertest {

vixtest::DxWindow& ShellDxWindow() {
  static vixtest::DxWindow sWindow = vixtest::MakeDxWindow(640, 480, "shell pixels");
  vix::lev2::CFontMan::Reset();
  vixtest::UseEngineShaders(sWindow.window, std::string(VIX_TEST_DATA_DIR) + "/../../data/");
  bool compiled = false;
  for (const char* name : {vix::lev2::kUIShaderName, vix::lev2::kSolidShaderName, "tessorshader://basic"}) {
    auto* shader = vix::asset::DeclareAsset<vix::lev2::FxShader>(name);
    // An asset not yet loaded, or one that already has a handle, is passed over; SetLoaderTarget
    // below runs only if at least one shader was compiled in this call.
    if (shader->IsLoaded() && shader->GetInternalHandle() == nullptr) {
      sWindow.target->FxLoadShaderAsset(shader);
      compiled = true;
    }
  }
  if (compiled)
    vix::lev2::GfxEnv::GetRef()->SetLoaderTarget(sWindow.window);
  return sWindow;
}

void DxTest::SetUp() {
  vixtest::ServedDataFolder();
  vix::lev2::GfxMaterialWiiBasic::InitTechniqueMap();
  vixtest::DxWindow& dx = ShellDxWindow();
  target = dx.target;
  window = dx.window;
  target->SetViewport(0, 0, target->GetW(), target->GetH());
}

void DxTest::TearDown() {
  window->SetRootWidget(nullptr);
  vix::lev2::CFontMan::Reset(target);
  // The program's other tests load through the null loader target.
  vixtest::UseNullLoaderTarget();
}

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

void WriteTga(const std::string& name, int w, int h, const std::vector<uint32_t>& texels) {
  // The header is 18 bytes, zero unless set below. Sizes go low byte first in 16 bits: a width of
  // 640 (0x280) gives 0x80, then 0x02. The caller must pass w * h texels, as the count is not
  // checked.
  std::string bytes(18, '\0');
  bytes[2] = 2; // uncompressed true colour
  bytes[12] = char(w & 0xFF);
  bytes[13] = char(w >> 8);
  bytes[14] = char(h & 0xFF);
  bytes[15] = char(h >> 8);
  bytes[16] = 32;
  bytes[17] = 0x28; // rows from the top, 8 alpha bits
  for (uint32_t texel : texels)
    for (int shift : {0, 8, 16, 24}) // B, G, R, A
      bytes += char((texel >> shift) & 0xFF);
  vixtest::ServedDataFolder().Write(name, bytes);
}

void ServeLitQuad() {
  static const bool sServed = [] {
    WriteTga("viewport/lit_white.tga", 1, 1, {0xFFFFFFFFu});
    std::string text = "material lit MaterialBasic\ntechnique /lambert/tex EBLENDING_OFF\n"
                       "texture ETEXDEST_DIFFUSE lit_white 1 1\n"
                       "mesh quad\nsubmesh lit\ncluster EVTXSTREAMFMT_V12N12B12T8C4\n";
    // Each row is x, y, u, v. v runs against y, so the texture's top row (v = 0) lies along y = 1.
    const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
    for (const auto& c : corners)
      text += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0  0 0 -1  0 1 0  " +
              std::to_string(c[2]) + " " + std::to_string(c[3]) + "  b:255 b:255 b:255 b:255\n";
    // Both triangles wind so that their right-hand normal points to -z, matching the vertex
    // normals: for 0 2 1, (2, 2, 0) x (2, 0, 0) = (0, 0, -4).
    text += "group EPRIM_TRIANGLES 0 2 1 0 3 2\n";
    std::istringstream in(text);
    vixtools::XgmModelDesc model;
    std::string error;
    EXPECT_TRUE(vixtools::ParseModelDescription(in, model, error)) << error;
    const std::vector<unsigned char> bytes = vixtools::BuildModel(model);
    vixtest::ServedDataFolder().Write("viewport/lit_quad.xgm", std::string(bytes.begin(), bytes.end()));
    return true;
  }();
  (void)sServed;
}

std::string ViewportDataPath(const std::string& name) { return std::string(VIX_TEST_DATA_DIR) + "/viewport/" + name; }

} // namespace rendertest
