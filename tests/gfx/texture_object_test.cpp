// The texture object: its initial state, in-memory textures, texel writes
// and the ownership of its device record.
#include "../testing/death.h"
#include "vix/asset/AssetCategory.h"
#include "vix/asset/AssetClass.h"
#include "vix/lev2/gfx/dx/dxtexturepackage.h"
#include "vix/lev2/gfx/texture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vix::lev2;
using vix::TVector2;
using vix::TVector4;

TEST(TextureObject, IsRegisteredAsTheTextureAssetType) {
  vix::rtti::Class* clazz = vix::rtti::Class::FindClass("lev2tex");
  ASSERT_EQ(clazz, CTexture::GetClassStatic());
  EXPECT_EQ(vix::asset::AssetClass::GetClassStatic()->FindTypeName("lev2tex"),
            CTexture::GetClassStatic());
  // The factory hands back a base pointer that the caller owns. The downcast shows that the object
  // behind it really is a texture.
  std::unique_ptr<vix::rtti::ICastable> made(clazz->CreateObject());
  EXPECT_NE(vix::rtti::downcast<CTexture*>(made.get()), nullptr);
}

TEST(TextureObject, StartsEmptyAndDirty) {
  CTexture texture;
  EXPECT_EQ(texture.GetDataKind(), ETEXDATA_NONE);
  EXPECT_EQ(texture.GetWidth(), 0);
  EXPECT_EQ(texture.GetHeight(), 0);
  EXPECT_EQ(texture.GetDepth(), 0);
  EXPECT_EQ(texture.GetBytesPerTexel(), 0);
  EXPECT_TRUE(texture.GetCpuImage().empty());
  EXPECT_TRUE(texture.GetUploadBuffer().empty());
  EXPECT_EQ(texture.GetTexturePackage(), nullptr);
  EXPECT_TRUE(texture.IsDirty());
}

// Codes 0 and 3 give 4 bytes per texel and code 2 gives 16, so a 5 x 3 texture has 60 or 240
// zeroed bytes. Codes 1 and 4 give 0 bytes per texel: the size is still set, but the upload buffer
// is empty.
TEST(TextureObject, BlankTexturesSizeTheirUploadBufferByFormatCode) {
  struct Case {
    int code;
    int bytes;
  };
  for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{2, 16}, Case{1, 0}, Case{4, 0}}) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<CTexture> texture(CTexture::CreateBlank(5, 3, c.code));
    EXPECT_EQ(texture->GetDataKind(), ETEXDATA_RAW);
    EXPECT_EQ(texture->GetWidth(), 5);
    EXPECT_EQ(texture->GetHeight(), 3);
    EXPECT_EQ(texture->GetBytesPerTexel(), c.bytes);
    ASSERT_EQ(texture->GetUploadBuffer().size(), size_t(5 * 3 * c.bytes));
    for (uint8_t b : texture->GetUploadBuffer())
      EXPECT_EQ(b, 0);
  }
}

TEST(TextureObject, FillWritesBlueGreenRedAlphaAndMarksDirty) {
  std::unique_ptr<CTexture> texture(CTexture::CreateBlank(2, 2, 0));
  // Cleared first, so that the dirty flag seen below can only come from the fill.
  texture->SetDirty(false);
  texture->FillTexels(TVector4<float>(1.0f, 0.5f, 0.25f, 0.999f));
  EXPECT_TRUE(texture->IsDirty());
  const std::vector<uint8_t>& texels = texture->GetUploadBuffer();
  // Channels are scaled by 255 and truncated, not rounded: 0.25 gives 63.75 and so 63, 0.5 gives
  // 127.5 and so 127, and 0.999 gives 254.745 and so 254.
  for (size_t i = 0; i < texels.size(); i += 4) {
    EXPECT_EQ(texels[i + 0], 63);  // blue, 0.25 x 255 truncated
    EXPECT_EQ(texels[i + 1], 127); // green
    EXPECT_EQ(texels[i + 2], 255); // red
    EXPECT_EQ(texels[i + 3], 254); // alpha
  }
}

// Only the fractional part of a coordinate counts, and it is taken upwards from the next lower
// whole number. On 4 texels, 1.25 leaves 0.25 and picks texel 1, -0.25 becomes 0.75 and picks
// texel 3, and both 1.0 and -1.0 come back to texel 0.
TEST(TextureObject, SetTexelWrapsTheCoordinates) {
  struct Case {
    float u, v;
    int x, y;
  };
  const Case cases[] = {{0.0f, 0.0f, 0, 0},   {0.5f, 0.25f, 2, 1}, {0.99f, 0.99f, 3, 3},
                        {1.0f, 1.0f, 0, 0},   {1.25f, 2.5f, 1, 2}, {-0.25f, -0.5f, 3, 2},
                        {-1.0f, 3.75f, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << "," << c.v);
    std::unique_ptr<CTexture> texture(CTexture::CreateBlank(4, 4, 0));
    texture->SetDirty(false);
    texture->SetTexel(TVector4<float>(0.0f, 0.0f, 1.0f, 1.0f), TVector2<float>(c.u, c.v));
    EXPECT_TRUE(texture->IsDirty());
    const std::vector<uint8_t>& texels = texture->GetUploadBuffer();
    // The colour written is pure blue, which is byte 0 of a texel. Checking that byte in all 16
    // texels also shows that no neighbour was touched.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(texels[size_t(y * 4 + x) * 4], (x == c.x && y == c.y) ? 255 : 0)
            << x << "," << y;
  }
}

TEST(TextureObject, SetTexelOnANonSquareTexture) {
  // 4 x 2: every texel written at its centre with its own red value, then
  // each read back from its row-major place.
  std::unique_ptr<CTexture> texture(CTexture::CreateBlank(4, 2, 0));
  // The red values run from 1 to 8. The extra 0.001 adds about a quarter of a step after scaling
  // by 255, so truncation cannot drop a value to the one below when the division rounds down.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      texture->SetTexel(TVector4<float>(float(1 + y * 4 + x) / 255.0f + 0.001f, 0.0f, 0.0f, 1.0f),
                        TVector2<float>((float(x) + 0.5f) / 4.0f, (float(y) + 0.5f) / 2.0f));
  const std::vector<uint8_t>& texels = texture->GetUploadBuffer();
  ASSERT_EQ(texels.size(), 4u * 2u * 4u);
  // Rows are 4 texels wide, so texel (1, 1) is number 5, its red is byte 5 * 4 + 2 = 22, and it
  // must hold 6. Using the height as the row length would mix up the places, which a square
  // texture would not show.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(texels[size_t(y * 4 + x) * 4 + 2], 1 + y * 4 + x) << x << "," << y;
}

// Both wrong sizes are refused: format code 2 has 16 bytes per texel, and a default texture has 0.
TEST(TextureObjectDeathTest, TexelWritesNeedFourByteTexels) {
  std::unique_ptr<CTexture> floats(CTexture::CreateBlank(2, 2, 2));
  EXPECT_DEATH(floats->FillTexels(TVector4<float>()), vixtest::AssertMessage("texels of 4 bytes"));
  CTexture empty;
  EXPECT_DEATH(empty.SetTexel(TVector4<float>(), TVector2<float>()),
               vixtest::AssertMessage("texels of 4 bytes"));
}

// The texture takes ownership of a record given to SetTexturePackage, so the test deletes none
// itself.
TEST(TextureObject, OwnsItsDeviceRecord) {
  auto texture = std::make_unique<CTexture>();
  auto* first = new DxTexturePackage(texture.get());
  EXPECT_EQ(first->GetKind(), EDXTEX_UNINITIALISED);
  EXPECT_FALSE(first->IsResident());
  EXPECT_EQ(first->GetTexture(), texture.get());
  first->SetFileBytes({1, 2, 3});
  EXPECT_EQ(first->GetFileSize(), 3u);
  texture->SetTexturePackage(first);
  // Setting the record it already holds must not free it, or the texture would be left with a
  // dangling pointer.
  texture->SetTexturePackage(first); // the same record stays
  EXPECT_EQ(texture->GetTexturePackage(), first);
  // From here on first points to freed memory and must not be used.
  texture->SetTexturePackage(new DxTexturePackage(texture.get())); // the first is freed
  texture->GetTexturePackage()->SetFileBytes({4});
  // Release drops the file bytes but leaves the record attached to the texture, as the next line
  // relies on.
  texture->GetTexturePackage()->Release();
  EXPECT_FALSE(texture->GetTexturePackage()->HasFileBuffer());
  texture.reset(); // frees the second (LeakSanitizer watches both)
}

} // namespace
