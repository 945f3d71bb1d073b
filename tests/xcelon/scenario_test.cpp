// Scenario files: every ready example loads, fields land where they belong,
// and mistakes are named.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/xcelon/scenario.h"

namespace {

using sim::xcelon::ParseScenario;
using sim::xcelon::Scenario;

TEST(ScenarioTest, EveryReadyExampleLoads) {
  int count = 0;
  // Reads every entry in the source tree's scenarios directory and skips anything that is not
  // .json.
  for (const auto& entry : std::filesystem::directory_iterator(KELVAR_SOURCE_DIR "/scenarios")) {
    if (entry.path().extension() != ".json") continue;
    EXPECT_NO_THROW(sim::xcelon::LoadScenario(entry.path().string())) << entry.path();
    ++count;
  }
  // Without this check, an empty directory would pass with no scenario loaded.
  EXPECT_GT(count, 0);
}

TEST(ScenarioTest, FieldsOverTheHealthyDefaults) {
  // The second argument is the name placed in front of error messages, as the "x.json:" prefixes
  // in the mistakes below show.
  const Scenario s = ParseScenario(R"({
    "status": {"initialisingMs": 9500, "kernelReadyMs": null, "operatingMode": 3},
    "mailbox": {"coprocessorDepth": "0x40", "readyMs": null},
    "bus": {"version": "1.2", "clients": [{"address": 9, "identifier": "hostif"}]},
    "kernel": {"version": "2.0", "firmwareVersion": "7.1.2.3",
               "rules": {"0x1D": "0x4010", "0x26": {"bytes": "01", "attribute": 2}, "0x10": null,
                         "0x40000": {"value": 5, "size": 2, "writable": true}}},
    "faults": [{"on": "bus", "command": 5, "skip": 2, "times": 0, "garbage": true}]
  })",
                                   "t");
  EXPECT_EQ(s.initialisingMs, 9500u);
  // A JSON null turns an optional field off rather than leaving its default.
  EXPECT_FALSE(s.kernelReadyMs);
  EXPECT_EQ(s.operatingMode, 3u);
  // Numbers may be given as hex strings: "0x40" is 64.
  EXPECT_EQ(s.coprocessorDepth, 0x40u);
  EXPECT_EQ(s.hostDepth, 128u) << "untouched fields keep the healthy value";
  EXPECT_FALSE(s.readyMs);
  // "1.2" splits into major 1 and minor 2.
  EXPECT_EQ(s.busMinor, 2);
  ASSERT_EQ(s.clients.size(), 1u);
  // The identifier "hostif" becomes kHostIfClientId.
  EXPECT_EQ(s.clients[0].identifier, sim::xcelon::kHostIfClientId);
  EXPECT_EQ(s.kernelMajor, 2);
  EXPECT_EQ(s.firmwareBuild, 3);
  // A plain value fills four bytes, low byte first: "0x4010" becomes 10 40 00 00.
  EXPECT_EQ(s.rules.at(0x1D).data, (sim::xcelon::Bytes{0x10, 0x40, 0, 0}));
  EXPECT_EQ(s.rules.at(0x26).attribute, 2);
  // An object that gives only bytes and attribute is merged over the default rule, so the
  // default's writable flag stays.
  EXPECT_TRUE(s.rules.at(0x26).writable) << "kept from the default rule";
  // A null rule removes that rule from the map.
  EXPECT_EQ(s.rules.count(0x10), 0u);
  // Value 5 with size 2 gives {5, 0}.
  EXPECT_EQ(s.rules.at(0x40000).data, (sim::xcelon::Bytes{5, 0}));
  ASSERT_EQ(s.faults.size(), 1u);
  EXPECT_EQ(s.faults[0].on, "bus");
  EXPECT_EQ(s.faults[0].skip, 2u);
  EXPECT_TRUE(s.faults[0].garbage);
}

// A rule longer than eight bytes holds its value zero-extended; a value must
// fit the rule's size.
TEST(ScenarioTest, RuleValueFillsItsSizeLittleEndian) {
  const Scenario s = ParseScenario(R"({"kernel": {"rules": {
    "0x40000": {"value": "0x0807060504030201", "size": 12},
    "0x40001": {"value": 258, "size": 2}}}})",
                                   "t");
  // 0x0807060504030201 fills its first 8 bytes low byte first, 01 through 08, and size 12 pads
  // with four zeros; 258 is 0x0102, so it gives {2, 1}.
  EXPECT_EQ(s.rules.at(0x40000).data, (sim::xcelon::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(s.rules.at(0x40001).data, (sim::xcelon::Bytes{2, 1}));
}

TEST(ScenarioTest, ApplicationSectionSetsTheManageabilityStore) {
  const Scenario s = ParseScenario(
      R"({"application": {"interfaceVersion": [2, 1], "provisioning": {"state": 2}}})", "t");
  // interfaceVersion is a [major, minor] array.
  EXPECT_EQ(s.application.versionMajor, 2);
  EXPECT_EQ(s.application.versionMinor, 1);
  EXPECT_EQ(ParseScenario("{}", "t").application.versionMajor, 1) << "healthy default";
}

// Unlike the password-hash cases, message is a substring to find, not the whole text.
struct BadCase {
  const char* json;
  const char* message;
};

class BadScenarioTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScenarioTest, IsRefusedWithTheField) {
  try {
    ParseScenario(GetParam().json, "x.json");
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Each message names the path to the bad field. A misspelt key is refused by name instead of being
// ignored. Numbers beyond double's range, such as 1e400, are caught at any depth, and a bare
// top-level number is reported under "scenario".
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadScenarioTest,
    ::testing::Values(BadCase{"{", "not valid JSON"},
                      BadCase{R"({"status": {"initializingMs": 1}})",
                              "status: unknown field \"initializingMs\""},
                      BadCase{R"({"status": {"state": 16}})", "status.state: 16 is larger than 15"},
                      BadCase{R"({"mailbox": {"hostDepth": 1}})", "depth below 2"},
                      BadCase{R"({"kernel": {"version": "1"}})", "kernel.version: needs 2 numbers"},
                      BadCase{R"({"kernel": {"rules": {"0x6": 256}}})", "kernel.rules.0x6"},
                      BadCase{R"({"faults": [{"on": "kernal"}]})", "faults[0].on"},
                      BadCase{R"({"pci": {"memoryBase": "0xFED10004"}})", "pci.memoryBase"},
                      BadCase{R"({"application": {"network": {"dhcp": "maybe"}}})",
                              "x.json: application.network.dhcp"},
                      BadCase{R"({"kernel": {"rules": {"0x6": {"value": 256, "size": 1}}}})",
                              "x.json: kernel.rules.0x6.value: 256 is larger than 255"},
                      // Numbers beyond a double, wherever they stand.
                      BadCase{R"({"kernel": {"rules": {"0x6": {"value": 1e400}}}})",
                              "x.json: kernel.rules.0x6.value: the number '1e400' is too large"},
                      BadCase{R"({"faults": [{}, {"on": "bus", "delayMs": -1e999}]})",
                              "x.json: faults[1].delayMs: the number '-1e999' is too large"},
                      BadCase{R"({"bus": {"clients": [[1, 2], 3, 9e9999]}})",
                              "x.json: bus.clients[2]: the number"},
                      BadCase{"1e400", "x.json: scenario: the number"}));

}  // namespace
