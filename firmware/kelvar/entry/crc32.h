// CRC-32/MPEG-2 of the inventory table fingerprints: polynomial 0x04C11DB7,
// most significant bit first, initial value 0xFFFFFFFF, no reflection, no
// final XOR. Table-driven; the table is built once per boot.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint32_t kCrcPolynomial = 0x04C11DB7;
constexpr uint32_t kCrcInitial = 0xFFFFFFFF;

void BuildCrcTable();
// Needs BuildCrcTable first.
uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t initial);

}  // namespace kelvar
