// The settings store of the simulated manageability application: everything
// the host-interface commands read and write, with the values of a healthy,
// unprovisioned board by default. Built from the "application" section of a
// scenario (app_json.cpp, docs/scenarios.md).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/xcelon/assist_state.h"

namespace sim::xcelon {

using AppBytes = std::vector<uint8_t>;

// A status to answer instead of the normal reply, for one command.
struct StatusOverride {
  uint32_t status = 0;
  uint32_t skip = 0;          // matching requests answered normally first
  uint32_t times = 0;         // requests it applies to; 0 = every one
  bool withData = false;      // the normal reply data follows the status
  int32_t replyLength = -1;   // payload length (status included) the reply is cut or padded to
  int64_t replyCommand = -1;  // command code of the reply replaced (an echo, for instance)
  uint32_t matched = 0;       // requests seen so far (state)
};

struct Ipv6Interface {
  uint32_t enabled = 0;
  uint32_t interfaceIdType = 1;
  std::string interfaceId;
  std::string address, defaultRouter, preferredDns, alternateDns;
  std::array<std::string, 3> current{};  // addresses in use (Ipv6Status)
  uint32_t entryCount = 0;               // count the status reports
  uint32_t readStatus = 0;               // 0, or 2500 while the interface is not ready
};

struct CertificateHash {
  uint32_t handle = 0;
  bool isDefault = false;
  bool active = true;
  uint8_t algorithm = 2;
  AppBytes digest;  // as many bytes as the algorithm uses
  std::string name;
};

// The root certificate hashes a new board trusts (handles 1 to 3).
inline std::vector<CertificateHash> DefaultCertificateHashes() {
  auto digest = [](uint8_t seed, size_t n) {
    std::vector<uint8_t> d(n);
    for (size_t i = 0; i < n; ++i)
      d[i] = static_cast<uint8_t>(seed + 37 * i);
    return d;
  };
  return {
      CertificateHash{1, true, true, 2, digest(0x4A, 32), "Tarel Root CA 2011"},
      CertificateHash{2, true, true, 1, digest(0x91, 20), "Northgate Global Root"},
      CertificateHash{3, true, false, 3, digest(0x27, 48), "Verimark Class 3 Root G4"},
  };
}

// Loading of the manageability application after the feature-state mask
// (firmware rule 0x21) enables a feature.
struct FeatureLoading {
  uint32_t loadMs = 2000;   // a newly enabled feature reads ready this much later
  bool neverLoads = false;  // newly enabled features never read ready
};

struct ConsentPhase {
  uint32_t action = 0;   // the action reported once the delay has passed
  uint32_t afterMs = 0;  // from the first read of this phase
};

// The consent screen of a healthy board: a notice and the six-digit code.
inline std::vector<std::string> DefaultConsentRows() {
  std::vector<std::string> rows(25);
  rows[8] = "                    A remote operator asks to see this screen.";
  rows[10] = "                  Read the code below to the operator to allow it.";
  rows[12] = std::string(36, ' ') + "314159";
  rows[16] = "                        Press <ESC> to refuse and continue.";
  return rows;
}

// The remote-assistance service's state is its own record (assist_state.h).
struct AppState : AssistState {
  FeatureLoading featureLoading;

  // Link.
  uint8_t versionMajor = 1, versionMinor = 1;
  uint32_t maxTransferLength = 8167;
  std::map<uint32_t, StatusOverride> overrides;

  // IPv4 and names.
  // A desktop on an office network: DHCP, with the lease it holds.
  uint32_t dhcpMode = 2;
  uint32_t address = 0xC0A80139, subnetMask = 0xFFFFFF00;  // 192.168.1.57/24
  uint32_t gateway = 0xC0A80101, preferredDns = 0xC0A80101, alternateDns = 0;
  std::string domainName;
  uint16_t vlanEnabled = 0, vlanTag = 0;
  uint32_t vlanState = 0;
  std::array<Ipv6Interface, 2> ipv6{};
  uint32_t sharedFqdn = 0, dynamicDns = 0, updateInterval = 0, dnsTtl = 0;
  std::string hostName = "kelvar-desk", fqdnDomain;
  std::string proxy;

  // Provisioning and remote configuration.
  uint32_t provisionState = 0;
  uint32_t activityMs = 3000;     // provisioning activity after a start
  uint32_t unprovisionMs = 1500;  // provisioning activity after an un-provisioning
  uint32_t tlsMode = 1;
  uint16_t serverPort = 9971;
  std::string serverAddress, serverFqdn, configServerFqdn, pkiDnsSuffix;
  uint32_t remoteConfiguration = 1;
  AppBytes pid, pps;
  std::optional<AppBytes> provisioningRecord;  // 199 fixed bytes and the FQDN; none: status 2
  uint32_t hardwareButton = 0;
  uint32_t functionalityLevel = 1;
  // The default board's system UUID, as its SMBIOS type 1 structure holds it.
  std::array<uint8_t, 16> uuid{0x4C, 0x4C, 0x45, 0x44, 0x00, 0x4A, 0x35, 0x10,
                               0x80, 0x4A, 0xC4, 0xC0, 0x4F, 0x34, 0x35, 0x32};
  std::vector<CertificateHash> hashes = DefaultCertificateHashes();
  uint32_t nextHandle = 4;
  std::array<uint8_t, 8> prtc{};  // the last time set

  // Redirection and access.
  uint32_t sol = 1, ider = 1, solIderAuthentication = 0, kvm = 0;
  uint32_t optIn = 1, optInRemote = 0, optInAllowed = 7, optInRemoteConfigurable = 1;
  uint32_t legacyRedirection = 0;
  uint32_t passwordPolicy = 1;
  uint16_t idleTimeout = 1;
  uint32_t bootPromptStatus = 0;  // status of NotifyBootPrompt phase 0 (51 refuses the setup)

  // User consent.
  std::vector<std::string> consentRows = DefaultConsentRows();
  uint32_t highlightRow = 12, highlightColumn = 36, highlightLength = 6;
  std::array<ConsentPhase, 3> consentPhases{
      {ConsentPhase{1, 0}, ConsentPhase{0, 0}, ConsentPhase{2, 0}}};

  // Remote connection (the tunnel to the management service provider).
  uint32_t detectMs = 0;  // the location reads 3 (detecting) for this long
  uint32_t location = 1;  // then this: 0 inside the intranet
  uint32_t connectMs = 3000;
  bool connects = true;
  std::string mspHostName = "msp.example.com";
  uint32_t connectionThird = 0;

  // Inventory tables: bytes and fingerprints by table type.
  std::map<uint32_t, AppBytes> tables;
  std::map<uint32_t, uint32_t> fingerprints;
  uint32_t takeAtMost = 0;  // bytes of a chunk taken per request; 0 = all
};

}  // namespace sim::xcelon
