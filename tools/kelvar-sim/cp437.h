// Code page 437, the character set of the VGA text modes: every byte a text
// page holds is a glyph, including 0x00-0x1F (smileys, arrows) and 0x7F.
#pragma once

#include <cstdint>
#include <string>

namespace tool {

// The Unicode character that looks like the glyph of `byte` (0x00 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The same character encoded as UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// Encodes one Unicode character as UTF-8.
std::string Utf8(char32_t c);

}  // namespace tool
