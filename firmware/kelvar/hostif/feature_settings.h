// The feature settings record: the settings of the manageability feature set
// (KTR or Lumora) and of its redirection, network and remote-provisioning
// features, as the setup shows and edits them. The load fills it from the
// coprocessor when the feature branch is entered; the menus change it and
// set the change marks (bit 1) of what they changed; the save writes exactly
// the marked groups when the setup ends. A load never overwrites a marked
// setting, and only loads clear marks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_records.h"
#include "kelvar/ui/failure_code.h"

namespace kelvar {

constexpr uint16_t kHostNameTextSize = 80;

#pragma pack(push, 1)

// A 16-bit length and an 80-character text: the host name entry area.
struct HostNameText {
  uint16_t length;
  char text[kHostNameTextSize];
};
static_assert(sizeof(HostNameText) == 82);

// The four network name values the menus show and edit.
struct NetworkNameValues {
  uint32_t sharedFqdn;  // 0 dedicated, 1 shared
  uint32_t dynamicDns;  // 0 off, 1 on
  uint32_t updateInterval;
  uint32_t dnsTtl;
};
static_assert(sizeof(NetworkNameValues) == 16);

// Field order is the record's; each change mark stands where it stands in
// the record. A few words of the original record that nothing reads are not
// kept.
struct FeatureSettings {
  uint32_t featureSelection;  // 0 disabled, 1 enabled (rule 0x20 bit 2)
  uint32_t solMark;
  uint16_t solEnable;
  uint32_t iderMark;
  uint16_t iderEnable;
  uint32_t authenticationMark;
  uint16_t authentication;  // SOL/IDER user-name and password authentication
  uint32_t kvmMark;         // not read by the save
  uint32_t kvmEnable;
  uint32_t optInMark;
  uint32_t optIn;  // kOptInNone, kOptInKvm, kOptInAll
  uint32_t optInPolicyMark;
  uint32_t optInRemote;  // remote control of the opt-in policy
  uint32_t legacyRedirection;
  uint32_t legacyRedirectionMark;
  uint32_t tcpIpMark;
  TcpIpSettings tcpIp;
  uint32_t serverMark;  // provisioning server, first of two
  uint16_t serverPort;
  char serverAddress[kIpv6TextSize];
  uint32_t serverMark2;  // provisioning server, second of two
  uint32_t vlanMark;
  uint16_t vlanEnabled;
  uint16_t vlanTag;  // 1 to 4094
  uint32_t wiredIpv6StatusMark;
  Ipv6Status wiredIpv6Status;
  uint32_t wirelessIpv6StatusMark;
  Ipv6Status wirelessIpv6Status;
  uint32_t wiredIpv6Mark;
  Ipv6Settings wiredIpv6;
  uint32_t wirelessIpv6Mark;
  Ipv6Settings wirelessIpv6;
  uint32_t hostNameMark;                  // set by the host name entry
  uint32_t domainNameMark;                // set by the domain name entry
  NetworkNameSettings networkNameToSend;  // assembled by the save
  // As read: the FQDN area holds the host part, a zero, and the domain part.
  NetworkNameSettings networkNameAsRead;
  NetworkNameValues networkName;  // current values, shown by the menus
  uint32_t networkNameMark;
  uint32_t provisionState;  // kProvisionPre, kProvisionInProgress, kProvisionPost
  uint32_t tlsMode;         // 0 none, 1 PSK, 2 PKI
  uint32_t vlanState;       // non-zero hides the VLAN item
  uint8_t pid[kPidSize];
  uint8_t pps[kPpsSize];
  uint32_t pidPpsMark;
  uint16_t remoteConfiguration;  // 0, 1
  LongText pkiDnsSuffix;
  uint32_t remoteConfigurationMark;
  uint32_t pkiDnsSuffixMark;
  LongText serverFqdn;  // provisioning server FQDN
  uint32_t serverFqdnMark;
  uint32_t passwordPolicy;  // 0 default password only, 1 during setup, 2 anytime
  uint32_t passwordPolicyMark;
  HostNameText hostNameEntry;    // edit area of the host name
  LongText domainNameEntry;      // edit area of the domain name
  uint32_t provisioningAllowed;  // rule 0x30005 bit 2 at the last load
  ProvisioningRecord provisioningRecord;
};

#pragma pack(pop)

static_assert(offsetof(FeatureSettings, tcpIp) == 58);
static_assert(offsetof(FeatureSettings, wiredIpv6Status) == 232);
static_assert(offsetof(FeatureSettings, networkNameToSend) == 2034);
static_assert(offsetof(FeatureSettings, provisioningRecord) == 3548);
static_assert(sizeof(FeatureSettings) == 3827);

// The record the setup edits.
extern FeatureSettings gFeatureSettings;
// Successful loads of the record in this run (0: never loaded, so the next
// load starts from a cleared record).
extern uint32_t featureSettingsLoads;
// Host-name length and FQDN length of the network name settings as the last
// load read them (the host length never exceeds the FQDN length).
extern uint32_t hostLengthAsRead;
extern uint32_t fqdnLengthAsRead;

// Fills `record` from the coprocessor: the redirection settings when the
// manageability feature is enabled, then, when rule 0x30005 offers them, the
// network, provisioning and remote configuration settings. Keeps every
// marked setting. Returns 0 or the code of the step that failed; the
// settings read before it stay.
FailureCode LoadFeatureSettings(FeatureSettings* record);
// Writes the opt-in policy when marked, then, when the feature rule word
// lets the feature settings be written, the marked groups in their fixed
// order (TCP/IP, provisioning server, wired IPv6, wireless IPv6, network
// name, PKI DNS suffix, password policy), stopping at the first group that
// fails. Marks stay as they are.
FailureCode SaveFeatureSettings(FeatureSettings* record);

// Record state back to what the image stores (for hosts that run several
// boots in one process).
void ResetFeatureSettingsState();

}  // namespace kelvar
