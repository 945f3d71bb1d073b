/*
 * Turns a simulated text page into the golden-screen text described in the header, reads that text
 * back into a page, and compares a page with a golden file. FormatScreen writes each cell through
 * Glyph and gives attribute letters in the order they first appear. ParseScreen undoes this with
 * GlyphBytes, the reverse of Glyph, and the legend letters. CompareWithGolden resolves the path
 * against KELVAR_SOURCE_DIR. It then either rewrites the file, when UpdatingGoldens is set, or
 * reports each line that differs.
 */
#include "tests/support/screen_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/kelvar-sim/cp437.h"

#ifndef KELVAR_SOURCE_DIR
// Without a source directory from the build, relative golden paths resolve against the working
// directory.
#define KELVAR_SOURCE_DIR "."
#endif

namespace testing_support {
namespace {

// A zero byte gets its own symbol, so in the file it looks different from a space.
constexpr char kZeroGlyph[] = "\xE2\x90\x80";  // U+2400 SYMBOL FOR NULL
// 62 letters, so one screen can have at most 62 different attributes.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string Glyph(uint8_t byte) {
  if (byte == 0) return kZeroGlyph;
  // Printable ASCII is written as itself; every other byte goes through the code page 437
  // converter.
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  return tool::Cp437ToUtf8(byte);
}

// Built once, on first use. The loop runs from 255 down to 0, so when two bytes share a glyph the
// later assignment wins, and that is the lower byte.
const std::map<std::string, uint8_t>& GlyphBytes() {
  static const std::map<std::string, uint8_t> map = [] {
    std::map<std::string, uint8_t> m;
    for (int b = 255; b >= 0; --b)
      m[Glyph(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
    return m;
  }();
  return map;
}

// Gives the byte length of a UTF-8 sequence from its first byte. Any first byte that is not a
// one-, two- or three-byte lead counts as four.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

// getline drops the newlines; a final newline at the end does not add an empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The rows of a block: the lines between '|'.
std::vector<std::string> Rows(const std::vector<std::string>& lines, size_t& at) {
  std::vector<std::string> rows;
  while (at < lines.size() && lines[at].starts_with("#"))
    ++at;
  while (at < lines.size() && lines[at].starts_with("|")) {
    const std::string& line = lines[at++];
    // A lone "|" or a row without a closing '|' is rejected, so a line cut short in the file is
    // caught.
    if (line.size() < 2 || line.back() != '|')
      throw std::runtime_error("golden screen: row not closed by '|': " + line);
    rows.push_back(line.substr(1, line.size() - 2));
  }
  return rows;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or cannot be read yields an empty text, which CompareWithGolden reports
  // as "no golden screen".
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path Resolve(const std::string& path) {
  std::filesystem::path p(path);
  return p.is_absolute() ? p : std::filesystem::path(KELVAR_SOURCE_DIR) / p;
}

}  // namespace

// Only the exact value "1" turns rewriting on; any other value leaves it off.
bool UpdatingGoldens() {
  const char* v = std::getenv("KELVAR_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

std::string FormatScreen(const sim::TextPage& page, const std::string& name) {
  std::ostringstream out;
  out << "# screen: " << name << "\n";
  out << "# characters (code page 437)\n";
  std::map<uint8_t, char> letters;
  std::vector<uint8_t> order;
  for (int r = 0; r < sim::kRows; ++r) {
    out << '|';
    for (int c = 0; c < sim::kColumns; ++c) {
      const sim::Cell& cell = page.At(r, c);
      out << Glyph(cell.ch);
      // Letters are handed out in scan order, row by row. A page all in 0x07 except one cell in
      // 0x70 gets the legend "a=07 b=70".
      if (!letters.contains(cell.attr)) {
        const size_t n = letters.size();
        // sizeof counts the terminator, so the limit is 62 letters.
        if (n >= sizeof kLetters - 1)
          throw std::runtime_error("golden screen: too many attributes");
        letters[cell.attr] = kLetters[n];
        order.push_back(cell.attr);
      }
    }
    out << "|\n";
  }
  // The legend line starts with '#', so Rows skips it as a comment when the file is read back.
  out << "# attributes (background and foreground digit)\n#";
  char hex[8];
  for (uint8_t a : order) {
    // Two uppercase hexadecimal digits; the 8-byte buffer has room to spare.
    std::snprintf(hex, sizeof hex, "%02X", a);
    out << ' ' << letters[a] << '=' << hex;
  }
  out << "\n";
  for (int r = 0; r < sim::kRows; ++r) {
    out << '|';
    for (int c = 0; c < sim::kColumns; ++c)
      out << letters[page.At(r, c).attr];
    out << "|\n";
  }
  return out.str();
}

sim::TextPage ParseScreen(const std::string& golden) {
  const std::vector<std::string> lines = Lines(golden);
  size_t at = 0;
  const std::vector<std::string> text = Rows(lines, at);
  // The legend is the last comment line before the attribute rows.
  std::map<char, uint8_t> legend;
  // Reads every comment line between the two blocks. Only a four-character word with '=' second,
  // such as "a=07", is taken as a legend entry, so the other words on those lines are skipped. A
  // letter defined again later overrides the earlier value.
  for (; at < lines.size() && lines[at].starts_with("#"); ++at) {
    std::istringstream in(lines[at].substr(1));
    for (std::string entry; in >> entry;) {
      if (entry.size() == 4 && entry[1] == '=') {
        legend[entry[0]] = static_cast<uint8_t>(std::stoi(entry.substr(2), nullptr, 16));
      }
    }
  }
  const std::vector<std::string> attributes = Rows(lines, at);
  // Both blocks must have exactly kRows rows before any cell is filled.
  if (text.size() != sim::kRows || attributes.size() != sim::kRows)
    throw std::runtime_error("golden screen: expected 25 character rows and 25 attribute rows");

  sim::TextPage page;
  const auto& bytes = GlyphBytes();
  for (int r = 0; r < sim::kRows; ++r) {
    const std::string& row = text[r];
    // `i` walks the bytes of the row while `c` walks the columns, because one glyph takes one to
    // four bytes.
    size_t i = 0;
    for (int c = 0; c < sim::kColumns; ++c) {
      if (i >= row.size()) throw std::runtime_error("golden screen: short character row");
      const size_t n = Utf8Length(static_cast<unsigned char>(row[i]));
      const auto found = bytes.find(row.substr(i, n));
      if (found == bytes.end()) throw std::runtime_error("golden screen: unknown glyph in row");
      page.At(r, c).ch = found->second;
      i += n;
    }
    // Bytes left over after kColumns glyphs mean the row is too long.
    if (i != row.size()) throw std::runtime_error("golden screen: long character row");
    // Attribute rows are plain letters, one byte per column.
    if (attributes[r].size() != sim::kColumns)
      throw std::runtime_error("golden screen: attribute row is not 80 letters");
    for (int c = 0; c < sim::kColumns; ++c) {
      const auto found = legend.find(attributes[r][c]);
      if (found == legend.end()) throw std::runtime_error("golden screen: letter not in legend");
      page.At(r, c).attr = found->second;
    }
  }
  return page;
}

std::string CompareWithGolden(const sim::TextPage& page, const std::string& path) {
  const std::filesystem::path file = Resolve(path);
  // The file name without its extension names the screen: ".../menu.txt" gives "menu".
  const std::string name = file.stem().string();
  const std::string actual = FormatScreen(page, name);
  if (UpdatingGoldens()) {
    // Creates the parent folders, so a golden in a new folder can be written on its first run.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << actual;
    return {};
  }
  const std::string expected = ReadFile(file);
  // A missing or empty golden is reported together with the full actual screen, so it can be
  // checked before rewriting.
  if (expected.empty())
    return "no golden screen at " + file.string() +
           " (run the tests with KELVAR_UPDATE_GOLDEN=1 to write it)\nactual:\n" + actual;
  if (expected == actual) return {};
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  std::ostringstream diff;
  diff << "screen differs from " << file.string() << " (- golden, + actual):\n";
  // Lines are compared by index, so one inserted line makes every later line differ. A line that
  // exists on one side only is compared against an empty line. Line numbers are counted from 1.
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "";
    const std::string g = i < got.size() ? got[i] : "";
    if (w != g) diff << "line " << i + 1 << ":\n- " << w << "\n+ " << g << "\n";
  }
  return diff.str();
}

}  // namespace testing_support
