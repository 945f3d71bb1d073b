// Key words (scan code << 8 | character) of a US keyboard as the BIOS keyboard
// service reports them, by the names key scripts use.
#include <array>
#include <cctype>
#include <string>

#include "tools/kelvar-sim/key_script.h"

namespace tool {
namespace {

struct NamedKey {
  std::string_view name;
  uint16_t word;
};

constexpr std::array<NamedKey, 37> kNamedKeys = {{
    {"ESC", 0x011B},
    {"ENTER", 0x1C0D},
    {"UP", 0x4800},
    {"DOWN", 0x5000},
    {"LEFT", 0x4B00},
    {"RIGHT", 0x4D00},
    {"BACKSPACE", 0x0E08},
    {"TAB", 0x0F09},
    {"SHIFT-TAB", 0x0F00},
    {"INSERT", 0x5200},
    {"DELETE", 0x5300},
    {"HOME", 0x4700},
    {"END", 0x4F00},
    {"PGUP", 0x4900},
    {"PGDN", 0x5100},
    {"F1", 0x3B00},
    {"F2", 0x3C00},
    {"F3", 0x3D00},
    {"F4", 0x3E00},
    {"F5", 0x3F00},
    {"F6", 0x4000},
    {"F7", 0x4100},
    {"F8", 0x4200},
    {"F9", 0x4300},
    {"F10", 0x4400},
    {"F11", 0x8500},
    {"F12", 0x8600},
    {"CTRL-P", 0x1910},
    {"CTRL-E", 0x1205},
    // The keyboard service reports Ctrl-Alt-F1 with scan code 0x68 and no character.
    {"CTRL-ALT-F1", 0x6800},
    // The '+' of the numeric keypad; the '+' of the main keys is `type "+"` (0x0D2B).
    {"PLUS", 0x4E2B},
    {"KP-PLUS", 0x4E2B},
    {"SPACE", 0x3920},
    {"PAGEUP", 0x4900},
    {"PAGEDOWN", 0x5100},
    {"DEL", 0x5300},
    {"INS", 0x5200},
}};

// Scan codes of the US layout for the printable ASCII characters 0x20-0x7E.
constexpr std::array<uint8_t, 95> kScanOfChar = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<uint16_t> KeyForChar(char c) {
  switch (c) {
    case '\r':
    case '\n':
      return 0x1C0D;
    case '\t':
      return 0x0F09;
    case '\b':
      return 0x0E08;
    case '\x1B':
      return 0x011B;
    default:
      break;
  }
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u > 0x7E) return std::nullopt;
  return static_cast<uint16_t>(kScanOfChar[u - 0x20] << 8 | u);
}

// A single character is that key as typed (case matters: 'a' is 0x1E61, 'A'
// 0x1E41); longer names ignore case; 0xHHHH is a raw key word.
std::optional<uint16_t> KeyByName(std::string_view name) {
  if (name.size() == 1) return name[0] == ' ' ? std::nullopt : KeyForChar(name[0]);
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    if (name.size() > 6) return std::nullopt;
    uint16_t word = 0;
    for (char c : name.substr(2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      word = static_cast<uint16_t>(word << 4 | std::stoi(std::string(1, c), nullptr, 16));
    }
    return word;
  }
  for (const NamedKey& k : kNamedKeys)
    if (SameName(k.name, name)) return k.word;
  return std::nullopt;
}

}  // namespace tool
