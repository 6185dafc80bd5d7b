/*
 * Checks how DDS, TGA and PNG files are read and how TGA and DDS files are written, all on bytes
 * built in memory and without a device. A typical test builds a file with a helper, passes it to
 * ReadImageInfo or ReadImage, and compares the format, the surface layout and the texel bytes.
 * Files that must fail mostly go through ExpectRejected, which also pins the exact text printed to
 * standard output, so rewording a message breaks these tests. The writers are checked by reading
 * their output again or by looking at its bytes.
 */
#include "d3dx9_fixtures.h"

#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_write.h"
#include "platform/d3dx9/pixelformat.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using namespace plat::dxx;
using namespace d3dx9test;
using plat::gfx::Format;
using plat::gfx::ResourceKind;

namespace {

// Counting values make a misplaced or swapped byte show up in a comparison. The cast wraps, so
// Bytes(288) runs from 1 to 255, goes on with 0 and starts over.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>(first + i);
  return v;
}

// Reads a file that must fail, checking the "ERROR: " line.
void ExpectRejected(const std::vector<uint8_t>& file, const char* expected) {
  Image image;
  ImageInfo info;
  // Google Test allows one capture of standard output at a time, so the text is fetched right
  // after the read and before any check. The comparison is exact: a second message or a missing
  // newline fails too.
  testing::internal::CaptureStdout();
  const bool read = ReadImage(file.data(), file.size(), &image);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(read);
  EXPECT_EQ(out, std::string("ERROR: ") + expected + "\n");
  (void)info;
}

TEST(D3dx9Image, DdsUncompressedWithMipsIsReadAsStored) {
  // 4×2 A8R8G8B8 with 3 levels: 32 + 8 + 4 bytes.
  const std::vector<uint8_t> texels = Bytes(44);
  // Each level halves both sides but never goes below 1, giving 4×2, 2×1 and 1×1 texels of 4
  // bytes.
  const std::vector<uint8_t> file = MakeDds(kDdsArgb, 4, 2, 3, texels);
  ImageInfo info;
  ASSERT_TRUE(ReadImageInfo(file.data(), file.size(), &info));
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(info.height, 2u);
  EXPECT_EQ(info.depth, 1u);
  EXPECT_EQ(info.mipLevels, 3u);
  EXPECT_EQ(info.format, Format::A8R8G8B8);
  EXPECT_EQ(info.resourceKind, ResourceKind::Texture);
  EXPECT_EQ(info.fileFormat, ImageFileFormat::kDds);

  Image image;
  ASSERT_TRUE(ReadImage(file.data(), file.size(), &image));
  ASSERT_EQ(image.surfaces.size(), 3u);
  EXPECT_EQ(image.Surface(0, 1).width, 2u);
  EXPECT_EQ(image.Surface(0, 1).height, 1u);
  EXPECT_EQ(image.Surface(0, 2).width, 1u);
  EXPECT_EQ(image.Surface(0, 2).rowPitch, 4u);
  // Level 2 follows the 32 bytes of level 0 and the 8 bytes of level 1.
  EXPECT_EQ(image.Surface(0, 2).offset, 40u);
  EXPECT_EQ(image.bytes, texels);
}

TEST(D3dx9Image, DdsLayoutsWithoutADeviceFormatAreConverted) {
  struct Case {
    DdsPixelFormat pf;
    std::vector<uint8_t> in;
    Format format;
    std::vector<uint8_t> out;
  };
  // One texel per case. A missing alpha becomes 255, or the top bit in the 1555 case: 0x001F turns
  // into 0x801F, stored as 1F 80. The 4444 texel is 0x4321 in little-endian order; each 4-bit
  // value is multiplied by 17, so blue 1 becomes 0x11 and alpha 4 becomes 0x44. A8L8 copies its
  // grey value to three channels. Code 112 keeps its two halves and gains two of 0x3C00, which is
  // 1.0, for blue and alpha.
  const Case cases[] = {
      {kDdsXrgb, {1, 2, 3, 4}, Format::X8R8G8B8, {1, 2, 3, 4}},
      {kDdsAbgr, {1, 2, 3, 4}, Format::A8R8G8B8, {3, 2, 1, 4}},
      {kDdsRgb24, {1, 2, 3}, Format::X8R8G8B8, {1, 2, 3, 255}},
      {kDdsBgr24, {1, 2, 3}, Format::X8R8G8B8, {3, 2, 1, 255}},
      {kDdsX1555, {0x1F, 0x00}, Format::A1R5G5B5, {0x1F, 0x80}},
      {kDdsA4444, {0x21, 0x43}, Format::A8R8G8B8, {0x11, 0x22, 0x33, 0x44}},
      {kDdsL8, {7}, Format::L8, {7}},
      {kDdsA8L8, {9, 200}, Format::A8R8G8B8, {9, 9, 9, 200}},
      {DdsCode(112), {1, 2, 3, 4}, Format::A16B16G16R16F, {1, 2, 3, 4, 0, 0x3C, 0, 0x3C}},
      {DdsCode(114), {0, 0, 0x80, 0x3F}, Format::R32F, {0, 0, 0x80, 0x3F}},
  };
  for (const Case& c : cases) {
    // The level count passed here is 0, yet one level must come out, since the expected bytes hold
    // one texel.
    const std::vector<uint8_t> file = MakeDds(c.pf, 1, 1, 0, c.in);
    Image image;
    ASSERT_TRUE(ReadImage(file.data(), file.size(), &image)) << static_cast<int>(c.format);
    EXPECT_EQ(image.info.format, c.format);
    EXPECT_EQ(image.bytes, c.out);
  }
}

TEST(D3dx9Image, DdsCubeAndVolume) {
  // Cube: 6 faces of 2×2 DXT1, 2 levels each (2 blocks per face).
  const std::vector<uint8_t> cube = MakeDds(DdsFourCC("DXT1"), 2, 2, 2, Bytes(6 * 16), DdsShape::kCube);
  Image image;
  ASSERT_TRUE(ReadImage(cube.data(), cube.size(), &image));
  EXPECT_EQ(image.info.resourceKind, ResourceKind::CubeTexture);
  EXPECT_EQ(image.faces, 6u);
  // Surfaces lie face by face, with the levels of a face together. A face takes 8 + 8 = 16 bytes,
  // so level 1 of face 5 starts at 80 + 8 = 88.
  EXPECT_EQ(image.Surface(5, 1).offset, 5 * 16u + 8);
  // A 2×2 level still takes a whole 4×4 block, so its row is 8 bytes long.
  EXPECT_EQ(image.Surface(3, 0).rowPitch, 8u);

  // Volume: 2×2×4 L8, 2 levels: 16 + 2 bytes.
  const std::vector<uint8_t> volume = MakeDds(kDdsL8, 2, 2, 2, Bytes(18), DdsShape::kVolume, 4);
  ImageInfo info;
  ASSERT_TRUE(ReadImageInfo(volume.data(), volume.size(), &info));
  EXPECT_EQ(info.resourceKind, ResourceKind::VolumeTexture);
  EXPECT_EQ(info.depth, 4u);
  ASSERT_TRUE(ReadImage(volume.data(), volume.size(), &image));
  // Depth halves along with width and height: 2×2×4 becomes 1×1×2, two slices of one byte each,
  // placed after the 16 bytes of level 0.
  EXPECT_EQ(image.Surface(0, 1).depth, 2u);
  EXPECT_EQ(image.Surface(0, 1).slicePitch, 1u);
  EXPECT_EQ(image.Surface(0, 1).offset, 16u);
}

TEST(D3dx9Image, MalformedDdsFilesAreRejected) {
  const std::vector<uint8_t> good = MakeDds(kDdsArgb, 2, 2, 0, Bytes(16));
  // Copies the valid file and overwrites one 32-bit header field, so each bad file differs from a
  // good one in one place and the message can only come from that field.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> f = good;
    Put32(f, at, value);
    return f;
  };
  ExpectRejected(std::vector<uint8_t>(good.begin(), good.begin() + 100), "DDS: file shorter than its header");
  // Offsets count from the start of the file, including the 4-byte magic: the header size is at 4,
  // the height at 12 and the width at 16.
  ExpectRejected(with(4, 123), "DDS: bad header size");
  ExpectRejected(with(16, 0), "DDS: bad image size");
  ExpectRejected(with(12, 16385), "DDS: bad image size");
  // A 2×2 image has only two levels, 2×2 and 1×1. Bytes for a third are supplied, so the refusal
  // comes from the level count and not from missing data.
  ExpectRejected(MakeDds(kDdsArgb, 2, 2, 3, Bytes(16 + 4 + 4)), "DDS: more mip levels than the image size allows");
  ExpectRejected(MakeDds(DdsFourCC("DX10"), 2, 2, 0, Bytes(16)), "DDS: extended (DX10) headers are not supported");
  ExpectRejected(MakeDds(DdsFourCC("ATI2"), 4, 4, 0, Bytes(16)), "DDS: unsupported pixel format");
  // Two 16-bit masks in a 32-bit texel are a well-formed description, but not a layout the reader
  // accepts.
  ExpectRejected(MakeDds({0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0}, 1, 1, 0, Bytes(4)), "DDS: unsupported pixel format");
  std::vector<uint8_t> partialCube = MakeDds(kDdsArgb, 2, 2, 0, Bytes(6 * 16), DdsShape::kCube);
  // Offset 112 holds the second capability field. 0x200 marks a cube map and 0x400 names one face,
  // while the texels of all six are still in the file.
  Put32(partialCube, 112, 0x200 | 0x400);
  ExpectRejected(partialCube, "DDS: cube map without all six faces");
  ExpectRejected(MakeDds(kDdsArgb, 2, 4, 0, Bytes(6 * 32), DdsShape::kCube), "DDS: cube map faces are not square");
  // Every truncation of the texels is refused.
  for (size_t cut = 128; cut < good.size(); ++cut)
    ExpectRejected(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)),
                   "DDS: file shorter than its surfaces");
  // One 16-byte block per face. Without the last byte only the sixth face is incomplete, so the
  // size check has to count every face.
  const std::vector<uint8_t> cube = MakeDds(DdsFourCC("DXT5"), 4, 4, 1, Bytes(6 * 16), DdsShape::kCube);
  ExpectRejected(std::vector<uint8_t>(cube.begin(), cube.end() - 1), "DDS: file shorter than its surfaces");
}

TEST(D3dx9Image, DxtBlocksDecode) {
  uint8_t rgba[64];
  // DXT1 four-colour block: c0 red, c1 blue; texels use indices 0, 1, 2, 3.
  const uint16_t red = Rgb565(255, 0, 0), blue = Rgb565(0, 0, 255);
  // The two end colours come first, low byte first, then two index bits per texel starting at the
  // lowest bits. 0xE4 is 11 10 01 00 in binary, so texels 0 to 3 get indices 0, 1, 2 and 3.
  const uint8_t four[8] = {static_cast<uint8_t>(red), static_cast<uint8_t>(red >> 8), static_cast<uint8_t>(blue),
                           static_cast<uint8_t>(blue >> 8), 0xE4, 0, 0, 0};
  // Red packs to 0xF800 and blue to 0x001F, so c0 > c1 selects the four-colour mode.
  DecodeBlock(Format::Dxt1, four, rgba);
  // Index 2 is (2*c0 + c1)/3, which gives red 510/3 = 170 and blue 255/3 = 85. Index 3 has the
  // weights the other way round.
  const uint8_t expect4[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
  for (int t = 0; t < 4; ++t)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(rgba[4 * t + c], expect4[t][c]) << t << "," << c;
  // DXT1 three-colour block (c0 <= c1): index 3 is transparent black.
  const uint8_t three[8] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(blue >> 8), static_cast<uint8_t>(red),
                            static_cast<uint8_t>(red >> 8), 0xE4, 0, 0, 0};
  DecodeBlock(Format::Dxt1, three, rgba);
  // In this mode index 2 is the mean of both ends: 255/2 with the fraction dropped is 127.
  EXPECT_EQ(rgba[8], 127);
  EXPECT_EQ(rgba[10], 127);
  EXPECT_EQ(rgba[12 + 3], 0);
  EXPECT_EQ(rgba[12 + 0], 0);
  // DXT3 explicit alpha: 4 bits per texel.
  std::vector<uint8_t> dxt3(16, 0);
  dxt3[0] = 0xF0; // texel 0 alpha 0, texel 1 alpha 15
  DecodeBlock(Format::Dxt3, dxt3.data(), rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 255);
  // DXT5 interpolated alpha: a0 = 255, a1 = 0, texel 0 index 2 = (6*255 + 0)/7.
  std::vector<uint8_t> dxt5(16, 0);
  dxt5[0] = 255;
  dxt5[1] = 0;
  // The six bytes after the two end values hold 3-bit indices, lowest bits first. A 2 here gives
  // texel 0 index 2 and leaves the other texels at index 0, which is a0.
  dxt5[2] = 2;
  DecodeBlock(Format::Dxt5, dxt5.data(), rgba);
  // 1530/7 is 218.57 and the fraction is dropped; rounding to nearest would give 219.
  EXPECT_EQ(rgba[3], 218);
  EXPECT_EQ(rgba[7], 255);
  // Six-alpha mode: a0 <= a1, indices 6 and 7 are 0 and 255.
  dxt5[0] = 10;
  dxt5[1] = 20;
  // Texel 0 takes the low three bits and texel 1 the next three, so 6 | 56 = 62 still fits in the
  // first index byte.
  dxt5[2] = 6 | (7 << 3);
  DecodeBlock(Format::Dxt5, dxt5.data(), rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 255);
}

TEST(D3dx9Image, TgaTrueColourRawAndRunLength) {
  const std::vector<uint32_t> texels = {0xFFFF0000, 0x8000FF00, 0x400000FF, 0x00FFFFFF};
  for (bool topFirst : {false, true}) {
    // The rows are stored in either order, but the image must come out top row first both times,
    // so the expected texels are the same.
    const std::vector<uint8_t> file = MakeTga(2, 2, texels, true, topFirst);
    Image image;
    ASSERT_TRUE(ReadImage(file.data(), file.size(), &image));
    EXPECT_EQ(image.info.format, Format::A8R8G8B8);
    EXPECT_EQ(image.info.fileFormat, ImageFileFormat::kTga);
    for (size_t i = 0; i < 4; ++i) {
      uint32_t v;
      std::memcpy(&v, image.bytes.data() + 4 * i, 4);
      EXPECT_EQ(v, texels[i]) << i;
    }
  }
  // 24-bit becomes X8R8G8B8 with opaque alpha.
  const std::vector<uint8_t> rgb = MakeTga(2, 1, {0x00102030, 0x00405060}, false);
  Image image;
  ASSERT_TRUE(ReadImage(rgb.data(), rgb.size(), &image));
  EXPECT_EQ(image.info.format, Format::X8R8G8B8);
  // File and image both store blue first, so 0x00102030 becomes 30 20 10 and gets FF as its fourth
  // byte.
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0xFF}));

  // 16-bit texels keep their alpha bit; 15-bit ones (or no alpha bits) are opaque.
  for (const auto& [bits, descriptor, high] : {std::tuple{16, 1, 0x00}, std::tuple{15, 0, 0x80}, std::tuple{16, 0, 0x80}}) {
    // A one-texel file made by hand: type 2 is uncompressed true colour, bytes 12 and 14 hold
    // width and height, byte 16 the bits per texel, and the low four bits of byte 17 the number of
    // alpha bits. The texel 0x001F is full blue with its top bit clear, so the second output byte
    // is 0x00 where that bit is kept and 0x80 where the texel is made opaque.
    std::vector<uint8_t> f(18, 0);
    f[2] = 2;
    Put16(f, 12, 1);
    Put16(f, 14, 1);
    f[16] = static_cast<uint8_t>(bits);
    f[17] = static_cast<uint8_t>(descriptor);
    f.push_back(0x1F);
    f.push_back(0x00);
    ASSERT_TRUE(ReadImage(f.data(), f.size(), &image)) << bits;
    EXPECT_EQ(image.info.format, Format::A1R5G5B5);
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x1F, static_cast<uint8_t>(high)})) << bits << " " << descriptor;
  }

  // Run-length: 3×1 grey and alpha: one run of 2 texels, one raw texel.
  std::vector<uint8_t> rle(18, 0);
  rle[2] = 11;
  Put16(rle, 12, 3);
  Put16(rle, 14, 1);
  rle[16] = 16;
  // 0x20 means top row first, and the low four bits announce 8 alpha bits beside the 8 grey ones.
  rle[17] = 0x28;
  // The top bit of a packet's first byte marks a run, and the low seven bits hold the count minus
  // one. So 0x81 repeats the texel 50, 255 twice, and 0x00 is followed by the single raw texel 90,
  // 10.
  const uint8_t packets[] = {0x81, 50, 255, 0x00, 90, 10};
  rle.insert(rle.end(), packets, packets + sizeof packets);
  ASSERT_TRUE(ReadImage(rle.data(), rle.size(), &image));
  EXPECT_EQ(image.info.format, Format::A8R8G8B8);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{50, 50, 50, 255, 50, 50, 50, 255, 90, 90, 90, 10}));
}

TEST(D3dx9Image, MalformedTgaFilesAreRejected) {
  const std::vector<uint8_t> good = MakeTga(2, 2, {1, 2, 3, 4}, true);
  // A TGA header is 18 bytes, so 17 is one short, and the loop below starts with a whole header
  // and no texels.
  ExpectRejected(std::vector<uint8_t>(good.begin(), good.begin() + 17), "TGA: file shorter than its header");
  for (size_t cut = 18; cut < good.size(); ++cut)
    ExpectRejected(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)),
                   "TGA: file shorter than its texels");
  std::vector<uint8_t> f = good;
  f[2] = 1;
  ExpectRejected(f, "TGA: colour-mapped images are not supported");
  f = good;
  f[2] = 7;
  ExpectRejected(f, "TGA: not a TGA file (unknown image type)");
  f = good;
  f[16] = 12;
  ExpectRejected(f, "TGA: unsupported bits per texel");
  // Bytes 12 and 14 are width and height; each is tried at zero and at 16385, which is refused as
  // too large.
  for (const auto& [at, value] : {std::pair<size_t, uint32_t>{12, 0}, {14, 0}, {12, 16385}, {14, 16385}}) {
    f = good;
    Put16(f, at, value);
    ExpectRejected(f, "TGA: bad image size");
  }
  f = good;
  f[0] = 200; // identification field longer than the file
  ExpectRejected(f, "TGA: file shorter than its header fields");

  std::vector<uint8_t> rle(18, 0);
  rle[2] = 10;
  Put16(rle, 12, 2);
  Put16(rle, 14, 1);
  rle[16] = 24;
  std::vector<uint8_t> overrun = rle;
  // 0x82 is a run of three texels, but the image has only two.
  overrun.insert(overrun.end(), {0x82, 1, 2, 3});
  ExpectRejected(overrun, "TGA: run-length packet passes the end of the image");
  std::vector<uint8_t> early = rle;
  // 0x01 announces two raw texels, which need 6 bytes, and only 3 follow.
  early.insert(early.end(), {0x01, 1, 2, 3});
  ExpectRejected(early, "TGA: run-length data ends early");
  ExpectRejected(rle, "TGA: run-length data ends early");
}

TEST(D3dx9Image, PngThroughStb) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  const std::vector<uint8_t> png = MakePng(2, 2, rgba);
  ImageInfo info;
  ASSERT_TRUE(ReadImageInfo(png.data(), png.size(), &info));
  EXPECT_EQ(info.width, 2u);
  EXPECT_EQ(info.format, Format::A8R8G8B8);
  EXPECT_EQ(info.fileFormat, ImageFileFormat::kPng);
  Image image;
  ASSERT_TRUE(ReadImage(png.data(), png.size(), &image));
  // PNG stores red first and the image blue first. The third texel has alpha 0 and still keeps its
  // blue of 255, so colours are not multiplied by alpha.
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 30, 20, 10, 40}));

  const std::vector<uint8_t> rgb = MakePng(1, 1, {1, 2, 3}, 3);
  ASSERT_TRUE(ReadImageInfo(rgb.data(), rgb.size(), &info));
  EXPECT_EQ(info.format, Format::X8R8G8B8);

  // The cuts fall right after the 8-byte signature, inside the header chunk, and inside the start
  // of the chunk after it.
  for (size_t cut : {8, 20, 40}) {
    Image partial;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadImage(png.data(), cut, &partial)) << cut;
    // Only the start of the message is compared, so the wording may differ from cut to cut.
    EXPECT_EQ(testing::internal::GetCapturedStdout().compare(0, 12, "ERROR: PNG: "), 0);
  }
}

TEST(D3dx9Image, PngColourKeyBecomesAlpha) {
  struct Case {
    int channels;
    std::vector<uint8_t> pixels; // 3×1
    std::vector<uint8_t> key;
    std::vector<uint8_t> expected; // B, G, R, A per texel
  };
  // In the first case the key matches texels 0 and 2. In the second, texel 0 differs from the key
  // in blue alone and must stay opaque, so all channels have to match. The third has a single grey
  // channel.
  const Case cases[] = {
      {3, {1, 2, 3, 4, 5, 6, 1, 2, 3}, {1, 2, 3}, {3, 2, 1, 0, 6, 5, 4, 255, 3, 2, 1, 0}},
      {3, {1, 2, 3, 4, 5, 6, 1, 2, 4}, {1, 2, 4}, {3, 2, 1, 255, 6, 5, 4, 255, 4, 2, 1, 0}},
      {1, {7, 9, 7}, {7}, {7, 7, 7, 0, 9, 9, 9, 255, 7, 7, 7, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> png = MakePngWithColourKey(3, 1, c.pixels, c.channels, c.key);
    ImageInfo info;
    ASSERT_TRUE(ReadImageInfo(png.data(), png.size(), &info)) << c.channels;
    // The pixels have no alpha channel of their own, so ReadImageInfo must take the key into
    // account to report the same format as ReadImage.
    EXPECT_EQ(info.format, Format::A8R8G8B8) << c.channels;
    Image image;
    ASSERT_TRUE(ReadImage(png.data(), png.size(), &image)) << c.channels;
    EXPECT_EQ(image.info.format, Format::A8R8G8B8) << c.channels;
    EXPECT_EQ(image.bytes, c.expected) << c.channels;
  }
  // Without the key the same grey image is opaque.
  const std::vector<uint8_t> grey = MakePng(3, 1, {7, 9, 7}, 1);
  Image image;
  ASSERT_TRUE(ReadImage(grey.data(), grey.size(), &image));
  EXPECT_EQ(image.info.format, Format::X8R8G8B8);
  EXPECT_EQ(image.bytes, (std::vector<uint8_t>{7, 7, 7, 255, 9, 9, 9, 255, 7, 7, 7, 255}));
}

TEST(D3dx9Image, EmptyPngDataChunksAddNothing) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  const std::vector<uint8_t> plain = MakePng(2, 2, rgba);
  Image expected;
  ASSERT_TRUE(ReadImage(plain.data(), plain.size(), &expected));
  // The image data's first chunk follows the header chunk; its last chunk ends
  // 12 bytes before the file (the "IEND" chunk).
  for (const size_t fromEnd : {plain.size() - kPngFirstChunkAfterHeader, size_t(12)}) {
    std::vector<uint8_t> png = plain;
    // The position is counted from the end of the file, so after the first insertion has made the
    // file longer, the second empty chunk lands right behind the first.
    InsertPngChunk(&png, png.size() - fromEnd, "IDAT", {});
    InsertPngChunk(&png, png.size() - fromEnd, "IDAT", {});
    Image image;
    ASSERT_TRUE(ReadImage(png.data(), png.size(), &image)) << fromEnd;
    EXPECT_EQ(image.bytes, expected.bytes) << fromEnd;
  }
}

TEST(D3dx9Image, PngChunkPastTheEndIsRejected) {
  std::vector<uint8_t> png = MakePng(2, 2, std::vector<uint8_t>(16, 7));
  // A chunk starts with a 4-byte length and a 4-byte type. This makes sure that the length changed
  // below is the one of the image data.
  ASSERT_EQ(std::memcmp(png.data() + kPngFirstChunkAfterHeader + 4, "IDAT", 4), 0);
  // The second length equals the file size. It would pass a comparison with the size alone and is
  // only caught when the chunk's own offset is counted too.
  for (const uint32_t length : {0x7E000000u, uint32_t(png.size())}) {
    // PNG lengths are stored with the highest byte first.
    for (int i = 0; i < 4; ++i)
      png[kPngFirstChunkAfterHeader + size_t(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
    ExpectRejected(png, "PNG: a chunk runs past the end of the file");
  }
}

TEST(D3dx9Image, NothingToRead) {
  Image image;
  testing::internal::CaptureStdout();
  // A null pointer with a size and a valid pointer with size 0 are both refused, and each prints
  // its own line.
  EXPECT_FALSE(ReadImage(nullptr, 10, &image));
  EXPECT_FALSE(ReadImage("DDS", 0, &image));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: image: no data\nERROR: image: no data\n");
}

TEST(D3dx9Image, TgaAndDdsWritersRoundTrip) {
  const std::vector<uint32_t> texels = {0xFFFF0000, 0x8000FF00, 0x400000FF, 0x00FFFFFF, 0x12345678, 0x9ABCDEF0};
  const std::vector<uint8_t> tga = MakeTga(3, 2, texels, true);
  Image image;
  ASSERT_TRUE(ReadImage(tga.data(), tga.size(), &image));
  std::vector<uint8_t> written;
  ASSERT_TRUE(EncodeTga(image, &written));
  Image again;
  ASSERT_TRUE(ReadImage(written.data(), written.size(), &again));
  EXPECT_EQ(again.info.format, Format::A8R8G8B8);
  EXPECT_EQ(again.bytes, image.bytes);

  // Formats without alpha are written as 24-bit.
  image.info.format = Format::X8R8G8B8;
  // Only the format was changed, the texels still take 4 bytes each, so the writer has to drop the
  // fourth byte itself. The vector still holds the earlier file, and the size check below shows
  // that it is replaced, not appended to.
  ASSERT_TRUE(EncodeTga(image, &written));
  EXPECT_EQ(written[16], 24);
  EXPECT_EQ(written.size(), 18u + 3 * 2 * 3);

  // Float texels are clamped to 0..1 in TGA.
  Image floats;
  floats.info.width = floats.info.height = 1;
  floats.info.format = Format::A32B32G32R32F;
  // An image filled in by hand needs a surface entry that fits its bytes: one texel of four floats
  // is 16 bytes, starting at offset 0.
  floats.surfaces.push_back({1, 1, 1, 16, 16, 0});
  const float f[4] = {2.0f, 0.5f, -1.0f, 1.0f};
  floats.bytes.resize(16);
  std::memcpy(floats.bytes.data(), f, 16);
  ASSERT_TRUE(EncodeTga(floats, &written));
  // The floats are red, green, blue, alpha and the file stores blue first. Blue -1 becomes 0,
  // green 0.5 is 127.5 and rounds to 128, red 2 is cut to 255.
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 18, written.end()), (std::vector<uint8_t>{0, 128, 255, 255}));

  // DDS keeps every level and face in the stored format.
  const std::vector<uint8_t> cube = MakeDds(DdsFourCC("DXT5"), 4, 4, 3, Bytes(6 * 48), DdsShape::kCube);
  // The levels 4×4, 2×2 and 1×1 each take one 16-byte block, which gives the 48 bytes per face.
  ASSERT_TRUE(ReadImage(cube.data(), cube.size(), &image));
  ASSERT_TRUE(EncodeDds(image, &written));
  ASSERT_TRUE(ReadImage(written.data(), written.size(), &again));
  EXPECT_EQ(again.info.resourceKind, ResourceKind::CubeTexture);
  EXPECT_EQ(again.info.mipLevels, 3u);
  EXPECT_EQ(again.info.format, Format::Dxt5);
  EXPECT_EQ(again.bytes, image.bytes);

  Image empty;
  testing::internal::CaptureStdout();
  // A default image has no surfaces, so the writer must refuse it with a message.
  EXPECT_FALSE(EncodeTga(empty, &written));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: TGA: image has no complete set of surfaces\n");
}

} // namespace
