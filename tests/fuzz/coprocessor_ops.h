// The firmware operations that read what the coprocessor sends: the mailbox
// set-up, every kernel message that takes a reply, the bus layer and the
// host-interface link, and the command wrappers that unpack replies. A fuzz
// input picks them by number; the seed recorder runs them against the
// simulated coprocessor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Number of operations; RunOperation takes any byte (modulo this).
size_t OperationCount();
// Runs one operation against whatever machine the port has installed; true
// when the firmware reported success (all of its calls, for a group).
bool RunOperation(uint8_t op);
// Puts the firmware's mailbox and link state back to what the image starts with.
void ResetFirmwareState();

}  // namespace fuzz
