// What the board keeps across a power cycle: every kept setting comes back
// through the state file's text, what is volatile comes back from the
// scenario instead, and the file is written whole or not at all.
#include "sim/xcelon/kept_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/board/board.h"
#include "sim/xcelon/scenario.h"

namespace sim::xcelon {
namespace {

// A scenario whose kept settings all differ from the healthy board's, each
// with a value of its own.
const char* kChanged = R"({
  "kernel": {"rules": {"0x21": {"value": "0x40001", "writable": true}, "0x0": "0x12008D"},
             "password": {"current": "Kept-Pw9"}, "activePowerPackage": 1},
  "application": {
    "network": {"dhcp": false, "address": "10.20.30.40", "subnetMask": "255.255.0.0",
                "gateway": "10.20.0.1", "preferredDns": "10.20.0.2", "alternateDns": "10.20.0.3",
                "domainName": "corp.example", "vlan": {"enabled": true, "tag": 42},
                "ipv6": {"wired": {"enabled": true, "interfaceIdType": 2, "interfaceId": "0:0:0:1",
                                   "address": "fd00::10", "defaultRouter": "fd00::1",
                                   "preferredDns": "fd00::2", "alternateDns": "fd00::3"}},
                "names": {"shared": true, "dynamicDns": true, "updateInterval": 120, "ttl": 3600,
                          "hostName": "kept-host", "domainName": "names.example"},
                "proxy": "proxy.example:8080"},
    "provisioning": {"state": 2, "tlsMode": 2, "server": {"port": 9972, "address": "10.1.2.5",
                     "fqdn": "prov.example"}, "configServerFqdn": "cfg.example",
                     "pkiDnsSuffix": "pki.example", "remoteConfiguration": false,
                     "pid": "41 42 43 44 31 32 33 34", "pps": "0102030405060708",
                     "hardwareButton": 1, "functionalityLevel": 3,
                     "uuid": "00112233445566778899AABBCCDDEEFF",
                     "record": {"tlsMode": 1, "secureDns": 1, "hostInitiated": 2, "hashAlgorithm": 2,
                                "hash": "A1A2A3A4", "serial": "0A0B0C", "additionalSerial": 5,
                                "isDefault": 1, "timeValid": 1, "address": "10.1.2.5",
                                "date": [2026, 11, 3, 30, 14, 5, 7], "fqdn": "ca.example"},
                     "hashes": [{"name": "Corp Root", "algorithm": 1, "default": false,
                                 "active": false, "digest": "0102030405060708090A0B0C0D0E0F1011121314"}]},
    "redirection": {"sol": false, "ider": false, "authentication": true, "kvm": true,
                    "optIn": "all", "optInRemote": true, "legacyRedirection": 1,
                    "passwordPolicy": 2, "idleTimeout": 77},
    "inventory": {"fingerprints": {"3": "0x11223344"}},
    "assistance": {"registered": true, "directory": true, "currentEnvironment": 2,
                   "providers": [{"name": "Own Support", "phone": "555-0142", "own": true,
                                  "flags": 257, "contact": "expired"}]}
  },
  "bios": {"syncData": "00 70 00 00 01 00 00 00 01 00 03 00 00 01 00 00 00 00 00 00 00 00 00 00 00 AB"}
})";

// Each PowerOn builds a fresh board with the coprocessor installed from a scenario and copies its
// application state into app_, which tests then change as the running board would.
class KeptStateTest : public ::testing::Test {
 protected:
  // The coprocessor of `scenario` on a board of its own, as one boot has it.
  void PowerOn(const Scenario& scenario) {
    board_ = std::make_unique<Board>();
    xc_ = Xcelon::Install(*board_, 0x00B0, scenario);
    app_ = scenario.application;
  }
  // The state after this power-on, read back over `base` as the next one starts.
  Scenario NextPowerOn(const Scenario& base, std::optional<std::vector<uint8_t>> sync = {}) {
    // The kept state goes through its text form, indented by two, and is parsed over base, so
    // whatever the text leaves out comes from base; sync data, when given, is saved along with it.
    const std::string text = KeptState(*xc_, app_, sync).dump(2);
    return ParseScenario(text, "kept", base);
  }

  std::unique_ptr<Board> board_;
  std::shared_ptr<Xcelon> xc_;
  AppState app_;
};

TEST_F(KeptStateTest, EveryKeptSettingComesBack) {
  const Scenario changed = ParseScenario(kChanged, "changed");
  PowerOn(changed);
  const Scenario back = NextPowerOn(DefaultScenario(), changed.biosSyncData);
  const AppState& a = back.application;
  const AppState& c = changed.application;
  EXPECT_EQ(a.dhcpMode, 1u);
  EXPECT_EQ(a.address, 0x0A141E28u);
  EXPECT_EQ(a.subnetMask, 0xFFFF0000u);
  EXPECT_EQ(a.gateway, c.gateway);
  EXPECT_EQ(a.preferredDns, c.preferredDns);
  EXPECT_EQ(a.alternateDns, c.alternateDns);
  EXPECT_EQ(a.domainName, "corp.example");
  EXPECT_EQ(a.vlanEnabled, 1);
  EXPECT_EQ(a.vlanTag, 42);
  EXPECT_EQ(a.ipv6[0].enabled, 1u);
  EXPECT_EQ(a.ipv6[0].interfaceIdType, 2u);
  EXPECT_EQ(a.ipv6[0].interfaceId, "0:0:0:1");
  EXPECT_EQ(a.ipv6[0].address, "fd00::10");
  EXPECT_EQ(a.ipv6[0].defaultRouter, "fd00::1");
  EXPECT_EQ(a.ipv6[0].alternateDns, "fd00::3");
  EXPECT_EQ(a.sharedFqdn, 1u);
  EXPECT_EQ(a.dynamicDns, 1u);
  EXPECT_EQ(a.updateInterval, 120u);
  EXPECT_EQ(a.dnsTtl, 3600u);
  EXPECT_EQ(a.hostName, "kept-host");
  EXPECT_EQ(a.fqdnDomain, "names.example");
  EXPECT_EQ(a.proxy, "proxy.example:8080");
  EXPECT_EQ(a.provisionState, 2u);
  EXPECT_EQ(a.tlsMode, 2u);
  EXPECT_EQ(a.serverPort, 9972);
  EXPECT_EQ(a.serverAddress, "10.1.2.5");
  EXPECT_EQ(a.serverFqdn, "prov.example");
  EXPECT_EQ(a.configServerFqdn, "cfg.example");
  EXPECT_EQ(a.pkiDnsSuffix, "pki.example");
  EXPECT_EQ(a.remoteConfiguration, 0u);
  EXPECT_EQ(a.pid, c.pid);
  EXPECT_EQ(a.pps, c.pps);
  EXPECT_EQ(a.hardwareButton, 1u);
  EXPECT_EQ(a.functionalityLevel, 3u);
  EXPECT_EQ(a.uuid, c.uuid);
  ASSERT_TRUE(a.provisioningRecord);
  EXPECT_EQ(*a.provisioningRecord, *c.provisioningRecord) << "the record, byte for byte";
  ASSERT_EQ(a.hashes.size(), 1u);
  EXPECT_EQ(a.hashes[0].name, "Corp Root");
  EXPECT_EQ(a.hashes[0].algorithm, 1);
  EXPECT_FALSE(a.hashes[0].isDefault);
  EXPECT_FALSE(a.hashes[0].active);
  EXPECT_EQ(a.hashes[0].digest, c.hashes[0].digest);
  EXPECT_EQ(a.sol, 0u);
  EXPECT_EQ(a.ider, 0u);
  EXPECT_EQ(a.solIderAuthentication, 1u);
  EXPECT_EQ(a.kvm, 1u);
  EXPECT_EQ(a.optIn, 0xFFFFFFFFu);
  EXPECT_EQ(a.optInRemote, 1u);
  EXPECT_EQ(a.legacyRedirection, 1u);
  EXPECT_EQ(a.passwordPolicy, 2u);
  EXPECT_EQ(a.idleTimeout, 77);
  EXPECT_EQ(a.fingerprints, c.fingerprints);
  EXPECT_TRUE(a.enrolled);
  EXPECT_EQ(a.connectionData.valueA, 1u);
  EXPECT_EQ(a.currentEnvironment, 2u);
  ASSERT_EQ(a.providers.size(), 1u);
  EXPECT_EQ(a.providers[0].name, "Own Support");
  EXPECT_TRUE(a.providers[0].own);
  EXPECT_EQ(a.providers[0].flags, 257u);
  EXPECT_EQ(a.providers[0].contact, 2u);
  EXPECT_EQ(a.providers[0].id, c.providers[0].id);

  // Only a hash of the password comes back, so it is checked by matching. Rule values are stored
  // as little-endian four-byte data: 0x40001 as 01 00 04 00 and 0x12008D as 8D 00 12 00.
  ASSERT_TRUE(back.passwordHash);
  EXPECT_TRUE(back.passwordHash->Matches("Kept-Pw9"));
  EXPECT_EQ(back.activePowerPackage, 1u);
  EXPECT_EQ(back.rules.at(0x21).data, (Bytes{0x01, 0x00, 0x04, 0x00}));
  EXPECT_TRUE(back.rules.at(0x21).writable);
  EXPECT_EQ(back.rules.at(0x0).data, (Bytes{0x8D, 0x00, 0x12, 0x00}));
  EXPECT_EQ(back.biosSyncData, changed.biosSyncData);
}

// Neither the password nor its current key appears in the saved text; a pbkdf2-sha256 hash with
// its iteration count takes their place.
TEST_F(KeptStateTest, TheFileHoldsNoPasswordInTheClear) {
  PowerOn(ParseScenario(kChanged, "changed"));
  const std::string text = KeptState(*xc_, app_, std::nullopt).dump();
  EXPECT_EQ(text.find("Kept-Pw9"), std::string::npos);
  EXPECT_EQ(text.find("\"current\""), std::string::npos);
  EXPECT_NE(text.find("\"hash\":\"pbkdf2-sha256:1000:"), std::string::npos) << text;
}

// The base scenario sets only volatile things: password attempts, a fault, a timed rule change, a
// status override, an activity time and a connected session. The session is dropped in app_ before
// saving, yet each of these comes back from base rather than from the saved text.
TEST_F(KeptStateTest, WhatIsVolatileComesFromTheScenarioAgain) {
  Scenario base = ParseScenario(R"({
    "kernel": {"password": {"attempts": 5},
               "rules": {"0x27": {"value": 0, "changes": [{"atMs": 6000, "value": 4}]}}},
    "faults": [{"on": "kernel", "group": 3, "command": 2, "result": 5}],
    "application": {"statuses": {"0x0400002B": 2}, "provisioning": {"activityMs": 700},
                    "assistance": {"session": {"state": "connected", "provider": 0}}}
  })",
                                "base");
  PowerOn(base);
  app_.sessionState = kSessionNone;
  app_.currentProvider = -1;
  const Scenario next = NextPowerOn(base);
  EXPECT_EQ(next.passwordAttempts, 5u);
  ASSERT_EQ(next.faults.size(), 1u);
  EXPECT_EQ(next.faults[0].result, 5);
  ASSERT_EQ(next.rules.at(0x27).changes.size(), 1u)
      << "a timed change comes again at every power-on";
  EXPECT_EQ(next.application.overrides.count(0x0400002B), 1u);
  EXPECT_EQ(next.application.activityMs, 700u);
  EXPECT_EQ(next.application.sessionState, kSessionConnected);
  EXPECT_EQ(next.application.currentProvider, 0);
}

// Fingerprint n of the application lands in kernel rule 0x30000 + n as eight bytes: four zero
// bytes, then the value little-endian, so 0x41592642 becomes 42 26 59 41. Rule 0x30002, with no
// fingerprint, stays eight zeros with attribute 0x10.
TEST_F(KeptStateTest, TheKernelKeepsTheApplicationsFingerprints) {
  PowerOn(DefaultScenario());
  app_.fingerprints[3] = 0x41592642;
  app_.fingerprints[1] = 0xB74558B8;
  const Scenario next = NextPowerOn(DefaultScenario());
  EXPECT_EQ(next.rules.at(0x30003).data, (Bytes{0, 0, 0, 0, 0x42, 0x26, 0x59, 0x41}));
  EXPECT_EQ(next.rules.at(0x30001).data, (Bytes{0, 0, 0, 0, 0xB8, 0x58, 0x45, 0xB7}));
  EXPECT_EQ(next.rules.at(0x30002).data, (Bytes(8, 0))) << "no fingerprint, no change";
  EXPECT_EQ(next.rules.at(0x30002).attribute, 0x10);
}

// The unconfigure state at this power-on and the state the next boot should see.
struct Unconfiguration {
  uint8_t atPowerOn;
  uint8_t kept;
};
class KeptUnconfiguration : public KeptStateTest,
                            public ::testing::WithParamInterface<Unconfiguration> {};

// One that finishes during a power-on is kept for the next: the
// state-unconfigure-reset scenario case boots through it.
TEST_P(KeptUnconfiguration, IsSeenByTheNextBootOnly) {
  // Every case runs an unconfiguration lasting 3000 ms that ends in state 2. Only the starting
  // state varies, and the result is read from the saved text over a default scenario.
  Scenario s = DefaultScenario();
  s.unconfigureState = GetParam().atPowerOn;
  s.unconfigureMs = 3000;
  s.unconfigureFinalState = 2;
  PowerOn(s);
  const Scenario next = NextPowerOn(DefaultScenario());
  EXPECT_EQ(next.unconfigureState, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(States, KeptUnconfiguration,
                         ::testing::Values(
                             // Finished before this power-on and seen by it: cleared.
                             Unconfiguration{3, 0}, Unconfiguration{2, 0},
                             // Still running when the platform went down: finishes meanwhile.
                             Unconfiguration{1, 2},
                             // Never asked for, or failed: as it was.
                             Unconfiguration{0, 0}, Unconfiguration{0x80, 0x80}));

// Returning to factory settings puts the kept settings back to a default AppState's values, drops
// the provisioning record, tables and fingerprints, and leaves provisionState at 0. It keeps the
// scenario's activityMs of 777.
TEST_F(KeptStateTest, FactorySettingsKeepTheScenariosBehaviour) {
  AppState s = ParseScenario(kChanged, "changed").application;
  s.activityMs = 777;
  s.tables[3] = {1, 2, 3};
  ReturnToFactorySettings(s);
  const AppState factory;
  EXPECT_EQ(s.address, factory.address);
  EXPECT_EQ(s.dhcpMode, factory.dhcpMode);
  EXPECT_EQ(s.hostName, factory.hostName);
  EXPECT_EQ(s.provisionState, 0u);
  EXPECT_FALSE(s.provisioningRecord);
  EXPECT_EQ(s.hashes.size(), factory.hashes.size());
  EXPECT_EQ(s.kvm, factory.kvm);
  EXPECT_TRUE(s.tables.empty());
  EXPECT_TRUE(s.fingerprints.empty());
  EXPECT_EQ(s.activityMs, 777u);
}

// Each test gets its own folder under the temporary directory, named by the run's random seed and
// the test's name. The folder is removed before use, so no leftover file counts, and removed again
// afterwards; Files lists what it holds.
class StateFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kelvar-state-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      names.push_back(e.path().filename().string());
    return names;
  }
  std::filesystem::path folder_;
};

// An existing file is overwritten in full with the new text, indented by two spaces and ending in
// a line feed. Afterwards the folder holds just that file, so no temporary file is left beside it.
TEST_F(StateFileTest, ReplacesTheFileWholeAndLeavesNothingBeside) {
  const std::string path = (folder_ / "board.json").string();
  std::ofstream(path) << "{\"old\": true}";
  WriteStateFile(path, nlohmann::ordered_json{{"kernel", {{"activePowerPackage", 1}}}});
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "{\n  \"kernel\": {\n    \"activePowerPackage\": 1\n  }\n}\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"board.json"});
}

// Writing into a folder that does not exist throws a runtime_error naming the path and the
// system's reason, and creates nothing.
TEST_F(StateFileTest, AFolderThatIsNotThereIsNamed) {
  const std::string path = (folder_ / "missing" / "board.json").string();
  try {
    WriteStateFile(path, nlohmann::ordered_json::object());
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              path + ": cannot write the state file: No such file or directory");
  }
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace sim::xcelon
