// The remote setup menu and its sub-menus: provisioning mode and record,
// remote configuration start/halt, provisioning server, TLS PSK (PID/PPS)
// and TLS PKI (remote configuration, PKI DNS suffix, certificate hashes).
#pragma once

namespace kelvar {

// Runs the remote setup menu; returns 1.
int RunRemoteSetupMenu();

// The sub-menus, each returning 1 when left.
int RunRemoteConfigurationMenu();
int RunTlsPskMenu();
int RunTlsPkiMenu();

}  // namespace kelvar
