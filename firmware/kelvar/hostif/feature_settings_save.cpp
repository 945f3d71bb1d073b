#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/fqdn_assembly.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {
namespace {

// Rule 0x27 bit that lets the opt-in policy be written (the KVM feature).
constexpr uint32_t kReadyOptIn = 1u << 18;

enum class IpWrite { kTcpIp, kWiredIpv6, kWirelessIpv6 };

// The statuses of a refused TCP/IP or IPv6 write that name what was wrong;
// `untranslated` for any other.
FailureCode TranslateWriteStatus(uint32_t status, IpWrite write, FailureCode untranslated) {
  switch (status) {
    case 3:
      return 0x2001B;
    case 26:
      return 0x2001C;
    case 27:
      return 0x2001D;
    case 28:
      return 0x2001E;
    case 37:
      return 0x20020;
    case 2501:
      return write == IpWrite::kWirelessIpv6 ? 0x2002B : 0x2002A;
    case 2502:
      return 0x20030;
    case 2503:
      return 0x20031;
    case 2504:
      return 0x20032;
    case 2505:
      return 0x20033;
    default:
      return untranslated;
  }
}

uint16_t BoundedTextLength(const char* text, uint16_t area) {
  uint16_t n = 0;
  while (n < area && text[n] != 0)
    ++n;
  return n;
}

FailureCode SaveServer(const FeatureSettings* r) {
  ProvisioningServer server{};
  server.port = r->serverPort;
  CopyBytes(server.address, r->serverAddress, kIpv6TextSize);
  const uint16_t n = r->serverFqdn.length <= kFqdnSize ? r->serverFqdn.length : kFqdnSize;
  server.fqdnLength = n;
  CopyBytes(server.fqdn, r->serverFqdn.text, n);
  return SetProvisioningServer(&server) ? 0 : kFailProvisioningServer;
}

FailureCode SaveNetworkName(FeatureSettings* r) {
  NetworkNameSettings& send = r->networkNameToSend;
  const FqdnParts parts{Marked(r->hostNameMark),   Marked(r->domainNameMark),
                        gXcSettings.hostName.text, gXcSettings.domainName.text,
                        r->networkNameAsRead.fqdn, hostLengthAsRead,
                        fqdnLengthAsRead};
  uint32_t hostLength = 0;
  // A name too long for the 256-byte field is refused, not cut.
  if (!AssembleFqdn(parts, send.fqdn, &hostLength)) return kFailNetworkName;
  send.hostNameLength = hostLength;
  send.fqdnLength = BoundedTextLength(send.fqdn, kFqdnSize);
  return SetNetworkNameSettings(&send) ? 0 : kFailNetworkName;
}

// The marked groups in their fixed order; the first failure ends the writes.
FailureCode SaveGroups(FeatureSettings* r) {
  uint32_t status = 0;
  if (Marked(r->tcpIpMark) && !SetTcpIpSettings(&r->tcpIp, &status))
    return TranslateWriteStatus(status, IpWrite::kTcpIp, kFailTcpIpWrite);
  if (Marked(r->serverMark) || Marked(r->serverMark2) || Marked(r->serverFqdnMark))
    if (FailureCode code = SaveServer(r)) return code;
  if (Marked(r->wiredIpv6Mark) && !SetIpv6Settings(kIpv6Wired, &r->wiredIpv6, &status))
    return TranslateWriteStatus(status, IpWrite::kWiredIpv6, kFailWiredIpv6);
  if (Marked(r->wirelessIpv6Mark) && !SetIpv6Settings(kIpv6Wireless, &r->wirelessIpv6, &status))
    return TranslateWriteStatus(status, IpWrite::kWirelessIpv6, kFailWirelessIpv6);
  // An edited host or domain name is part of the network name group even
  // when the values beside it were left alone.
  if (Marked(r->networkNameMark) || Marked(r->hostNameMark) || Marked(r->domainNameMark))
    if (FailureCode code = SaveNetworkName(r)) return code;
  if (Marked(r->pkiDnsSuffixMark)) {
    LongText& suffix = r->pkiDnsSuffix;
    suffix.length = BoundedTextLength(suffix.text, kFqdnSize);
    if (!SetPkiDnsSuffix(suffix.length, suffix.text)) return kFailPkiDnsSuffix;
  }
  if (Marked(r->passwordPolicyMark) && !SetPasswordPolicy(r->passwordPolicy))
    return kFailPasswordPolicy;
  return 0;
}

}  // namespace

FailureCode SaveFeatureSettings(FeatureSettings* record) {
  record->networkNameToSend.fqdnLength = 0;
  FillBytes(record->networkNameToSend.fqdn, 0, kFqdnSize);

  FailureCode result = 0;
  uint32_t ready = 0;
  if (GetFeatureReady(&ready) && (ready & kReadyOptIn) &&
      (Marked(record->optInMark) || Marked(record->optInPolicyMark))) {
    if (!OpenHostIfLink()) return kFailLinkOpen;
    // Kept as the result, but the other settings are still written.
    if (!SetOptInPolicy(record->optIn, record->optInRemote)) result = kFailOptIn;
    CloseHostIfLink();
  }

  uint32_t caps = 0;
  if (!GetCapabilities(&caps)) return kFailLinkOpen;
  uint32_t word = 0;
  if (!GetFeatureRuleWord(&word)) return kFailRuleRead;
  gBoot.featureRuleWord = word;
  if (!FeatureSettingsWritable(word)) return result;

  if (!OpenHostIfLink()) return kFailLinkOpen;
  if (FailureCode code = SaveGroups(record)) result = code;
  CloseHostIfLink();
  return result;
}

}  // namespace kelvar
