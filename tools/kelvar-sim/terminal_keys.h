// The BIOS key word of a key as ncurses reports it (a character or KEY_*),
// for the interactive view; nothing for keys the keyboard service has no word
// for. Esc and the Alt combinations (Esc then a key) are decided by the view.
#pragma once

#include <cstdint>
#include <optional>

namespace tool {

std::optional<uint16_t> TerminalKeyWord(int cursesKey);

}  // namespace tool
