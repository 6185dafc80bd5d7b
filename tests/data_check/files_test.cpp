// Every generated file of the sample world loads through the reader the game
// uses for it, and prints no error or warning on the way.
#include "data_check_testing.h"

#include "common/components/collide/NavMesh.h"
#include "platform/fmod/mix_system.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/gfx/anim/animation.h"
#include "vix/lev2/gfx/font/font.h"
#include "vix/lev2/gfx/model/xgmodel.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3dx9/image.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

using datacheck::Complains;
using datacheck::DataFiles;
using datacheck::Printed;

// Textures are at most 512 pixels a side; the legal screens hold a 640 x 480
// image in the top-left of their texture.
TEST(SampleFiles, EveryTextureLoadsWithinItsSize) {
  datacheck::Window();
  std::vector<std::string> names;
  for (const char* folder : {"menuhud", "models", "textures"})
    for (const std::string& name : DataFiles(folder, ".tga"))
      names.push_back(name);
  EXPECT_GE(names.size(), 70u);
  for (const std::string& name : names) {
    vix::lev2::CTexture* texture = nullptr;
    const std::string printed = Printed([&] { texture = vix::asset::LoadAsset<vix::lev2::CTexture>(("data://" + name).c_str()); });
    ASSERT_NE(texture, nullptr) << name;
    EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
    const bool legal = name.find("/legal/") != std::string::npos;
    EXPECT_LE(texture->GetWidth(), legal ? 1024 : 512) << name;
    EXPECT_LE(texture->GetHeight(), 512) << name;
    EXPECT_GT(texture->GetWidth() * texture->GetHeight(), 0) << name;
  }
}

// Every texel of a menu texture as 0xAARRGGBB, row by row from the top, as
// the game's image reader reads the file; empty when it does not read.
std::vector<uint32_t> MenuTexels(const char* name, int& w, int& h) {
  std::ifstream file(datacheck::kData + "menuhud/textures/" + name + ".tga", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  plat::dxx::Image image;
  std::vector<uint32_t> out;
  if (!plat::dxx::ReadImage(bytes.data(), bytes.size(), &image) || image.info.format != plat::dxx::Format::A8R8G8B8)
    return out;
  const plat::dxx::ImageSurface& surface = image.Surface(0, 0);
  w = int(surface.width);
  h = int(surface.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* texel = image.Data(surface) + size_t(y) * surface.rowPitch + size_t(x) * 4;
      out.push_back(uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16 | uint32_t(texel[3]) << 24);
    }
  return out;
}

// The legal screens fade out to the white background and in from it, and a
// window larger than 640 x 480 shows the background around the image: each
// image's edges (its top-left 640 x 480 of the texture) are that white, so a
// fade shows no flash and a larger window no frame.
TEST(SampleFiles, EveryLegalScreenIsDrawnOnTheWhiteItFadesThrough) {
  for (const char* name : {"legal/logo_a", "legal/logo_b", "legal/logo_c", "legal/controls_pc"}) {
    int w = 0, h = 0;
    const std::vector<uint32_t> texels = MenuTexels(name, w, h);
    ASSERT_EQ(w, 1024) << name;
    ASSERT_EQ(h, 512) << name;
    int edges = 0, white = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (x < 2 || y < 2 || x >= 638 || y >= 478) {
          ++edges;
          white += texels[size_t(y * w + x)] == 0xFFFFFFFFu ? 1 : 0;
        }
    EXPECT_EQ(white, edges) << name;
  }
}

// The boss bar's layers, front to back: the frame is open where the display
// puts the slot (texels 75 to 203 across and rows 12 to 20 of 256 x 32) and
// whole elsewhere; the slot's rim is open inside; the fill behind them is
// whole. A closed frame or rim hides the fill.
TEST(SampleFiles, TheBossBarsFrameAndRimAreOpenOverItsFill) {
  auto alphas = [](const char* name, int& w, int& h) {
    std::vector<int> out;
    for (uint32_t texel : MenuTexels(name, w, h))
      out.push_back(int(texel >> 24));
    return out;
  };
  int w = 0, h = 0;
  const std::vector<int> frame = alphas("bosshealthbar02", w, h);
  ASSERT_FALSE(frame.empty());
  int open = 0, closed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool slot = x * 256 >= 75 * w && x * 256 < 204 * w && y * 32 >= 12 * h && y * 32 < 21 * h;
      (slot ? open : closed) += frame[size_t(y * w + x)] == 0 ? (slot ? 1 : 0) : (slot ? 0 : 1);
    }
  const int slotTexels = 129 * 9 * w * h / (256 * 32);
  EXPECT_EQ(open, slotTexels) << "the frame hides the slot";
  EXPECT_EQ(closed, w * h - slotTexels) << "the frame has holes beside the slot";

  const std::vector<int> rim = alphas("bosshealthbg", w, h);
  ASSERT_FALSE(rim.empty());
  for (int y = h / 8; y < h - h / 8; ++y)
    for (int x = w / 8; x < w - w / 8; ++x)
      ASSERT_EQ(rim[size_t(y * w + x)], 0) << "the rim hides the fill at " << x << "," << y;

  const std::vector<int> fill = alphas("bosshealthfg", w, h);
  ASSERT_FALSE(fill.empty());
  for (int alpha : fill)
    ASSERT_EQ(alpha, 255) << "the fill has holes";
}

// The level-end screen cuts its panels out of its atlas by fixed texture
// coordinates, the title's and headers' a little narrower than the rows'
// over the same strip. Seen through each window, a panel shows its whole
// frame: along the middle of each side, the first texel that shows from
// the window's edge inward is the frame's (not the panel's fill, as where
// the window cuts into the picture), and it lies near the edge (the panel
// fills its place on the screen).
TEST(SampleFiles, EveryLevelEndPanelShowsItsWholeFrame) {
  int w = 0, h = 0;
  const std::vector<uint32_t> atlas = MenuTexels("level_end_elements01", w, h);
  ASSERT_FALSE(atlas.empty());
  struct Window {
    const char* name;
    float u0, v0, u1, v1;
  };
  for (const Window& window : {Window{"title and headers", 0.08984f, 0.72f, 0.898f, 0.976f},
                               Window{"rows", 0.08f, 0.72f, 0.902f, 0.976f},
                               Window{"footer", 0.205f, 0.43f, 0.77f, 0.703f}}) {
    SCOPED_TRACE(window.name);
    // The texels wholly inside the window.
    const int x0 = int(std::ceil(window.u0 * float(w))), x1 = int(std::floor(window.u1 * float(w))) - 1;
    const int y0 = int(std::ceil(window.v0 * float(h))), y1 = int(std::floor(window.v1 * float(h))) - 1;
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const uint32_t fill = atlas[size_t(my * w + mx)];
    ASSERT_GT(fill >> 24, 0u) << "the panel's middle is clear";
    // From (x, y) a step at a time by (dx, dy): how many clear texels come
    // first, and the first that shows.
    auto inward = [&](int x, int y, int dx, int dy, int& clear) {
      for (clear = 0; x != mx || y != my; x += dx, y += dy, ++clear)
        if (atlas[size_t(y * w + x)] >> 24 != 0)
          return atlas[size_t(y * w + x)];
      return fill;
    };
    struct Side {
      const char* name;
      int x, y, dx, dy;
    };
    for (const Side& side : {Side{"left", x0, my, 1, 0}, Side{"right", x1, my, -1, 0}, Side{"top", mx, y0, 0, 1},
                             Side{"bottom", mx, y1, 0, -1}}) {
      int clear = 0;
      const uint32_t first = inward(side.x, side.y, side.dx, side.dy, clear);
      EXPECT_NE(first & 0xFFFFFFu, fill & 0xFFFFFFu) << "the window cuts into the panel's " << side.name << " side";
      EXPECT_LE(clear, 8) << "the panel's " << side.name << " side stands " << clear << " texels in from the window's";
    }
  }
}

// Levels, pickups and props, and characters: models whose textures all load.
TEST(SampleFiles, EveryModelLoadsWithItsTextures) {
  datacheck::Window();
  const std::vector<std::string> names = DataFiles("models", ".xgm");
  EXPECT_EQ(names.size(), 5u + 18u + 5u);
  for (const std::string& name : names) {
    vix::lev2::XgmModel model;
    vix::lev2::XgmModelLoader loader;
    bool ok = false;
    const std::string printed = Printed([&] { ok = loader.LoadAsset(&model, vix::file::Path(("data://" + name + ".xgm").c_str())); });
    EXPECT_TRUE(ok) << name;
    EXPECT_GT(model.GetNumMeshes(), 0) << name;
    EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
  }
}

// Five rigs with the eight clips the characters' data asks for.
TEST(SampleFiles, EveryRigHasItsEightClips) {
  datacheck::Window();
  for (const char* rig : {"grix", "kesh", "tobble", "quorr", "grunt"}) {
    for (const char* clip : {"idle", "walk", "run", "jump", "fall", "attack", "hurt", "die"}) {
      const std::string name = std::string("data://models/chars/") + rig + "/" + clip + ".xga";
      vix::lev2::XgmAnim anim;
      vix::lev2::XgmAnimLoader loader;
      bool ok = false;
      const std::string printed = Printed([&] { ok = loader.LoadAsset(&anim, vix::file::Path(name.c_str())); });
      EXPECT_TRUE(ok) << name;
      EXPECT_GT(anim.GetNumFrames(), 0) << name;
      EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
    }
  }
}

// The level meshes load, stay below the loader's limit of 999 triangles
// (and below the 400 this first world keeps to) and hold ground to stand on.
TEST(SampleFiles, EveryLevelMeshLoadsWithinTheTriangleLimit) {
  datacheck::Window();
  const std::vector<std::string> names = DataFiles("models/levels", ".nav");
  EXPECT_EQ(names.size(), 5u);
  for (const std::string& name : names) {
    tolv::ent::NavMeshData mesh;
    mesh.SetMeshFile(vix::file::Path(("data://" + name).c_str()));
    bool ok = false;
    const std::string printed = Printed([&] { ok = mesh.Load(); });
    ASSERT_TRUE(ok) << name;
    EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
    EXPECT_LE(mesh.GetNumTris(), 400) << name;
    int ground = 0;
    for (int tri = 0; tri < mesh.GetNumTris(); ++tri)
      ground += mesh.IsVerticalTri(tri) ? 0 : 1;
    EXPECT_GT(ground, 0) << name;
  }
}

// The two banks with the programs the menus and the characters play.
TEST(SampleFiles, BothBanksLoadWithTheirPrograms) {
  datacheck::Window();
  struct Case {
    const char* bank;
    std::vector<const char*> programs;
  };
  const Case cases[] = {
      {"data://audio/sfx/generic/menu", {"cursor_move", "cursor_select"}},
      {"data://audio/banks/effects",
       {"jump", "land", "attack", "hurt", "skull_pickup", "salvage_pickup", "item_pickup"}},
  };
  for (const Case& c : cases) {
    vix::lev2::AudioBank* bank = nullptr;
    const std::string printed = Printed([&] { bank = vix::asset::LoadAsset<vix::lev2::AudioBank>(c.bank); });
    ASSERT_NE(bank, nullptr) << c.bank;
    EXPECT_FALSE(Complains(printed)) << c.bank << ": " << printed;
    for (const char* program : c.programs)
      EXPECT_NE(bank->FindProgram(vix::AddPooledString(program)), nullptr) << c.bank << " " << program;
  }
}

// Every stream opens in the mixer's reader and sounds: the first blocks it
// mixes are not silent.
TEST(SampleFiles, EveryStreamOpensInTheMixerAndIsNotSilent) {
  const std::vector<std::string> names = DataFiles("audio/streams", ".wav");
  EXPECT_GE(names.size(), 55u);
  plat::mix::MixSystem mixer;
  mixer.Init(plat::mix::MixSystem::kMaxChannels, false);
  for (const std::string& name : names) {
    plat::mix::MixSound* sound = nullptr;
    std::string error;
    ASSERT_EQ(mixer.CreateStream((datacheck::kData + name + ".wav").c_str(), false, sound, error), plat::mix::kMixOk)
        << name << ": " << error;
    plat::mix::MixChannelId channel = 0;
    ASSERT_EQ(mixer.PlaySound(sound, false, channel), plat::mix::kMixOk) << name;
    float peak = 0.0f;
    float block[2 * 512];
    for (int i = 0; i < 8; ++i) {
      mixer.Render(block, 512);
      for (float sample : block)
        peak = std::max(peak, std::fabs(sample));
    }
    EXPECT_GT(peak, 0.01f) << name;
    mixer.ReleaseSound(sound);
    mixer.Update();
  }
}

// The two page fonts the menus and the display draw with.
TEST(SampleFiles, BothPageFontsLoad) {
  datacheck::Window();
  for (const char* name : {"data://fonts/Vera/vera", "data://fonts/demonnight/demon_night"}) {
    vix::TFont<vix::lev2::CTexture>* font = nullptr;
    const std::string printed = Printed([&] { font = vix::asset::LoadAsset<vix::TFont<vix::lev2::CTexture>>(name); });
    ASSERT_NE(font, nullptr) << name;
    EXPECT_TRUE(font->IsLoaded()) << name;
    EXPECT_FALSE(Complains(printed)) << name << ": " << printed;
  }
}

} // namespace
