// The interactive view's own keys: the screenshot and the key-map panel.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "sim/board/video.h"

#include "tools/kelvar-sim/terminal_keys.h"

namespace tool {

// Ctrl-S and Ctrl-T have no key word on the board, so the firmware never
// misses them; raw mode delivers them (no XON/XOFF, no status signal).
std::optional<ViewKey> TerminalViewKey(int ch) {
  // 0x13 and 0x14 are the control codes of Ctrl-S and Ctrl-T.
  if (ch == 0x13) return ViewKey::kScreenshot;
  if (ch == 0x14) return ViewKey::kKeyMap;
  return std::nullopt;
}

// Tries names from 1 upward and returns the first that does not exist; if the existence check
// itself fails, the name is treated as taken and the next is tried.
std::string NextScreenshotPath(const std::string& folder) {
  for (int n = 1;; ++n) {
    char name[32];
    // %03d pads only to three digits: 7 gives kelvar-screen-007.png and 1234 gives
    // kelvar-screen-1234.png.
    std::snprintf(name, sizeof name, "kelvar-screen-%03d.png", n);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path.string();
    // At 9999 the search stops and returns that name whether or not a file already has it.
    if (n >= 9999) return path.string();  // a folder full of screenshots: the last one
  }
}

std::vector<std::string> KeyMapLines(sim::Nanos now) {
  char time[64];
  // Nanoseconds shown as seconds with three decimals: 2500000000 gives " Virtual time 2.500 s".
  std::snprintf(time, sizeof time, " Virtual time %.3f s", static_cast<double>(now) / 1e9);
  return {
      " Keys of the board (see docs/interactive.md)",
      " Esc Enter Tab Backspace, arrows, Insert Delete Home End, Page Up/Down",
      " F1..F12, letters, digits and signs: as on a PC keyboard",
      " Ctrl-P        Ctrl-P (0x1910), the setup's hot key",
      " Ctrl-E        Ctrl-E (0x1205)",
      " Ctrl-A, Alt-1 Ctrl-Alt-F1 (0x6800), remote assistance",
      " Alt-+         '+' of the keypad (0x4E2B)",
      "",
      " Keys of the view",
      " Ctrl-S        save the screen as kelvar-screen-NNN.png here",
      " Ctrl-T        this panel (any key closes it)",
      " Ctrl-C        end the run",
      "",
      time,
  };
}

// Width is the longest line plus one, so each row keeps at least one blank before the right bar:
// lines "ab" and "abcd" give width 5, rows "│ab   │" and "│abcd │", and top and bottom rules of
// five bars.
std::vector<std::string> FramedPanel(const std::vector<std::string>& lines) {
  size_t width = 0;
  for (const std::string& line : lines)
    width = std::max(width, line.size() + 1);
  std::string rule;
  for (size_t i = 0; i < width; ++i)
    rule += "\u2500";
  std::vector<std::string> framed{"\u250C" + rule + "\u2510"};
  for (const std::string& line : lines)
    framed.push_back("\u2502" + line + std::string(width - line.size(), ' ') + "\u2502");
  framed.push_back("\u2514" + rule + "\u2518");
  return framed;
}

std::string SmallTerminalNotice(int lines, int columns) {
  // The notice is empty only when both sizes fit; 100 columns by 24 lines gives "The terminal is
  // 100x24: ...".
  if (lines >= sim::kRows && columns >= sim::kColumns) return "";
  return "The terminal is " + std::to_string(columns) + "x" + std::to_string(lines) +
         ": the board's screen is 80x25 and part of it is cut off. Enlarge the window.";
}

}  // namespace tool
