// The BIOS key word of a key as ncurses reports it (a character or KEY_*),
// for the interactive view; nothing for keys the keyboard service has no word
// for. Esc and the Alt combinations (Esc then a key) are decided by the view.
// Two control keys the board has no word for belong to the view itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board/clock.h"

namespace tool {

std::optional<uint16_t> TerminalKeyWord(int cursesKey);

// Keys the view keeps for itself: Ctrl-S saves the screen as a PNG file,
// Ctrl-T shows the key map and the virtual time.
enum class ViewKey { kScreenshot, kKeyMap };
std::optional<ViewKey> TerminalViewKey(int cursesKey);

// The first "kelvar-screen-NNN.png" in `folder` that does not exist yet (an
// earlier screenshot is never overwritten).
std::string NextScreenshotPath(const std::string& folder);

// The key-map panel: the terminal keys and their key words, and `now` as
// seconds of virtual time.
std::vector<std::string> KeyMapLines(sim::Nanos now);

// `lines` in a single-line box of their own (UTF-8 box-drawing characters),
// every row as wide as the longest line and one blank column, so the panel
// stands apart from the firmware's framed screens behind it.
std::vector<std::string> FramedPanel(const std::vector<std::string>& lines);

// The notice the view shows when the terminal is smaller than the board's
// 80 x 25 screen ("" when it fits).
std::string SmallTerminalNotice(int lines, int columns);

}  // namespace tool
