// The network menus below "Network Setup": network name, TCP/IP, wired IPv4,
// the two IPv6 menus and the VLAN item. They edit the feature settings
// record (and the host and domain name texts of the XC settings record),
// which the setup saves when it is left; only the VLAN goes out at once.
#pragma once

#include <stdint.h>

namespace kelvar {

int RunNetworkNameMenu();
int RunTcpIpMenu();
int RunWiredIpv4Menu();

// IPv6 menu of one interface.
constexpr uint32_t kWiredInterface = 0;
constexpr uint32_t kWirelessInterface = 1;
int RunIpv6Menu(uint32_t interfaceSelector);

// The VLAN item: asks whether to switch the tag on or off, for the ID, and
// sends the change at once. Returns 0.
int RunVlanItem();

}  // namespace kelvar
