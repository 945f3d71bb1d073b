// The provisioning tool's settings file: names to records and back.
#include "settings_file.h"

#include <gtest/gtest.h>

#include "block_writer.h"
#include "kelvar/provision/provisioning_block.h"

namespace {

using provision::Json;

const char kEverySetting[] = R"({
  "xc": {
    "currentPassword": "Velmo!2024",
    "newPassword": "N3w-Passw0rd",
    "manageabilityFeatureSelection": 1,
    "localFirmwareUpdate": 2,
    "powerPackage": "00112233445566778899AABBCCDDEEFF"
  },
  "manageability": {
    "pid": "ABCD123",
    "pps": "ABC123DEF456GHI789JKL012",
    "pkiDnsSuffix": "corp.example",
    "configurationServerFqdn": "provision.corp.example",
    "remoteConfiguration": true,
    "defaultHashEnable": false,
    "customHashConfiguration": 2,
    "customHashes": [{"algorithm": "sha256",
                      "digest": "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF",
                      "name": "Corp Root"}],
    "solIder": {"sol": true, "ider": false, "authentication": true},
    "domainName": "corp.example",
    "hostName": "bench-07",
    "dhcpMode": 1,
    "idleTimeout": 30,
    "provisionMode": 2,
    "provisioningServerAddress": "2001:db8::15",
    "provisioningServerPort": 9971,
    "ipv4": {"address": "192.168.1.10", "subnetMask": "255.255.255.0", "gateway": "192.168.1.1",
             "preferredDns": "192.168.1.2", "alternateDns": "0.0.0.0"},
    "vlan": "0100640000000000",
    "passwordPolicy": 1,
    "ipv6": {"interface": "wired", "enabled": true, "interfaceIdType": 2,
             "interfaceId": "0:0:0:10", "address": "2001:db8::10", "defaultRouter": "2001:db8::1",
             "preferredDns": "2001:db8::2", "alternateDns": ""},
    "sharedFqdn": true,
    "dynamicDns": false,
    "kvm": true,
    "optInUser": 1,
    "optInRemote": false,
    "provisioningActivate": true,
    "manualSetup": true,
    "supportChannel": "Call the bench",
    "serviceAccountNumber": "ACC-0042",
    "enrollmentPasscode": "7319-2210",
    "serviceType": 3,
    "serviceProvider": "0F0E0D0C0B0A09080706050403020100"
  },
  "raw": [{"module": 2, "id": 14, "data": "01"}]
})";

// Encodes every named setting, writes a block, checks that block with the firmware-side validator,
// then reads and decodes it back. The comparison is on the indented dumps, so decoding must
// reproduce every key and value in the order the fixture writes them.
TEST(SettingsFile, EverySettingRoundTripsThroughABlock) {
  Json settings = Json::parse(kEverySetting);
  provision::Block block = provision::WriteBlock(provision::EncodeSettings(settings));
  EXPECT_TRUE(kelvar::CheckProvisioningBlock(block.data()).valid);
  Json back = provision::DecodeSettings(provision::ReadVariables(block));
  EXPECT_EQ(back.dump(2), settings.dump(2));
}

// Checks the byte layout of individual variables rather than a round trip. Only the four settings
// given produce variables.
TEST(SettingsFile, ValuesAreLaidOutAsTheFirmwareReadsThem) {
  Json settings = Json::parse(R"({"xc": {"currentPassword": "pw"}, "manageability": {
      "provisioningServerAddress": "123.123.123.100",
      "ipv4": {"address": "192.168.1.10"},
      "pps": "abc-123-def-456-ghi-789-jkl-012"}})");
  std::vector<provision::Variable> v = provision::EncodeSettings(settings);
  // The indexes below show that variables come out in the order the settings are written: the
  // password, the server address, the ipv4 group, then pps.
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[1].data, (std::vector<uint8_t>{0x64, 0x7B, 0x7B, 0x7B}));
  // 192.168.1.10 = 0xC0A8010A, little-endian in the first of five values.
  EXPECT_EQ(std::vector<uint8_t>(v[2].data.begin(), v[2].data.begin() + 4),
            (std::vector<uint8_t>{0x0A, 0x01, 0xA8, 0xC0}));
  // The ipv4 group is five values of four bytes each, whether or not they are given; here only the
  // address is set.
  EXPECT_EQ(v[2].data.size(), 20u);
  // Dashes and lower case as people write them; check characters added.
  EXPECT_EQ(v[3].data.size(), 32u);
  char pps[32];
  // The stored 32 bytes must pass the firmware's own normalisation, which writes its result into
  // the local buffer.
  EXPECT_TRUE(kelvar::NormalisePps(v[3].data.data(), 32, pps));
}

// Each invalid settings object must throw std::invalid_argument, and the message must contain the
// dotted path of the offending setting. Some cases also fix the reason text that follows the path.
TEST(SettingsFile, RefusalsNameTheirPath) {
  // The json field is the input. The path field is a substring expected in the error text, not the
  // whole message.
  struct Case {
    const char* json;
    const char* path;
  } cases[] = {
      {R"({"xc": {"password": "x"}})", "xc.password: unknown setting"},
      {R"({"manageability": {"ipv4": {"gatway": "1.2.3.4"}}})", "manageability.ipv4.gatway"},
      {R"({"manageability": {"ipv4": {"gateway": "1.2.3"}}})", "manageability.ipv4.gateway"},
      {R"({"manageability": {"pid": "ABCD123Q"}})", "manageability.pid: check character 1"},
      {R"({"manageability": {"pid": "ABC"}})", "manageability.pid: expected 7"},
      {R"({"manageability": {"hostName": "0123456789012345678901234567890123456789012345678901234567890123456789"}})",
       "manageability.hostName: at most 64"},
      {R"({"manageability": {"idleTimeout": 70000}})", "manageability.idleTimeout"},
      {R"({"manageability": {"customHashes": [{"algorithm": "sha1", "digest": "00"}]}})",
       "manageability.customHashes[0].digest"},
      {R"({"xc": {"currentPassword": "0123456789012345678901234567890123"}})",
       "xc.currentPassword: at most 32"},
      {R"({"other": {}})", "settings.other: unknown field"},
      // Values the firmware refuses, each one past its last good value.
      {R"({"manageability": {"optInUser": 2}})",
       "manageability.optInUser: expected a number from 0 to 1"},
      {R"({"manageability": {"provisionMode": 3}})",
       "manageability.provisionMode: expected a number from 0 to 2"},
      {R"({"manageability": {"dhcpMode": 3}})",
       "manageability.dhcpMode: expected a number from 1 to 2"},
      {R"({"manageability": {"dhcpMode": 0}})",
       "manageability.dhcpMode: expected a number from 1 to 2"},
      {R"({"manageability": {"customHashConfiguration": 3}})",
       "manageability.customHashConfiguration: expected a number from 0 to 2"},
      {R"({"xc": {"localFirmwareUpdate": 3}})",
       "xc.localFirmwareUpdate: expected a number from 0 to 2"},
      {R"({"xc": {"localFirmwareUpdate": 300}})",
       "xc.localFirmwareUpdate: expected a number from 0 to 2"},
      {R"({"xc": {"manageabilityFeatureSelection": 0}})",
       "xc.manageabilityFeatureSelection: expected a number from 1 to 1"},
      {R"({"manageability": {"passwordPolicy": 3}})",
       "manageability.passwordPolicy: expected a number from 0 to 2"},
      {R"({"manageability": {"hostName": "desk\u0000"}})",
       "manageability.hostName: a text cannot hold a zero byte"},
      {R"({"manageability": {"supportChannel": ""}})",
       "manageability.supportChannel: the firmware refuses it: Error: Support channel"},
      {R"({"manageability": {"vlan": "0100640000000000", "dhcpMode": 1}})",
       "manageability.vlan: needs manageability.dhcpMode before it"},
      {R"({"xc": {"newPassword": "N3wPass!"}})", "xc.currentPassword: missing"},
  };
  // A case that encodes without throwing is reported with its input. A case that throws has its
  // message searched for the expected path.
  for (const Case& c : cases) {
    try {
      provision::EncodeSettings(Json::parse(c.json));
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
}

// Builds a filler string of n characters; only its length matters to the join-limit test.
std::string Chars(size_t n) {
  return std::string(n, 'n');
}

// The host name, a dot and the domain name may total at most 256 characters. The check fires on
// whichever of the two settings is encoded second.
TEST(SettingsFile, HostAndDomainNameJoinIntoAtMost256Characters) {
  struct Case {
    size_t host, domain;
    bool domainFirst;
    bool accepted;
  } cases[] = {
      {64, 191, false, true},                           // 64 + dot + 191 = 256
      {64, 192, false, false}, {64, 192, true, false},  // refused at the later one, whichever it is
      {0, 255, false, true},  // a domain alone goes out as a dot and the domain
      {0, 256, false, false},
  };
  // Each case starts from a minimal valid object that holds only the required current password.
  for (const Case& c : cases) {
    Json s = Json::parse(R"({"xc": {"currentPassword": "pw"}, "manageability": {}})");
    Json& m = s["manageability"];
    // Inserting domainName before or after hostName decides which setting completes the join and
    // so carries the error.
    if (c.domainFirst) m["domainName"] = Chars(c.domain);
    // A host length of zero means the hostName key is left out entirely, so the domain is counted
    // with only its leading dot: 1 + 255 = 256 passes, 1 + 256 fails.
    if (c.host != 0) m["hostName"] = Chars(c.host);
    if (!c.domainFirst) m["domainName"] = Chars(c.domain);
    const std::string what = std::to_string(c.host) + " + " + std::to_string(c.domain);
    // Accepted lengths must also produce a block that the firmware validator accepts, not just
    // encode.
    if (c.accepted) {
      provision::Block b = provision::WriteBlock(provision::EncodeSettings(s));
      EXPECT_TRUE(kelvar::CheckProvisioningBlock(b.data()).valid) << what;
      continue;
    }
    try {
      provision::EncodeSettings(s);
      ADD_FAILURE() << what << " was accepted";
    } catch (const std::invalid_argument& e) {
      const std::string later =
          c.domainFirst ? "manageability.hostName" : "manageability.domainName";
      // Every refused case totals 257: 64 + 1 + 192, or 0 + 1 + 256.
      EXPECT_NE(std::string(e.what()).find(later + ": host name, dot and domain name make 257"),
                std::string::npos)
          << e.what();
    }
  }
}

// Uses the highest accepted value of each ranged setting, one step below the refusals listed
// above. The vlan follows dhcpMode, so its ordering rule holds. The compact dumps must match after
// a full block round trip.
TEST(SettingsFile, LastGoodValuesAreWrittenAsTheFirmwareTakesThem) {
  Json settings = Json::parse(R"({"xc": {"currentPassword": "pw", "localFirmwareUpdate": 2,
      "manageabilityFeatureSelection": 1}, "manageability": {"optInUser": 1, "provisionMode": 2,
      "dhcpMode": 2, "vlan": "01006400", "customHashConfiguration": 2, "passwordPolicy": 2}})");
  provision::Block block = provision::WriteBlock(provision::EncodeSettings(settings));
  EXPECT_TRUE(kelvar::CheckProvisioningBlock(block.data()).valid);
  EXPECT_EQ(provision::DecodeSettings(provision::ReadVariables(block)).dump(), settings.dump());
}

// Variables whose values encoding would refuse decode into "raw" entries instead of named
// settings. Re-encoding the decoded object must therefore yield as many variables as were decoded.
TEST(SettingsFile, WhatMakeWouldRefuseIsShownAsRaw) {
  // Decoded, a value the names may not carry goes to "raw", so that `make`
  // of what `show --json` prints gives the same block again.
  std::vector<provision::Variable> variables{
      {kelvar::PM_XC, kelvar::XV_CURRENT_PASSWORD, {'p', 'w'}},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_OPT_IN_USER, {5}},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_HOST_NAME, {'d', 0}},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_SUPPORT_CHANNEL, {}}};
  // Three values are refused: optInUser 5 is out of range, a host name holds a zero byte, and the
  // support channel is empty. Only the password stays named.
  Json back = provision::DecodeSettings(variables);
  EXPECT_EQ(back["raw"].size(), 3u) << back.dump();
  EXPECT_EQ(provision::EncodeSettings(back).size(), variables.size());

  // Valid alone, but not where they stand: a VLAN with no DHCP mode before
  // it, a host name that joined with the domain before it is too long.
  std::vector<provision::Variable> order{
      {kelvar::PM_XC, kelvar::XV_CURRENT_PASSWORD, {'p', 'w'}},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_VLAN, {1, 0, 100, 0}},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_DOMAIN_NAME, std::vector<uint8_t>(250, 'd')},
      {kelvar::PM_MANAGEABILITY, kelvar::MV_HOST_NAME, std::vector<uint8_t>(10, 'h')}};
  // The vlan comes before any dhcpMode, and the ten-character host name follows a 250-character
  // domain, making 10 + 1 + 250 = 261. Both go to raw, while the domain, valid where it stands,
  // stays named.
  back = provision::DecodeSettings(order);
  EXPECT_EQ(back["raw"].size(), 2u) << back.dump();
  EXPECT_TRUE(back["manageability"].contains("domainName"));
  EXPECT_EQ(provision::EncodeSettings(back).size(), order.size());
}

// The firmware's verdicts are console texts: the tool prints them on one line,
// without colour codes, line feeds or trailing blanks.
TEST(SettingsFile, FirmwareTextsArePrintedPlain) {
  // Each firmware text is paired with its single-line form. A "#C" with two following characters
  // is a colour code and is dropped, but a "#C" cut short at the end of the text is kept.
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"#C0cError status: 2\n", "Error status: 2"},
      {"first line\nsecond line", "first line second line"},
      {"ends with a blank \n\n", "ends with a blank"},
      {"grey #C07text, a code cut short #C", "grey text, a code cut short #C"},
      {"#C0f", ""},
  };
  // Line feeds between words become single spaces. Trailing line feeds and blanks are trimmed
  // away, so a text that is only a colour code prints as empty.
  for (const auto& c : cases)
    EXPECT_EQ(provision::PlainText(c.text), c.plain) << c.text;
}

// Four 250-byte variables with the same module and id overflow the block, and writing them throws
// std::length_error. With one of them removed, the block is written and passes the firmware's walk
// check.
TEST(BlockWriter, RefusesSettingsThatDoNotFit) {
  std::vector<provision::Variable> many;
  for (int i = 0; i < 4; ++i)
    many.push_back({2, 31, std::vector<uint8_t>(250, 'x')});
  EXPECT_THROW(provision::WriteBlock(many), std::length_error);
  many.pop_back();
  provision::Block b = provision::WriteBlock(many);
  EXPECT_TRUE(kelvar::ProvisioningWalkValid(b.data()));
}

}  // namespace
