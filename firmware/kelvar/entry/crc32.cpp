/*
 * Fills a 256-entry table with each byte's shifted remainder, then Crc32 folds data through it a
 * byte at a time, so the table must exist first.
 */
#include "kelvar/entry/crc32.h"

namespace kelvar {
namespace {

uint32_t gCrcTable[256];

}  // namespace

void BuildCrcTable() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t entry = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      entry = (entry & 0x80000000u) ? (entry << 1) ^ kCrcPolynomial : entry << 1;
    gCrcTable[i] = entry;
  }
}

uint32_t Crc32(const uint8_t* data, uint32_t length, uint32_t initial) {
  uint32_t crc = initial;
  for (uint32_t i = 0; i < length; ++i)
    crc = (crc << 8) ^ gCrcTable[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace kelvar
