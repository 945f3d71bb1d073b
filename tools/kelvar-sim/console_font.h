// 8 x 16 console fonts in the PC Screen Font formats (PSF1 and PSF2, gzip
// compressed) with their Unicode tables, as the Linux console uses them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace tool {

using Glyph = std::array<uint8_t, 16>;  // one byte per pixel row, bit 7 = leftmost pixel

class ConsoleFont {
 public:
  // Reads a .psf or .psf.gz file; throws std::runtime_error naming the file and the fault.
  static ConsoleFont Load(const std::string& path);
  std::optional<Glyph> Find(char32_t c) const;

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// The glyph a VGA board shows for code page 437 byte `byte`: from Debian's
// VGA console fonts (console-setup-linux); a character they lack is a box.
Glyph VgaGlyph(uint8_t byte);

}  // namespace tool
