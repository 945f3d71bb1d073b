/*
 * Looks up code page 437 bytes in the kCp437Cells table for their Unicode character and glyph, and
 * encodes code points as UTF-8.
 */
#include "tools/kelvar-sim/cp437.h"

namespace tool {
char32_t Cp437ToUnicode(uint8_t byte) {
  return kCp437Cells[byte].character;
}

const Glyph& VgaGlyph(uint8_t byte) {
  return kCp437Cells[byte].glyph;
}

std::string Cp437ToUtf8(uint8_t byte) {
  return Utf8(Cp437ToUnicode(byte));
}

std::string Utf8(char32_t c) {
  std::string s;
  // Uses one to four bytes by range: 0xE9 gives 0xC3 0xA9, from 0xC0 | (0xE9 >> 6) and 0x80 |
  // (0xE9 & 0x3F).
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace tool
