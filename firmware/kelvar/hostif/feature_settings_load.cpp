#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

FeatureSettings gFeatureSettings;
uint32_t featureSettingsLoads;
uint32_t hostLengthAsRead;
uint32_t fqdnLengthAsRead;

void ResetFeatureSettingsState() {
  FillBytes(&gFeatureSettings, 0, sizeof(gFeatureSettings));
  featureSettingsLoads = 0;
  hostLengthAsRead = 0;
  fqdnLengthAsRead = 0;
}

namespace {

// The domain part the load puts into the XC settings record: as many
// characters as the domain name entry takes.
constexpr uint32_t kDomainCopyMost = 70;
// Longest FQDN kept in the 256-byte field with its terminator.
constexpr uint16_t kFqdnKept = kFqdnSize - 1;

// Marks that a reload request (or the first load) clears.
void ClearReloadMarks(FeatureSettings* r) {
  r->tcpIpMark = 0;
  r->serverMark = 0;
  r->serverMark2 = 0;
  r->vlanMark = 0;
  r->wiredIpv6StatusMark = 0;
  r->wirelessIpv6StatusMark = 0;
  r->wiredIpv6Mark = 0;
  r->wirelessIpv6Mark = 0;
  r->hostNameMark = 0;
  r->domainNameMark = 0;
  r->networkNameMark = 0;
  r->pidPpsMark = 0;
  r->remoteConfigurationMark = 0;
  r->pkiDnsSuffixMark = 0;
  r->serverFqdnMark = 0;
  r->passwordPolicyMark = 0;
}

// Settings read afresh at every load, with their marks.
void ClearRedirection(FeatureSettings* r) {
  r->featureSelection = 0;
  r->solMark = 0;
  r->solEnable = 0;
  r->iderMark = 0;
  r->iderEnable = 0;
  r->authenticationMark = 0;
  r->authentication = 0;
  r->kvmMark = 0;
  r->kvmEnable = 0;
  r->optInMark = 0;
  r->optIn = 0;
  r->optInPolicyMark = 0;
  r->optInRemote = 0;
  r->legacyRedirection = 0;
  r->legacyRedirectionMark = 0;
}

// The redirection commands of the load, inside its link. The wrappers write
// aligned locals; the packed record takes their values one by one, so what
// was read before a failure stays.
FailureCode ReadRedirectionCommands(FeatureSettings* r, uint32_t caps) {
  uint32_t value = 0, remote = 0;
  if (caps & kCapsKvm) {
    if (!GetKvmState(&value)) return kFailKvm;
    r->kvmEnable = value;
  }
  if (!GetOptInPolicy(&value, &remote)) return kFailOptIn;
  r->optIn = value;
  r->optInRemote = remote;
  uint16_t authentication = 0;
  if (!GetSolIderAuthentication(&authentication)) return kFailSolIderAuthentication;
  r->authentication = authentication;
  if (!GetLegacyRedirectionMode(&value)) return kFailLegacyRedirection;
  r->legacyRedirection = value;
  return 0;
}

// The redirection settings of an enabled manageability feature: the state
// from the kernel, then the commands over the link.
FailureCode LoadRedirection(FeatureSettings* r) {
  r->featureSelection = 1;
  if (WaitForFeature(kFeatureManageability, kFeatureWaitAttempts) != 0)
    return kFailFeatureUnavailable;
  uint8_t state[4] = {};
  if (!GetRule(kRuleSyncBits, state, 4)) return kFailRedirectionState;
  r->iderEnable = state[0] & 1;
  r->solEnable = (state[0] >> 2) & 1;

  uint32_t caps = 0;
  if (!GetCapabilities(&caps) || !OpenHostIfLink()) return kFailLinkOpen;
  FailureCode code = ReadRedirectionCommands(r, caps);
  if (!CloseHostIfLink() && code == 0) code = kFailLinkClose;
  return code;
}

// The network name settings: the values, and the FQDN split into its host
// and domain parts, which also become the XC settings record's names unless
// the user edited them.
FailureCode LoadNetworkName(FeatureSettings* r) {
  NetworkNameSettings read{};
  if (!GetNetworkNameSettings(&read)) return kFailNetworkName;
  FillBytes(&r->hostNameEntry, 0, sizeof(r->hostNameEntry));
  FillBytes(&r->domainNameEntry, 0, sizeof(r->domainNameEntry));
  NetworkNameSettings& asRead = r->networkNameAsRead;
  CopyBytes(&asRead, &read, sizeof(asRead));
  FillBytes(asRead.fqdn, 0, kFqdnSize);

  uint32_t fqdnLength = 0;
  while (fqdnLength < kFqdnSize && read.fqdn[fqdnLength] != 0)
    ++fqdnLength;
  // A host part longer than the FQDN it is part of is cut to the FQDN.
  const uint32_t hostLength = read.hostNameLength <= fqdnLength ? read.hostNameLength : fqdnLength;
  fqdnLengthAsRead = fqdnLength;
  hostLengthAsRead = hostLength;
  // Host part, a zero in place of the dot, domain part.
  CopyBytes(asRead.fqdn, read.fqdn, static_cast<uint16_t>(hostLength));
  const bool hasDomain = fqdnLength > hostLength;
  const uint32_t domainLength = hasDomain ? fqdnLength - hostLength - 1 : 0;
  if (hasDomain)
    CopyBytes(asRead.fqdn + hostLength + 1, read.fqdn + hostLength + 1,
              static_cast<uint16_t>(domainLength));

  NetworkNameValues values{read.sharedFqdn, read.dynamicDns, read.updateInterval, read.dnsTtl};
  NetworkNameSettings& send = r->networkNameToSend;
  if (!Marked(r->networkNameMark)) {
    r->networkName = values;
    send.sharedFqdn = values.sharedFqdn;
    send.dynamicDns = values.dynamicDns;
    send.updateInterval = values.updateInterval;
    send.dnsTtl = values.dnsTtl;
  } else {
    r->networkName = {send.sharedFqdn, send.dynamicDns, send.updateInterval, send.dnsTtl};
  }

  if (!Marked(r->hostNameMark)) {
    HostNameText& host = gXcSettings.hostName;
    FillBytes(&host, 0, sizeof(host));
    const uint32_t n = hostLength < kHostNameTextSize ? hostLength : kHostNameTextSize - 1;
    CopyBytes(host.text, asRead.fqdn, static_cast<uint16_t>(n));
    host.length = static_cast<uint16_t>(n);
  }
  if (!Marked(r->domainNameMark)) {
    LongText& domain = gXcSettings.domainName;
    FillBytes(&domain, 0, sizeof(domain));
    const uint32_t n = domainLength < kDomainCopyMost ? domainLength : kDomainCopyMost;
    if (hasDomain) CopyBytes(domain.text, asRead.fqdn + hostLength + 1, static_cast<uint16_t>(n));
    domain.length = static_cast<uint16_t>(n);
  }
  return 0;
}

// The provisioning server: port, address and (unless marked) its FQDN.
FailureCode LoadServer(FeatureSettings* r) {
  ProvisioningServer server{};
  if (!GetProvisioningServer(&server)) return kFailProvisioningServer;
  if (!Marked(r->serverFqdnMark)) {
    FillBytes(&r->serverFqdn, 0, sizeof(r->serverFqdn));
    const uint16_t n = server.fqdnLength < kFqdnKept ? server.fqdnLength : kFqdnKept;
    CopyBytes(r->serverFqdn.text, server.fqdn, n);
    r->serverFqdn.length = n;
  }
  r->serverPort = server.port;
  CopyBytes(r->serverAddress, server.address, kIpv6TextSize);
  r->serverAddress[kIpv6TextSize - 1] = 0;
  return 0;
}

// Everything read over the link once the feature set is ready.
FailureCode LoadProvisioning(FeatureSettings* r, uint32_t caps) {
  // The wrappers write aligned locals; the packed record takes their values.
  uint32_t value = 0;
  if (!GetProvisionState(&value)) return kFailProvisionState;
  r->provisionState = value;
  if (FailureCode code = LoadNetworkName(r)) return code;
  if (!Marked(r->tcpIpMark)) {
    FillBytes(&r->tcpIp, 0, sizeof(r->tcpIp));
    if (!GetTcpIpSettings(&r->tcpIp)) return kFailTcpIp;
  }
  if (!Marked(r->serverMark) && !Marked(r->serverMark2))
    if (FailureCode code = LoadServer(r)) return code;
  DelayMs(250);
  if (caps & kCapsVlan) {
    if (!Marked(r->vlanMark)) {
      uint16_t enabled = 0, tag = 0;
      if (!GetVlan(&enabled, &tag)) return kFailVlan;
      r->vlanEnabled = enabled;
      r->vlanTag = tag;
    }
    if (!GetVlanState(&value)) return kFailVlanState;
    r->vlanState = value;
  }
  if (!Marked(r->passwordPolicyMark)) {
    if (!GetPasswordPolicy(&value)) return kFailPasswordPolicy;
    r->passwordPolicy = value;
  }
  if (!Marked(r->remoteConfigurationMark) && !Marked(r->serverFqdnMark) &&
      !Marked(r->pkiDnsSuffixMark)) {
    // Read together and never a failure: a suffix that cannot be read is empty.
    uint32_t enabled = 0;
    r->remoteConfiguration = GetRemoteConfigurationState(&enabled) ? enabled : 0;
    LongText suffix{};
    if (!GetPkiDnsSuffix(&suffix)) suffix.length = 0;
    FillBytes(&r->pkiDnsSuffix, 0, sizeof(r->pkiDnsSuffix));
    const uint16_t n = suffix.length < kFqdnKept ? suffix.length : kFqdnKept;
    CopyBytes(r->pkiDnsSuffix.text, suffix.text, n);
    r->pkiDnsSuffix.length = n;
  }
  if (!GetTlsProvisioningMode(&value)) return kFailTlsMode;
  r->tlsMode = value;
  if (!GetProvisioningRecord(&r->provisioningRecord)) return kFailProvisioningRecord;
  return 0;
}

}  // namespace

FailureCode LoadFeatureSettings(FeatureSettings* record) {
  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;
  gBoot.featureRuleWord = word;

  if (reloadRequest.featureSettings || featureSettingsLoads == 0) {
    if (featureSettingsLoads == 0) FillBytes(record, 0, sizeof(*record));
    ClearReloadMarks(record);
    // Consumed here: later loads keep what the user marks from now on.
    reloadRequest.featureSettings = false;
  }
  ClearRedirection(record);

  uint32_t state = 0;
  if (GetFeatureState(&state) && (state & kFeatureManageability)) {
    if (FailureCode code = LoadRedirection(record)) return code;
  } else {
    record->featureSelection = 0;
  }

  uint32_t offers = 0;
  if (!GetRule(kRuleRemoteOffers, &offers, 4) || !(offers & kOffersProvisioning)) {
    record->provisioningAllowed = 0;
    CloseHostIfLink();
    return 0;
  }
  const uint32_t mask = FeatureReadinessMask(word);
  if (mask == 0 || WaitForFeature(mask, kFeatureWaitAttempts) != 0) return kFailFeatureUnavailable;
  if (!OpenHostIfLink()) return kFailLinkOpen;
  record->provisioningAllowed = 1;

  FailureCode code = LoadProvisioning(record, caps);
  if (!CloseHostIfLink() && code == 0) code = kFailLinkClose;
  if (code == 0) ++featureSettingsLoads;
  return code;
}

}  // namespace kelvar
