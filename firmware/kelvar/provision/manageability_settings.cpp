// The manageability-module variables of a provisioning block, applied with
// the host-interface link open: each variable in the block's order, then the
// settings that need several variables together, the assistance enrolment,
// the new XC password and the network access activation.
#include "kelvar/hostif/config_hashes.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/provision/assistance_enrolment.h"
#include "kelvar/provision/provisioning_state.h"

namespace kelvar {

namespace {

constexpr uint32_t kManageabilityBit = 1u << 2;
constexpr uint32_t kFeatureWaitAttempts = 120;
constexpr uint32_t kProvisionedState = 2;
constexpr uint32_t kInProgressState = 1;
constexpr uint32_t kAlreadyStartedStatus = 49;
constexpr uint32_t kNetworkAccessActiveStatus = 2057;

const char kProvisionStatusFailed[] = "#C0fFailed to get provision status\n";

// A failure while the link is open: the message, then the link closed.
bool ErrorClosed(const char* text, uint8_t kind) {
  ReportApplyError(text, kind);
  CloseHostIfLink();
  return false;
}

void ReportVersionMismatch() {
  const char* name = ProvisioningFeatureName();
  char text[kFormatLimit];
  FormatString(text,
               "#C0f\nERROR: %s host interface version mismatch\n Please upgrade %s Firmware\n\n",
               name, name);
  ReportApplyError(text, 0);
}

// Opens the host-interface link. A refusal is always reported: the interface
// version mismatch with its own text, any other failure as a failed client
// connection (silence would leave the user with only a status word).
bool OpenLinkOrReport() {
  if (OpenHostIfLink()) return true;
  if (hostIfVersionError == kHostIfVersionMismatch) {
    ReportVersionMismatch();
  } else {
    char text[kFormatLimit];
    FormatString(text, "#C0f%s Client connection failed\n", ProvisioningFeatureName());
    ReportApplyError(text, 0);
  }
  CloseHostIfLink();
  return false;
}

void ReportDisconnectError() {
  char text[kFormatLimit];
  FormatString(text, "#C0f%s Disconnect Error\n", ProvisioningFeatureName());
  ReportApplyError(text, 0);
}

// Sets the active state of every default hash (`defaults` true) or acts on
// every customised one (false) with `value`: 0 or 1 the active state, 2 delete.
bool ForEachHash(bool defaults, uint32_t value, const char* listText, const char* actionText) {
  uint32_t handles[kHashHandleSlots];
  uint32_t count = 0;
  if (!EnumerateHashHandles(&count, handles)) return ErrorClosed(listText, 0xFF);
  for (uint32_t i = 0; i < count; ++i) {
    HashEntry entry;
    if (!GetHashEntry(handles[i], &entry)) return ErrorClosed(listText, 0xFF);
    if ((entry.isDefault != 0) != defaults) continue;
    bool ok =
        value == 2 ? DeleteCertificateHash(handles[i]) : SetHashActiveState(handles[i], value);
    if (!ok) return ErrorClosed(value == 2 ? "#C0fdelete hash" : actionText, 0xFF);
  }
  return true;
}

// Joins the host and domain names given so far into the FQDN: host, a dot,
// the domain; a domain without a host gives a dot and the domain. False when
// the result would not fit the FQDN field.
bool BuildFqdn() {
  ProvisioningState& s = gProvisioning;
  if (!FqdnJoinFits(s.hostNameLength, s.domainNameGiven, s.domainNameLength)) return false;
  FillBytes(s.networkName.fqdn, 0, kFqdnSize);
  CopyBytes(s.networkName.fqdn, s.hostName, s.hostNameLength);
  uint32_t at = s.hostNameLength;
  if (s.domainNameGiven) {
    s.networkName.fqdn[at++] = '.';
    CopyBytes(s.networkName.fqdn + at, s.domainName, s.domainNameLength);
    at += s.domainNameLength;
  }
  s.networkName.fqdnLength = static_cast<uint16_t>(at);
  s.networkName.hostNameLength = s.hostNameLength;
  return true;
}

// The IPv6 variable into the settings block of its interface: interface,
// feature selection, interface ID type and ID, then (wired) four addresses.
bool ApplyIpv6(const VariableView& view) {
  Ipv6Settings settings;
  FillBytes(&settings, 0, sizeof settings);
  uint8_t raw[kIpv6VariableMax];
  FillBytes(raw, 0, sizeof raw);
  CopyBytes(raw, view.data, view.length);
  uint32_t interface = raw[0];
  settings.enabled = raw[1];
  settings.interfaceIdType = raw[2];
  CopyBytes(settings.interfaceId, raw + 3, sizeof settings.interfaceId);
  if (interface == 0) {
    const uint8_t* addresses = raw + 3 + sizeof settings.interfaceId;
    CopyBytes(settings.address, addresses, kIpv6TextSize);
    CopyBytes(settings.defaultRouter, addresses + kIpv6TextSize, kIpv6TextSize);
    CopyBytes(settings.preferredDns, addresses + 2 * kIpv6TextSize, kIpv6TextSize);
    CopyBytes(settings.alternateDns, addresses + 3 * kIpv6TextSize, kIpv6TextSize);
  }
  uint32_t status = 0;
  return SetIpv6Settings(interface, &settings, &status);
}

// One manageability variable, already checked. False after the failure was
// reported and the link closed.
bool ApplyVariable(const VariableView& view) {
  ProvisioningState& s = gProvisioning;
  uint32_t value = ProvisioningValue(view);
  // Text variables end at their first zero byte.
  const uint16_t textLength = ProvisioningTextLength(view);
  switch (view.id) {
    case MV_PID:
      NormalisePid(view.data, view.length, s.pid);
      s.pidGiven = true;
      return true;
    case MV_PPS:
      NormalisePps(view.data, view.length, s.pps);
      s.ppsGiven = true;
      return true;
    case MV_PKI_DNS_SUFFIX: {
      char text[kProvisioningLongText + 1];
      FillBytes(text, 0, sizeof text);
      CopyBytes(text, view.data, textLength);
      return SetPkiDnsSuffix(textLength, text) || ErrorClosed("#C0fPKI DNS Suffix", 0xFF);
    }
    case MV_CONFIG_SERVER_FQDN:
      FillBytes(s.serverFqdn, 0, sizeof s.serverFqdn);
      CopyBytes(s.serverFqdn, view.data, textLength);
      s.serverFqdnLength = textLength;
      s.serverFqdnGiven = true;
      return SetConfigurationServerFqdn(textLength, s.serverFqdn) ||
             ErrorClosed("#C0fConfiguration Server FQDN", 0xFF);
    case MV_REMOTE_CONFIGURATION:
      return SetRemoteConfigurationState(value) ||
             ErrorClosed("#C0fRemote Configuration En/Dis", 0xFF);
    case MV_DEFAULT_HASH_ENABLE: {
      const char* text = value == 0 ? "#C0fDefault Hash disable" : "#C0fDefault Hash enable";
      return ForEachHash(true, value, text, text);
    }
    case MV_CUSTOM_HASH_CONFIG:
      return ForEachHash(false, value, "#C0fcustom hash config", "#C0fcustom hash state");
    case MV_CUSTOM_HASH_ENTRY:
      if (view.length == 0) {
        FillBytes(s.hashes, 0, sizeof s.hashes);
        s.hashCount = 0;
        return true;
      }
      // A fourth entry has no place in the list: refused rather than dropped.
      if (s.hashCount == kCustomHashesMax) {
        return ErrorClosed("#C0fError: Invalid Custom Hash Entry\n", 0);
      }
      ParseCustomHashEntry(view.data, view.length, s.hashes[s.hashCount++]);
      return true;
    case MV_SOL_IDER:
      if (!SetSolIder(value & 1, (value >> 1) & 1)) return ErrorClosed("#C0fSOL/IDER data\n", 0xFF);
      return SetSolIderAuthentication((value >> 2) & 1) ||
             ErrorClosed("#C0fSOL/IDER Auth protocol", 0xFF);
    case MV_HOST_NAME:
      FillBytes(s.hostName, 0, sizeof s.hostName);
      CopyBytes(s.hostName, view.data, textLength);
      s.hostNameLength = textLength;
      s.hostNameGiven = s.networkNameGiven = true;
      return BuildFqdn() || ErrorClosed("#C0fError: Host Name is too large.\n", 0);
    case MV_DOMAIN_NAME:
      FillBytes(s.domainName, 0, sizeof s.domainName);
      CopyBytes(s.domainName, view.data, textLength);
      s.domainNameLength = textLength;
      s.domainNameGiven = s.networkNameGiven = true;
      return BuildFqdn() || ErrorClosed("#C0fError: Domain Name is too large.\n", 0);
    case MV_SHARED_FQDN:
      s.networkName.sharedFqdn = value;
      s.networkNameGiven = true;
      return true;
    case MV_DYNAMIC_DNS:
      s.networkName.dynamicDns = value;
      s.networkNameGiven = true;
      return true;
    case MV_DHCP_MODE:
      s.tcpIp.dhcpMode = value;
      s.dhcpGiven = true;
      return true;
    case MV_IPV4_PARAMETERS:
      // A shorter repeat fills the low bytes and zeroes the rest: nothing of
      // an earlier record's mask, gateway or DNS addresses is sent with it.
      FillBytes(&s.tcpIp.address, 0, kIpv4ParametersSize);
      CopyBytes(&s.tcpIp.address, view.data, view.length);
      s.tcpIp.domainNameLength = 0;
      FillBytes(s.tcpIp.domainName, 0, sizeof s.tcpIp.domainName);
      s.ipv4Given = true;
      return true;
    case MV_IDLE_TIMEOUT:
      return SetIdleTimeout(static_cast<uint16_t>(value)) || ErrorClosed("#C0fidle timeout", 0xFF);
    case MV_PROVISION_MODE:
      if (value != 2) return true;
      s.manualSetup = true;
      return SetLegacyRedirectionMode(1) || ErrorClosed("#C0fProvision Mode redirection", 0xFF);
    case MV_SERVER_ADDRESS:
      FormatProvisioningServerAddress(view.data, view.length, s.serverAddress);
      s.serverAddressGiven = true;
      return true;
    case MV_SERVER_PORT:
      s.serverPort = static_cast<uint16_t>(value);
      s.serverPortGiven = true;
      return true;
    case MV_VLAN: {
      // Sent as the TCP/IP block gathered so far (its DHCP mode) with the
      // VLAN data where the IPv4 parameters go, but in a copy: the gathered
      // IPv4 parameters must not be sent later with VLAN bytes in them.
      TcpIpSettings vlan = s.tcpIp;
      FillBytes(&vlan.address, 0, kIpv4ParametersSize);
      CopyBytes(&vlan.address, view.data, view.length);
      uint32_t status = 0;
      return SetTcpIpSettings(&vlan, &status) || ErrorClosed("#C0fVLAN", 0xFF);
    }
    case MV_PASSWORD_POLICY:
      return SetPasswordPolicy(value) || ErrorClosed("#C0fpassword policy", 0xFF);
    case MV_IPV6_SETTINGS:
      return ApplyIpv6(view) || ErrorClosed("IPV6 Settings", 0xFF);
    case MV_KVM_STATE:
      return SetKvmState(value) || ErrorClosed("KVM State", 0xFF);
    case MV_OPT_IN_USER:
      s.optInUser = value;
      s.optInGiven = true;
      return true;
    case MV_OPT_IN_REMOTE:
      s.optInRemote = value;
      s.optInGiven = true;
      return true;
    case MV_PROVISIONING_HALT:
      if (value == 1) {
        s.activateRemoteConfiguration = true;
        return true;
      }
      if (s.provisioningAllowed) {
        uint32_t state = 0;
        if (!GetProvisionState(&state)) return ErrorClosed(kProvisionStatusFailed, 0);
        if (state == kInProgressState && !HaltRemoteConfiguration()) {
          return ErrorClosed("#C0fXC Provisioning halt", 0xFF);
        }
      }
      return true;
    case MV_MANUAL_SETUP:
      if (value == 1) s.manualSetup = true;
      return true;
    case MV_ACCOUNT_NUMBER:
      FillBytes(s.accountNumber, 0, sizeof s.accountNumber);
      CopyBytes(s.accountNumber, view.data, textLength);
      s.accountNumberLength = textLength;
      return true;
    case MV_ENROLLMENT_PASSCODE:
      FillBytes(s.enrollmentPasscode, 0, sizeof s.enrollmentPasscode);
      CopyBytes(s.enrollmentPasscode, view.data, textLength);
      s.enrollmentPasscodeLength = textLength;
      s.enrollmentPasscodeGiven = true;
      return true;
    case MV_SERVICE_TYPE:
      s.serviceType = value;
      s.serviceTypeGiven = true;
      return true;
    case MV_SERVICE_PROVIDER:
      FillBytes(s.serviceProvider, 0, kServiceProviderIdSize);
      CopyBytes(s.serviceProvider, view.data, view.length);
      s.serviceProviderGiven = true;
      return true;
    default:  // the support channel description is only checked
      return true;
  }
}

bool WalkManageabilityVariables() {
  uint32_t cursor = 0;
  VariableView view;
  while (NextProvisioningVariable(gProvisioning.block, cursor, view)) {
    if (view.module != PM_MANAGEABILITY) continue;
    if (!ManageabilityVariableApplied(view.id)) {
      Print("#C0fVariable ID %d not applied. \n", view.id);
      DelayMs(4000);
      continue;
    }
    VariableVerdict verdict = CheckManageabilityVariable(view);
    if (!verdict.valid) return ErrorClosed(verdict.text, verdict.kind);
    if (!ApplyVariable(view)) return false;
  }
  return true;
}

// Counts the customised hashes the coprocessor holds; false after a report.
bool CountCustomHashes(uint32_t& custom) {
  uint32_t handles[kHashHandleSlots];
  uint32_t count = 0;
  if (!EnumerateHashHandles(&count, handles)) return ErrorClosed("#C0fhash handles", 0xFF);
  custom = 0;
  for (uint32_t i = 0; i < count; ++i) {
    HashEntry entry;
    if (!GetHashEntry(handles[i], &entry)) return ErrorClosed("#C0fhash entries", 0xFF);
    if (entry.isDefault == 0) ++custom;
  }
  return true;
}

// The settings that need the whole list: PID/PPS, server, hashes, remote
// configuration, TCP/IP, names, enrolment, opt-in; then the link is closed.
bool ApplyGatheredSettings() {
  ProvisioningState& s = gProvisioning;
  if (s.pidGiven && s.ppsGiven &&
      !SetPidPps(reinterpret_cast<const uint8_t*>(s.pid),
                 reinterpret_cast<const uint8_t*>(s.pps))) {
    return ErrorClosed("#C0fPID/PPS", 0xFF);
  }
  if (s.serverAddressGiven && s.serverPortGiven) {
    ProvisioningServer server;
    FillBytes(&server, 0, sizeof server);
    server.port = s.serverPort;
    CopyBytes(server.address, s.serverAddress, kServerAddressTextSize);
    server.fqdnLength = s.serverFqdnGiven ? s.serverFqdnLength : 0;
    CopyBytes(server.fqdn, s.serverFqdn, server.fqdnLength);
    if (!SetProvisioningServer(&server))
      return ErrorClosed("#C0fprovisioning server address", 0xFF);
  }
  bool hashesRefused = false;
  if (s.hashCount != 0) {
    uint32_t present = 0;
    if (!CountCustomHashes(present)) return false;
    if (present + s.hashCount > kCustomHashesMax) {
      Print(
          "#C0fUser defined certificate hashes not applied.\nPlease delete existing user defined "
          "certificate hashes and try again.\n\n");
      DelayMs(2000);
      hashesRefused = true;
    } else {
      for (uint32_t i = 0; i < s.hashCount; ++i) {
        const CustomHashEntry& h = s.hashes[i];
        if (!AddCertificateHash(1, h.digest, h.algorithm, h.nameLength, h.name)) {
          return ErrorClosed("#C0fadd custom hash", 0xFF);
        }
      }
    }
  }
  if (!hashesRefused) {
    uint32_t state = 0;
    if (!GetProvisionState(&state)) return ErrorClosed(kProvisionStatusFailed, 0);
    uint32_t status = 0;
    if (s.activateRemoteConfiguration && state == 0 && !StartRemoteConfiguration(&status) &&
        status != kAlreadyStartedStatus) {
      return ErrorClosed("#C0fXC Provisioning activate", 0xFF);
    }
  }
  if (s.dhcpGiven || s.ipv4Given) {
    TcpIpSettings settings;
    FillBytes(&settings, 0, sizeof settings);
    if (s.dhcpGiven) settings.dhcpMode = s.tcpIp.dhcpMode;
    if (s.ipv4Given) CopyBytes(&settings.address, &s.tcpIp.address, kIpv4ParametersSize);
    uint32_t status = 0;
    if (!SetTcpIpSettings(&settings, &status)) return ErrorClosed("#C0fIPV4 parameters", 0xFF);
  }
  if (s.networkNameGiven) {
    s.networkName.updateInterval = 0;
    s.networkName.dnsTtl = 0;
    if (!SetNetworkNameSettings(&s.networkName)) return ErrorClosed("#C0fFQDN Settings", 0xFF);
  }
  if (!EnrolWithAssistanceService()) return false;
  if (s.optInGiven && !SetOptInPolicy(s.optInUser, s.optInRemote)) {
    return ErrorClosed("#C0f opt-in data\n", 0xFF);
  }
  if (!CloseHostIfLink()) {
    ReportDisconnectError();
    return false;
  }
  return true;
}

// The link checked again after a password change, then the network access
// activation of a manual setup, each in a link bracket of its own.
bool FinishAfterPasswordChange(bool passwordChanged) {
  char text[kFormatLimit];
  if (passwordChanged) {
    if (!OpenHostIfLink()) {
      FormatString(text, "#C0f%s Client connection failed\n", ProvisioningFeatureName());
      return ErrorClosed(text, 0);
    }
    if (!CloseHostIfLink()) {
      ReportDisconnectError();
      return false;
    }
  }
  if (!OpenLinkOrReport()) return false;
  if (gProvisioning.manualSetup) {
    uint32_t status = 0;
    if (!ActivateNetworkAccess(&status) && status != kNetworkAccessActiveStatus) {
      return ErrorClosed("#C0fError: Complete configuration failed.\n", 0);
    }
  }
  if (!CloseHostIfLink()) {
    ReportDisconnectError();
    return false;
  }
  return true;
}

}  // namespace

bool ApplyManageabilitySettings() {
  ProvisioningState& s = gProvisioning;
  const char* name = ProvisioningFeatureName();
  char text[kFormatLimit];
  if (WaitForFeature(kManageabilityBit, kFeatureWaitAttempts) != 0) {
    FormatString(text, "#C0fError: %s Firmware is not available\n\n", name);
    ReportApplyError(text, 0);
    return false;
  }
  if (!OpenLinkOrReport()) return false;
  if (s.provisioningAllowed) {
    uint32_t state = 0;
    if (!GetProvisionState(&state)) return ErrorClosed(kProvisionStatusFailed, 0);
    if (state == kProvisionedState) {
      FormatString(text,
                   "#C0f%s is already provisioned.\nProvisioning related messages may fail.\n\n",
                   name);
      return ErrorClosed(text, 0);
    }
  }
  FillBytes(&s.tcpIp, 0, sizeof s.tcpIp);
  if (!WalkManageabilityVariables()) return false;
  if (!ApplyGatheredSettings()) return false;

  // From here on every error report also says which password is in force.
  if (s.newPasswordGiven && !SetNewXcPassword()) {
    ReportApplyError("#C0fnew password\n", 0xFF);
    return false;
  }
  return FinishAfterPasswordChange(s.newPasswordGiven);
}

}  // namespace kelvar
