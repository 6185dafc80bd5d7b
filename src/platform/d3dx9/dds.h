// The DDS file layout: the "DDS " magic, a 124-byte header with a 32-byte
// pixel-format block, then the surfaces (each face's mip chain in turn for
// cube maps; each level's slices for volumes). Shared by the reader and the
// writer.
#pragma once

#include <cstdint>

namespace plat::dxx::dds {

constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFileHeaderSize = 4 + kHeaderSize;
constexpr uint32_t kPixelFormatSize = 32;

// Byte offsets from the start of the file.
constexpr uint32_t kOffSize = 4, kOffFlags = 8, kOffHeight = 12, kOffWidth = 16, kOffPitch = 20,
                   kOffDepth = 24, kOffMipCount = 28, kOffPfSize = 76, kOffPfFlags = 80,
                   kOffFourCC = 84, kOffBitCount = 88, kOffRMask = 92, kOffGMask = 96,
                   kOffBMask = 100, kOffAMask = 104, kOffCaps = 108, kOffCaps2 = 112;

// Header flags.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8,
                   kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000,
                   kFlagDepth = 0x800000;
// Pixel-format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40,
                   kPfLuminance = 0x20000;
// Capability words.
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Float formats are named by number in the four-character-code field.
constexpr uint32_t kCodeR16F = 111, kCodeG16R16F = 112, kCodeA16B16G16R16F = 113,
                   kCodeR32F = 114, kCodeG32R32F = 115, kCodeA32B32G32R32F = 116;

} // namespace plat::dxx::dds
