// Textures on the Direct3D target, headless: image files read into device
// records, device textures by data kind, in-memory uploads, captures and
// saves, and textured quads read back as pixels. Image files are made here.
#include "dx_test_support.h"
#include "fx_test_support.h"
#include "gfx_test_support.h"

#include "platform_gfx/d3dx9_fixtures.h"
#include "testing/death.h"
#include "testing/slow_disk.h"
#include "testing/temp_folder.h"
#include "vix/asset/Asset.h"
#include "vix/asset/AssetClass.h"
#include "vix/file/file_env.h"
#include "vix/lev2/gfx/capturebuffer.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/gfxbuffer.h"
#include "vix/lev2/gfx/gfxenv.h"
#include "vix/lev2/gfx/texture.h"

#include "platform/d3dx9/file_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vix::lev2;
using namespace d3dx9test;
namespace pg = plat::gfx;
using vixtest::FxTestMaterial;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> Floats(const std::vector<float>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// "data://" at a folder of image files; the Direct3D target loads.
class TexDxTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    target = vixtest::FxDxTarget();
    vixtest::BindWindowSurfaces(); // these draws happen outside a frame
    GfxEnv::GetRef()->SetLoaderTarget(vixtest::FxDxWindow());
    vix::SFileDevContext data;
    data.SetFilesystemBase(folder.Path() + "/");
    data.mbPrependFilesystemBase = true;
    vix::CFileEnv::RegisterUrlBase("data://", data);
    vixtest::UseTestDataShaders("shaders/dx9/fx/");
    static FxShader* sShader = target->FxLoadShader("tessorshader://fxtest");
    shader = sShader;
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  // A texture of that name read by the target, as the asset loader does.
  CTexture* Load(const char* name, ETextureDataKind kind = ETEXDATA_NONE) {
    auto* texture = new CTexture;
    owned.emplace_back(texture);
    texture->SetName(vix::AddPooledString(name));
    texture->SetDataKind(kind);
    EXPECT_TRUE(target->LoadTexture(texture));
    return texture;
  }

  // Draws the texture over the whole target with the test effect.
  void DrawTextured(const CTexture* texture) {
    vixtest::FxTestMaterial material(shader, "textured");
    material.Init(target);
    target->FxBindParamMatrix(shader, target->FxParameter(shader, "mvp"), vix::TMatrix4<float>());
    target->FxBindParamVect2(shader, target->FxParameter(shader, "UvScale"), vix::TVector2<float>(1, 1));
    target->FxBindParamCTex(shader, target->FxParameter(shader, "ColorMap"), texture);
    vixtest::FxDrawQuad(target, material, -1, 1, 1, -1);
  }

  // The four quarters of the target after drawing the texture.
  std::vector<uint32_t> Quarters(const CTexture* texture) {
    target->SetClearColor(vix::TVector4<float>(0, 0, 0, 1));
    target->BeginFrame();
    DrawTextured(texture);
    std::vector<uint32_t> out = {FxBackBufferPixel(8, 6), FxBackBufferPixel(56, 6), FxBackBufferPixel(8, 42),
                                 FxBackBufferPixel(56, 42)};
    target->EndFrame();
    return out;
  }
  static uint32_t FxBackBufferPixel(int x, int y) { return vixtest::FxBackBufferPixel(x, y); }

  vixtest::TempFolder folder;
  GfxTargetDX* target = nullptr;
  FxShader* shader = nullptr;
  std::vector<std::unique_ptr<CTexture>> owned;
};
using TexDxDeathTest = TexDxTest;

const std::vector<uint32_t> kQuarters = {kRed, kGreen, kBlue, kWhite}; // rows top first

TEST_F(TexDxTest, ATgaBesideADdsOfTheSameNameWinsAndShowsItsTexels) {
  Write("wall.tga", MakeTga(2, 2, kQuarters, true));
  Write("wall.dds", MakeDds(kDdsArgb, 4, 4, 1, Words(std::vector<uint32_t>(16, kBlue))));
  CTexture* texture = Load("data://wall");
  ASSERT_NE(texture->GetTexturePackage(), nullptr);
  EXPECT_EQ(texture->GetWidth(), 2);
  EXPECT_EQ(texture->GetHeight(), 2);
  EXPECT_EQ(texture->GetDataKind(), ETEXDATA_FILE);
  EXPECT_TRUE(texture->IsDirty());
  EXPECT_FALSE(texture->GetTexturePackage()->IsResident()); // made on first bind
  EXPECT_EQ(Quarters(texture), kQuarters);
  EXPECT_TRUE(texture->GetTexturePackage()->IsResident());
  EXPECT_FALSE(texture->IsDirty());
}

TEST_F(TexDxTest, ADxtDdsShowsItsTexels) {
  std::vector<uint8_t> blocks;
  for (uint16_t colour : {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255), Rgb565(255, 255, 255)}) {
    const std::vector<uint8_t> block = Dxt1Solid(colour);
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  Write("blocks.dds", MakeDds(DdsFourCC("DXT1"), 8, 8, 1, blocks));
  CTexture* texture = Load("data://blocks");
  EXPECT_EQ(texture->GetBytesPerTexel(), 3);
  EXPECT_EQ(Quarters(texture), kQuarters);
  EXPECT_EQ(texture->GetTexturePackage()->GetDeviceFormat(), pg::Format::Dxt1);
}

TEST_F(TexDxTest, AMissingFileLoadsWithoutRecordAndBindsNoTexture) {
  CTexture* texture = Load("data://nowhere");
  EXPECT_EQ(texture->GetTexturePackage(), nullptr);
  EXPECT_TRUE(texture->IsDirty());
  Write("wall.tga", MakeTga(2, 2, kQuarters, true));
  CTexture* wall = Load("data://wall");
  Quarters(wall); // the sampler's texture is the wall now
  const std::vector<uint32_t> none = Quarters(texture);
  EXPECT_EQ(none, std::vector<uint32_t>(4, none[0])); // one colour: no texels
  EXPECT_NE(none, kQuarters);
}

// A file whose image header cannot be read (empty, cut short, or of no
// image format) loads as a missing one does, with an error line, instead of
// stopping the program.
TEST_F(TexDxTest, AnUnreadableImageLoadsWithoutRecordAndSaysSo) {
  const std::vector<uint8_t> tga = MakeTga(2, 2, kQuarters, true);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"cut", std::vector<uint8_t>(tga.begin(), tga.begin() + 7)},
               {"noise", std::vector<uint8_t>(64, 0xEE)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(std::string(c.name) + ".tga", c.bytes);
    testing::internal::CaptureStdout();
    CTexture* texture = Load((std::string("data://") + c.name).c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(texture->GetTexturePackage(), nullptr);
    EXPECT_TRUE(texture->IsDirty());
    EXPECT_NE(printed.find("ERROR: texture <data://"), std::string::npos) << printed;
  }
}

// A read of the image that fails (a damaged disc) loads as a missing file
// does, with an error line, instead of stopping the program when the texture
// is first drawn.
TEST_F(TexDxTest, AFailedReadLoadsWithoutRecordAndSaysSo) {
  Write("wall.tga", MakeTga(2, 2, kQuarters, true));
  gametest::SlowDisk disc;
  disc.Insert();
  disc.SetSlow("wall", 0);
  disc.FailRead(1, -1);
  testing::internal::CaptureStdout();
  CTexture* texture = Load("data://wall");
  const std::string printed = testing::internal::GetCapturedStdout();
  disc.Remove();
  EXPECT_STREQ(disc.FailedFile(), "data://wall.tga");
  EXPECT_EQ(texture->GetTexturePackage(), nullptr);
  EXPECT_TRUE(texture->IsDirty());
  EXPECT_EQ(printed.find("ERROR: texture <data://wall>: a read of <"), 0u) << printed;
  const std::vector<uint32_t> none = Quarters(texture);
  EXPECT_EQ(none, std::vector<uint32_t>(4, none[0]));
}

TEST_F(TexDxTest, BytesPerTexelFollowTheFileFormat) {
  struct Case {
    const char* what;
    DdsPixelFormat format;
    uint32_t bytes;
    int expected;
  };
  const Case cases[] = {
      {"X8R8G8B8", kDdsXrgb, 4, 3}, {"A1R5G5B5", kDdsX1555, 2, 2},   {"R32F", DdsCode(114), 4, 4},
      {"DXT5", DdsFourCC("DXT5"), 0, 3}, {"A8R8G8B8", kDdsArgb, 4, 0}, {"L8", kDdsL8, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t payload = c.bytes ? 4 * 4 * c.bytes : 16;
    Write("format.dds", MakeDds(c.format, 4, 4, 1, std::vector<uint8_t>(payload, 0)));
    CTexture* texture = Load("data://format");
    EXPECT_EQ(texture->GetBytesPerTexel(), c.expected);
    target->TexInit(texture);
    EXPECT_TRUE(texture->GetTexturePackage()->IsResident());
  }
}

TEST_F(TexDxTest, CubeAndVolumeFilesGiveTheirDepth) {
  Write("cube.dds", MakeDds(kDdsArgb, 4, 4, 1, Words(std::vector<uint32_t>(6 * 16, kRed)), DdsShape::kCube));
  Write("volume.dds", MakeDds(kDdsArgb, 4, 2, 1, Words(std::vector<uint32_t>(3 * 8, kRed)), DdsShape::kVolume, 3));
  CTexture* cube = Load("data://cube");
  target->TexInit(cube);
  EXPECT_EQ(cube->GetTexturePackage()->GetKind(), EDXTEX_CUBE);
  EXPECT_EQ(cube->GetDepth(), 6);
  EXPECT_EQ(cube->GetWidth(), 4);
  CTexture* volume = Load("data://volume");
  target->TexInit(volume);
  EXPECT_EQ(volume->GetTexturePackage()->GetKind(), EDXTEX_VOLUME);
  EXPECT_EQ(volume->GetDepth(), 3);
  EXPECT_EQ(volume->GetWidth(), 4);
  EXPECT_EQ(volume->GetHeight(), 2);
  EXPECT_FALSE(volume->IsDirty());
}

TEST_F(TexDxTest, AFloatFileKeptAsDataHasItsTexelsOnTheCpu) {
  const std::vector<float> texels = {0.5f, -1.0f, 2.25f, 1e6f};
  Write("height.dds", MakeDds(DdsCode(114), 2, 2, 1, Floats(texels)));
  CTexture* texture = Load("data://height", ETEXDATA_FILEDATA);
  EXPECT_EQ(texture->GetDataKind(), ETEXDATA_FILE);
  EXPECT_EQ(texture->GetCpuImage(), Floats(texels));
  CTexture* plain = Load("data://height");
  EXPECT_TRUE(plain->GetCpuImage().empty());
}

TEST_F(TexDxDeathTest, ACompressedFileCannotBeKeptAsData) {
  Write("packed.dds", MakeDds(DdsFourCC("DXT1"), 4, 4, 1, Dxt1Solid(0)));
  EXPECT_DEATH(Load("data://packed", ETEXDATA_FILEDATA), vixtest::AssertCondition("IsData==false"));
}

TEST_F(TexDxTest, AnInMemoryTextureUploadsAgainWhenChanged) {
  CTexture* texture = CTexture::CreateBlank(2, 2, 0);
  owned.emplace_back(texture);
  texture->FillTexels(vix::TVector4<float>(1, 0, 0, 1));
  EXPECT_EQ(Quarters(texture), std::vector<uint32_t>(4, kRed));
  ASSERT_NE(texture->GetTexturePackage(), nullptr); // made by the first bind
  EXPECT_FALSE(texture->IsDirty());
  pg::BaseTexture* device = texture->GetTexturePackage()->GetDeviceTexture();
  texture->SetTexel(vix::TVector4<float>(0, 0, 1, 1), vix::TVector2<float>(0.75f, 0.75f));
  EXPECT_EQ(Quarters(texture), std::vector<uint32_t>({kRed, kRed, kRed, kBlue}));
  EXPECT_EQ(texture->GetTexturePackage()->GetDeviceTexture(), device); // the same texture, uploaded again
}

TEST_F(TexDxDeathTest, AnInMemoryTextureOfAnotherPitchStops) {
  EXPECT_DEATH(
      {
        CTexture* texture = CTexture::CreateBlank(2, 2, 2); // 16 bytes per texel
        target->FxBindParamCTex(shader, target->FxParameter(shader, "ColorMap"), texture);
      },
      vixtest::AssertCondition("(ibpp*iw) == DPitch"));
}

TEST_F(TexDxDeathTest, TextureOperationsNeedTheRecord) {
  CTexture bare;
  EXPECT_DEATH(target->TexInit(&bare), vixtest::AssertCondition("package!=0"));
  EXPECT_DEATH(target->TexCheckPackage(&bare), vixtest::AssertCondition("package!=0"));
  EXPECT_DEATH(target->TexHasPackage(&bare), vixtest::AssertCondition("package!=0"));
}

TEST_F(TexDxTest, AFourFloatCaptureBecomesATexture) {
  CaptureBuffer capture;
  capture.SetWidth(2);
  capture.SetHeight(1);
  capture.SetFormat(2);
  const std::vector<float> texels = {1, 0, 0, 1, 0, 1, 0, 1};
  capture.CopyData(texels.data(), int(texels.size() * sizeof(float)));
  CTexture texture;
  EXPECT_TRUE(target->TexInitFromBuffer(capture, &texture));
  EXPECT_EQ(texture.GetWidth(), 2);
  EXPECT_EQ(texture.GetHeight(), 1);
  EXPECT_EQ(texture.GetDepth(), 1);
  EXPECT_EQ(texture.GetMipLevels(), 0);
  ASSERT_NE(texture.GetTexturePackage(), nullptr);
  ASSERT_TRUE(texture.GetTexturePackage()->IsResident());
  auto* device = static_cast<pg::Texture*>(texture.GetTexturePackage()->GetDeviceTexture());
  EXPECT_EQ(device->GetFormat(), pg::Format::A32B32G32R32F);
  pg::LockedRect locked{};
  ASSERT_EQ(device->LockRect(0, &locked, nullptr, pg::kLockReadOnly), pg::Result::Ok);
  EXPECT_EQ(std::memcmp(locked.bits, texels.data(), texels.size() * sizeof(float)), 0);
  device->UnlockRect(0);

  CaptureBuffer bytes;
  bytes.SetWidth(2);
  bytes.SetHeight(2);
  bytes.SetFormat(0);
  CTexture other;
  EXPECT_TRUE(target->TexInitFromBuffer(bytes, &other));
  ASSERT_NE(other.GetTexturePackage(), nullptr);
  EXPECT_FALSE(other.GetTexturePackage()->IsResident());
}

// Level 0 reads back as 0xAARRGGBB words whatever the target keeps: a file's
// texels, a four-float capture (each channel truncated, so only a full one
// reads 255) and an in-memory texture's own bytes; a compressed file or no
// record cannot be read.
TEST_F(TexDxTest, TexelsReadBackAsWords) {
  Write("quarters.tga", MakeTga(2, 2, kQuarters, true));
  std::vector<uint32_t> read;
  ASSERT_TRUE(target->TexReadTexels(Load("data://quarters"), read));
  EXPECT_EQ(read, kQuarters);

  CaptureBuffer capture;
  capture.SetWidth(2);
  capture.SetHeight(1);
  capture.SetFormat(2);
  const std::vector<float> floats = {1, 0, 0, 1, 0.999f, 1.5f, -1, 0.5f};
  capture.CopyData(floats.data(), int(floats.size() * sizeof(float)));
  CTexture captured;
  ASSERT_TRUE(target->TexInitFromBuffer(capture, &captured));
  ASSERT_TRUE(target->TexReadTexels(&captured, read));
  EXPECT_EQ(read, (std::vector<uint32_t>{kRed, 0x7FFEFF00u}));

  std::unique_ptr<CTexture> blank(CTexture::CreateBlank(2, 1, 0));
  blank->SetTexel(vix::TVector4<float>(0, 0, 1, 1), vix::TVector2<float>(0.25f, 0.5f));
  blank->SetTexel(vix::TVector4<float>(1, 1, 1, 0.2f), vix::TVector2<float>(0.75f, 0.5f));
  ASSERT_TRUE(target->TexReadTexels(blank.get(), read));
  EXPECT_EQ(read, (std::vector<uint32_t>{kBlue, 0x33FFFFFFu}));

  Write("blocks.dds", MakeDds(DdsFourCC("DXT1"), 4, 4, 1, Dxt1Solid(Rgb565(255, 0, 0))));
  EXPECT_FALSE(target->TexReadTexels(Load("data://blocks"), read));
  EXPECT_FALSE(target->TexReadTexels(Load("data://nowhere"), read));
}

TEST_F(TexDxTest, ASavedTextureReadsBackEqual) {
  const std::vector<uint32_t> texels = {kRed, 0x80112233u, kBlue, 0x00FFFFFFu};
  Write("saved_source.tga", MakeTga(2, 2, texels, true));
  CTexture* texture = Load("data://saved_source");
  target->TexInit(texture);
  target->SaveTexture(vix::file::Path("data://saved.tga"), texture);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::dxx::ReadFileBytes((folder / "saved.tga").c_str(), &bytes));
  plat::dxx::Image image;
  ASSERT_TRUE(plat::dxx::ReadImage(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.info.fileFormat, plat::dxx::ImageFileFormat::kTga);
  ASSERT_EQ(image.info.width, 2u);
  ASSERT_EQ(image.info.height, 2u);
  const plat::dxx::ImageSurface& level = image.Surface(0, 0);
  std::vector<uint32_t> read;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) {
      uint32_t word;
      std::memcpy(&word, image.Data(level) + y * level.rowPitch + x * 4, 4);
      read.push_back(word);
    }
  EXPECT_EQ(read, texels);
}

// A level's textures are loaded in the level's asset level and drawn; when the
// level ends its memory goes whole (the texture objects' destructors never
// run), so ending the level must give back the device's copies. A texture
// loaded before the levels keeps its copy and its texels throughout.
TEST_F(TexDxTest, EndingALevelReleasesTheDeviceCopiesOfItsTexturesAndKeepsTheProgramsOwn) {
  Write("textures/menu_backdrop.tga", MakeTga(2, 2, kQuarters, true));
  Write("textures/level_ground.tga", MakeTga(2, 2, std::vector<uint32_t>(4, kGreen), true));
  // The first frame of a program declares the default font's texture in the
  // asset level open then: as in the game, that is before any level opens,
  // whatever test this process ran first.
  target->BeginFrame();
  target->EndFrame();
  vix::asset::AssetClass* clazz = CTexture::GetClassStatic();
  clazz->PushAssets(); // the program's own assets, below the levels'
  CTexture* menu = vix::asset::LoadAsset<CTexture>(vix::PieceString("textures/menu_backdrop"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(Quarters(menu), kQuarters);
  pg::BaseTexture* menuCopy = menu->GetTexturePackage()->GetDeviceTexture();
  ASSERT_NE(menuCopy, nullptr);
  const uint32_t menuRefs = menuCopy->RefCount();
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    clazz->PushAssets();
    CTexture* ground = vix::asset::LoadAsset<CTexture>(vix::PieceString("textures/level_ground"));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(Quarters(ground), std::vector<uint32_t>(4, kGreen));
    pg::BaseTexture* copy = ground->GetTexturePackage()->GetDeviceTexture();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Quarters(menu), kQuarters); // the effect now holds the menu's copy
    copy->AddRef();
    clazz->PopAssets();
    EXPECT_EQ(ground->GetTexturePackage(), nullptr);
    EXPECT_EQ(copy->Release(), 0u) << "the device still holds the ended level's texture";
    delete ground; // level memory would have gone whole; here the test owns it
    EXPECT_EQ(menu->GetTexturePackage()->GetDeviceTexture(), menuCopy);
    EXPECT_EQ(menuCopy->RefCount(), menuRefs);
  }
  EXPECT_EQ(Quarters(menu), kQuarters);
  clazz->PopAssets();
  EXPECT_EQ(menu->GetTexturePackage(), nullptr);
  delete menu;
}

TEST_F(TexDxTest, TexCreateMakesAnEmptyTexture) {
  std::unique_ptr<CTexture> texture(target->TexCreate(nullptr));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetTexturePackage(), nullptr);
  EXPECT_TRUE(texture->IsDirty());
}

} // namespace
