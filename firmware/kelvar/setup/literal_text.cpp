/*
 * Copies a reported text into a screen buffer so that it prints literally and is cut to a number
 * of columns. Each source character counts as one column shown, whether it is written as one byte
 * or as five.
 */
#include "kelvar/setup/literal_text.h"

namespace kelvar {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

uint32_t CopyLiteral(char* out, uint32_t size, const char* text, uint32_t limit, uint32_t columns,
                     uint8_t attribute) {
  if (size == 0) return 0;
  uint32_t used = 0;
  uint32_t shown = 0;
  for (uint32_t i = 0; i < limit && text[i] != '\0' && shown < columns; ++i) {
    char c = text[i];
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = ' ';
    const bool markUp = c == '#' && i + 1 < limit && text[i + 1] == 'C';
    // '#', then "#Cxy" restoring the attribute, when the next character is 'C'.
    const uint32_t bytes = markUp ? 5 : 1;
    // Keeps a byte for the NUL: with size 6, a "#C" needs 5+1 bytes and fits only at the start.
    if (used + bytes + 1 > size) break;
    out[used++] = c;
    if (markUp) {
      out[used++] = '#';
      out[used++] = 'C';
      // The attribute is written as two lower-case hex digits, high nibble first, so 0x1F becomes
      // "1f".
      out[used++] = kHexDigits[attribute >> 4];
      out[used++] = kHexDigits[attribute & 0x0F];
    }
    ++shown;
  }
  out[used] = '\0';
  return shown;
}

}  // namespace kelvar
