// Lays out a provisioning block: the header fields the firmware checks, the
// variable records padded to four bytes, and the end record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kelvar/provision/provisioning_block.h"

namespace provision {

using Block = std::array<uint8_t, kelvar::kProvisioningBlockSize>;

struct Variable {
  uint16_t module = 0;
  uint16_t id = 0;
  std::vector<uint8_t> data;
};

// A pending block holding `variables` in order, the first one right after
// the header. Throws std::length_error when they and the end record do not
// fit in the 1024 bytes, or a datum is longer than a record can say.
Block WriteBlock(const std::vector<Variable>& variables);

// The variables of a block whose header and walk the firmware would accept.
std::vector<Variable> ReadVariables(const Block& block);

}  // namespace provision
