// Configuration group (0x04), network settings: IPv4/TCP-IP, VLAN, IPv6 per
// interface, network names, the proxy server, network access, and the
// remote connection (the tunnel to the management service provider).
// Wrappers emit their checkpoint on entry, never open or close the link, and
// leave their outputs alone on failure; `status` outputs (may be null)
// receive the coprocessor's status on failure (0 when no reply came).
#pragma once

#include <stdint.h>

#include "kelvar/hostif/assist_records.h"
#include "kelvar/hostif/config_records.h"

namespace kelvar {

// 0x04000006 (sent by the feature-settings load, no checkpoint). The 106
// bytes are copied whole; a domain-name length above 80 becomes 80 and the
// block's last byte 0.
bool GetTcpIpSettings(TcpIpSettings* settings);
// 0x04000007, checkpoint 0xB00C. Sends 26 + domain-name length bytes; a
// length above the 80-byte area is sent as 80.
bool SetTcpIpSettings(const TcpIpSettings* settings, uint32_t* status);

// 0x0400000C (load, no checkpoint): VLAN enabled (low 16 bits) and tag.
bool GetVlan(uint16_t* enabled, uint16_t* tag);
// 0x0400000D, checkpoint 0xB00E.
bool SetVlan(uint16_t enabled, uint16_t tag);
// 0x0400003D, checkpoint 0xB030: non-zero hides the VLAN item of the IPv4 menu.
bool GetVlanState(uint32_t* value);

constexpr uint32_t kIpv6Wired = 0;
constexpr uint32_t kIpv6Wireless = 1;
constexpr uint32_t kIpv6StatusNotReady = 2500;  // the reply data is valid all the same
// 0x04000052 then 0x04000053, checkpoint 0xB04A. Status 2500 counts as
// success (the data is copied). The status's count is stored cut to the 10
// entries the record holds.
bool GetIpv6Configuration(uint32_t interface, Ipv6Status* status, Ipv6Settings* settings);
// 0x04000054, checkpoint 0xB04A (213 bytes).
bool SetIpv6Settings(uint32_t interface, const Ipv6Settings* settings, uint32_t* status);

// 0x04000056, checkpoint 0xB067. Clears the caller's FQDN length and text,
// copies the five values and the FQDN text up to its terminator (at most 255
// characters, so the text stays terminated); the FQDN length stays 0.
bool GetNetworkNameSettings(NetworkNameSettings* settings);
// 0x04000057, checkpoint 0xB068. The FQDN is sent from the terminated text
// of `settings` (its length field is not read): length = characters before
// the terminator, at most 256.
bool SetNetworkNameSettings(const NetworkNameSettings* settings);

// 0x04000073, no entry checkpoint: the proxy as a FixedText (82 bytes).
// Reports its outcome as checkpoints (0; 1, 2, 4, 2077).
bool SetProxyServer(const FixedText* proxy, uint32_t* status);

// 0x0400005A, checkpoint 0xB065.
bool ActivateNetworkAccess(uint32_t* status);

// 0x04000044, checkpoint 0xB037 / 0x04000045, checkpoint 0xB038.
bool OpenRemoteConnection();
bool CloseRemoteConnection();
// 0x04000046, checkpoint 0xB039. The host name is copied with its length,
// cut to the 82-byte area (its stored length too).
bool GetRemoteConnectionStatus(RemoteConnectionStatus* connection, uint32_t* status);

}  // namespace kelvar
