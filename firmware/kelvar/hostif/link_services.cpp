/*
 * Wraps single coprocessor settings in open/close brackets of the host-interface link. Most
 * services go through Bracket, which maps a failed open, a failed command and a failed close to
 * distinct codes. The services that un-provision, halt remote configuration or change SOL/IDER
 * write the bracket out by hand because they add steps or return other codes. Shared state is the
 * process-wide reload request and the boot flow's XC reset flag, which some services raise.
 */
#include "kelvar/hostif/link_services.h"

#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/delay.h"

namespace kelvar {
namespace {

// Waits while the provisioning activity reads 1: at most 60 more reads
// 500 ms apart. False when a read failed.
constexpr uint32_t kActivityRereads = 60;
// Worst case is the first read plus 60 rereads, with 30 s of delays between them.
constexpr uint32_t kActivityPollMs = 500;
bool WaitProvisioningIdle() {
  uint32_t state = 0;
  if (!GetProvisioningActivity(&state, nullptr)) return false;
  // Only a state of exactly 1 keeps the loop going. A state still 1 after the last reread still
  // returns true.
  for (uint32_t i = 0; i < kActivityRereads && state == 1; ++i) {
    DelayMs(kActivityPollMs);
    if (!GetProvisioningActivity(&state, nullptr)) return false;
  }
  return true;
}

// One command in a bracket of its own: 2 when the link does not open;
// `failed` when the command fails (the close result ignored); 3 when only
// the close fails.
template <typename Command>
uint32_t Bracket(Command command, uint32_t failed) {
  // No close on this path: a failed open closes the connection itself.
  if (!OpenHostIfLink()) return kFailLinkOpen;
  if (!command()) {
    // The close result is dropped so that the command's own code is returned.
    CloseHostIfLink();
    return failed;
  }
  return CloseHostIfLink() ? 0 : kFailLinkClose;
}

// The PID/PPS write, with the un-provisioning a running provisioning needs.
uint32_t WritePidPps(const FeatureSettings* record) {
  // Unlike Bracket, every failure here, open and close included, gives 1.
  if (!OpenHostIfLink()) return 1;
  if (!SetPidPps(record->pid, record->pps) ||
      (record->provisionState == kProvisionInProgress && Unprovision(0) != 0)) {
    CloseHostIfLink();
    return 1;
  }
  return CloseHostIfLink() ? 0 : 1;
}

FailureCode SetSolOrIder(bool sol, uint16_t value) {
  // Raised before the open, so the flag stands even when the link never opens.
  RaiseXcReset();
  if (!OpenHostIfLink()) return kFailLinkOpen;
  uint32_t flags = 0;
  FailureCode code = 0;
  if (!GetSolIder(&flags)) {
    code = kFailRedirectionState;
  } else {
    // Bit 0 of the flags is SOL and bit 1 is IDER. For example, with flags 0b10, SetSolService(1)
    // sends SetSolIder(1, 1), keeping IDER on.
    const uint16_t currentSol = flags & 1;
    const uint16_t currentIder = (flags >> 1) & 1;
    if (!SetSolIder(sol ? value : currentSol, sol ? currentIder : value)) code = kFailSolIder;
  }
  // The close result is ignored; code keeps the read or write failure.
  CloseHostIfLink();
  return code;
}

}  // namespace

uint32_t ReadIpv6Configuration(uint32_t interface, Ipv6Status* status, Ipv6Settings* settings) {
  return Bracket([&] { return GetIpv6Configuration(interface, status, settings); }, 1);
}

uint32_t ProbeWirelessLan() {
  uint8_t wireless[4] = {};
  // A failed rule read, or a first byte outside 0x81 to 0x84, gives 1 without opening the link.
  if (!GetRule(kRuleWireless, wireless, 4) || wireless[0] < 0x81 || wireless[0] > 0x84) return 1;
  // The interface's own bracket is the probe's.
  static Ipv6Status status;
  // Static storage keeps both records off the stack; the probe discards their contents.
  static Ipv6Settings settings;
  return ReadIpv6Configuration(kIpv6Wireless, &status, &settings);
}

uint32_t Unprovision(uint32_t full) {
  if (!OpenHostIfLink()) return 1;
  // The wait runs only after the un-provision command succeeded. A failed activity read gives 1
  // and raises neither the reload request nor the XC reset flag.
  if (!(full ? FullUnprovision() : PartialUnprovision()) || !WaitProvisioningIdle()) {
    CloseHostIfLink();
    return 1;
  }
  // A provisioning still active after the wait is left to finish on its
  // own: the coprocessor is reset at the end of the boot in any case.
  RequestReload();
  // Both flags are raised only on the success path, before the close, whose result is not checked.
  RaiseXcReset();
  CloseHostIfLink();
  return 0;
}

uint32_t SetPidPpsService(FeatureSettings* record) {
  return WritePidPps(record);
}

uint32_t DeletePidPpsService(FeatureSettings* record) {
  // The reload request is raised only when the write of the zeroed fields succeeded.
  if (WritePidPps(record) != 0) return 1;
  RequestReload();
  return 0;
}

uint32_t SetRemoteConfigurationService(FeatureSettings* record) {
  if (!OpenHostIfLink()) return 1;
  uint32_t enabled = 0;
  const bool wasEnabled = GetRemoteConfigurationState(&enabled);
  if (!SetRemoteConfigurationState(record->remoteConfiguration)) {
    CloseHostIfLink();
    return 1;
  }
  if (wasEnabled && record->remoteConfiguration == 0 &&
      record->provisionState == kProvisionInProgress) {
    // Runs while this service's link is open.
    if (Unprovision(0) != 0) {
      CloseHostIfLink();
      return kRemoteConfigurationNotUnprovisioned;
    }
    RequestReload();
  }
  return CloseHostIfLink() ? 0 : kFailLinkClose;
}

FailureCode SetVlanService(FeatureSettings* record) {
  return Bracket([&] { return SetVlan(record->vlanEnabled, record->vlanTag); }, kFailVlan);
}

FailureCode SetSolIderAuthenticationService(uint16_t value) {
  RaiseXcReset();
  return Bracket([&] { return SetSolIderAuthentication(value); }, kFailSolIderAuthentication);
}

FailureCode SetSolService(uint16_t value) {
  return SetSolOrIder(true, value);
}

FailureCode SetIderService(uint16_t value) {
  return SetSolOrIder(false, value);
}

FailureCode SetLegacyRedirectionService(uint32_t value) {
  return Bracket([&] { return SetLegacyRedirectionMode(value); }, kFailLegacyRedirection);
}

uint32_t ReadFunctionalityLevel(uint32_t* level) {
  // A failed command also gives kFailLinkOpen, so 2 does not separate a failed open from a failed
  // read.
  return Bracket([&] { return GetFunctionalityLevel(level); }, kFailLinkOpen);
}

uint32_t ActivateNetworkAccessService() {
  return Bracket([] { return ActivateNetworkAccess(nullptr); }, 1);
}

uint32_t StartRemoteConfigurationService() {
  constexpr uint32_t kRefused = 5;
  return Bracket(
      [] {
        uint32_t status = 0;
        // A refused start whose status says remote configuration is already running counts as
        // success; any other refusal gives kRefused.
        return StartRemoteConfiguration(&status) || status == kRemoteConfigurationRunning;
      },
      kRefused);
}

uint32_t HaltRemoteConfigurationService() {
  if (!OpenHostIfLink()) return kFailLinkOpen;
  if (!HaltRemoteConfiguration()) {
    CloseHostIfLink();
    return 1;
  }
  // A failed read ends the wait, and then nothing is known to have changed.
  if (WaitProvisioningIdle()) RequestReload();
  return CloseHostIfLink() ? 0 : kFailLinkClose;
}

uint32_t ReadSystemUuid(uint8_t* uuid) {
  return Bracket([&] { return GetSystemUuid(uuid, nullptr); }, 1);
}

FailureCode SetKvmStateService(uint32_t value) {
  // Set and get share the failure code kFailOptIn.
  return Bracket([&] { return SetKvmState(value); }, kFailOptIn);
}

FailureCode GetKvmStateService(uint32_t* value) {
  return Bracket([&] { return GetKvmState(value); }, kFailOptIn);
}

FailureCode ReadOptInAvailability(uint32_t* allowed, uint32_t* remoteConfigurable) {
  return Bracket([&] { return GetOptInAvailability(allowed, remoteConfigurable); },
                 kFailOptInAvailability);
}

}  // namespace kelvar
