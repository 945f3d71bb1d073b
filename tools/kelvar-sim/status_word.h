// Names for the two words a boot is about: the BootOptions word that
// kelvar-sim puts in the parameter frame (--options quiet,oem-debug) and the
// status word kelvar_main returns (error state and continue state), so that
// neither has to be read as bare hexadecimal. docs/status-and-options.md
// lists the same tables.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tool {

struct BootOptionName {
  uint16_t bit;
  const char* name;      // as given to --options: "oem-debug"
  const char* constant;  // the firmware's name: "BO_OEM_DEBUG"
};
std::span<const BootOptionName> BootOptionNames();

struct ErrorStateName {
  uint16_t value;
  const char* constant;  // "ES_RECOVERY"
  const char* cause;     // "the coprocessor is in its recovery state"
};
std::span<const ErrorStateName> ErrorStateNames();

// A BootOptions word from a comma-separated list whose items are option names
// (either form above, any case) or hexadecimal numbers ("0x4008" or "4008"),
// or'ed together. Throws std::invalid_argument naming the item it refuses.
uint16_t ParseBootOptions(const std::string& text);

// One line for the user, e.g. "error state 0x0303 ES_RECOVERY (the
// coprocessor is in its recovery state), continue state 0x0001 CS_CONTINUE
// (continue the boot)".
std::string DescribeStatus(uint32_t status);

}  // namespace tool
