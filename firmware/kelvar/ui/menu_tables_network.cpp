// Menu records of the network menus. Item texts are filled in by the menus
// that own them (ShownItem("...")).
#include "kelvar/ui/menu_tables.h"

namespace kelvar {

// Zero-initialised, so each item has null text and flags 0 and stays hidden until its menu fills
// it.
MenuItem gNetworkSetupMenuItems[kNetworkSetupMenuItems] = {};
MenuItem gNetworkNameMenuItems[kNetworkNameMenuItems] = {};
MenuItem gTcpIpMenuItems[kTcpIpMenuItems] = {};
MenuItem gWiredIpv4MenuItems[kWiredIpv4MenuItems] = {};
MenuItem gWiredIpv6MenuItems[kWiredIpv6MenuItems] = {};
MenuItem gWirelessIpv6MenuItems[kWirelessIpv6MenuItems] = {};

// The arguments are column, row, width, height in item rows, then flags; with flags 0, next and
// previous stop at the ends.
constinit Menu gNetworkSetupMenu =
    StandardMenu(24, 5, 40, 3, 0, gNetworkSetupMenuItems, kNetworkSetupMenuItems);
constinit Menu gNetworkNameMenu =
    StandardMenu(24, 3, 40, 7, 0, gNetworkNameMenuItems, kNetworkNameMenuItems);
constinit Menu gTcpIpMenu = StandardMenu(24, 5, 40, 4, 0, gTcpIpMenuItems, kTcpIpMenuItems);
// Height 7 for 8 items and no header, so the list scrolls by one.
constinit Menu gWiredIpv4Menu =
    StandardMenu(24, 3, 40, 7, 0, gWiredIpv4MenuItems, kWiredIpv4MenuItems);
constinit Menu gWiredIpv6Menu =
    StandardMenu(24, 3, 40, 8, 0, gWiredIpv6MenuItems, kWiredIpv6MenuItems);
constinit Menu gWirelessIpv6Menu =
    StandardMenu(24, 5, 40, 4, 0, gWirelessIpv6MenuItems, kWirelessIpv6MenuItems);

}  // namespace kelvar
