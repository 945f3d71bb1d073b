// The provisioning flow's paths one by one, with the bytes each setting puts
// on the wire: blocks laid out from the format itself, the redirection, KVM,
// opt-in, IPv6, hash and local firmware update variables, the coprocessor's
// answers that end or let pass a run (provisioning state 2, statuses 49 and
// 2057, the halt), the switch-on of the manageability feature, and what the
// user sees when a run fails after the new password was set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/provision/usb_provisioning_fixture.h"

namespace {

using provision::Json;
using testing_support::FormatBlock;
using testing_support::Join;
using testing_support::Le32;
using testing_support::Payload;
using testing_support::Settings;
using testing_support::UsbProvisioningTest;

// Command codes the tests look for among the requests the coprocessor receives.
constexpr uint32_t kSetSolIder = 0x04000014;
constexpr uint32_t kSetSolIderAuthentication = 0x04000016;
constexpr uint32_t kSetPkiDnsSuffix = 0x0400002F;
constexpr uint32_t kSetConfigurationServerFqdn = 0x04000034;
constexpr uint32_t kSetHashActiveState = 0x04000037;
constexpr uint32_t kDeleteCertificateHash = 0x04000039;
constexpr uint32_t kSetIpv6Settings = 0x04000054;
constexpr uint32_t kSetTcpIpSettings = 0x04000007;
constexpr uint32_t kSetNetworkNameSettings = 0x04000057;
constexpr uint32_t kSetProvisioningServer = 0x0400004F;
constexpr uint32_t kActivateNetworkAccess = 0x0400005A;
constexpr uint32_t kHaltRemoteConfiguration = 0x0400005E;
constexpr uint32_t kStartRemoteConfiguration = 0x04000062;
constexpr uint32_t kSetOptInPolicy = 0x0400006C;
constexpr uint32_t kSetKvmState = 0x0400006E;
constexpr uint32_t kEnrollServiceProvider = 0x09000007;

// Bytes of the text with no terminator.
Payload Text(const std::string& s) {
  return {s.begin(), s.end()};
}

// A length-and-text request: u16 length, then exactly that many characters.
Payload LengthText(const std::string& s) {
  // For example, "prov" gives {4, 0, 'p', 'r', 'o', 'v'}, with no terminator.
  Payload out{static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// One fresh board, coprocessor and block per case of a table.
template <typename Case>
class Cases : public UsbProvisioningTest, public testing::WithParamInterface<Case> {};

// ---- Blocks laid out from the format, not by our writer

struct HeaderCase {
  const char* what;
  uint16_t recordSize;   // block offset 32
  uint16_t variablesAt;  // block offset 34, from offset 16
  uint16_t recordsAt;    // where the records are written, from offset 16
  // What Apply must return: 1 when the block is applied, 0 when it is refused.
  int applied;
};
using HeaderFromTheFormat = Cases<HeaderCase>;

TEST_P(HeaderFromTheFormat, IsReadAtItsOffsets) {
  const HeaderCase& c = GetParam();
  FormatBlock b;
  // VariablesAt decides where the records are written. VariablesField, called after the records,
  // then overwrites only the header field, so the two can disagree.
  b.Flags(0x01).RecordSize(c.recordSize).VariablesAt(c.recordsAt);
  // Current password, host name (11) and domain name (12).
  b.Text(1, 1, "P@ssw0rd").Text(2, 11, "rack-4").Text(2, 12, "lab.example");
  b.VariablesField(c.variablesAt);
  // PlaceRaw puts the bytes exactly as laid out, not through the block writer.
  PlaceRaw(b.Bytes());
  Keys("y ");
  EXPECT_EQ(Apply(), c.applied) << Screen();
  if (c.applied) {
    EXPECT_EQ(Store().hostName, "rack-4");
    EXPECT_EQ(Store().fqdnDomain, "lab.example");
    EXPECT_FALSE(Pending());
  } else {
    EXPECT_TRUE(Shows("Provisioning data record header is invalid")) << Screen();
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(Pending());
  }
}

// With record size 10 the records begin 8 bytes later, at 28, and the field points there too. In
// the last case the field points 4 bytes into the first record.
INSTANTIATE_TEST_SUITE_P(
    Blocks, HeaderFromTheFormat,
    testing::Values(HeaderCase{"record size 10, variables 8 bytes after the header", 10, 28, 28, 1},
                    HeaderCase{"record size 1, variables right after the header", 1, 20, 20, 1},
                    HeaderCase{"record size 11", 11, 20, 20, 0},
                    HeaderCase{"record size 0", 0, 20, 20, 0},
                    HeaderCase{"variables offset 0", 3, 0, 20, 0},
                    HeaderCase{"variables offset past the records", 1, 24, 20, 0}));

// ---- Texts end at their first zero byte

TEST_F(UsbProvisioningTest, TextsEndAtTheirFirstZeroByte) {
  FormatBlock b;
  b.Flags(1).RecordSize(1).VariablesAt(20).Text(1, 1, "P@ssw0rd");
  // The record's data includes the zero byte, which must not reach the request.
  b.Record(2, 3, Join({Text("corp.example"), {0}}));        // the terminator counted
  b.Record(2, 4, Join({Text("prov"), {0}, Text("junk")}));  // junk behind it
  b.Record(2, 11, Join({Text("desk"), {0}}));
  b.Record(2, 12, Text("example.org"));
  PlaceRaw(b.Bytes());
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kSetPkiDnsSuffix).size(), 1u);
  EXPECT_EQ(Payloads(kSetPkiDnsSuffix)[0], LengthText("corp.example"));
  ASSERT_EQ(Payloads(kSetConfigurationServerFqdn).size(), 1u);
  EXPECT_EQ(Payloads(kSetConfigurationServerFqdn)[0], LengthText("prov"));
  ASSERT_EQ(Payloads(kSetNetworkNameSettings).size(), 1u);
  // The request holds the host-name length as a 32-bit word at offset 16, then the length-text of
  // the full name.
  const Payload names = Payloads(kSetNetworkNameSettings)[0];
  EXPECT_EQ(Payload(names.begin() + 16, names.begin() + 20), Le32(4)) << "host-name length";
  // 2 + 16 = 18 bytes, since "desk", '.' and "example.org" make 16 characters.
  EXPECT_EQ(Payload(names.begin() + 20, names.begin() + 38), LengthText("desk.example.org"));
  EXPECT_EQ(Store().hostName, "desk");
  EXPECT_EQ(Store().fqdnDomain, "example.org") << "the domain is not dropped";
}

TEST_F(UsbProvisioningTest, ConfigurationServerFqdnIsSentAtOnceAndWithTheServer) {
  // Settings turns the JSON into a block through the writer, with the current password included.
  Place(Settings(R"({"configurationServerFqdn": "config.corp.example",
      "provisioningServerAddress": "10.0.0.5", "provisioningServerPort": 9971})"));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kSetConfigurationServerFqdn).size(), 1u);
  EXPECT_EQ(Payloads(kSetConfigurationServerFqdn)[0], LengthText("config.corp.example"));
  EXPECT_EQ(Store().configServerFqdn, "config.corp.example");
  ASSERT_EQ(Payloads(kSetProvisioningServer).size(), 1u);
  const Payload server = Payloads(kSetProvisioningServer)[0];
  // 9971 is 0x26F3, sent low byte first.
  EXPECT_EQ(Payload(server.begin(), server.begin() + 2), (Payload{0xF3, 0x26})) << "port 9971";
  // The address text starts at offset 2 in a 46-byte field, so the FQDN length-text starts at 48
  // and takes 2 + 19 = 21 bytes.
  EXPECT_EQ(std::string(server.begin() + 2, server.begin() + 10), "10.0.0.5");
  EXPECT_EQ(Payload(server.begin() + 48, server.begin() + 69), LengthText("config.corp.example"));
}

// ---- Repeated variables replace the earlier ones whole

TEST_F(UsbProvisioningTest, AShorterRepeatOfTheIpv4ParametersZeroesTheRest) {
  FormatBlock b;
  b.Flags(1).RecordSize(1).VariablesAt(20).Text(1, 1, "P@ssw0rd");
  b.Record(2, 13, {1});
  // Both IPv4 records sit in one block, and the second, of only 4 bytes, replaces the first whole.
  b.Record(2, 19,
           Join({Le32(0x0A000001), Le32(0xFFFF0000), Le32(0x0A0000FE), Le32(0x0A000002),
                 Le32(0x0A000003)}));
  b.Record(2, 19, Le32(0xC0A8010A));  // only the address
  PlaceRaw(b.Bytes());
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kSetTcpIpSettings).size(), 1u);
  // The new address goes out with the remaining fields zero and none of the first record's other
  // values.
  EXPECT_EQ(Payloads(kSetTcpIpSettings)[0],
            Join({Le32(1), Le32(0xC0A8010A), Le32(0), Le32(0), Le32(0), Le32(0), {0, 0}}));
}

TEST_F(UsbProvisioningTest, AShorterRepeatOfTheServiceProviderZeroesTheRest) {
  FormatBlock b;
  b.Flags(1).RecordSize(1).VariablesAt(20).Text(1, 1, "P@ssw0rd");
  b.Record(2, 35, Payload(16, 0xEE));
  // This 4-byte record replaces the earlier 16 bytes of 0xEE.
  b.Record(2, 35, {0x5A, 0x11, 0x7E, 0x01});
  b.Text(2, 33, "123456");
  b.Record(2, 34, {1});
  PlaceRaw(b.Bytes());
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kEnrollServiceProvider).size(), 1u);
  const Payload enrol = Payloads(kEnrollServiceProvider)[0];
  // What the 4 given bytes must become in the 16-byte field.
  Payload provider(16, 0);
  provider[0] = 0x5A, provider[1] = 0x11, provider[2] = 0x7E, provider[3] = 0x01;
  EXPECT_NE(std::search(enrol.begin(), enrol.end(), provider.begin(), provider.end()), enrol.end())
      << "the provider identifier with zeros behind the four bytes given";
  EXPECT_EQ(std::find(enrol.begin(), enrol.end(), 0xEE), enrol.end()) << "nothing of the first";
}

// ---- Settings sent at once, byte by byte

struct AtOnceCase {
  const char* settings;
  std::vector<uint32_t> command;
  std::vector<Payload> payload;
};
using SentAtOnce = Cases<AtOnceCase>;

TEST_P(SentAtOnce, GoesOutAsItsBitsSay) {
  const AtOnceCase& c = GetParam();
  Place(Settings(c.settings));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  // c.command and c.payload run in parallel. Each command must go out exactly once, with exactly
  // its payload.
  for (size_t i = 0; i < c.command.size(); ++i) {
    ASSERT_EQ(Payloads(c.command[i]).size(), 1u) << std::hex << c.command[i];
    EXPECT_EQ(Payloads(c.command[i])[0], c.payload[i]) << std::hex << c.command[i];
  }
}

// SOL and IDER go out as two 32-bit flags in one request, and authentication as a request of its
// own. The opt-in policy sends user and remote as two words, with 0 for whichever is not given.
INSTANTIATE_TEST_SUITE_P(
    RedirectionKvmOptIn, SentAtOnce,
    testing::Values(
        AtOnceCase{R"({"solIder": {"sol": true, "ider": false, "authentication": true}})",
                   {kSetSolIder, kSetSolIderAuthentication},
                   {Join({Le32(1), Le32(0)}), Le32(1)}},
        AtOnceCase{R"({"solIder": {"sol": false, "ider": true, "authentication": false}})",
                   {kSetSolIder, kSetSolIderAuthentication},
                   {Join({Le32(0), Le32(1)}), Le32(0)}},
        AtOnceCase{R"({"kvm": true})", {kSetKvmState}, {Le32(1)}},
        AtOnceCase{R"({"kvm": false})", {kSetKvmState}, {Le32(0)}},
        AtOnceCase{R"({"optInUser": 1, "optInRemote": true})",
                   {kSetOptInPolicy},
                   {Join({Le32(1), Le32(1)})}},
        AtOnceCase{R"({"optInRemote": true})", {kSetOptInPolicy}, {Join({Le32(0), Le32(1)})}},
        AtOnceCase{R"({"optInUser": 1})", {kSetOptInPolicy}, {Join({Le32(1), Le32(0)})}}));

TEST_F(UsbProvisioningTest, Ipv6VariableFillsTheSettingsOfItsInterface) {
  // Interface, feature selection, interface ID type, 17-byte ID, four texts
  // of 46 bytes, each field with bytes of its own.
  Payload data{0, 1, 2};
  Payload id = Text("0:0:0:1");
  // The interface ID text is padded with zeros to its 17 bytes.
  id.resize(17, 0);
  data.insert(data.end(), id.begin(), id.end());
  for (const char* address : {"fd00::50", "fd00::1", "fd00::2", "fd00::3"}) {
    Payload text = Text(address);
    text.resize(46, 0);
    data.insert(data.end(), text.begin(), text.end());
  }
  // 3 + 17 + 4 * 46 = 204, the largest size the variable check accepts.
  ASSERT_EQ(data.size(), 204u);
  FormatBlock b;
  b.Flags(1).RecordSize(1).VariablesAt(20).Text(1, 1, "P@ssw0rd").Record(2, 22, data);
  PlaceRaw(b.Bytes());
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kSetIpv6Settings).size(), 1u);
  // The three leading bytes go out widened to 32-bit little-endian words. The ID and the four
  // address texts follow byte for byte.
  Payload want = Join({Le32(0), Le32(1), Le32(2)});
  want.insert(want.end(), data.begin() + 3, data.end());
  EXPECT_EQ(Payloads(kSetIpv6Settings)[0], want);
  // The store's entry for interface 0 receives the first and the last address texts.
  EXPECT_EQ(Store().ipv6[0].address, "fd00::50");
  EXPECT_EQ(Store().ipv6[0].alternateDns, "fd00::3");
}

TEST_F(UsbProvisioningTest, Ipv6VariableOfTheWirelessInterfaceCarriesNoAddresses) {
  Payload id = Text("0:0:0:1");
  id.resize(17, 0);
  // Interface 1, with only the three bytes and the ID, 20 bytes in all.
  Payload wireless{1, 1, 2};
  wireless.insert(wireless.end(), id.begin(), id.end());
  FormatBlock w;
  w.Flags(1).RecordSize(1).VariablesAt(20).Text(1, 1, "P@ssw0rd").Record(2, 22, wireless);
  PlaceRaw(w.Bytes());
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  ASSERT_EQ(Payloads(kSetIpv6Settings).size(), 1u);
  Payload wantWireless = Join({Le32(1), Le32(1), Le32(2)});
  wantWireless.insert(wantWireless.end(), id.begin(), id.end());
  // 12 + 17 + 184 = 213, so the four 46-byte address fields go out as zeros.
  wantWireless.resize(4 + 209, 0);
  EXPECT_EQ(Payloads(kSetIpv6Settings)[0], wantWireless);
}

struct HashCase {
  const char* settings;
  std::vector<std::pair<uint32_t, Payload>> sent;  // in order
};
using HashVariables = Cases<HashCase>;

TEST_P(HashVariables, ActOnTheDefaultOrTheCustomisedHashes) {
  const HashCase& c = GetParam();
  // A non-default hash with handle 7 is added to the store, so the custom-hash settings have one
  // to act on.
  sim::xcelon::CertificateHash custom;
  custom.handle = 7;
  custom.isDefault = false;
  custom.digest.assign(32, 0x3C);
  custom.name = "own";
  Store().hashes.push_back(custom);
  Place(Settings(c.settings));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  std::vector<std::pair<uint32_t, Payload>> sent;
  // Keeps only the hash requests, in the order they were sent, and takes each payload from byte 12
  // on.
  for (const auto& r : Requests()) {
    uint32_t command = testing_support::CommandOf(r);
    if (command == kSetHashActiveState || command == kDeleteCertificateHash)
      sent.emplace_back(command, Payload(r.begin() + 12, r.end()));
  }
  EXPECT_EQ(sent, c.sent);
}

// The default-hash flag sets the active state of handles 1, 2 and 3 in turn. The custom
// configuration sets handle 7 inactive (0) or active (1), or deletes it (2).
INSTANTIATE_TEST_SUITE_P(
    Variables6And7, HashVariables,
    testing::Values(HashCase{R"({"defaultHashEnable": false})",
                             {{kSetHashActiveState, Join({Le32(1), Le32(0)})},
                              {kSetHashActiveState, Join({Le32(2), Le32(0)})},
                              {kSetHashActiveState, Join({Le32(3), Le32(0)})}}},
                    HashCase{R"({"defaultHashEnable": true})",
                             {{kSetHashActiveState, Join({Le32(1), Le32(1)})},
                              {kSetHashActiveState, Join({Le32(2), Le32(1)})},
                              {kSetHashActiveState, Join({Le32(3), Le32(1)})}}},
                    HashCase{R"({"customHashConfiguration": 0})",
                             {{kSetHashActiveState, Join({Le32(7), Le32(0)})}}},
                    HashCase{R"({"customHashConfiguration": 1})",
                             {{kSetHashActiveState, Join({Le32(7), Le32(1)})}}},
                    HashCase{R"({"customHashConfiguration": 2})",
                             {{kDeleteCertificateHash, Le32(7)}}}));

TEST_F(UsbProvisioningTest, LocalFirmwareUpdateGoesToRuleSevenAtOnce) {
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd", "localFirmwareUpdate": 2},
                        "manageability": {"kvm": true}})"));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  // SetRule: rule 7, one data byte, the mode.
  std::vector<Payload> writes = KernelRequests(0x03, 0x03);
  // Exactly one request of kind 0x03, 0x03 goes out for the mode.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(Payload(writes[0].begin() + 4, writes[0].end()), (Payload{7, 0, 0, 0, 1, 2}));
  // The simulated coprocessor's rule 7 now holds the mode.
  EXPECT_EQ(xc->Rule(7)->data, (std::vector<uint8_t>{2}));
}

TEST_F(UsbProvisioningTest, ARefusedLocalFirmwareUpdateStopsTheRun) {
  // A fault on the same kernel request pair, 3 and 3, makes the rule write fail.
  scenario.faults.push_back({"kernel", 3, 3, 0, 1, 0, -1, 5});
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd", "localFirmwareUpdate": 2},
                        "manageability": {"kvm": true}})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(Shows("Error applying Local FW Update")) << Screen();
  // The run stops at that failure: no KVM request goes out, and the block stays pending.
  EXPECT_FALSE(Sent(kSetKvmState));
  EXPECT_TRUE(Pending());
}

TEST_F(UsbProvisioningTest, PowerPackageIsMadeActiveLast) {
  sim::xcelon::PowerPackage package;
  for (uint8_t i = 0; i < 16; ++i)
    package.id[i] = static_cast<uint8_t>(0xB0 + i);
  // Two packages are offered, an empty one first. The settings name the second by its 16-byte id.
  scenario.powerPackages = {sim::xcelon::PowerPackage{}, package};
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd",
                        "powerPackage": "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"}})"));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  // One request of kind 0x01, 0x0A carries exactly that id after its first 4 bytes.
  std::vector<Payload> set = KernelRequests(0x01, 0x0A);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(Payload(set[0].begin() + 4, set[0].end()),
            Payload(package.id.begin(), package.id.end()));
}

// ---- The coprocessor's answers

TEST_F(UsbProvisioningTest, AnAlreadyProvisionedCoprocessorEndsTheRunBeforeAnySetting) {
  // Provisioning state 2 ends the run before any setting is sent.
  Store().provisionState = 2;
  Place(Settings(R"({"kvm": true, "hostName": "bench-07"})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(Shows("Tarel(R) KTR is already provisioned.")) << Screen();
  EXPECT_TRUE(Shows("Provisioning related messages may fail."));
  EXPECT_FALSE(Sent(kSetKvmState));
  EXPECT_FALSE(Sent(kSetNetworkNameSettings));
  EXPECT_TRUE(Pending());
  // Counting messages 0x06 and 0x07 on the bus shows each link opened was closed again, even on
  // this early exit.
  EXPECT_EQ(BusMessagesSent(0x06), BusMessagesSent(0x07)) << "every link opened is closed";
}

struct StatusCase {
  const char* settings;
  uint32_t command;
  uint32_t status;
  int result;
  const char* message;
};
using FinalStatus = Cases<StatusCase>;

TEST_P(FinalStatus, EndsOrLetsPassTheRun) {
  // Each case makes the command answer with c.status. The command must be sent once, and Pending()
  // must hold exactly when the run failed.
  const StatusCase& c = GetParam();
  Override(c.command).status = c.status;
  Place(Settings(c.settings));
  Keys("y ");
  EXPECT_EQ(Apply(), c.result) << Screen();
  EXPECT_EQ(Payloads(c.command).size(), 1u);
  if (c.message) EXPECT_TRUE(Shows(c.message)) << Screen();
  EXPECT_EQ(Pending(), c.result == 0);
  EXPECT_EQ(BusMessagesSent(0x06), BusMessagesSent(0x07)) << "every link opened is closed";
}

// Status 49 on starting remote configuration and 2057 on network access count as success, while 5
// and 2056 fail with their messages. Provision mode 2 also leads to the network access request.
INSTANTIATE_TEST_SUITE_P(
    ActivationAndNetworkAccess, FinalStatus,
    testing::Values(
        StatusCase{R"({"provisioningActivate": true})", kStartRemoteConfiguration, 49, 1, nullptr},
        StatusCase{R"({"provisioningActivate": true})", kStartRemoteConfiguration, 5, 0,
                   "Error applying XC Provisioning activate"},
        StatusCase{R"({"manualSetup": true})", kActivateNetworkAccess, 2057, 1, nullptr},
        StatusCase{R"({"manualSetup": true})", kActivateNetworkAccess, 2056, 0,
                   "Error: Complete configuration failed."},
        StatusCase{R"({"provisionMode": 2})", kActivateNetworkAccess, 2057, 1, nullptr}));

struct HaltCase {
  uint32_t state;
  bool allowed;  // rule 0x30005 bit 2
  bool halted;
};
using Halt = Cases<HaltCase>;

// The halt goes out only in provisioning state 1 with rule 0x30005 bit 2 set. An activate value of
// false never sends a start.
TEST_P(Halt, StopsOnlyAProvisioningInProgress) {
  const HaltCase& c = GetParam();
  Store().provisionState = c.state;
  // 3 sets only bits 0 and 1, so bit 2 is clear.
  if (!c.allowed) scenario.rules[0x30005].data = {3, 0, 0, 0};
  Place(Settings(R"({"provisioningActivate": false})"));
  Keys("y ");
  ASSERT_EQ(Apply(), 1) << Screen();
  EXPECT_EQ(Payloads(kHaltRemoteConfiguration).size(), c.halted ? 1u : 0u);
  EXPECT_FALSE(Sent(kStartRemoteConfiguration));
}

INSTANTIATE_TEST_SUITE_P(States, Halt,
                         testing::Values(HaltCase{1, true, true}, HaltCase{0, true, false},
                                         HaltCase{1, false, false}));

TEST_F(UsbProvisioningTest, ARefusedHaltIsAnApplyError) {
  Store().provisionState = 1;
  // The halt answers with status 1, so the run fails with the halt's message and the block stays
  // pending.
  Override(kHaltRemoteConfiguration).status = 1;
  Place(Settings(R"({"provisioningActivate": false})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  EXPECT_TRUE(Shows("Error applying XC Provisioning halt")) << Screen();
  EXPECT_TRUE(Pending());
}

// ---- Switching the manageability feature on

struct SwitchOnCase {
  uint32_t loadMs;  // after the mask write
  bool neverLoads;
  int result;
  const char* shown;
};
using SwitchOn = Cases<SwitchOnCase>;

TEST_P(SwitchOn, WaitsUpToOneHundredTwentyPolls) {
  const SwitchOnCase& c = GetParam();
  scenario.rules[0x20].data = {0x01, 0, 0, 0};
  scenario.rules[0x21].data = {0x01, 0, 0, 0};
  scenario.rules[0x27].data = {0x01, 0, 0, 0};
  // The loading time is counted from the mask write. neverLoads keeps the feature from loading at
  // all.
  scenario.application.featureLoading.loadMs = c.loadMs;
  scenario.application.featureLoading.neverLoads = c.neverLoads;
  Place(Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd",
      "manageabilityFeatureSelection": 1, "localFirmwareUpdate": 0},
      "manageability": {"kvm": true}})"));
  Keys("y ");
  EXPECT_EQ(Apply(), c.result) << Screen();
  EXPECT_TRUE(Shows(c.shown)) << Screen();
  EXPECT_TRUE(Shows("Loading Tarel(R) KTR..."));
  // The local firmware update mode goes out only once the feature is up.
  EXPECT_EQ(KernelRequests(0x03, 0x03).size(), c.result == 1 ? 2u : 1u)
      << "the mask write, then rule 7";
  EXPECT_EQ(Sent(kSetKvmState), c.result == 1);
}

// 34000 ms falls after the 120th poll, so that case fails just as one that never loads.
INSTANTIATE_TEST_SUITE_P(Manageability, SwitchOn,
                         // 3000 ms, then polls 250 ms apart: the 101st finds it ready at 28 s; the
                         // 120th is the last, at 32.75 s.
                         testing::Values(SwitchOnCase{28000, false, 1, "Done. Please wait."},
                                         SwitchOnCase{34000, false, 0,
                                                      "Application failed to load"},
                                         SwitchOnCase{0, true, 0, "Application failed to load"}));

// ---- What the user sees

using ErrorLines = Cases<const char*>;

TEST_P(ErrorLines, StartAtColumnZero) {
  const std::string message = GetParam();
  Json s = Settings(R"({"kvm": true})");
  // The domain case adds a raw record 12 with 514 characters of data, which trips the domain name
  // check. The other case makes the KVM request fail.
  if (message.find("Domain") != std::string::npos) {
    // A plain text of the firmware's: the domain name check.
    s["raw"] =
        Json::parse(R"([{"module": 2, "id": 12, "data": ")" + std::string(514, '6') + R"("}])");
  } else {
    Override(kSetKvmState).status = 1;  // an "Error applying" report
  }
  Place(s);
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  // The message must be shown, and the key prompt must come on a later row.
  const int row = RowOf(message);
  const int press = RowOf("Press any key to continue...");
  ASSERT_GE(row, 0) << Screen();
  ASSERT_GT(press, row) << Screen();
  // rfind(text, 0) == 0 means the row begins with the prompt, at column 0.
  EXPECT_EQ(Row(kelvar::gConsole.shownPage, press).rfind("Press any key to continue...", 0), 0u)
      << Screen();
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorLines,
                         testing::Values("Error: Domain Name is too large.",
                                         "Error applying KVM State"));

struct NetworkCase {
  uint32_t networkStatus;  // what the check answers once the busy time is over
  uint32_t busyMs;
  const char* status;
  uint8_t colour;
};
using NetworkCheck = Cases<NetworkCase>;

TEST_P(NetworkCheck, StatusIsRedOnlyForTheInternalError) {
  const NetworkCase& c = GetParam();
  // How long the network check answers busy before it gives networkStatus.
  Store().networkBusyMs = c.busyMs;
  Store().networkStatus = c.networkStatus;
  Place(Settings(R"({"serviceProvider": "5A117E01000000000000000000000000",
      "enrollmentPasscode": "123456", "serviceType": 1})"));
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  const int row = RowOf(c.status);
  ASSERT_GE(row, 0) << Screen();
  // The colour is read at the column where the status text starts.
  const size_t column = Row(kelvar::gConsole.shownPage, row).find(c.status);
  EXPECT_EQ(Attr(kelvar::gConsole.shownPage, row, static_cast<int>(column)), c.colour);
  EXPECT_TRUE(Shows("Error applying Network Settings.")) << Screen();
}

// Status 1, at once or during the repeats, is shown as 0001 in colour 0x0C. Busy for 60000 ms
// outlasts the repeats and shows 081D in 0x0F.
INSTANTIATE_TEST_SUITE_P(
    Enrolment, NetworkCheck,
    testing::Values(NetworkCase{0, 60000, "Error status: 081D", 0x0F},  // busy after the repeats
                    NetworkCase{1, 0, "Error status: 0001", 0x0C},
                    NetworkCase{1, 1200, "Error status: 0001", 0x0C}));  // during the repeats

// ---- Failures after the new password

const char kSetText[] = "The new Tarel(R) XC password from the USB file is already set.";
const char kNeitherText[] = "Neither Tarel(R) XC password from the USB file is accepted now.";

struct PasswordCase {
  const char* what;
  const char* newPassword;
  std::vector<sim::xcelon::FaultSpec> faults;
  bool badPackage;
  const char* error;
  const char* warning;  // nullptr: none
  const char* inForce;
};
using AfterThePassword = Cases<PasswordCase>;

TEST_P(AfterThePassword, EveryFailureSaysWhichPasswordIsInForce) {
  // The error row comes first. Any warning must fall between it and the key prompt, and with no
  // warning no line may mention the password from the USB file. The coprocessor must hold inForce,
  // and the block stays pending.
  const PasswordCase& c = GetParam();
  scenario.faults = c.faults;
  Json s =
      Json::parse(R"({"xc": {"currentPassword": "P@ssw0rd"}, "manageability": {"kvm": true}})");
  s["xc"]["newPassword"] = c.newPassword;
  // In the bad-package cases this package id is added, and its refusal is the failure under test.
  if (c.badPackage) s["xc"]["powerPackage"] = "00112233445566778899AABBCCDDEEFF";
  Place(s);
  Keys("y ");
  EXPECT_EQ(Apply(), 0);
  const int error = RowOf(c.error);
  const int press = RowOf("Press any key to continue...");
  ASSERT_GE(error, 0) << Screen();
  if (c.warning) {
    const int warning = RowOf(c.warning);
    EXPECT_GT(warning, error) << Screen();
    EXPECT_LT(warning, press) << "before the key wait\n" << Screen();
  } else {
    EXPECT_EQ(RowOf("password from the USB file"), -1) << Screen();
  }
  EXPECT_TRUE(xc->PasswordIs(c.inForce)) << "the coprocessor should hold " << c.inForce;
  EXPECT_TRUE(Pending());
}

// The password change's reply carries result 5 after the change was made;
// the password checks afterwards all refused.
const sim::xcelon::FaultSpec kChangeAnsweredBadly{"kernel", 2, 1, 0, 1, 0, -1, 5};
const sim::xcelon::FaultSpec kEveryCheckRefused{"kernel", 2, 2, 1, 0, 0, -1, 5};

// Once the new password is set, each later failure leaves it in force and shows the set text. An
// empty new password is refused, so the old one stays and no warning appears. When neither
// password verifies, the neither text is shown, though the new one is held.
INSTANTIATE_TEST_SUITE_P(Steps, AfterThePassword,
                         testing::Values(PasswordCase{"power package refused",
                                                      "N3wPass!",
                                                      {},
                                                      true,
                                                      "Error applying Power Packages",
                                                      kSetText,
                                                      "N3wPass!"},
                                         PasswordCase{
                                             "change answered with an error after it was made",
                                             "N3wPass!",
                                             {kChangeAnsweredBadly},
                                             false,
                                             "Error applying new password",
                                             kSetText,
                                             "N3wPass!"},
                                         PasswordCase{"change refused (empty new password)",
                                                      "",
                                                      {},
                                                      false,
                                                      "Error applying new password",
                                                      nullptr,
                                                      "P@ssw0rd"},
                                         PasswordCase{"neither password verifies afterwards",
                                                      "N3wPass!",
                                                      {kChangeAnsweredBadly, kEveryCheckRefused},
                                                      false,
                                                      "Error applying new password",
                                                      kNeitherText,
                                                      "N3wPass!"}));

}  // namespace
