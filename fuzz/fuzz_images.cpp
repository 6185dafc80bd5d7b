// Feeds arbitrary bytes to the texture services' image readers (DDS, TGA and
// PNG, chosen by the file's first bytes as for any image file in memory):
// reads the header, then the whole image, checks that every surface lies
// inside the decoded bytes and decodes every surface to floats (or every
// 4×4 block of a compressed one). A damaged file must be an "ERROR: " line
// and a failed read, never a crash, an overrun or a hang.
//
// With VIX_FUZZ_SEED_LIST and VIX_FUZZ_SEED_OUT set, it first writes the
// image files that the list (fuzz/seeds/images.txt) describes into the folder
// named by the second, which makes the seed corpus.
#include "d3dx9_fixtures.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/pixelformat.h"
#include "platform/d3dx9/texture_io.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plat::dxx::Format;

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

// ---- Seed files from their descriptions -------------------------------------

// A byte pattern that varies from texel to texel.
std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(i * 37 + 11);
  return out;
}

// "tga <bits> <w> <h> <raw|rle> <top|bottom>"; bits 15, 16, 24, 32, or g8 and
// g16 for grey. Run-length files alternate runs of 3 and literal packets of 2.
bool SeedTga(std::istringstream& in, std::vector<uint8_t>* file) {
  std::string bits, coding, order;
  uint32_t w = 0, h = 0;
  if (!(in >> bits >> w >> h >> coding >> order))
    return false;
  const bool grey = bits[0] == 'g';
  const uint32_t b = static_cast<uint32_t>(std::atoi(bits.c_str() + (grey ? 1 : 0)));
  const bool rle = coding == "rle";
  std::vector<uint8_t> f(18, 0);
  f[2] = static_cast<uint8_t>((grey ? 3 : 2) + (rle ? 8 : 0));
  d3dx9test::Put16(f, 12, w);
  d3dx9test::Put16(f, 14, h);
  f[16] = static_cast<uint8_t>(b);
  const uint32_t alphaBits = b == 32 || (grey && b == 16) ? 8 : b == 16 ? 1 : 0;
  f[17] = static_cast<uint8_t>(alphaBits | (order == "top" ? 0x20 : 0));
  const uint32_t fb = (b + 7) / 8;
  const std::vector<uint8_t> texels = Pattern(size_t(w) * h * fb);
  if (!rle) {
    f.insert(f.end(), texels.begin(), texels.end());
  } else {
    size_t done = 0, count = size_t(w) * h;
    for (bool run = true; done < count; run = !run) {
      const size_t n = std::min<size_t>(run ? 3 : 2, count - done);
      f.push_back(static_cast<uint8_t>((run ? 0x80 : 0) | (n - 1)));
      const auto first = texels.begin() + static_cast<std::ptrdiff_t>(done * fb);
      f.insert(f.end(), first, first + static_cast<std::ptrdiff_t>((run ? 1 : n) * fb));
      done += n;
    }
  }
  *file = std::move(f);
  return true;
}

struct NamedDdsFormat {
  const char* name;
  d3dx9test::DdsPixelFormat pf;
  uint32_t texelBytes; // 0 for 4×4 blocks
  uint32_t blockBytes;
};

const NamedDdsFormat kSeedDdsFormats[] = {
    {"argb", d3dx9test::kDdsArgb, 4, 0},        {"xrgb", d3dx9test::kDdsXrgb, 4, 0},
    {"abgr", d3dx9test::kDdsAbgr, 4, 0},        {"rgb24", d3dx9test::kDdsRgb24, 3, 0},
    {"bgr24", d3dx9test::kDdsBgr24, 3, 0},      {"x1555", d3dx9test::kDdsX1555, 2, 0},
    {"a4444", d3dx9test::kDdsA4444, 2, 0},      {"l8", d3dx9test::kDdsL8, 1, 0},
    {"a8l8", d3dx9test::kDdsA8L8, 2, 0},        {"dxt1", d3dx9test::DdsFourCC("DXT1"), 0, 8},
    {"dxt3", d3dx9test::DdsFourCC("DXT3"), 0, 16}, {"dxt5", d3dx9test::DdsFourCC("DXT5"), 0, 16},
    {"r16f", d3dx9test::DdsCode(111), 2, 0},    {"g16r16f", d3dx9test::DdsCode(112), 4, 0},
    {"abgr16f", d3dx9test::DdsCode(113), 8, 0}, {"r32f", d3dx9test::DdsCode(114), 4, 0},
    {"g32r32f", d3dx9test::DdsCode(115), 8, 0}, {"abgr32f", d3dx9test::DdsCode(116), 16, 0},
};

// "dds <format> <w> <h> <mips> <plain|cube|volume> [depth]"; mips 0 leaves the
// mip count out of the header.
bool SeedDds(std::istringstream& in, std::vector<uint8_t>* file) {
  std::string name, shapeName;
  uint32_t w = 0, h = 0, mips = 0, depth = 1;
  if (!(in >> name >> w >> h >> mips >> shapeName))
    return false;
  in >> depth;
  const NamedDdsFormat* format = nullptr;
  for (const NamedDdsFormat& f : kSeedDdsFormats)
    if (name == f.name)
      format = &f;
  if (format == nullptr)
    return false;
  const d3dx9test::DdsShape shape = shapeName == "cube"     ? d3dx9test::DdsShape::kCube
                                    : shapeName == "volume" ? d3dx9test::DdsShape::kVolume
                                                            : d3dx9test::DdsShape::kPlain;
  size_t bytes = 0;
  const uint32_t faces = shape == d3dx9test::DdsShape::kCube ? 6 : 1;
  for (uint32_t level = 0; level < std::max(1u, mips); ++level) {
    const size_t lw = std::max(1u, w >> level), lh = std::max(1u, h >> level), ld = std::max(1u, depth >> level);
    bytes += format->texelBytes ? lw * lh * ld * format->texelBytes
                                : ((lw + 3) / 4) * ((lh + 3) / 4) * format->blockBytes;
  }
  *file = d3dx9test::MakeDds(format->pf, w, h, mips, Pattern(bytes * faces), shape, depth);
  return true;
}

// "png <channels> <w> <h> [key]"; "key" adds a transparent colour key to a
// grey or RGB image.
bool SeedPng(std::istringstream& in, std::vector<uint8_t>* file) {
  int channels = 0;
  uint32_t w = 0, h = 0;
  std::string key;
  if (!(in >> channels >> w >> h) || channels < 1 || channels > 4)
    return false;
  in >> key;
  const std::vector<uint8_t> pixels = Pattern(size_t(w) * h * size_t(channels));
  *file = key == "key" ? d3dx9test::MakePngWithColourKey(w, h, pixels, channels,
                                                          std::vector<uint8_t>(pixels.begin(), pixels.begin() + channels))
                       : d3dx9test::MakePng(w, h, pixels, channels);
  return true;
}

// Each line of the list: a file name, then its kind and description; "#"
// starts a comment.
void WriteSeeds(const char* list, const std::string& folder) {
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, kind;
    if (!(words >> name) || name[0] == '#' || !(words >> kind))
      continue;
    std::vector<uint8_t> file;
    const bool ok = kind == "tga" ? SeedTga(words, &file)
                    : kind == "dds" ? SeedDds(words, &file)
                    : kind == "png" ? SeedPng(words, &file)
                                    : false;
    if (!ok) {
      std::fprintf(stderr, "seed line not understood: %s\n", line.c_str());
      continue;
    }
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
}

// ---- Reading ----------------------------------------------------------------

float DecodeSurface(Format format, const plat::dxx::Image& image, const plat::dxx::ImageSurface& s) {
  float sum = 0.0f;
  const uint8_t* texels = image.Data(s);
  if (plat::dxx::BlockBytes(format) != 0) {
    const uint32_t block = plat::dxx::BlockBytes(format);
    const size_t blocks = size_t(s.rowPitch / block) * ((s.height + 3) / 4);
    uint8_t rgba[64];
    for (size_t i = 0; i < blocks; ++i) {
      plat::dxx::DecodeBlock(format, texels + i * block, rgba);
      sum += rgba[63];
    }
    return sum;
  }
  std::vector<float> out(size_t(s.width) * s.height * 4);
  for (uint32_t z = 0; z < s.depth; ++z) {
    plat::dxx::DecodeToFloat4(format, texels + size_t(z) * s.slicePitch, s.rowPitch, s.width, s.height, out.data());
    sum += out.back();
  }
  return sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* list = std::getenv("VIX_FUZZ_SEED_LIST");
  const char* out = std::getenv("VIX_FUZZ_SEED_OUT");
  if (list != nullptr && out != nullptr)
    WriteSeeds(list, out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::dxx::ImageInfo info;
  const bool infoOk = plat::dxx::GetImageInfoFromFileInMemory(data, size, &info) == plat::gfx::Result::Ok;
  plat::dxx::Image image;
  if (!plat::dxx::ReadImage(data, size, &image))
    return 0;
  // A readable image has a readable header that says what the image holds.
  Check(infoOk && info.width == image.info.width && info.height == image.info.height &&
        info.depth == image.info.depth && info.mipLevels == image.info.mipLevels);
  Check(image.surfaces.size() == size_t(image.faces) * image.info.mipLevels);
  float sum = 0.0f;
  for (const plat::dxx::ImageSurface& s : image.surfaces) {
    Check(s.offset <= image.bytes.size() && uint64_t(s.slicePitch) * s.depth <= image.bytes.size() - s.offset);
    sum += DecodeSurface(image.info.format, image, s);
  }
  (void)sum;
  return 0;
}
