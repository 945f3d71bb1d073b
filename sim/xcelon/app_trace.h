// Host-interface messages in words, for the wire trace: the command's name,
// and the fields of its request or reply. "SetVlan enabled=1 tag=291",
// "GetProvisionState reply status=0 state=2".
#pragma once

#include <cstdint>
#include <string>

#include "sim/xcelon/scenario.h"

namespace sim::xcelon {

// The trace name of a host-interface command code ("HostIf 0x04000099" for
// one this system does not send).
std::string HostIfCommandName(uint32_t command);

// One host-interface message (header and payload). `reply` says which way it
// goes; a reply is also recognised by bit 23 of its command code. The PPS and
// passcodes are given as their lengths unless `showSecrets`.
std::string DescribeHostIf(const Bytes& message, bool reply, bool showSecrets = false);

}  // namespace sim::xcelon
