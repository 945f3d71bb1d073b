// The interactive view's own keys: the screenshot and the key-map panel.
#include <cstdio>
#include <filesystem>

#include "tools/kelvar-sim/terminal_keys.h"

namespace tool {

// Ctrl-S and Ctrl-T have no key word on the board, so the firmware never
// misses them; raw mode delivers them (no XON/XOFF, no status signal).
std::optional<ViewKey> TerminalViewKey(int ch) {
  if (ch == 0x13) return ViewKey::kScreenshot;
  if (ch == 0x14) return ViewKey::kKeyMap;
  return std::nullopt;
}

std::string NextScreenshotPath(const std::string& folder) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "kelvar-screen-%03d.png", n);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path.string();
    if (n >= 9999) return path.string();  // a folder full of screenshots: the last one
  }
}

std::vector<std::string> KeyMapLines(sim::Nanos now) {
  char time[64];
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

}  // namespace tool
