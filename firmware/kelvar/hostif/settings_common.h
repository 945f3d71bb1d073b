// What every configuration service shares: the result codes of the link
// bracket, the failure codes of the settings, and the process-wide flags the
// services raise (the reload request here, the XC reset flag in the boot
// flow's state).
//
// Shape of a service: read the firmware rules it needs first, then open the
// link, send its commands and close the link on every path that opened it. A
// failed rule read gives 1, a failed open 2 (without a close), a failed close
// 3 unless an earlier step already chose a code.
#pragma once

#include <stdint.h>

#include "kelvar/ui/failure_code.h"

namespace kelvar {

constexpr FailureCode kFailRuleRead = 1;
constexpr FailureCode kFailLinkOpen = 2;
constexpr FailureCode kFailLinkClose = 3;

// Coprocessor settings (class 1).
constexpr FailureCode kFailXcState = 0x10003;
constexpr FailureCode kFailLocalUpdate = 0x10004;
constexpr FailureCode kFailPowerPackage = 0x10006;
constexpr FailureCode kFailPasswordLock = 0x10007;
constexpr FailureCode kFailNoMoreAttempts = 0x1000A;

// Settings of the feature set in force (class 2), named for the setting
// whose command failed.
constexpr FailureCode kFailIdleTimeout = 0x20001;
constexpr FailureCode kFailProvisioningServer = 0x20005;
constexpr FailureCode kFailSolIder = 0x20007;
constexpr FailureCode kFailSolIderAuthentication = 0x20008;
constexpr FailureCode kFailPrtc = 0x20009;
constexpr FailureCode kFailPkiDnsSuffix = 0x2000F;
constexpr FailureCode kFailHashActiveState = 0x20010;
constexpr FailureCode kFailHashDelete = 0x20011;
constexpr FailureCode kFailHashAdd = 0x20012;
constexpr FailureCode kFailTcpIp = 0x20013;
constexpr FailureCode kFailProvisionState = 0x20014;
constexpr FailureCode kFailTlsMode = 0x20016;
constexpr FailureCode kFailProvisioningRecord = 0x20017;
constexpr FailureCode kFailHashHandles = 0x20018;
constexpr FailureCode kFailHashEntry = 0x20019;
constexpr FailureCode kFailPasswordPolicy = 0x2001A;
constexpr FailureCode kFailRedirectionState = 0x20021;
constexpr FailureCode kFailOptIn = 0x20022;
constexpr FailureCode kFailNetworkName = 0x20025;
constexpr FailureCode kFailWirelessIpv6 = 0x20026;
constexpr FailureCode kFailWiredIpv6 = 0x20027;
constexpr FailureCode kFailVlan = 0x20028;
constexpr FailureCode kFailVlanState = 0x20029;
constexpr FailureCode kFailFeatureUnavailable = 0x2002C;
constexpr FailureCode kFailTcpIpWrite = 0x2002E;
constexpr FailureCode kFailLegacyRedirection = 0x2002F;
constexpr FailureCode kFailOptInAvailability = 0x20030;
constexpr FailureCode kFailKvm = 0x20034;

// Change marks: bit 1 changed in the setup and to be written, bit 0 locked
// by the coprocessor.
constexpr uint32_t kMarkLocked = 1u << 0;
constexpr uint32_t kMarkChanged = 1u << 1;
constexpr bool Marked(uint32_t mark) {
  return (mark & kMarkChanged) != 0;
}

// Set when the coprocessor's provisioning was undone or halted, so that the
// next load of each record forgets the user's marks and reads everything
// afresh. Each record consumes the request once: its own load clears its own
// part of it.
struct ReloadRequest {
  bool featureSettings;
  bool generalSettings;
  bool certificateHashes;
};
extern ReloadRequest reloadRequest;
// Raises the request for every record.
void RequestReload();
// True when the request is raised for any record.
bool ReloadRequested();

// Every settings record, count and flag back to what the image stores, the
// kept passwords cleared (for hosts that run several boots in one process).
void ResetSettingsState();

// Raises the boot flow's XC reset flag: the platform is reset at the end of
// this boot.
void RaiseXcReset();

// Readiness bit of the feature set in force, from bits 12-15 of the feature
// rule word: 1 selects bit 0, 2 bit 1, anything else none (0).
constexpr uint32_t FeatureReadinessMask(uint32_t featureRuleWord) {
  const uint32_t set = (featureRuleWord >> 12) & 0xF;
  return set == 1 ? 1u : set == 2 ? 2u : 0u;
}
// Bit 5 of the feature rule word: the feature set takes no settings from the
// setup (alternative prompt, no setup password).
constexpr uint32_t kFeatureWordNoSettings = 1u << 5;
// True when the feature rule word lets the feature settings be written.
constexpr bool FeatureSettingsWritable(uint32_t featureRuleWord) {
  return (featureRuleWord & kFeatureWordNoSettings) == 0 &&
         FeatureReadinessMask(featureRuleWord) != 0;
}

// Capability word bits the settings depend on.
constexpr uint32_t kCapsKvm = 1u << 18;
constexpr uint32_t kCapsVlan = 1u << 20;

// Rule 0x30005 bit 2: show the provisioning state and offer the feature items.
constexpr uint32_t kOffersProvisioning = 1u << 2;

// Polls of a feature's readiness (rule 0x27) by the settings: 60 reads 250 ms
// apart.
constexpr uint32_t kFeatureWaitAttempts = 60;
constexpr uint32_t kFeatureWaitPollMs = 250;

}  // namespace kelvar
