/*
 * Loads image files held in memory into textures, cube maps, volumes and surfaces of a real
 * device, then checks them by drawing and reading back pixels or by locking and comparing texels.
 * The fixture makes one small effect and one vertex declaration per test; Draw uses both to fill
 * the back buffer, and ExpectQuarters then samples it, so Draw has to come first. Load hands its
 * caller a texture that the test must release. The saving tests write to a temporary folder and
 * read the files again with the plain image reader.
 */
#include "d3d9_fixture.h"
#include "d3dx9_fixtures.h"

#include "platform/d3dx9/effect.h"
#include "platform/d3dx9/file_bytes.h"
#include "platform/d3dx9/half.h"
#include "platform/d3dx9/texture_io.h"
#include "testing/temp_folder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vixtest {
namespace {

using namespace plat::gfx;
using namespace d3dx9test;
using plat::dxx::ImageFileFormat;
using plat::dxx::ImageInfo;

// Draws a texture over the whole back buffer with point sampling.
const char kDrawTexture[] = R"FX(
texture Map;
sampler2D MapSampler = sampler_state { Texture = <Map>; MinFilter = Point; MagFilter = Point; MipFilter = Point; };
vertex_shader Vs { out vec2 uv; void main() { uv = vix_TexCoord0.xy; gl_Position = vix_Position; } }
fragment_shader Ps { in vec2 uv; void main() { vix_FragColor = texture(MapSampler, uv); } }
technique draw { pass { VertexShader = Vs; PixelShader = Ps; CullMode = None; ZEnable = false; } }
)FX";

// The field order must match the vertex elements in SetUp: three floats of position, then two of
// texture coordinates at byte 12. The vertex shader passes the position on unchanged, so x and y
// are clip coordinates from -1 to 1.
struct TexVertex {
  float x, y, z, u, v;
};

// Fixture that owns the drawing effect and the vertex declaration. Both are made from the base
// fixture's device, so they are created after the base SetUp and released before the base
// TearDown.
class D3dx9TextureTest : public GfxDeviceTest {
protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    std::string messages;
    ASSERT_EQ(Result::Ok, plat::dxx::Effect::CreateFromMemory(mDevice, kDrawTexture, std::strlen(kDrawTexture),
                                                              "draw.fx", &mFx, &messages))
        << messages;
    const VertexElement elements[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                                      {0, 12, DeclType::Float2, DeclUsage::TexCoord, 0}};
    ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(elements, 2, &mDecl));
  }
  // Google Test calls this even when an assertion stopped SetUp halfway, so either member may
  // still be null here.
  void TearDown() override {
    SafeRelease(mDecl);
    if (mFx)
      mFx->Release();
    GfxDeviceTest::TearDown();
  }

  // An ASSERT in this helper leaves only the helper, not the test that called it. After a failed
  // draw the test goes on and its pixel checks fail as well.
  void Draw(BaseTexture* texture) {
    ASSERT_EQ(Result::Ok, mFx->SetTexture(mFx->GetParameterByName(nullptr, "Map"), texture));
    // Clearing to transparent black makes a quad that was not drawn show up, as the tests expect
    // other values in the four quarters.
    mDevice->Clear(0, nullptr, kClearTarget, 0x00000000, 1.0f, 0);
    // Strip order: top left, top right, bottom left, bottom right. v is 0 at the top, so the first
    // row of the image lands at the top of the back buffer.
    const TexVertex quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
    mDevice->SetVertexDeclaration(mDecl);
    uint32_t passes = 0;
    ASSERT_EQ(Result::Ok, mFx->Begin(&passes, 0));
    ASSERT_EQ(Result::Ok, mFx->BeginPass(0));
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, sizeof(TexVertex)));
    mFx->EndPass();
    mFx->End();
    // Takes the texture out of the effect again, so the parameter no longer names it when the
    // caller releases it.
    mFx->SetTexture(mFx->GetParameterByName(nullptr, "Map"), nullptr);
  }

  // The four quarters of the back buffer: top-left, top-right, bottom-left, bottom-right.
  void ExpectQuarters(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
    // Pixels are indexed row by row. Columns 16 and 48 with rows 12 and 36 are the middles of the
    // quarters of a 64×48 buffer, well away from the edges where two texels meet.
    const std::vector<uint32_t> px = ReadBack();
    EXPECT_EQ(px[12 * kWidth + 16], tl);
    EXPECT_EQ(px[12 * kWidth + 48], tr);
    EXPECT_EQ(px[36 * kWidth + 16], bl);
    EXPECT_EQ(px[36 * kWidth + 48], br);
  }

  // Returns a texture that the caller must release. ASSERT cannot be used in a function that
  // returns a value, so a failed load is only recorded here and callers check for null before
  // going on.
  Texture* Load(const std::vector<uint8_t>& file, ImageInfo* info = nullptr) {
    Texture* texture = nullptr;
    EXPECT_EQ(Result::Ok, plat::dxx::CreateTextureFromFileInMemoryEx(mDevice, file.data(), file.size(),
                                                                     plat::dxx::TextureLoadOptions{}, info, &texture));
    return texture;
  }

  // Starts as null so that TearDown can tell whether SetUp got as far as creating it.
  plat::dxx::Effect* mFx = nullptr;
  VertexDecl* mDecl = nullptr;
};

// Colours are 0xAARRGGBB, the layout in which the tests compare pixels of the back buffer.
const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// An 8×8 DXT image: four 4×4 blocks of red, green, blue and white.
std::vector<uint8_t> DxtQuarters(bool dxt5, uint8_t alpha = 255) {
  std::vector<uint8_t> blocks;
  // Blocks are stored row by row, so red and green form the top half and blue and white the bottom
  // half. Every channel is 0 or 255, which 5 or 6 bits can hold exactly, so the drawn colours can
  // be compared without a tolerance.
  for (uint16_t c : {Rgb565(255, 0, 0), Rgb565(0, 255, 0), Rgb565(0, 0, 255), Rgb565(255, 255, 255)}) {
    const std::vector<uint8_t> b = dxt5 ? Dxt5Solid(c, alpha) : Dxt1Solid(c);
    blocks.insert(blocks.end(), b.begin(), b.end());
  }
  return MakeDds(DdsFourCC(dxt5 ? "DXT5" : "DXT1"), 8, 8, 1, blocks);
}

TEST_F(D3dx9TextureTest, TexturedQuadFromDxt1) {
  ImageInfo info;
  Texture* texture = Load(DxtQuarters(false), &info);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.format, Format::Dxt1);
  EXPECT_EQ(texture->GetFormat(), Format::Dxt1);
  EXPECT_EQ(texture->LevelCount(), 1u); // a DXT file gives only the levels it holds
  Draw(texture);
  ExpectQuarters(kRed, kGreen, kBlue, kWhite);
  texture->Release();
}

TEST_F(D3dx9TextureTest, TexturedQuadFromDxt5KeepsAlpha) {
  Texture* texture = Load(DxtQuarters(true, 0x80));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetFormat(), Format::Dxt5);
  Draw(texture);
  // Alpha 0x80 arrives in the back buffer while the colour channels stay at full value: the draw
  // neither blends nor multiplies by alpha.
  ExpectQuarters(0x80FF0000, 0x8000FF00, 0x800000FF, 0x80FFFFFF);
  texture->Release();
}

TEST_F(D3dx9TextureTest, TexturedQuadFromTga) {
  for (bool alpha : {true, false}) {
    ImageInfo info;
    // The same four opaque texels are stored with and without an alpha channel. Only the texture
    // format may differ; the picture must be the same, so the 24-bit file has to read as alpha
    // 255.
    Texture* texture = Load(MakeTga(2, 2, {kRed, kGreen, kBlue, kWhite}, alpha), &info);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.fileFormat, ImageFileFormat::kTga);
    EXPECT_EQ(texture->GetFormat(), alpha ? Format::A8R8G8B8 : Format::X8R8G8B8);
    EXPECT_EQ(texture->LevelCount(), 2u); // a full chain is made for files of one level
    Draw(texture);
    // Two texels are stretched across the whole buffer, so the draw uses level 0 and not the
    // generated 1×1 level.
    ExpectQuarters(kRed, kGreen, kBlue, kWhite);
    texture->Release();
  }
}

TEST_F(D3dx9TextureTest, TexturedQuadFromPng) {
  // PNG bytes are in red, green, blue, alpha order. If the loader did not swap them for the
  // texture, the red and blue quarters would change places.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ImageInfo info;
  Texture* texture = Load(MakePng(2, 2, rgba), &info);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(info.fileFormat, ImageFileFormat::kPng);
  Draw(texture);
  ExpectQuarters(kRed, kGreen, kBlue, kWhite);
  texture->Release();
}

TEST_F(D3dx9TextureTest, GeneratedMipLevelsAverageTheLevelAbove) {
  Texture* texture = Load(MakeTga(2, 2, {0xFFFF0000, 0xFF000000, 0xFF000000, 0xFFFF0000}, true));
  ASSERT_NE(texture, nullptr);
  LockedRect locked;
  // Level 1 of a 2×2 texture is a single texel, made by the loader because the file holds only one
  // level.
  ASSERT_EQ(Result::Ok, texture->LockRect(1, &locked, nullptr, kLockReadOnly));
  uint32_t texel;
  // The pointer from LockRect is valid only until UnlockRect, so the texel is copied out first.
  std::memcpy(&texel, locked.bits, 4);
  texture->UnlockRect(1);
  // Two red texels and two black ones: (255 + 0 + 0 + 255)/4 = 127.5, which rounds up to 128, or
  // 0x80. Alpha is 255 in all four and stays so.
  EXPECT_EQ(texel, 0xFF800000u);
  texture->Release();
}

TEST_F(D3dx9TextureTest, CubeAndVolumeTexturesFromDds) {
  // Each of the six faces has a 2×2 level of 16 bytes and a 1×1 level of 4 bytes.
  const std::vector<uint8_t> texels(6 * (16 + 4), 0x7F);
  const std::vector<uint8_t> cubeFile = MakeDds(kDdsArgb, 2, 2, 2, texels, DdsShape::kCube);
  CubeTexture* cube = nullptr;
  ASSERT_EQ(Result::Ok, plat::dxx::CreateCubeTextureFromFileInMemory(mDevice, cubeFile.data(), cubeFile.size(), &cube));
  EXPECT_EQ(cube->EdgeLength(), 2u);
  EXPECT_EQ(cube->LevelCount(), 2u);
  cube->Release();

  // Three slices of 2×2 texels at 4 bytes each, 16 bytes a slice. A depth of 3 shows that it need
  // not be a power of two.
  const std::vector<uint8_t> volumeFile = MakeDds(kDdsArgb, 2, 2, 1, std::vector<uint8_t>(16 * 3, 1), DdsShape::kVolume, 3);
  VolumeTexture* volume = nullptr;
  ASSERT_EQ(Result::Ok,
            plat::dxx::CreateVolumeTextureFromFileInMemory(mDevice, volumeFile.data(), volumeFile.size(), &volume));
  EXPECT_EQ(volume->Depth(), 3u);
  volume->Release();

  // A plain image is no cube map.
  const std::vector<uint8_t> tga = MakeTga(1, 1, {kRed}, true);
  testing::internal::CaptureStdout();
  // The pointer still holds the address of the cube released above, so the null check after this
  // call shows that a failed load clears it.
  EXPECT_EQ(Result::InvalidCall, plat::dxx::CreateCubeTextureFromFileInMemory(mDevice, tga.data(), tga.size(), &cube));
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: CreateCubeTextureFromFileInMemory: the file holds no cube map\n");
}

TEST_F(D3dx9TextureTest, CubeFacesAreSampledInTheirDirections) {
  // The shader samples the cube in one fixed direction for the whole quad, so any pixel shows the
  // colour of the face that was hit. That makes a swapped or misplaced face easy to see.
  const char effect[] = R"FX(
float3 Dir;
textureCUBE Cube;
samplerCUBE CubeSampler = sampler_state { Texture = <Cube>; MinFilter = Point; MagFilter = Point; };
vertex_shader Vs { void main() { gl_Position = vix_Position; } }
fragment_shader Ps { void main() { vix_FragColor = texture(CubeSampler, Dir); } }
technique t { pass { VertexShader = Vs; PixelShader = Ps; CullMode = None; ZEnable = false; } }
)FX";
  plat::dxx::Effect* fx = nullptr;
  std::string messages;
  ASSERT_EQ(Result::Ok, plat::dxx::Effect::CreateFromMemory(mDevice, effect, std::strlen(effect), "cube.fx", &fx, &messages))
      << messages;
  // Faces in file order +X, -X, +Y, -Y, +Z, -Z, one texel each.
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};
  std::vector<uint8_t> texels(24);
  std::memcpy(texels.data(), colours, 24);
  const std::vector<uint8_t> file = MakeDds(kDdsArgb, 1, 1, 1, texels, DdsShape::kCube);
  CubeTexture* cube = nullptr;
  ASSERT_EQ(Result::Ok, plat::dxx::CreateCubeTextureFromFileInMemory(mDevice, file.data(), file.size(), &cube));
  ASSERT_EQ(Result::Ok, fx->SetTexture(fx->GetParameterByName(nullptr, "Cube"), cube));
  // The test gives up its reference before the first draw, so the cube has to be kept alive by the
  // effect that it was set on.
  cube->Release();
  const float dirs[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // This shader does not read the texture coordinates; they are here because the fixture's vertex
  // declaration is used again.
  const TexVertex quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  mDevice->SetVertexDeclaration(mDecl);
  for (int face = 0; face < 6; ++face) {
    // The direction is set before Begin and BeginPass, so the pass starts with the value for this
    // face.
    ASSERT_EQ(Result::Ok, fx->SetFloatArray(fx->GetParameterByName(nullptr, "Dir"), dirs[face], 3));
    uint32_t passes = 0;
    ASSERT_EQ(Result::Ok, fx->Begin(&passes, 0));
    ASSERT_EQ(Result::Ok, fx->BeginPass(0));
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, sizeof(TexVertex)));
    fx->EndPass();
    fx->End();
    EXPECT_EQ(PixelAt(32, 24), colours[face]) << "face " << face;
  }
  // This effect belongs to the test and not to the fixture, so TearDown does not release it.
  fx->Release();
}

TEST_F(D3dx9TextureTest, BrokenFilesFailWithoutATexture) {
  const std::vector<uint8_t> good = DxtQuarters(false);
  // One byte short, so the header is intact and the failure comes from the size of the surfaces.
  const std::vector<uint8_t> shortFile(good.begin(), good.end() - 1);
  // Any non-null address will do, as it is only compared and never used as a texture.
  Texture* texture = reinterpret_cast<Texture*>(&mDevice); // must be cleared
  testing::internal::CaptureStdout();
  EXPECT_EQ(Result::InvalidCall,
            plat::dxx::CreateTextureFromFileInMemory(mDevice, shortFile.data(), shortFile.size(), &texture));
  EXPECT_EQ(texture, nullptr);
  ImageInfo info;
  // 50 bytes end inside the 128 bytes of magic and header, so even reading the information alone
  // must fail.
  EXPECT_EQ(Result::InvalidCall, plat::dxx::GetImageInfoFromFileInMemory(good.data(), 50, &info));
  // Exactly one line per failed call, in the order of the calls. An extra message from a higher
  // layer would break this comparison.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: DDS: file shorter than its surfaces\nERROR: DDS: file shorter than its header\n");
}

TEST_F(D3dx9TextureTest, ImageInfoFromAFile) {
  const vixtest::TempFolder folder;
  const std::string path = folder / "d3dx9_info.dds";
  ASSERT_TRUE(plat::dxx::WriteFileBytes(path.c_str(), DxtQuarters(true)));
  ImageInfo info;
  // Takes the path route instead of the in-memory one; size and format must match what DxtQuarters
  // put into the file.
  ASSERT_EQ(Result::Ok, plat::dxx::GetImageInfoFromFile(path.c_str(), &info));
  EXPECT_EQ(info.width, 8u);
  EXPECT_EQ(info.format, Format::Dxt5);
}

TEST_F(D3dx9TextureTest, SurfaceLoadedFromAFloatFile) {
  // Values above 1 and below 0 show that float texels are loaded without being clamped.
  const float values[4] = {1.5f, -2.0f, 0.25f, 1e6f};
  std::vector<uint8_t> texels(16);
  std::memcpy(texels.data(), values, 16);
  const std::vector<uint8_t> file = MakeDds(DdsCode(114), 2, 2, 0, texels); // R32F
  Surface* surface = nullptr;
  // The surface is one texel wider than the 2×2 image, which leaves a third column for the loader
  // to fill.
  ASSERT_EQ(Result::Ok, mDevice->CreateOffscreenPlainSurface(3, 2, Format::R32F, Pool::SystemMem, &surface));
  ImageInfo info;
  ASSERT_EQ(Result::Ok, plat::dxx::LoadSurfaceFromFileInMemory(surface, file.data(), file.size(), &info));
  EXPECT_EQ(info.format, Format::R32F);
  LockedRect locked;
  ASSERT_EQ(Result::Ok, surface->LockRect(&locked, nullptr, kLockReadOnly));
  float row0[3], row1[3];
  std::memcpy(row0, locked.bits, 12);
  // Rows are locked.pitch bytes apart, which may be more than the 12 bytes of three floats, so the
  // second row is found through the pitch.
  std::memcpy(row1, static_cast<uint8_t*>(locked.bits) + locked.pitch, 12);
  surface->UnlockRect();
  EXPECT_EQ(row0[0], 1.5f);
  EXPECT_EQ(row0[1], -2.0f);
  EXPECT_EQ(row0[2], 0.0f); // outside the image: transparent black
  EXPECT_EQ(row1[0], 0.25f);
  EXPECT_EQ(row1[1], 1e6f);
  surface->Release();
}

TEST_F(D3dx9TextureTest, HalfFloatTexelsRoundTrip) {
  // Half floats written into a texture come back bit for bit.
  Texture* texture = nullptr;
  ASSERT_EQ(Result::Ok, plat::dxx::CreateTexture(mDevice, 2, 1, 1, kUsageNone, Format::A16B16G16R16F, Pool::Managed, &texture));
  // A mix of values that a half holds exactly, the largest half (65504), one that must be rounded
  // (3.14159), both zeros, and one below the smallest normal half (1e-5).
  const float in[8] = {0.5f, -1.25f, 65504.0f, 1.0f, 3.14159f, 0.0f, -0.0f, 1e-5f};
  uint16_t halves[8];
  plat::dxx::FloatToHalfArray(halves, in, 8);
  LockedRect locked;
  ASSERT_EQ(Result::Ok, texture->LockRect(0, &locked, nullptr, kLockNone));
  // Two texels of four halves are 16 bytes in a single row, so the pitch plays no part.
  std::memcpy(locked.bits, halves, 16);
  texture->UnlockRect(0);
  ASSERT_EQ(Result::Ok, texture->LockRect(0, &locked, nullptr, kLockReadOnly));
  uint16_t back[8];
  std::memcpy(back, locked.bits, 16);
  texture->UnlockRect(0);
  float out[8];
  plat::dxx::HalfToFloatArray(out, back, 8);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], -1.25f);
  EXPECT_EQ(out[2], 65504.0f);
  // Halves between 2 and 4 are 1/512 apart, about 0.00195, so rounding moves the value by less
  // than 0.001 and the tolerance leaves some room.
  EXPECT_NEAR(out[4], 3.14159f, 0.002f);
  // -0.0f compares equal to 0.0f, so only the sign bit can show that the sign survived.
  EXPECT_TRUE(std::signbit(out[6]));
  // Below the smallest normal half the step is 2^-24, about 6e-8, so the rounding error is at most
  // 3e-8.
  EXPECT_NEAR(out[7], 1e-5f, 1e-7f);
  texture->Release();
}

TEST_F(D3dx9TextureTest, SavedTgaReadsBack) {
  // One texel is half transparent and one fully transparent with white colour, so lost alpha or
  // colours cleared under alpha 0 would show.
  Texture* texture = Load(MakeTga(2, 2, {0x80FF0000, kGreen, kBlue, 0x00FFFFFF}, true));
  ASSERT_NE(texture, nullptr);
  const vixtest::TempFolder folder;
  const std::string path = folder / "d3dx9_saved.tga";
  ASSERT_EQ(Result::Ok, plat::dxx::SaveTextureToFile(path.c_str(), ImageFileFormat::kTga, texture));
  // The file is complete once the save returns, so the texture is no longer needed and all later
  // checks rest on the file alone.
  texture->Release();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::dxx::ReadFileBytes(path.c_str(), &bytes));
  plat::dxx::Image image;
  ASSERT_TRUE(plat::dxx::ReadImage(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.info.width, 2u);
  EXPECT_EQ(image.info.format, Format::A8R8G8B8);
  uint32_t texels[4];
  std::memcpy(texels, image.bytes.data(), 16);
  EXPECT_EQ(texels[0], 0x80FF0000u);
  EXPECT_EQ(texels[1], kGreen);
  EXPECT_EQ(texels[2], kBlue);
  EXPECT_EQ(texels[3], 0x00FFFFFFu);

  // Loaded again, it draws as before.
  texture = Load(bytes);
  // This texture comes from the saved bytes, so the draw below covers the whole way from file to
  // texture, file and texture again.
  ASSERT_NE(texture, nullptr);
  Draw(texture);
  ExpectQuarters(0x80FF0000, kGreen, kBlue, 0x00FFFFFF);
  texture->Release();
}

TEST_F(D3dx9TextureTest, RenderTargetSavedAsTgaAndDds) {
  Texture* target = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &target));
  Surface* level = nullptr;
  ASSERT_EQ(Result::Ok, target->GetSurfaceLevel(0, &level));
  Surface* back = nullptr;
  // Keeps the current target so that it can be put back after the clear. GetRenderTarget hands out
  // a reference, which is released below.
  ASSERT_EQ(Result::Ok, mDevice->GetRenderTarget(0, &back));
  ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(0, level));
  // Alpha, red, green and blue all differ, so swapped channels in either file format would change
  // the value.
  ASSERT_EQ(Result::Ok, mDevice->Clear(0, nullptr, kClearTarget, 0xFF336699, 1.0f, 0));
  // The back buffer is set again before saving, so the texture is no longer the active render
  // target when it is read.
  ASSERT_EQ(Result::Ok, mDevice->SetRenderTarget(0, back));
  back->Release();
  level->Release();

  const vixtest::TempFolder folder;
  const std::string tga = folder / "d3dx9_target.tga";
  const std::string dds = folder / "d3dx9_target.dds";
  // The texture was filled by the device and not from a file, so saving has to fetch the rendered
  // texels. Both formats are written from the same target.
  ASSERT_EQ(Result::Ok, plat::dxx::SaveTextureToFile(tga.c_str(), ImageFileFormat::kTga, target));
  ASSERT_EQ(Result::Ok, plat::dxx::SaveTextureToFile(dds.c_str(), ImageFileFormat::kDds, target));
  target->Release();
  for (const std::string& path : {tga, dds}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::dxx::ReadFileBytes(path.c_str(), &bytes));
    plat::dxx::Image image;
    ASSERT_TRUE(plat::dxx::ReadImage(bytes.data(), bytes.size(), &image)) << path;
    EXPECT_EQ(image.info.width, 4u);
    uint32_t texel;
    // Texel 5 is column 1 of row 1 in an image 4 texels wide, at 4 bytes a texel. An inner texel
    // also shows that the clear reached past the first row.
    std::memcpy(&texel, image.bytes.data() + 4 * 5, 4);
    EXPECT_EQ(texel, 0xFF336699u) << path;
  }
}

} // namespace
} // namespace vixtest
