// The command catalogue, driven from one table: for every wrapper the
// command code, the exact request it sends, its entry checkpoint, and how it
// treats a reply of exactly its minimum length and of one byte less.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelvar/hostif/assist_commands.h"
#include "kelvar/hostif/config_consent.h"
#include "kelvar/hostif/config_hashes.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/inventory_commands.h"
#include "kelvar/platform/text.h"
#include "tests/hostif/hostif_fixture.h"

namespace {

using namespace kelvar;
using sim::xcelon::Bytes;

// An entry without its own checkpoint is expected to record 0xB006 first, and an entry with no
// minimum is left out of the length test.
constexpr int kNoCheckpoint = -1;
constexpr int kNoMinimumTest = -1;

// One row per wrapper: its command code, a call with fixed arguments, the payload length and
// opening bytes it must send, the shortest reply it accepts, and the first checkpoint it records.
struct Entry {
  const char* name;
  uint32_t command;
  // Each lambda passes the row's fixed arguments and points the outputs at the globals below.
  std::function<bool()> call;
  size_t requestLength;
  Bytes requestStart;           // the first request bytes expected
  int minimum;                  // minimum reply length; kNoMinimumTest when min is 0
  int checkpoint;               // entry checkpoint; kNoCheckpoint when the wrapper has none
  bool passesAtMinimum = true;  // false: the data it walks lies beyond the minimum
};

// Outputs the calls write into (their values are checked elsewhere).
uint32_t u32a, u32b, statusOut;
uint16_t u16a, u16b;
TcpIpSettings tcp;
NetworkNameSettings names;
ProvisioningServer server;
ProvisioningRecord record;
LongText suffix;
HashEntry hashEntry;
uint32_t handles[kHashHandleSlots];
RemoteConnectionStatus connection;
ConsentDisplay display;
uint8_t uuid[16];
ProviderRecord provider, providers[8];
AssistanceConnectionData connectionData;
uint32_t environments[kEnvironmentSlots];
// Length 4 and "1234", the passcode that the first provider in the fixture's store holds.
FixedText passcode{4, "1234"};
FixedText envName;
// Byte 0 is 1 and the other fifteen bytes are zero, which is how it appears in the payloads: {1},
// then fifteen zeros.
const uint8_t kProviderId[16] = {1};
const uint8_t kPid[8] = {'P', 'I', 'D', '1', '2', '3', '4', '5'};
// Only the first bytes are set and the rest are zero, as the SetPidPps prefix shows (0xAA, 0xBB,
// 0).
const uint8_t kPps[32] = {0xAA, 0xBB};
const uint8_t kDigest[64] = {0x11, 0x22, 0x33};

// Little-endian bytes of a 32-bit value: Le(0x123) gives {0x23, 0x01, 0, 0}.
Bytes Le(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Joins byte runs in order, so expected payload prefixes can be built field by field.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Built afresh on each call, so the argument records below are reset each time a test walks the
// table.
std::vector<Entry> Catalogue() {
  TcpIpSettings tcpIn{};
  tcpIn.dhcpMode = 1;
  tcpIn.address = 0xC0A80114;
  tcpIn.domainNameLength = 3;
  tcpIn.domainName[0] = 'l', tcpIn.domainName[1] = 'a', tcpIn.domainName[2] = 'n';
  // The argument records have static storage so that the captureless lambdas in the table can name
  // them; copying tcpIn in on each call keeps them as set here.
  static TcpIpSettings tcpArg;
  tcpArg = tcpIn;
  static Ipv6Settings ipv6Arg{};
  ipv6Arg.enabled = 1;
  static NetworkNameSettings namesArg{};
  namesArg.dynamicDns = 1;
  // Copies the 14-character name into the 256-byte field; the expected payload shows its length as
  // {14, 0} after five 32-bit words.
  CopyTextPadded(namesArg.fqdn, "pc.example.org", 256);
  static ProvisioningServer serverArg{};
  serverArg.port = 9971;
  static FixedText proxyArg{5, "proxy"};
  // How arguments become payload bytes: SetVlan(1, 0x123) sends 1 as 32 bits, then 0x123 as 16
  // bits. SetPrtc sends its first argument as 16 bits and one byte for each of the other five,
  // then a zero. SetProvisioningServer's port 9971 opens its payload as 0xF3, 0x26.
  // SetConfigurationServerFqdn(2, "xyz") sends only the two characters its length names.
  return {
      // Inventory group.
      {"SetInventoryFingerprint",
       0x02000001,
       [] { return SetInventoryFingerprint(2, 0xAABBCCDD); },
       13,
       {2, 0, 0, 0, 1, 0, 0, 0, 4, 0xDD, 0xCC, 0xBB, 0xAA},
       4,
       0xB010},
      // Configuration group.
      {"GetTcpIpSettings",
       0x04000006,
       [] { return GetTcpIpSettings(&tcp); },
       0,
       {},
       30,
       kNoCheckpoint},
      {"SetTcpIpSettings", 0x04000007, [] { return SetTcpIpSettings(&tcpArg, &statusOut); }, 29,
       Cat({Le(1), Le(0xC0A80114), Le(0), Le(0), Le(0), Le(0), {3, 0, 'l', 'a', 'n'}}), 4, 0xB00C},
      {"GetVlan", 0x0400000C, [] { return GetVlan(&u16a, &u16b); }, 0, {}, 10, kNoCheckpoint},
      {"SetVlan",
       0x0400000D,
       [] { return SetVlan(1, 0x123); },
       6,
       {1, 0, 0, 0, 0x23, 0x01},
       4,
       0xB00E},
      {"FullUnprovision", 0x04000010, [] { return FullUnprovision(); }, 4, Le(1), 4, 0xB034},
      {"GetProvisionState", 0x04000011, [] { return GetProvisionState(&u32a); }, 0, {}, 8, 0xB002},
      {"SetSolIder", 0x04000014, [] { return SetSolIder(1, 0); }, 8, Cat({Le(1), Le(0)}), 4,
       0xB017},
      {"SetSolIderAuthentication", 0x04000016, [] { return SetSolIderAuthentication(1); }, 4, Le(1),
       4, 0xB01A},
      {"SetPidPps",
       0x04000019,
       [] { return SetPidPps(kPid, kPps); },
       40,
       {'P', 'I', 'D', '1', '2', '3', '4', '5', 0xAA, 0xBB, 0},
       4,
       0xB01E},
      {"GetSolIderAuthentication",
       0x04000023,
       [] { return GetSolIderAuthentication(&u16a); },
       0,
       {},
       8,
       kNoCheckpoint},
      {"PartialUnprovision", 0x04000024, [] { return PartialUnprovision(); }, 0, {}, 4, 0xB033},
      {"SetPrtc",
       0x04000026,
       [] { return SetPrtc(2024, 5, 6, 7, 8, 9); },
       8,
       {0xE8, 0x07, 5, 6, 7, 8, 9, 0},
       4,
       0xB031},
      {"GetTlsProvisioningMode",
       0x0400002B,
       [] { return GetTlsProvisioningMode(&u32a); },
       0,
       {},
       8,
       0xB024},
      {"EnumerateHashHandles",
       0x0400002C,
       [] { return EnumerateHashHandles(&u32a, handles); },
       0,
       {},
       8,
       0xB02A,
       false},
      {"GetHashEntry", 0x0400002D, [] { return GetHashEntry(1, &hashEntry); }, 4, Le(1), 79, 0xB02B,
       false},
      {"SetPkiDnsSuffix",
       0x0400002F,
       [] { return SetPkiDnsSuffix(3, "abc"); },
       5,
       {3, 0, 'a', 'b', 'c'},
       4,
       0xB027},
      {"GetRemoteConfigurationState",
       0x04000030,
       [] { return GetRemoteConfigurationState(&u32a); },
       0,
       {},
       8,
       0xB028},
      {"GetIdleTimeout", 0x04000031, [] { return GetIdleTimeout(&u16a); }, 0, {}, 6, kNoCheckpoint},
      {"SetIdleTimeout", 0x04000032, [] { return SetIdleTimeout(30); }, 4, Le(30), 4, 0xB02F},
      {"SetConfigurationServerFqdn",
       0x04000034,
       [] { return SetConfigurationServerFqdn(2, "xyz"); },
       4,
       {2, 0, 'x', 'y'},
       4,
       0xB022},
      {"GetPkiDnsSuffix",
       0x04000036,
       [] { return GetPkiDnsSuffix(&suffix); },
       0,
       {},
       kNoMinimumTest,
       0xB026},
      {"SetHashActiveState", 0x04000037, [] { return SetHashActiveState(1, 1); }, 8,
       Cat({Le(1), Le(1)}), 4, 0xB02E},
      {"AddCertificateHash", 0x04000038, [] { return AddCertificateHash(1, kDigest, 2, 3, "abc"); },
       151, Cat({Le(1), {0x11, 0x22, 0x33}}), 4, 0xB02C},
      {"DeleteCertificateHash", 0x04000039, [] { return DeleteCertificateHash(1); }, 4, Le(1), 4,
       0xB02D},
      {"SetRemoteConfigurationState", 0x0400003A, [] { return SetRemoteConfigurationState(1); }, 4,
       Le(1), 4, 0xB029},
      {"GetVlanState", 0x0400003D, [] { return GetVlanState(&u32a); }, 0, {}, 8, 0xB030},
      {"OpenRemoteConnection", 0x04000044, [] { return OpenRemoteConnection(); }, 0, {}, 4, 0xB037},
      {"CloseRemoteConnection",
       0x04000045,
       [] { return CloseRemoteConnection(); },
       0,
       {},
       4,
       0xB038},
      {"GetRemoteConnectionStatus",
       0x04000046,
       [] { return GetRemoteConnectionStatus(&connection, &statusOut); },
       0,
       {},
       18,
       0xB039,
       false},
      {"SetPasswordPolicy", 0x0400004B, [] { return SetPasswordPolicy(2); }, 4, Le(2), 4, 0xB036},
      {"GetPasswordPolicy", 0x0400004C, [] { return GetPasswordPolicy(&u32a); }, 0, {}, 8, 0xB035},
      {"GetProvisioningServer",
       0x0400004E,
       [] { return GetProvisioningServer(&server); },
       0,
       {},
       kNoMinimumTest,
       kNoCheckpoint},
      {"SetProvisioningServer",
       0x0400004F,
       [] { return SetProvisioningServer(&serverArg); },
       306,
       {0xF3, 0x26, 0},
       4,
       0xB00D},
      {"GetProvisioningRecord",
       0x04000050,
       [] { return GetProvisioningRecord(&record); },
       0,
       {},
       203,
       0xB025},
      {"SetIpv6Settings", 0x04000054, [] { return SetIpv6Settings(1, &ipv6Arg, &statusOut); }, 213,
       Cat({Le(1), Le(1)}), 4, 0xB04A},
      {"GetNetworkNameSettings",
       0x04000056,
       [] { return GetNetworkNameSettings(&names); },
       0,
       {},
       26,
       0xB067},
      {"SetNetworkNameSettings", 0x04000057, [] { return SetNetworkNameSettings(&namesArg); }, 278,
       Cat({Le(0), Le(1), Le(0), Le(0), Le(0), {14, 0, 'p', 'c', '.'}}), 4, 0xB068},
      {"GetSolIder", 0x04000058, [] { return GetSolIder(&u32a); }, 0, {}, 8, 0xB016},
      {"ActivateNetworkAccess",
       0x0400005A,
       [] { return ActivateNetworkAccess(&statusOut); },
       0,
       {},
       4,
       0xB065},
      {"GetSystemUuid",
       0x0400005C,
       [] { return GetSystemUuid(uuid, &statusOut); },
       0,
       {},
       20,
       kNoCheckpoint},
      {"GetHardwareButton",
       0x0400005D,
       [] { return GetHardwareButton(&u32a, &statusOut); },
       0,
       {},
       8,
       0xB051},
      {"HaltRemoteConfiguration",
       0x0400005E,
       [] { return HaltRemoteConfiguration(); },
       0,
       {},
       4,
       0xB065},
      {"ClearHardwareButton",
       0x04000060,
       [] { return ClearHardwareButton(&statusOut); },
       0,
       {},
       4,
       0xB050},
      {"StartRemoteConfiguration", 0x04000062, [] { return StartRemoteConfiguration(&statusOut); },
       4, Le(0), 4, 0xB06B},
      {"SetLegacyRedirectionMode", 0x04000063, [] { return SetLegacyRedirectionMode(1); }, 4, Le(1),
       4, 0xB06A},
      {"GetLegacyRedirectionMode",
       0x04000064,
       [] { return GetLegacyRedirectionMode(&u32a); },
       0,
       {},
       7,
       0xB069},
      {"GetProvisioningActivity",
       0x04000068,
       [] { return GetProvisioningActivity(&u32a, &statusOut); },
       0,
       {},
       7,
       0xB070},
      {"NotifyBootPrompt", 0x0400006A, [] { return NotifyBootPrompt(1, &statusOut); }, 4, Le(1), 4,
       0x4E02},
      {"GetFunctionalityLevel",
       0x0400006B,
       [] { return GetFunctionalityLevel(&u32a); },
       0,
       {},
       8,
       kNoCheckpoint},
      {"SetOptInPolicy", 0x0400006C, [] { return SetOptInPolicy(0xFFFFFFFF, 1); }, 8,
       Cat({Le(0xFFFFFFFF), Le(1)}), 4, kNoCheckpoint},
      {"GetOptInPolicy",
       0x0400006D,
       [] { return GetOptInPolicy(&u32a, &u32b); },
       0,
       {},
       12,
       kNoCheckpoint},
      {"SetKvmState", 0x0400006E, [] { return SetKvmState(1); }, 4, Le(1), 4, kNoCheckpoint},
      {"GetKvmState", 0x0400006F, [] { return GetKvmState(&u32a); }, 0, {}, 8, kNoCheckpoint},
      {"GetConsentDisplay", 0x04000070, [] { return GetConsentDisplay(1, &display); }, 4, Le(1),
       2016, kNoCheckpoint},
      {"GetConsentAction", 0x04000071, [] { return GetConsentAction(2, &u32a); }, 4, Le(2), 8,
       kNoCheckpoint},
      {"EndConsent", 0x04000072, [] { return EndConsent(); }, 4, Le(0), 4, kNoCheckpoint},
      {"SetProxyServer",
       0x04000073,
       [] { return SetProxyServer(&proxyArg, &statusOut); },
       82,
       {5, 0, 'p', 'r', 'o', 'x', 'y', 0},
       4,
       kNoCheckpoint},
      {"GetOptInAvailability",
       0x04000076,
       [] { return GetOptInAvailability(&u32a, &u32b); },
       0,
       {},
       12,
       kNoCheckpoint},
      // Remote-assistance group.
      {"CheckAssistanceNetwork",
       0x09000000,
       [] { return CheckAssistanceNetwork(&statusOut); },
       0,
       {},
       4,
       0xB056},
      {"SelectServiceProvider", 0x09000004,
       [] { return SelectServiceProvider(4, kProviderId, &statusOut); }, 20, Cat({Le(4), {1, 0}}),
       4, 0xB059},
      {"ReactiveSessionStart", 0x09000005,
       [] { return ReactiveSessionStart(4, kProviderId, &passcode, &statusOut); }, 102,
       Cat({Le(4), {1}, Bytes(15, 0), {4, 0, '1', '2', '3', '4', 0}}), 4, 0xB05E},
      {"SetPasscode",
       0x09000006,
       [] { return SetPasscode(&passcode, &statusOut); },
       82,
       {4, 0, '1', '2', '3', '4', 0},
       4,
       0xB05A},
      {"EnrollServiceProvider", 0x09000007,
       [] { return EnrollServiceProvider(7, kProviderId, 2, "ac", 3, "pwd", &statusOut); }, 184,
       Cat({Le(7), {1}, Bytes(15, 0), {2, 0, 'a', 'c', 3, 0, 'p', 'w', 'd', 0}}), 28, 0xB05F},
      {"GetCurrentServiceProvider",
       0x0900000A,
       [] { return GetCurrentServiceProvider(&u32a, &provider, &statusOut); },
       0,
       {},
       14,
       0xB060,
       false},
      {"GetDataForConnV2",
       0x0900000D,
       [] { return GetDataForConnV2(&connectionData, &statusOut); },
       0,
       {},
       106,
       0xB064},
      {"GetServiceProviderList", 0x0900000E,
       [] { return GetServiceProviderList(4, 2, 8, &u32a, providers, &statusOut); }, 12,
       Cat({Le(4), Le(2), Le(8)}), 8, 0xB063, false},
      {"GetEnvironmentList",
       0x0900000F,
       [] { return GetEnvironmentList(&u32a, environments); },
       0,
       {},
       8,
       0xB06C,
       false},
      {"GetEnvironmentName", 0x09000010, [] { return GetEnvironmentName(2, &envName); }, 4, Le(2),
       6, 0xB06D},
      {"SetEnvironment", 0x09000011, [] { return SetEnvironment(2); }, 4, Le(2), 4, 0xB06E},
      {"GetCurrentEnvironment",
       0x09000012,
       [] { return GetCurrentEnvironment(&u32a); },
       0,
       {},
       4,
       0xB06F},
      {"GetProviderForPasscode",
       0x09000015,
       [] { return GetProviderForPasscode(&passcode, &u32a, &provider, &statusOut); },
       82,
       {4, 0, '1', '2', '3', '4'},
       8,
       0xB065,
       false},
      {"RemoveAssistanceConfiguration",
       0x09000009,
       [] { return RemoveAssistanceConfiguration(&statusOut); },
       0,
       {},
       4,
       0xB05C},
  };
}

// Opens the mailbox over a store prepared so that every wrapper in the table gets a successful
// answer.
class CatalogueTest : public testing_support::HostIfTest {
 protected:
  void SetUp() override {
    HostIfTest::SetUp();
    // A store in which every command has something to answer.
    sim::xcelon::AppState& s = app.State();
    // Hash handle 1, which the hash commands in the table name, with nextHandle set past it.
    s.hashes.push_back({1, true, true, 2, Bytes(32, 0x5A), "Root CA"});
    s.nextHandle = 2;
    s.provisioningRecord = Bytes(199, 0);
    s.providers.clear();
    for (int i = 0; i < 3; ++i) {
      sim::xcelon::AssistProvider p;
      p.id[0] = static_cast<uint8_t>(i + 1);
      p.name = "Provider " + std::to_string(i + 1);
      p.phone = "555-010" + std::to_string(i);
      // Only the first provider has a passcode, and it matches the table's passcode and provider
      // identifier {1}.
      p.passcode = i == 0 ? "1234" : "";
      p.own = i == 0;  // the user's: its passcode session needs no selection first
      s.providers.push_back(p);
    }
    s.currentProvider = 0;
    // Environment 2 is the one that the table's GetEnvironmentName and SetEnvironment calls name.
    s.environments = {{1, "Production"}, {2, "Staging"}};
    Open();
  }
  // Drops the 12-byte header, leaving the payload that follows it.
  Bytes Payload(const Bytes& request) const { return Bytes(request.begin() + 12, request.end()); }
};

// Each table row is called once against the shared store, and the request it produced is checked
// field by field.
TEST_F(CatalogueTest, EachWrapperSendsItsRequestAndEmitsItsCheckpoint) {
  for (const Entry& e : Catalogue()) {
    SCOPED_TRACE(e.name);
    ForgetCodes();
    // Every wrapper is answered from the same store: what a command changes
    // in the assistance service (a session, a used passcode) is undone.
    const sim::xcelon::AssistState assistance = app.State();
    const size_t before = Requests().size();
    EXPECT_TRUE(e.call());
    // Assigning through the AssistState base restores only that part of the state; other parts of
    // the store keep what the call left.
    static_cast<sim::xcelon::AssistState&>(app.State()) = assistance;
    ASSERT_EQ(Requests().size(), before + 1);
    const Bytes& r = Requests().back();
    // Bytes 4-7 of the header hold the command code, little-endian, and bytes 8-9 hold the payload
    // length.
    EXPECT_EQ(r[4] | r[5] << 8 | r[6] << 16 | uint32_t(r[7]) << 24, e.command);
    EXPECT_EQ(r[8] | r[9] << 8, e.requestLength) << "length field";
    ASSERT_EQ(r.size(), 12 + e.requestLength) << "bytes sent";
    const Bytes p = Payload(r);
    // Only as many payload bytes as the table names are compared.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + e.requestStart.size()), e.requestStart);
    const auto codes = Codes();
    ASSERT_FALSE(codes.empty());
    // The first code recorded is the wrapper's entry checkpoint, or 0xB006 for wrappers that have
    // none.
    EXPECT_EQ(codes.front(), e.checkpoint == kNoCheckpoint ? 0xB006 : e.checkpoint);
  }
}

// For each row, the command's reply is cut first to the minimum length, then to one byte less.
TEST_F(CatalogueTest, ReplyOfTheMinimumLengthPassesAndOneByteLessFails) {
  for (const Entry& e : Catalogue()) {
    if (e.minimum == kNoMinimumTest) continue;
    SCOPED_TRACE(e.name);
    sim::xcelon::StatusOverride& o = Override(e.command);
    // Resetting the override drops whatever the previous entry or half of the test set.
    o = {};
    o.withData = true;
    o.replyLength = e.minimum;
    // Wrappers that walk data past the minimum fail even at the minimum, so for them only the
    // shorter reply is tried.
    if (e.passesAtMinimum) {
      EXPECT_TRUE(e.call()) << "exactly " << e.minimum;
    }
    o = {};
    o.withData = true;
    o.replyLength = e.minimum - 1;
    EXPECT_FALSE(e.call()) << "one byte short";
    // Overrides are cleared so that the next entry sees normal replies.
    app.State().overrides.clear();
  }
}

}  // namespace
