// Key scripts for the simulated UEFI console: words separated by spaces.
//   Up Down Left Right Enter Esc Tab F11 Delete Space   named keys
//   . x 7                                               a single character
//   wait=2s  wait=250ms                                 pause before the next key
// Each key comes 300 ms after the one before unless a wait says otherwise.
#pragma once

#include <string>
#include <vector>

#include "sim/uefi/environment.h"

namespace drivers_tool {

// Throws std::invalid_argument naming the word it does not know.
std::vector<sim::efi::KeyPress> ParseKeys(const std::string& script);

}  // namespace drivers_tool
