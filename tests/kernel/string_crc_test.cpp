/*
 * Tests the 32-bit hash made of two 16-bit CRC registers, one fed by the bytes at even positions
 * and one by those at odd positions. A slow bitwise CRC in this file serves as the independent
 * reference for the register steps and for whole buffers.
 */
#include "vix/kernel/string_crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// CRC-16/CCITT-FALSE computed bit by bit.
uint16_t ReferenceCrc(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (uint8_t byte : bytes) {
    // The byte enters at the top of the register, as bits are shifted out from the high end.
    crc ^= uint16_t(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

TEST(CrcHash, DocumentedValues) {
  EXPECT_EQ(vix::CrcHashString("abc"), 0x79D1AD14u);
  EXPECT_EQ(vix::CrcHashMemory("abc", 3), 0x79D1AD14u);
  EXPECT_EQ(vix::CrcHashStringNoCase("ABC"), 0x79D1AD14u);
  EXPECT_EQ(vix::CrcHashString("ABC") == 0x79D1AD14u, false);
  // A single byte goes to the high register alone, so the low half keeps its start value FFFF.
  EXPECT_EQ(vix::CrcHashMemory("a", 1), 0x9D77FFFFu);
  // Null gives 0 whatever the count, while empty input leaves both registers at their start value.
  // A negative count is treated as empty.
  EXPECT_EQ(vix::CrcHashMemory(nullptr, 4), 0u);
  EXPECT_EQ(vix::CrcHashString(nullptr), 0u);
  EXPECT_EQ(vix::CrcHashMemory("abc", 0), 0xFFFFFFFFu);
  EXPECT_EQ(vix::CrcHashMemory("abc", -2), 0xFFFFFFFFu);
  EXPECT_EQ(vix::CrcHashString(""), 0xFFFFFFFFu);
  // The check value of the register's CRC variant.
  EXPECT_EQ(ReferenceCrc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x29B1);
}

TEST(CrcHash, RegistersRunOverAlternateBytes) {
  // The odd length gives the registers unequal shares, 501 and 500 bytes.
  std::vector<uint8_t> data(1001);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> even, odd;
  for (size_t i = 0; i < data.size(); ++i)
    (i % 2 ? odd : even).push_back(data[i]);
  uint32_t expected = (uint32_t(ReferenceCrc(even)) << 16) | ReferenceCrc(odd);
  EXPECT_EQ(vix::CrcHashMemory(data.data(), int32_t(data.size())), expected);
  std::vector<char> text(data.size() + 1, 0);
  for (size_t i = 0; i < data.size(); ++i)
    text[i] = char(data[i] | 1); // no terminator inside
  std::vector<uint8_t> bytes(text.begin(), text.end() - 1);
  EXPECT_EQ(vix::CrcHashString(text.data()),
            vix::CrcHashMemory(bytes.data(), int32_t(bytes.size())));
}

TEST(CrcHash, SingleRegisterSteps) {
  uint16_t crc = 0;
  vix::Crc16Start(crc);
  EXPECT_EQ(crc, 0xFFFF);
  vix::Crc16AddByte(crc, 0x12);
  vix::Crc16AddU16(crc, 0x5634);
  vix::Crc16AddU32(crc, 0xDCBA9878);
  // Wider values are fed low byte first: 0x5634 goes in as 34, 56 and 0xDCBA9878 as 78, 98, BA,
  // DC.
  EXPECT_EQ(crc, ReferenceCrc({0x12, 0x34, 0x56, 0x78, 0x98, 0xBA, 0xDC}));
}

} // namespace
