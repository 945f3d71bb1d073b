// Single-setting services over the host-interface link: each opens the link,
// sends its command(s) and closes the link. Unless stated, a failed open
// gives 2, a failed close after a successful command 3, and a failed command
// closes the link and returns the command's code whatever the close gives.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/ui/failure_code.h"

namespace kelvar {

// GetIpv6Configuration of one interface (kIpv6Wired, kIpv6Wireless): 0, 1
// command failed, 2, 3.
uint32_t ReadIpv6Configuration(uint32_t interface, Ipv6Status* status, Ipv6Settings* settings);
// 0 when a wireless LAN is present: rule 0x10's first byte is 0x81 to 0x84
// (else 1) and the wireless interface's IPv6 configuration can be read (its
// result is the probe's).
uint32_t ProbeWirelessLan();

// Full (`full` non-zero) or partial un-provisioning, then a wait while the
// provisioning activity reads 1 (at most 60 more reads 500 ms apart; giving
// up still succeeds). Raises the reload request and the XC reset flag.
// 0 done, 1 failed.
uint32_t Unprovision(uint32_t full);

// PID and PPS of the record to the coprocessor; an un-provisioning follows
// while provisioning is in progress. 0 or 1.
uint32_t SetPidPpsService(FeatureSettings* record);
// The same with the fields the caller zeroed; raises the reload request.
uint32_t DeletePidPpsService(FeatureSettings* record);
// The record's remote configuration value to the coprocessor; switching it
// off while provisioning is in progress un-provisions. 0 done; 1 the value
// was not taken (the link did not open or the set was refused); otherwise
// the coprocessor holds the new value but what followed failed:
// kRemoteConfigurationNotUnprovisioned, or 3 when only the close failed.
constexpr uint32_t kRemoteConfigurationNotUnprovisioned = 4;
uint32_t SetRemoteConfigurationService(FeatureSettings* record);

// VLAN enabled and tag of the record: 0, 2, 3, kFailVlan.
FailureCode SetVlanService(FeatureSettings* record);
// Raises the XC reset flag first. 0, 2, 3, kFailSolIderAuthentication.
FailureCode SetSolIderAuthenticationService(uint16_t value);
// Raise the XC reset flag; read the SOL/IDER state and send the new value
// with the other's current one. The close result is ignored. 0, 2,
// kFailSolIder (the write), kFailRedirectionState (the read).
FailureCode SetSolService(uint16_t value);
FailureCode SetIderService(uint16_t value);
// 0, 2, 3, kFailLegacyRedirection.
FailureCode SetLegacyRedirectionService(uint32_t value);
// 0, 2 (also when the command fails), 3.
uint32_t ReadFunctionalityLevel(uint32_t* level);
// 0, 1 refused, 2, 3.
uint32_t ActivateNetworkAccessService();
// 0 (also when remote configuration already runs: status 49), 2, 3, 5 refused.
uint32_t StartRemoteConfigurationService();
// Halts remote configuration and waits while the provisioning activity
// reads 1 (at most 60 more reads 500 ms apart); raises the reload request
// after a wait that ended normally. 0, 1 refused, 2, 3.
uint32_t HaltRemoteConfigurationService();
// The 16-byte system UUID: 0, 1, 2, 3.
uint32_t ReadSystemUuid(uint8_t* uuid);
// 0, 2, 3, kFailOptIn.
FailureCode SetKvmStateService(uint32_t value);
FailureCode GetKvmStateService(uint32_t* value);
// 0, 2, 3, kFailOptInAvailability.
FailureCode ReadOptInAvailability(uint32_t* allowed, uint32_t* remoteConfigurable);

}  // namespace kelvar
