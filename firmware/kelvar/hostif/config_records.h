// Payload blocks of the configuration commands (group 0x04) as they travel on
// the host interface: packed, little-endian, the layouts the coprocessor's
// manageability application uses. Records that callers keep are these same
// blocks, so a reply can be copied into them whole.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

constexpr uint16_t kIpv6TextSize = 46;  // longest textual IPv6 address and its terminator
constexpr uint16_t kDomainNameSize = 80;
constexpr uint16_t kFqdnSize = 256;
constexpr uint16_t kHashNameSize = 80;
constexpr uint16_t kHashDigestArea = 64;
constexpr uint16_t kIpv6StatusEntries = 10;
constexpr uint16_t kIpv6StatusEntrySize = 54;

#pragma pack(push, 1)

struct TcpIpSettings {
  uint32_t dhcpMode;  // 1 = DHCP off (static address), 2 = DHCP on
  uint32_t address;   // a.b.c.d = a << 24 | b << 16 | c << 8 | d
  uint32_t subnetMask;
  uint32_t gateway;
  uint32_t preferredDns;
  uint32_t alternateDns;
  uint16_t domainNameLength;
  char domainName[kDomainNameSize];
};
static_assert(sizeof(TcpIpSettings) == 106);
static_assert(offsetof(TcpIpSettings, domainNameLength) == 24);
static_assert(offsetof(TcpIpSettings, domainName) == 26);

struct Ipv6Settings {
  uint32_t enabled;          // IPv6 feature selection: 0 off, 1 on
  uint32_t interfaceIdType;  // 2 = manual
  char interfaceId[17];
  char address[kIpv6TextSize];
  char defaultRouter[kIpv6TextSize];
  char preferredDns[kIpv6TextSize];
  char alternateDns[kIpv6TextSize];
};
static_assert(sizeof(Ipv6Settings) == 209);
static_assert(offsetof(Ipv6Settings, interfaceId) == 8);
static_assert(offsetof(Ipv6Settings, address) == 25);
static_assert(offsetof(Ipv6Settings, alternateDns) == 163);

// The addresses an interface holds at the moment. The entries are carried as
// they come; this system does not interpret them.
struct Ipv6Status {
  char addresses[3][kIpv6TextSize];
  uint32_t count;  // meaningful entries, at most 10 once copied out
  uint8_t entries[kIpv6StatusEntries][kIpv6StatusEntrySize];
};
static_assert(sizeof(Ipv6Status) == 682);
static_assert(offsetof(Ipv6Status, count) == 138);
static_assert(offsetof(Ipv6Status, entries) == 142);

struct NetworkNameSettings {
  uint32_t sharedFqdn;      // shared/dedicated FQDN
  uint32_t dynamicDns;      // 0 off, 1 on
  uint32_t updateInterval;  // periodic update interval
  uint32_t dnsTtl;
  uint32_t hostNameLength;  // characters of the host part of the FQDN
  uint16_t fqdnLength;
  char fqdn[kFqdnSize];  // host name, a dot, the domain name
};
static_assert(sizeof(NetworkNameSettings) == 278);
static_assert(offsetof(NetworkNameSettings, fqdnLength) == 20);
static_assert(offsetof(NetworkNameSettings, fqdn) == 22);

// A certificate hash as the coprocessor holds it. Algorithm 0 undefined (16
// digest bytes), 1 SHA-1 (20), 2 SHA-256 (32), 3 SHA-384 (48).
struct HashEntry {
  uint32_t isDefault;
  uint32_t isActive;
  uint8_t digest[kHashDigestArea];
  uint8_t algorithm;
  uint16_t nameLength;
  char name[kHashNameSize];
};
static_assert(sizeof(HashEntry) == 155);
static_assert(offsetof(HashEntry, algorithm) == 72);
static_assert(offsetof(HashEntry, nameLength) == 73);
static_assert(offsetof(HashEntry, name) == 75);
constexpr uint16_t kHashEntryFixed = offsetof(HashEntry, name);

// Digest bytes of a hash algorithm; 0 for a value the coprocessor does not know.
constexpr uint16_t HashDigestLength(uint8_t algorithm) {
  return algorithm == 0 ? 16 : algorithm == 1 ? 20 : algorithm == 2 ? 32 : algorithm == 3 ? 48 : 0;
}

// The provisioning record up to and including its FQDN length; the FQDN text
// follows it on the wire with that length.
struct ProvisioningRecordFixed {
  uint8_t tlsMode;         // 0 PKI, 1 PSK
  uint32_t secureDns;      // 0 no, 1 yes
  uint32_t hostInitiated;  // 0 no, 1 yes
  uint32_t hashAlgorithm;  // 0 MD5, 1 SHA1, 2 SHA256, 3 SHA384
  uint8_t hashData[64];
  uint8_t serialNumber[48];
  uint32_t additionalSerial;
  uint32_t isDefault;
  uint32_t timeValid;
  char address[kIpv6TextSize];
  uint16_t date[7];  // year, month, -, day, hour, minute, -
  uint16_t fqdnLength;
};
static_assert(sizeof(ProvisioningRecordFixed) == 199);
static_assert(offsetof(ProvisioningRecordFixed, hashAlgorithm) == 9);
static_assert(offsetof(ProvisioningRecordFixed, hashData) == 13);
static_assert(offsetof(ProvisioningRecordFixed, serialNumber) == 77);
static_assert(offsetof(ProvisioningRecordFixed, additionalSerial) == 125);
static_assert(offsetof(ProvisioningRecordFixed, address) == 137);
static_assert(offsetof(ProvisioningRecordFixed, date) == 183);
static_assert(offsetof(ProvisioningRecordFixed, fqdnLength) == 197);

constexpr uint16_t kProvisioningFqdnSize = 80;
// The whole record as callers keep it; all zero means no record.
struct ProvisioningRecord {
  ProvisioningRecordFixed fixed;
  char fqdn[kProvisioningFqdnSize];
};
static_assert(sizeof(ProvisioningRecord) == 279);

// Provisioning (configuration) server: port, address, FQDN.
struct ProvisioningServer {
  uint16_t port;
  char address[kIpv6TextSize];
  uint16_t fqdnLength;
  char fqdn[kFqdnSize];
};
static_assert(sizeof(ProvisioningServer) == 306);
static_assert(offsetof(ProvisioningServer, fqdnLength) == 48);
static_assert(offsetof(ProvisioningServer, fqdn) == 50);

// A length and a text area, as the PKI DNS suffix is read.
struct LongText {
  uint16_t length;
  char text[kFqdnSize];
};
static_assert(sizeof(LongText) == 258);

constexpr uint16_t kHostNameArea = 82;
struct RemoteConnectionStatus {
  uint32_t location;  // 0 inside the intranet, 3 still detecting
  uint32_t state;     // 1 connecting, 2 connected
  uint32_t third;     // carried, not interpreted
  uint16_t hostNameLength;
  char hostName[kHostNameArea];
};
static_assert(offsetof(RemoteConnectionStatus, hostNameLength) == 12);
static_assert(offsetof(RemoteConnectionStatus, hostName) == 14);

// The user-consent screen: 25 rows of 80 characters and the highlight.
constexpr uint16_t kConsentRows = 25;
constexpr uint16_t kConsentColumns = 80;
struct ConsentDisplay {
  char cells[kConsentRows * kConsentColumns];
  uint32_t highlightRow;
  uint32_t highlightColumn;
  uint32_t highlightLength;
};
static_assert(sizeof(ConsentDisplay) == 2012);
static_assert(offsetof(ConsentDisplay, highlightRow) == 2000);

#pragma pack(pop)

}  // namespace kelvar
