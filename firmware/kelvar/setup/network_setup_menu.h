// The network setup menu: network name and TCP/IP settings.
#pragma once

namespace kelvar {

// Runs the network setup menu; returns 1 when the user leaves it.
int RunNetworkSetupMenu();

}  // namespace kelvar
