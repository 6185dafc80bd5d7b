/*
 * Hashes memory and text to 32 bits with two 16-bit CRC registers, and offers a single register as
 * a running checksum. Bytes at even positions feed the first register, which becomes the high half
 * of the result, and bytes at odd positions feed the second. The memory and string forms agree on
 * the same bytes, so a change to one must be made in the other.
 */
#include "vix/kernel/string_crc.h"

#include <array>
#include <cstddef>

namespace vix {

namespace {

// Each entry is a zero register after one byte, high bit first: byte 1 starts as 0x0100, reaches
// 0x8000 after seven shifts, and the eighth gives 0x1021.
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = uint16_t(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[size_t(i)] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

// kSlices[k][x]: the register after byte x followed by k zero bytes, from a
// zero register. The step is linear, so eight bytes of one register combine
// as the XOR of eight look-ups.
constexpr int kSliceCount = 8;
using SliceTables = std::array<std::array<uint16_t, 256>, kSliceCount>;

constexpr SliceTables MakeSlices() {
  SliceTables slices{};
  slices[0] = kTable;
  for (int k = 1; k < kSliceCount; ++k)
    for (int x = 0; x < 256; ++x) {
      uint16_t prev = slices[size_t(k - 1)][size_t(x)];
      slices[size_t(k)][size_t(x)] = uint16_t(((prev & 0xFF) << 8) ^ kTable[prev >> 8]);
    }
  return slices;
}

constexpr SliceTables kSlices = MakeSlices();

// Eight steps of one register over bytes b[0], b[2], ..., b[14].
inline uint16_t EightSteps(uint16_t crc, const uint8_t* b) {
  // The old register only affects the first two steps, so its bytes are folded into b[0] and b[2].
  // b[0] has seven more steps after it and therefore uses slice 7.
  return uint16_t(kSlices[7][(crc >> 8) ^ b[0]] ^ kSlices[6][(crc & 0xFF) ^ b[2]] ^
                  kSlices[5][b[4]] ^ kSlices[4][b[6]] ^ kSlices[3][b[8]] ^ kSlices[2][b[10]] ^
                  kSlices[1][b[12]] ^ kSlices[0][b[14]]);
}

inline uint16_t Step(uint16_t crc, uint8_t byte) {
  return uint16_t((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
}

// Feeds bytes from next() (which returns -1 at the end) to the two registers.
template <typename Next> uint32_t TwoRegisterHash(Next next) {
  uint16_t a = 0xFFFF;
  uint16_t b = 0xFFFF;
  for (;;) {
    int even = next();
    if (even < 0)
      break;
    a = Step(a, uint8_t(even));
    int odd = next();
    if (odd < 0)
      break;
    b = Step(b, uint8_t(odd));
  }
  return (uint32_t(a) << 16) | b;
}

template <bool NoCase> uint32_t HashString(const char* text) {
  if (text == nullptr)
    return 0;
  return TwoRegisterHash([&]() -> int {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c == 0)
      return -1;
    ++text;
    if (NoCase && c >= 'A' && c <= 'Z')
      c = static_cast<unsigned char>(c - 'A' + 'a');
    return c;
  });
}

} // namespace

// Null gives 0, while a length of zero gives the untouched registers, 0xFFFFFFFF.
uint32_t CrcHashMemory(const void* data, int32_t length) {
  if (data == nullptr)
    return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint16_t a = 0xFFFF;
  uint16_t b = 0xFFFF;
  int32_t i = 0;
  // The second call starts one byte later and reads up to offset 15, so a full sixteen bytes must
  // remain.
  for (; i + 16 <= length; i += 16) {
    a = EightSteps(a, p + i);
    b = EightSteps(b, p + i + 1);
  }
  for (; i + 1 < length; i += 2) {
    a = Step(a, p[i]);
    b = Step(b, p[i + 1]);
  }
  if (i < length)
    a = Step(a, p[i]);
  return (uint32_t(a) << 16) | b;
}

uint32_t CrcHashString(const char* text) { return HashString<false>(text); }
uint32_t CrcHashStringNoCase(const char* text) { return HashString<true>(text); }

void Crc16Start(uint16_t& crc) { crc = 0xFFFF; }
void Crc16AddByte(uint16_t& crc, uint8_t byte) { crc = Step(crc, byte); }
// The low byte goes first whatever the machine's byte order: 0x1234 feeds 0x34, then 0x12.
void Crc16AddU16(uint16_t& crc, uint16_t value) {
  Crc16AddByte(crc, uint8_t(value));
  Crc16AddByte(crc, uint8_t(value >> 8));
}
void Crc16AddU32(uint16_t& crc, uint32_t value) {
  Crc16AddU16(crc, uint16_t(value));
  Crc16AddU16(crc, uint16_t(value >> 16));
}

} // namespace vix
