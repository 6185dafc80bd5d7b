// The 32-bit hash made of two CRC-16 registers (polynomial 0x1021, most
// significant bit first, both starting at 0xFFFF): the high half runs over
// the even bytes, the low half over the odd ones.
#pragma once

#include <cstdint>

namespace vix {

// A null pointer gives 0; a length of 0 or less gives 0xFFFFFFFF.
uint32_t CrcHashMemory(const void* data, int32_t length);
// The bytes before the terminator.
uint32_t CrcHashString(const char* text);
// As CrcHashString, with 'A'..'Z' read as 'a'..'z'.
uint32_t CrcHashStringNoCase(const char* text);

// The same CRC-16 step on one register the caller holds.
void Crc16Start(uint16_t& crc);
void Crc16AddByte(uint16_t& crc, uint8_t byte);
// The low byte, then the high byte.
void Crc16AddU16(uint16_t& crc, uint16_t value);
// The four bytes from the lowest to the highest.
void Crc16AddU32(uint16_t& crc, uint32_t value);

} // namespace vix
