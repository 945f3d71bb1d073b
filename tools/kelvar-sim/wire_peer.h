// kelvar-sim --wire SOCKET: instead of booting the simulated board, serve the
// scenario's coprocessor to a firmware that runs elsewhere. The reference
// caller in QEMU (firmware/bios-caller, docs/real-bios.md) forwards the
// image's PCI BIOS configuration accesses to the Corvex and its register
// accesses over a QEMU character device; this end answers them from the
// simulated Corvex, in real time: before each request the board's clock is
// brought up to the time since the far end said hello.
#pragma once

#include <string>

#include "tools/kelvar-sim/sim_options.h"

namespace tool {

// Listens on the Unix socket `o.wirePath`, serves one connection until the
// far end reports the status it got ("status: 0x..." on standard output) or
// goes away. Returns the exit status (0, or 3 when the wire broke first).
int RunWirePeer(const SimOptions& o);

}  // namespace tool
