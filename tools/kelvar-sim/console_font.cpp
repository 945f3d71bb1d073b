#include "tools/kelvar-sim/console_font.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "tools/kelvar-sim/cp437.h"

namespace tool {
namespace {

constexpr char kFontDir[] = "/usr/share/consolefonts/";
// Uni2-VGA16 is the VGA ROM font with a Unicode table, but it lacks the dark
// shade and the half blocks (0xB2, 0xDC-0xDF); FullGreek-VGA16 has those in
// the same VGA design. Together they cover all of code page 437.
constexpr const char* kFonts[] = {"Uni2-VGA16.psf.gz", "FullGreek-VGA16.psf.gz"};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error(path + ": cannot open the console font");
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    data.insert(data.end(), buffer, buffer + n);
  const bool failed = n < 0;
  gzclose(file);
  if (failed) throw std::runtime_error(path + ": cannot read the console font");
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at `at` (moved past it); nothing for bad bytes.
std::optional<char32_t> NextUtf8(const std::vector<uint8_t>& d, size_t& at, size_t end) {
  const uint8_t b = d[at++];
  int more = 0;
  char32_t c;
  if (b < 0x80) {
    return b;
  } else if ((b & 0xE0) == 0xC0) {
    c = b & 0x1F, more = 1;
  } else if ((b & 0xF0) == 0xE0) {
    c = b & 0x0F, more = 2;
  } else if ((b & 0xF8) == 0xF0) {
    c = b & 0x07, more = 3;
  } else {
    return std::nullopt;
  }
  for (; more > 0; --more) {
    if (at >= end || (d[at] & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (d[at++] & 0x3F);
  }
  return c;
}

}  // namespace

ConsoleFont ConsoleFont::Load(const std::string& path) {
  const std::vector<uint8_t> d = ReadGzip(path);
  auto bad = [&](const std::string& what) { return std::runtime_error(path + ": " + what); };
  ConsoleFont font;
  auto add = [&](char32_t c, size_t glyphAt) {
    Glyph g;
    std::copy(d.begin() + static_cast<long>(glyphAt), d.begin() + static_cast<long>(glyphAt + 16),
              g.begin());
    font.glyphs_.emplace(c, g);  // the first glyph named for a character wins
  };
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF1
    const uint8_t mode = d[2];
    const size_t count = (mode & 1) ? 512 : 256;
    if (d[3] != 16) throw bad("not an 8 x 16 font");
    if ((mode & 2) == 0) throw bad("the font has no Unicode table");
    size_t at = 4 + count * 16;
    for (size_t g = 0; g < count; ++g) {
      bool sequence = false;  // 0xFFFE starts combining sequences, which are not used
      for (;;) {
        if (at + 2 > d.size()) throw bad("the Unicode table is cut short");
        const uint16_t u = static_cast<uint16_t>(d[at] | d[at + 1] << 8);
        at += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) sequence = true;
        if (!sequence) add(u, 4 + g * 16);
      }
    }
    return font;
  }
  if (d.size() >= 32 && Le32(d, 0) == 0x864AB572) {  // PSF2
    const uint32_t header = Le32(d, 8), flags = Le32(d, 12), count = Le32(d, 16),
                   size = Le32(d, 20);
    const uint32_t height = Le32(d, 24), width = Le32(d, 28);
    if (width != 8 || height != 16 || size != 16) throw bad("not an 8 x 16 font");
    if ((flags & 1) == 0) throw bad("the font has no Unicode table");
    if (header > d.size() || (d.size() - header) / 16 < count)
      throw bad("the glyphs are cut short");
    size_t at = header + static_cast<size_t>(count) * 16;
    for (uint32_t g = 0; g < count && at < d.size(); ++g) {
      bool sequence = false;
      while (at < d.size() && d[at] != 0xFF) {
        if (d[at] == 0xFE) {
          sequence = true;
          ++at;
          continue;
        }
        auto c = NextUtf8(d, at, d.size());
        if (c && !sequence) add(*c, header + g * 16);
      }
      ++at;  // the 0xFF that ends the glyph's entry
    }
    return font;
  }
  throw bad("not a PC screen font (PSF1 or PSF2)");
}

std::optional<Glyph> ConsoleFont::Find(char32_t c) const {
  auto it = glyphs_.find(c);
  if (it == glyphs_.end()) return std::nullopt;
  return it->second;
}

Glyph VgaGlyph(uint8_t byte) {
  static const std::vector<ConsoleFont> fonts = [] {
    std::vector<ConsoleFont> loaded;
    for (const char* name : kFonts)
      loaded.push_back(ConsoleFont::Load(std::string(kFontDir) + name));
    return loaded;
  }();
  static const std::array<Glyph, 256> glyphs = [] {
    std::array<Glyph, 256> table{};
    for (int b = 0; b < 256; ++b) {
      const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
      if (c == U' ' || c == 0x00A0) continue;  // blanks
      // The fonts name the pointers of 0x10 and 0x11 by their other code points.
      const char32_t alternative = c == 0x25BA ? 0x25B6 : c == 0x25C4 ? 0x25C0 : c;
      std::optional<Glyph> found;
      for (const ConsoleFont& font : fonts) {
        if (!found) found = font.Find(c);
        if (!found) found = font.Find(alternative);
      }
      // A character no font has is a hollow box, so it shows rather than vanishes.
      table[b] = found ? *found : Glyph{0,    0,    0xFE, 0x82, 0x82, 0x82, 0x82, 0x82,
                                        0x82, 0x82, 0x82, 0x82, 0xFE, 0,    0,    0};
    }
    return table;
  }();
  return glyphs[byte];
}

}  // namespace tool
