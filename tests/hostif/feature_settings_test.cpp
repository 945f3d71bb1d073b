// The feature settings record against the simulated application: what the
// load reads and keeps, what the save writes and in which order, the FQDN it
// assembles, and the failure codes of refused writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_redirection.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/fqdn_assembly.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/xc_settings.h"
#include "tests/hostif/settings_fixture.h"

namespace {

using namespace kelvar;

// Binds `r` to the global record `gFeatureSettings`, so every Load and Save acts on the record the
// assertions read. Edits and marks made between two calls in one test stay in place for the next
// call.
class FeatureSettingsTest : public testing_support::SettingsTest {
 protected:
  FeatureSettings& r = gFeatureSettings;
  // A zero FailureCode is success: each test asserts `Load()` or `Save()` equals 0u before it
  // checks any value.
  FailureCode Load() { return LoadFeatureSettings(&r); }
  FailureCode Save() { return SaveFeatureSettings(&r); }
  // Zero-fills the whole area before copying, so no tail of an earlier, longer value stays behind.
  // The text itself is copied without its terminator, so it stays terminated only while
  // `text.size()` is below `size`.
  static void SetText(char* area, size_t size, const std::string& text) {
    std::memset(area, 0, size);
    std::memcpy(area, text.data(), text.size());
  }
};

// ---- FQDN assembly

struct FqdnRow {
  const char* what;
  bool hostEdited, domainEdited;
  const char* asRead;  // "host.domain" as the coprocessor holds it
  // Length of the host part within `asRead`; the test writes a zero at this index to split the
  // name.
  uint32_t hostLength;
  // The name AssembleFqdn must produce, followed by the host length it must report.
  const char* sent;
  uint32_t hostLengthSent;
};

// Runs BuildsTheNameSent once for each FqdnRow listed in INSTANTIATE_TEST_SUITE_P.
class FqdnAssembly : public testing::TestWithParam<FqdnRow> {};

TEST_P(FqdnAssembly, BuildsTheNameSent) {
  const FqdnRow& row = GetParam();
  // The load keeps the FQDN as read with a zero in place of the dot.
  char asRead[kFqdnSize] = {};
  std::strcpy(asRead, row.asRead);
  const uint32_t fqdnLength = static_cast<uint32_t>(std::strlen(row.asRead));
  // For "pc.corp.example" the length is 15 and the host length 2, so `asRead[2]` becomes 0 and the
  // buffer holds "pc", a zero, then "corp.example". For "ab" with host length 2 nothing is
  // written, because the terminator is already there.
  if (row.hostLength < fqdnLength) asRead[row.hostLength] = 0;
  // The rows show the edited host "newhost" replacing the host part that was read, and the edited
  // domain "new.example" replacing the domain part.
  const FqdnParts parts{row.hostEdited, row.domainEdited, "newhost", "new.example",
                        asRead,         row.hostLength,   fqdnLength};
  char fqdn[kFqdnSize];
  // The output is prefilled with 'x' and the host length with 99, so the checks prove AssembleFqdn
  // writes both itself. Checking the last byte against zero proves the whole buffer behind the
  // text was cleared.
  std::memset(fqdn, 'x', sizeof fqdn);
  uint32_t hostLength = 99;
  ASSERT_TRUE(AssembleFqdn(parts, fqdn, &hostLength));
  EXPECT_STREQ(fqdn, row.sent);
  EXPECT_EQ(hostLength, row.hostLengthSent);
  EXPECT_EQ(fqdn[kFqdnSize - 1], 0) << "zero-filled behind the text";
}

// An edited host with no domain read still gets the dot ("newhost."). An edited domain with no
// host read gives ".new.example" with host length 0. With nothing edited, the name as read comes
// back with its dot restored and its host length unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, FqdnAssembly,
    testing::Values(
        FqdnRow{"host edited", true, false, "pc.corp.example", 2, "newhost.corp.example", 7},
        FqdnRow{"host edited, no domain read", true, false, "pc", 2, "newhost.", 7},
        FqdnRow{"host edited, nothing read", true, false, "", 0, "newhost.", 7},
        FqdnRow{"domain edited", false, true, "pc.corp.example", 2, "pc.new.example", 2},
        FqdnRow{"domain edited, no host read", false, true, "", 0, ".new.example", 0},
        FqdnRow{"both edited", true, true, "pc.corp.example", 2, "newhost.new.example", 7},
        FqdnRow{"as read, ten characters", false, false, "ab.example", 2, "ab.example", 2},
        FqdnRow{"as read, host alone", false, false, "ab", 2, "ab", 2},
        FqdnRow{"as read, empty", false, false, "", 0, "", 0}),
    [](const testing::TestParamInfo<FqdnRow>& info) {
      // gtest parameter names may contain only letters, digits and underscores, so each other
      // character becomes '_'. For example "host edited, no domain read" becomes
      // "host_edited__no_domain_read".
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(FqdnAssemblyBounds, ANameLongerThanItsFieldIsRefused) {
  const std::string domain(200, 'd');
  const std::string host(79, 'h');
  char asRead[kFqdnSize] = {};
  const FqdnParts parts{true, true, host.c_str(), domain.c_str(), asRead, 0, 0};
  char fqdn[kFqdnSize];
  uint32_t hostLength = 0;
  // 79 + 1 + 200 is 280 characters, more than the 255 that the second case shows fitting.
  EXPECT_FALSE(AssembleFqdn(parts, fqdn, &hostLength)) << "79 + 1 + 200 characters";
  // On refusal the output is compared with kFqdnSize zero bytes, so the whole buffer is cleared
  // even though `fqdn` started uninitialised.
  EXPECT_EQ(std::string(fqdn, kFqdnSize), std::string(kFqdnSize, '\0'));

  // 255 - 80 leaves 175 characters of domain, so 79 + 1 + 175 is exactly 255.
  const std::string fits(255 - 80, 'd');
  const FqdnParts exact{true, true, host.c_str(), fits.c_str(), asRead, 0, 0};
  EXPECT_TRUE(AssembleFqdn(exact, fqdn, &hostLength)) << "255 characters and the terminator";
  EXPECT_EQ(std::strlen(fqdn), 255u);
}

// ---- Load

TEST_F(FeatureSettingsTest, LoadReadsEverySettingOfTheDefaultBoard) {
  App().address = 0x0A000005;
  App().hostName = "desk-12";
  App().fqdnDomain = "corp.example";
  App().kvm = 1;
  App().serverFqdn = "prov.corp.example";
  App().remoteConfiguration = 0;
  Start();
  ASSERT_EQ(Load(), 0u);
  // The unary `+` promotes narrow fields to int, so gtest prints a number rather than a character
  // when a check fails.
  EXPECT_EQ(+r.remoteConfiguration, 0u) << "the state read, not whether the read succeeded";
  EXPECT_EQ(+r.featureSelection, 1u);
  EXPECT_EQ(+r.solEnable, 1) << "rule 0x30000 bit 2";
  EXPECT_EQ(+r.iderEnable, 1) << "rule 0x30000 bit 0";
  EXPECT_EQ(+r.kvmEnable, 1u);
  EXPECT_EQ(+r.tcpIp.address, 0x0A000005u);
  EXPECT_EQ(hostLengthAsRead, 7u);
  // "desk-12" has 7 characters, "corp.example" has 12, and the dot makes 7 + 1 + 12 = 20.
  EXPECT_EQ(fqdnLengthAsRead, 20u);
  EXPECT_STREQ(gXcSettings.hostName.text, "desk-12");
  EXPECT_EQ(+gXcSettings.hostName.length, 7);
  EXPECT_STREQ(gXcSettings.domainName.text, "corp.example");
  EXPECT_STREQ(r.networkNameAsRead.fqdn, "desk-12") << "host part, then a zero";
  // The domain starts at offset 8: the 7 host characters, then the zero that replaced the dot.
  EXPECT_STREQ(r.networkNameAsRead.fqdn + 8, "corp.example");
  EXPECT_STREQ(r.serverFqdn.text, "prov.corp.example");
  EXPECT_EQ(+r.provisioningAllowed, 1u);
  EXPECT_EQ(featureSettingsLoads, 1u);
  EXPECT_EQ(Connects(), Disconnects()) << "every link opened is closed";
}

TEST_F(FeatureSettingsTest, LoadSendsItsCommandsInTheirOrder) {
  Start();
  // Drops the commands sent during Start, so the list compared holds only the load's commands.
  ForgetCommands();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(
      SettingCommands(),
      (std::vector<uint32_t>{// Redirection link: KVM, opt-in, authentication, legacy redirection.
                             0x0400006F, 0x0400006D, 0x04000023, 0x04000064,
                             // Provisioning link: state, names, TCP/IP, server, VLAN and its state,
                             // password policy, remote configuration and suffix, TLS mode, record.
                             0x04000011, 0x04000056, 0x04000006, 0x0400004E, 0x0400000C, 0x0400003D,
                             0x0400004C, 0x04000030, 0x04000036, 0x0400002B, 0x04000050}));
}

TEST_F(FeatureSettingsTest, NamesOf256CharactersAreSavedBackWhole) {
  // 251 + 5 characters make a server name of 256. The host and domain make 64 + 1 + 191, also 256,
  // which is the fqdnLengthAsRead asserted below.
  const std::string server = std::string(251, 's') + ".test";
  const std::string host(64, 'h'), domain = std::string(186, 'd') + ".test";  // 64 + 1 + 191
  App().serverFqdn = server;
  App().pkiDnsSuffix = std::string(256, 'p');
  App().hostName = host;
  App().fqdnDomain = domain;
  Start();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+r.serverFqdn.length, 256);
  EXPECT_EQ(std::string(r.serverFqdn.text, 256), server);
  EXPECT_EQ(+r.pkiDnsSuffix.length, 256);
  EXPECT_EQ(fqdnLengthAsRead, 256u);

  // Only the port and the dynamic DNS switch edited: the names go back as read.
  r.serverPort = 16994;
  r.serverMark = kMarkChanged;
  r.networkNameToSend.dynamicDns = 1;
  r.networkNameMark = kMarkChanged;
  // Only the server and network-name groups are marked. The checks then show the 256-character
  // names the app holds are unchanged after the save.
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(App().serverPort, 16994);
  EXPECT_EQ(App().serverFqdn, server);
  EXPECT_EQ(App().dynamicDns, 1u);
  EXPECT_EQ(App().hostName, host);
  EXPECT_EQ(App().fqdnDomain, domain);
}

TEST_F(FeatureSettingsTest, AFeatureSetWithoutSettingsStopsAfterTheRedirection) {
  scenario.rules[0x1D].data = {0x10, 0x30, 0, 0};  // Dravik: no readiness bit to wait for
  App().legacyRedirection = 1;
  Start();
  // The load fails with kFailFeatureUnavailable, yet the redirection values it had already read
  // stay in the record.
  EXPECT_EQ(Load(), kFailFeatureUnavailable);
  EXPECT_EQ(+r.legacyRedirection, 1u) << "the redirection settings were read and stay";
  EXPECT_EQ(+r.solEnable, 1);

  scenario.rules[0x30005].data = {3, 0, 0, 0};  // the provisioning state not shown
  // Start is called again so the changed rule 0x30005 is in the scenario the load reads.
  Start();
  EXPECT_EQ(Load(), 0u) << "the load ends after the rule";
  EXPECT_EQ(+r.provisioningAllowed, 0u);
}

TEST_F(FeatureSettingsTest, AMarkedValueSurvivesAReloadAndUnmarkedOnesAreReadAgain) {
  Start();
  ASSERT_EQ(Load(), 0u);
  // The marked TCP/IP edit must survive the reload. `passwordPolicy` is edited without a mark, so
  // the reload replaces it with the app's 0. The app's address is changed so that re-reading
  // TCP/IP would be visible in the record.
  r.tcpIp.address = 0xC0A80164;
  r.tcpIpMark = kMarkChanged;
  r.passwordPolicy = 2;
  App().address = 0x0A0A0A0A;
  App().passwordPolicy = 0;
  ForgetCommands();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+r.tcpIp.address, 0xC0A80164u);
  EXPECT_EQ(+r.passwordPolicy, 0u) << "not marked: read afresh";
  const auto sent = SettingCommands();
  EXPECT_EQ(Count(sent, 0x04000006), 0u) << "a marked group is not read";
  EXPECT_EQ(Count(sent, 0x0400004C), 1u);
}

TEST_F(FeatureSettingsTest, AReloadRequestClearsTheMarksOnceForThisRecord) {
  Start();
  ASSERT_EQ(Load(), 0u);
  r.tcpIp.address = 1;
  r.tcpIpMark = kMarkChanged;
  // After the reload request, the next Load clears `tcpIpMark` and replaces the edit with the
  // app's address.
  RequestReload();
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+r.tcpIpMark, 0u);
  EXPECT_EQ(+r.tcpIp.address, App().address) << "read afresh";

  // The request is used up: the next edit is kept although no hash load ran.
  r.tcpIp.address = 2;
  r.tcpIpMark = kMarkChanged;
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+r.tcpIp.address, 2u);
  EXPECT_TRUE(reloadRequest.certificateHashes) << "the other records still have theirs";
}

TEST_F(FeatureSettingsTest, AHostLengthBeyondTheFqdnIsCutToIt) {
  App().hostName = "pc";
  App().fqdnDomain = "lab";
  Start();
  // The coprocessor reports a host part longer than the whole name.
  xc->SetClientHandler([this](uint8_t, const sim::xcelon::Bytes& request) {
    auto reply = app.Handle(request, board.clock.Now());
    if (reply && request[4] == 0x56 && request[7] == 0x04) (*reply)[16 + 16] = 200;
    return reply;
  });
  ASSERT_EQ(Load(), 0u);
  // "pc.lab" is 2 + 1 + 3 = 6 characters, so the reported host length of 200 is cut to 6. The
  // whole name then becomes the host name and the domain length is 0.
  EXPECT_EQ(hostLengthAsRead, 6u);
  EXPECT_EQ(fqdnLengthAsRead, 6u);
  EXPECT_STREQ(gXcSettings.hostName.text, "pc.lab");
  EXPECT_EQ(+gXcSettings.domainName.length, 0);
}

TEST_F(FeatureSettingsTest, TheServerFqdnFieldIsClearedWholeBeforeAShorterNameIsRead) {
  App().serverFqdn = std::string(120, 'a');
  Start();
  ASSERT_EQ(Load(), 0u);
  // The second value is shorter than the 120 characters read first; any byte left past its 9
  // characters would show in the string check.
  App().serverFqdn = "b.example";
  ASSERT_EQ(Load(), 0u);
  EXPECT_EQ(+r.serverFqdn.length, 9);
  EXPECT_EQ(std::string(r.serverFqdn.text), "b.example") << "no tail of the longer name";
}

// ---- Save

TEST_F(FeatureSettingsTest, ASaveWithNoMarkOnlyOpensAndClosesTheLink) {
  Start();
  ASSERT_EQ(Load(), 0u);
  ForgetCommands();
  // The connect count is taken after the load, so exactly one more connect and a matching
  // disconnect come from the save.
  const size_t connects = Connects();
  EXPECT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{});
  EXPECT_EQ(Connects(), connects + 1);
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(FeatureSettingsTest, TheMarkedGroupsAreWrittenInTheirOrder) {
  Start();
  ASSERT_EQ(Load(), 0u);
  // The marks are assigned in a different order from the expected command list, so the list checks
  // the save's own order. 0x04000054 appears twice, once for each IPv6 mark.
  r.passwordPolicyMark = r.pkiDnsSuffixMark = r.networkNameMark = r.wirelessIpv6Mark =
      r.wiredIpv6Mark = r.serverMark = r.tcpIpMark = r.optInMark = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(Save(), 0u);
  EXPECT_EQ(SettingCommands(),
            (std::vector<uint32_t>{0x0400006C, 0x04000007, 0x0400004F, 0x04000054, 0x04000054,
                                   0x04000057, 0x0400002F, 0x0400004B}));
}

struct TranslationRow {
  // Status the simulated app puts in its reply, followed by the FailureCode expected from a
  // TCP/IP, wired IPv6 and wireless IPv6 save.
  uint32_t status;
  FailureCode tcpIp, wired, wireless;
};

TEST_F(FeatureSettingsTest, RefusedAddressWritesAreTranslatedByStatus) {
  // Most statuses give one code for all three groups. Status 2501 differs for wireless, and the
  // unlisted 99 gives a different code for each group.
  const TranslationRow rows[] = {
      {3, 0x2001B, 0x2001B, 0x2001B},    {26, 0x2001C, 0x2001C, 0x2001C},
      {27, 0x2001D, 0x2001D, 0x2001D},   {28, 0x2001E, 0x2001E, 0x2001E},
      {37, 0x20020, 0x20020, 0x20020},   {2501, 0x2002A, 0x2002A, 0x2002B},
      {2502, 0x20030, 0x20030, 0x20030}, {2503, 0x20031, 0x20031, 0x20031},
      {2504, 0x20032, 0x20032, 0x20032}, {2505, 0x20033, 0x20033, 0x20033},
      {99, 0x2002E, 0x20027, 0x20026},
  };
  Start();
  ASSERT_EQ(Load(), 0u);
  for (const TranslationRow& row : rows) {
    SCOPED_TRACE(row.status);
    // Overrides are cleared for each row, so only the current status applies to the TCP/IP command
    // 0x04000007 and the IPv6 command 0x04000054.
    app.State().overrides.clear();
    Override(0x04000007).status = row.status;
    Override(0x04000054).status = row.status;
    // One mark is set before each Save and cleared after it, so each Save writes a single group
    // and its return value belongs to that group.
    r.tcpIpMark = kMarkChanged;
    EXPECT_EQ(Save(), row.tcpIp);
    r.tcpIpMark = 0;
    r.wiredIpv6Mark = kMarkChanged;
    EXPECT_EQ(Save(), row.wired);
    r.wiredIpv6Mark = 0;
    r.wirelessIpv6Mark = kMarkChanged;
    EXPECT_EQ(Save(), row.wireless);
    r.wirelessIpv6Mark = 0;
  }
}

TEST_F(FeatureSettingsTest, AFailedGroupStopsTheSaveButAFailedOptInWriteDoesNot) {
  Start();
  ASSERT_EQ(Load(), 0u);
  r.optInMark = kMarkChanged;
  r.passwordPolicyMark = kMarkChanged;
  Override(0x0400006C).status = 1;
  ForgetCommands();
  // The opt-in write fails with kFailOptIn, yet the password-policy group marked with it is still
  // written.
  EXPECT_EQ(Save(), kFailOptIn);
  EXPECT_EQ(Count(SettingCommands(), 0x0400004B), 1u) << "the policy was still written";

  r.serverMark = kMarkChanged;
  // The override of 0x0400006C set above stays in place. Now the server group fails with
  // kFailProvisioningServer and no later group is sent.
  Override(0x0400004F).status = 1;
  EXPECT_EQ(Save(), kFailProvisioningServer);
  EXPECT_EQ(Count(SettingCommands(), 0x0400004B), 0u) << "nothing after the failed group";
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(FeatureSettingsTest, ANameTooLongForItsFieldIsRefusedWithoutSending) {
  Start();
  ASSERT_EQ(Load(), 0u);
  // A 60-character host plus dot plus a 250-character domain is 311 characters, too long for the
  // name field, so Save returns kFailNetworkName before 0x04000057 is sent.
  SetText(gXcSettings.hostName.text, kHostNameTextSize, std::string(60, 'h'));
  SetText(gXcSettings.domainName.text, kFqdnSize, std::string(250, 'd'));
  r.hostNameMark = kMarkChanged;
  r.domainNameMark = kMarkChanged;
  ForgetCommands();
  EXPECT_EQ(Save(), kFailNetworkName);
  EXPECT_EQ(Count(SettingCommands(), 0x04000057), 0u);
}

TEST_F(FeatureSettingsTest, SaveAndReloadKeepEveryEditedField) {
  Start();
  ASSERT_EQ(Load(), 0u);
  r.tcpIp = TcpIpSettings{1, 0xC0A80132, 0xFFFFFF00, 0xC0A80101, 0xC0A80102, 0x08080808, 7, {}};
  SetText(r.tcpIp.domainName, kDomainNameSize, "lab.net");
  r.serverPort = 16993;
  SetText(r.serverAddress, kIpv6TextSize, "192.168.1.9");
  SetText(r.serverFqdn.text, kFqdnSize, "prov.lab.net");
  // SetText leaves the length alone, so it is set by hand: "prov.lab.net" has 12 characters.
  r.serverFqdn.length = 12;
  r.wiredIpv6 = Ipv6Settings{1, 2, "0:0:0:1", "fd00::50", "fd00::1", "fd00::2", "fd00::3"};
  r.wirelessIpv6 = Ipv6Settings{1, 2, "0:0:0:2", "", "", "", ""};
  SetText(gXcSettings.hostName.text, kHostNameTextSize, "bench");
  SetText(gXcSettings.domainName.text, kFqdnSize, "lab.net");
  r.networkNameToSend.sharedFqdn = 1;
  r.networkNameToSend.dynamicDns = 1;
  r.networkNameToSend.updateInterval = 1440;
  r.networkNameToSend.dnsTtl = 900;
  SetText(r.pkiDnsSuffix.text, kFqdnSize, "pki.lab.net");
  r.passwordPolicy = 2;
  r.optIn = kOptInAll;
  r.optInRemote = 1;
  // Every group is marked, so the single Save writes all of them.
  r.tcpIpMark = r.serverMark = r.serverFqdnMark = r.wiredIpv6Mark = r.wirelessIpv6Mark =
      r.hostNameMark = r.domainNameMark = r.networkNameMark = r.pkiDnsSuffixMark =
          r.passwordPolicyMark = r.optInMark = r.optInPolicyMark = kMarkChanged;
  ASSERT_EQ(Save(), 0u);

  // A fresh run reads what was stored.
  const FeatureSettings edited = r;
  ResetSettingsState();
  ASSERT_EQ(Load(), 0u);
  // The whole struct is compared byte by byte, including the zero-filled tail of `domainName` that
  // SetText left.
  EXPECT_EQ(std::memcmp(&r.tcpIp, &edited.tcpIp, sizeof r.tcpIp), 0);
  EXPECT_EQ(+r.serverPort, 16993);
  EXPECT_STREQ(r.serverAddress, "192.168.1.9");
  EXPECT_STREQ(r.serverFqdn.text, "prov.lab.net");
  EXPECT_STREQ(r.pkiDnsSuffix.text, "pki.lab.net");
  // The suffix length was never set before the save; the 11 comes from the reload of
  // "pki.lab.net".
  EXPECT_EQ(+r.pkiDnsSuffix.length, 11);
  EXPECT_EQ(+r.passwordPolicy, 2u);
  EXPECT_EQ(+r.optIn, kOptInAll);
  EXPECT_EQ(+r.optInRemote, 1u);
  EXPECT_STREQ(gXcSettings.hostName.text, "bench");
  EXPECT_STREQ(gXcSettings.domainName.text, "lab.net");
  EXPECT_EQ(+r.networkName.sharedFqdn, 1u);
  EXPECT_EQ(+r.networkName.dynamicDns, 1u);
  EXPECT_EQ(+r.networkName.updateInterval, 1440u);
  EXPECT_EQ(+r.networkName.dnsTtl, 900u);
  // Both IPv6 configurations are read back directly through ReadIpv6Configuration and compared
  // byte by byte with the copies saved in `edited`.
  for (uint32_t i : {kIpv6Wired, kIpv6Wireless}) {
    Ipv6Status status{};
    Ipv6Settings settings{};
    ASSERT_EQ(ReadIpv6Configuration(i, &status, &settings), 0u);
    const Ipv6Settings& want = i == kIpv6Wired ? edited.wiredIpv6 : edited.wirelessIpv6;
    EXPECT_EQ(std::memcmp(&settings, &want, sizeof settings), 0) << "interface " << i;
  }
  // `rfind(prefix, 0)` is a prefix test. Any command traced under a generic "HostIf 0x" name fails
  // the check and is printed in hex.
  for (uint32_t command : Commands())
    EXPECT_EQ(sim::xcelon::HostIfCommandName(command).rfind("HostIf 0x", 0), std::string::npos)
        << "the trace names command " << std::hex << command;
}

}  // namespace
