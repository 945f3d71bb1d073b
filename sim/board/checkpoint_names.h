// Names of the checkpoint codes kelvar_main emits, for checkpoint logs.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// The name of `code`, or "" when it has none.
std::string CheckpointName(uint16_t code);

}  // namespace sim
