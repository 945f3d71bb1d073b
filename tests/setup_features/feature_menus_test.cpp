// The feature branch's menus on the simulated coprocessor: what the user is
// told when the coprocessor refuses, and what is (not) sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/setup/feature_menu.h"
#include "kelvar/setup/feature_state.h"
#include "kelvar/setup/hash_list.h"
#include "kelvar/setup/network_menus.h"
#include "kelvar/setup/provisioning_items.h"
#include "kelvar/setup/remote_setup_menu.h"
#include "kelvar/setup/system_summary.h"
#include "kelvar/setup/user_consent_menu.h"
#include "kelvar/ui/menu_tables.h"
#include "tests/setup/setup_fixture.h"

namespace {

// A copy of a field of a packed record: the test macros take references,
// which must not bind to a field that may be misaligned.
template <typename T>
T V(T value) {
  return value;
}

using kelvar::KEY_DOWN;
using kelvar::KEY_ENTER;
using kelvar::KEY_ESC;
using kelvar::KEY_INSERT;
using kelvar::KEY_UPPER_Y;

constexpr uint32_t kSetKvmState = 0x0400006E;
constexpr uint32_t kActivateNetworkAccess = 0x0400005A;
constexpr uint32_t kSetPidPps = 0x04000019;
constexpr uint32_t kSetRemoteConfiguration = 0x0400003A;
constexpr uint32_t kEnumerateHashHandles = 0x0400002C;

class FeatureMenuTest : public setup_test::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // KTR settings offered and ready, provisioning offered.
    scenario.rules[0x1D].data = {0x10, 0x10, 0, 0};
    scenario.rules[0x20].data = {5, 0, 0, 0};
    scenario.rules[0x27].data = {5, 0, 0, 0};
    scenario.rules[0x30005].data = {7, 0, 0, 0};
    kelvar::gSetup.featureRuleWord = 0x1010;
    // The menus' item arrays start as the image stores them.
    for (kelvar::Menu* m : {&kelvar::gFeatureConfigMenu, &kelvar::gRemoteSetupMenu,
                            &kelvar::gTlsPskMenu, &kelvar::gTlsPkiMenu})
      for (int32_t i = 0; i < m->itemCount; ++i)
        m->items[i] = kelvar::MenuItem{};
    kelvar::ResetCertificateHashState();
    std::memset(&kelvar::gCertificateHashes, 0, sizeof kelvar::gCertificateHashes);
    std::memset(kelvar::savedCertificateHashes, 0, sizeof kelvar::savedCertificateHashes);
    Start();
  }

  // Host-interface requests of one command the coprocessor received.
  size_t Sent(uint32_t command) const {
    size_t n = 0;
    for (const auto& r : Requests())
      if (r.size() >= 8 &&
          (r[4] | r[5] << 8 | r[6] << 16 | static_cast<uint32_t>(r[7]) << 24) == command)
        ++n;
    return n;
  }
};

// A refused activation is reported; no progress message is closed that was
// never opened (the menu is shown again, not an older screen), and the item
// stays offered.
TEST_F(FeatureMenuTest, RefusedActivationIsReported) {
  kelvar::gFeatureSettings.featureSelection = 1;
  Override(kActivateNetworkAccess).status = 5;
  Pick(4);  // Activate Network Access
  Keys({KEY_UPPER_Y, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(kelvar::RunFeatureMenu(0), 1);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Change Rejected"));
  EXPECT_FALSE(Saw("Activating network..."));
  EXPECT_NE(LastScreen().find("TAREL(R) KTR CONFIGURATION"), std::string::npos);
  EXPECT_NE(LastScreen().find("Activate Network Access"), std::string::npos);
}

// A failed set of PID and PPS closes the un-provisioning status and says
// so; the pass phrase is not kept.
TEST_F(FeatureMenuTest, FailedPidPpsIsReportedAndStatusClosed) {
  kelvar::gFeatureSettings.provisionState = kelvar::kProvisionInProgress;
  Override(kSetPidPps).status = 1;
  Keys({KEY_ENTER});
  Enter("ABCD-123K");
  Enter("ABCI-DEFR-GHI0-JKL9-MNOI-PQRR-STU0-VWX9");
  Keys({KEY_ENTER, KEY_ESC});
  kelvar::RunTlsPskMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(Sent(kSetPidPps), 1u);
  EXPECT_TRUE(Saw("Tarel(R) KTR Error - PID/PPS message failed:"));
  EXPECT_EQ(LastScreen().find("Un-Provision"), std::string::npos) << LastScreen();
  for (uint8_t b : kelvar::gFeatureSettings.pps)
    EXPECT_EQ(b, 0);
}

// A remote configuration change the coprocessor refuses leaves the record
// (value and mark) as the coprocessor has it.
TEST_F(FeatureMenuTest, RefusedRemoteConfigurationIsRestored) {
  kelvar::gFeatureSettings.remoteConfiguration = 1;
  Override(kSetRemoteConfiguration).status = 1;
  Keys({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ESC});  // choose Disabled
  kelvar::RunTlsPkiMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(Sent(kSetRemoteConfiguration), 1u);
  EXPECT_TRUE(Saw("Remote Configuration message failed:"));
  EXPECT_EQ(V(kelvar::gFeatureSettings.remoteConfiguration), 1);
  EXPECT_EQ(V(kelvar::gFeatureSettings.remoteConfigurationMark), 0u);
  EXPECT_NE(LastScreen().find("Manage Hashes"), std::string::npos);
}

// A hash table that could not be read is neither listed nor written back.
TEST_F(FeatureMenuTest, UnreadableHashTableIsNotListedOrSaved) {
  kelvar::gFeatureSettings.remoteConfiguration = 1;
  Override(kEnumerateHashHandles).status = 1;
  Pick(2);  // Manage Hashes
  Keys({KEY_ENTER, KEY_ESC});
  kelvar::RunTlsPkiMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Enumerate Hash"));
  EXPECT_FALSE(Saw("Algorithm Type"));
  for (uint32_t command : {0x04000037u, 0x04000038u, 0x04000039u})
    EXPECT_EQ(Sent(command), 0u) << std::hex << command;
}

// KVM goes out once, at the choice; the save has no second write for it.
TEST_F(FeatureMenuTest, KvmIsSentOnce) {
  Pick(1);  // Enabled
  EXPECT_EQ(kelvar::RunKvmAction(), 0);
  EXPECT_EQ(V(kelvar::gFeatureSettings.kvmEnable), 1u);
  EXPECT_EQ(kelvar::SaveFeatureSettings(&kelvar::gFeatureSettings), 0u);
  EXPECT_EQ(Sent(kSetKvmState), 1u);
}

kelvar::HashSlot Hash(uint8_t id, uint32_t isDefault) {
  kelvar::HashSlot s{};
  s.handle = id;
  s.isDefault = isDefault;
  s.active = 1;
  s.digest[0] = id;
  s.algorithm = 1;
  s.nameLength = 1;
  s.name[0] = static_cast<char>('A' + id % 26);
  return s;
}

// No room for another hash: three customised ones, or every slot taken.
TEST_F(FeatureMenuTest, FullHashTableRefusesAdd) {
  struct Case {
    const char* what;
    uint32_t defaults, customised;
  } cases[] = {{"three customised", 1, 3}, {"all 23 slots default", 23, 0}};
  for (const Case& c : cases) {
    kelvar::CertificateHashTable& t = kelvar::gCertificateHashes;
    std::memset(&t, 0, sizeof t);
    uint32_t n = 0;
    for (uint32_t i = 0; i < c.defaults; ++i, ++n)
      t.slots[n] = Hash(static_cast<uint8_t>(n + 1), 1);
    for (uint32_t i = 0; i < c.customised; ++i, ++n)
      t.slots[n] = Hash(static_cast<uint8_t>(n + 1), 0);
    const kelvar::CertificateHashTable before = t;
    Keys({KEY_INSERT, KEY_ENTER, KEY_ESC});
    kelvar::RunHashList(&t, "#C0f[#C09TAREL(R) REMOTE CONFIGURATION#C0f]", &kelvar::gTlsPkiMenu);
    EXPECT_TRUE(AllKeysUsed()) << c.what;
    EXPECT_TRUE(Saw("Cannot add another customized hash.")) << c.what;
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << c.what;
  }
}

// A stored FQDN longer than the field: Enter on the offered start keeps it
// whole and unmarked; a new text replaces it and clears the rest.
TEST_F(FeatureMenuTest, LongFqdnSurvivesPlainEnter) {
  kelvar::FeatureSettings& s = kelvar::gFeatureSettings;
  const std::string longName(100, 'q');
  s.serverFqdn.length = static_cast<uint16_t>(longName.size());
  std::memcpy(s.serverFqdn.text, longName.data(), longName.size());
  Keys({KEY_ENTER});
  kelvar::EditProvisioningServerFqdn();
  EXPECT_EQ(V(s.serverFqdn.length), 100);
  EXPECT_EQ(std::string(s.serverFqdn.text, 100), longName);
  EXPECT_EQ(V(s.serverFqdnMark), 0u);

  Enter("prov.example");
  kelvar::EditProvisioningServerFqdn();
  EXPECT_EQ(V(s.serverFqdn.length), 12);
  EXPECT_STREQ(s.serverFqdn.text, "prov.example");
  EXPECT_EQ(V(s.serverFqdn.text)[12 + 50], '\0');
  EXPECT_EQ(V(s.serverFqdnMark), kelvar::kMarkChanged);
}

// The server address: a stored address longer than the field stays whole on
// Enter; Esc at the port keeps the old address and port.
TEST_F(FeatureMenuTest, ServerAddressAndPort) {
  kelvar::FeatureSettings& s = kelvar::gFeatureSettings;
  const char longAddress[] = "0000:0000:0000:0000:0000:ffff:192.168.100.200";  // 45
  std::strcpy(s.serverAddress, longAddress);
  s.serverPort = 80;
  Keys({KEY_ENTER, KEY_ENTER});
  kelvar::EditProvisioningServer();
  EXPECT_STREQ(s.serverAddress, longAddress);
  EXPECT_EQ(V(s.serverMark), kelvar::kMarkChanged);

  s.serverMark = s.serverMark2 = 0;
  Enter("10.0.0.1");
  Keys({KEY_ESC});
  kelvar::EditProvisioningServer();
  EXPECT_STREQ(s.serverAddress, longAddress);
  EXPECT_EQ(V(s.serverPort), 80);
  EXPECT_EQ(V(s.serverMark), 0u);

  Enter("10.0.0.1");
  Enter("0");
  kelvar::EditProvisioningServer();
  EXPECT_STREQ(s.serverAddress, "10.0.0.1");
  EXPECT_EQ(V(s.serverAddress)[9 + 20], '\0');  // the longer address is gone
  EXPECT_EQ(V(s.serverPort), 0);
  EXPECT_EQ(V(s.serverMark2), kelvar::kMarkChanged);
}

}  // namespace

// What the menus send, byte for byte: every payload checked whole against a
// coprocessor whose fields all hold different values, so that a field taken
// for its neighbour shows.
namespace {

using kelvar::gFeatureSettings;
using sim::xcelon::Bytes;

class WirePayloadTest : public FeatureMenuTest {
 protected:
  sim::xcelon::AppState& App() { return app.State(); }
  // The payload (after the 12-byte header) of the last request of `command`.
  Bytes Payload(uint32_t command) const {
    for (auto r = Requests().rbegin(); r != Requests().rend(); ++r)
      if (r->size() >= 12 && ((*r)[4] | (*r)[5] << 8 | (*r)[6] << 16 |
                              static_cast<uint32_t>((*r)[7]) << 24) == command)
        return Bytes(r->begin() + 12, r->end());
    return {};
  }
  // The text at `offset` of a payload, up to its NUL or `size` bytes.
  static std::string TextAt(const Bytes& p, size_t offset, size_t size) {
    std::string s;
    for (size_t i = offset; i < offset + size && i < p.size() && p[i] != 0; ++i)
      s += static_cast<char>(p[i]);
    return s;
  }
  static Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
};

// The four IPv6 address items each reach their own field of SetIpv6Settings;
// the wireless menu reads and writes interface 1.
TEST_F(WirePayloadTest, Ipv6AddressesTravelInTheirOwnFields) {
  auto& wired = App().ipv6[0];
  wired.enabled = 1;
  wired.interfaceIdType = 2;
  wired.interfaceId = "a1b2c3d4";
  auto& wireless = App().ipv6[1];
  wireless.enabled = 0;
  wireless.interfaceIdType = 0;
  wireless.interfaceId = "e5f6";
  // Wired: address, router, preferred and alternate DNS, each a new value.
  kelvar::gSetup.capabilityWord = 1u << 17;
  const char* const typed[] = {"2001:db8:0:7::21", "2001:db8:0:7::1", "2001:db8:0:7::53",
                               "2620:fe::fe"};
  for (int item = 3; item <= 6; ++item) {
    Pick(item == 3 ? 3 : 1);
    Keys({kelvar::KEY_DELETE});
    Enter(typed[item - 3]);
  }
  Keys({KEY_ESC});
  kelvar::RunIpv6Menu(kelvar::kWiredInterface);
  // Wireless: read from its own interface (disabled there, so only the
  // feature selection is offered).
  Keys({KEY_ESC});
  kelvar::RunIpv6Menu(kelvar::kWirelessInterface);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(V(gFeatureSettings.wirelessIpv6.interfaceIdType), 0u);
  EXPECT_STREQ(gFeatureSettings.wirelessIpv6.interfaceId, "e5f6");
  EXPECT_NE(LastScreen().find("WIRELESS LAN IPV6 CONFIGURATION"), std::string::npos);
  EXPECT_EQ(LastScreen().find("IPV6 Interface ID Type"), std::string::npos);

  ASSERT_EQ(kelvar::SaveFeatureSettings(&gFeatureSettings), 0u);
  const Bytes p = Payload(0x04000054);
  ASSERT_EQ(p.size(), 4u + 209u);
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 12), (Bytes{0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(TextAt(p, 12, 17), "a1b2c3d4");
  EXPECT_EQ(TextAt(p, 29, 46), typed[0]);
  EXPECT_EQ(TextAt(p, 75, 46), typed[1]);
  EXPECT_EQ(TextAt(p, 121, 46), typed[2]);
  EXPECT_EQ(TextAt(p, 167, 46), typed[3]);
  EXPECT_EQ(App().ipv6[0].preferredDns, typed[2]);
  EXPECT_EQ(App().ipv6[0].alternateDns, typed[3]);
}

// The IPv6 on/off chooser starts from the state of its own interface.
TEST_F(WirePayloadTest, Ipv6StateIsTheInterfacesOwn) {
  struct Case {
    uint32_t interface;
    const char* marked;
  };
  for (const Case& c : {Case{kelvar::kWiredInterface, "[*] Enabled"},
                        Case{kelvar::kWirelessInterface, "[*] Disabled"}}) {
    source.screens.clear();
    gFeatureSettings.wiredIpv6Mark = 2;
    gFeatureSettings.wirelessIpv6Mark = 2;
    gFeatureSettings.wiredIpv6.enabled = 1;
    gFeatureSettings.wirelessIpv6.enabled = 0;
    Keys({KEY_ENTER, KEY_ESC, KEY_ESC});  // the chooser, left unchanged
    kelvar::RunIpv6Menu(c.interface);
    EXPECT_TRUE(Saw(c.marked)) << c.interface;
  }
}

// VLAN IDs 1 and 4094 are taken and sent at once (enabled, then the tag);
// 0 and 4095 are refused and nothing is sent.
TEST_F(WirePayloadTest, VlanIdsAtTheirBounds) {
  struct Case {
    const char* id;
    bool taken;
    Bytes payload;
  };
  const Case cases[] = {
      {"4094", true, {1, 0, 0, 0, 0xFE, 0x0F}},
      {"4095", false, {}},
      {"1", true, {1, 0, 0, 0, 0x01, 0x00}},
      {"0", false, {}},
  };
  for (const Case& c : cases) {
    source.screens.clear();
    gFeatureSettings.vlanEnabled = 1;
    gFeatureSettings.vlanTag = 100;
    const size_t before = Requests().size();
    Keys({kelvar::KEY_UPPER_N, kelvar::KEY_DELETE});
    Enter(c.id);
    if (!c.taken) Keys({KEY_ENTER, KEY_ESC});  // the error, then leave the prompt
    kelvar::RunVlanItem();
    EXPECT_TRUE(AllKeysUsed()) << c.id;
    EXPECT_EQ(Saw("Invalid VLAN Tag or Out of VLAN range - Try Again"), !c.taken) << c.id;
    if (c.taken) {
      EXPECT_EQ(Payload(0x0400000D), c.payload) << c.id;
    } else {
      EXPECT_EQ(Requests().size(), before) << c.id << ": nothing sent";
      EXPECT_EQ(V(gFeatureSettings.vlanTag), 100u) << c.id;
    }
  }
}

// The PKI DNS suffix marks only itself: the save sends it (length, text)
// and no provisioning server.
TEST_F(WirePayloadTest, PkiDnsSuffixIsSentOnItsOwn) {
  Enter("pki.corp.example");
  kelvar::EditPkiDnsSuffix();
  EXPECT_EQ(V(gFeatureSettings.serverFqdnMark), 0u);
  EXPECT_EQ(V(gFeatureSettings.serverMark) | V(gFeatureSettings.serverMark2), 0u);
  ASSERT_EQ(kelvar::SaveFeatureSettings(&gFeatureSettings), 0u);
  Bytes expected{16, 0};
  const Bytes text = Text("pki.corp.example");
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(Payload(0x0400002F), expected);
  EXPECT_EQ(Sent(0x0400004F), 0u);
  EXPECT_EQ(App().pkiDnsSuffix, "pki.corp.example");
}

// "Partial Unprovision" is offered once provisioning has begun and sends
// the partial command; before it only the full one is offered.
TEST_F(WirePayloadTest, PartialUnprovisionOnlyOnceProvisioningBegan) {
  gFeatureSettings.provisionState = kelvar::kProvisionPre;
  Keys({KEY_ESC});
  kelvar::UnconfigureNetworkAccess();
  EXPECT_TRUE(Saw("Full Unprovision"));
  EXPECT_FALSE(Saw("Partial Unprovision"));

  for (uint32_t state : {kelvar::kProvisionInProgress, kelvar::kProvisionPost}) {
    source.screens.clear();
    App().provisionState = state;
    gFeatureSettings.provisionState = state;
    Pick(1);
    kelvar::UnconfigureNetworkAccess();
    EXPECT_TRUE(Saw("Partial Unprovision")) << state;
    EXPECT_EQ(Sent(0x04000024), state == kelvar::kProvisionInProgress ? 1u : 2u);
    EXPECT_EQ(Sent(0x04000010), 0u) << "no full un-provisioning";
  }
}

// PID and PPS go out as typed (upper case, no dashes); a deletion sends
// zeros for both.
TEST_F(WirePayloadTest, PidAndPpsTravelWholeAndADeletionSendsZeros) {
  kelvar::featureSettingsLoads = 1;  // loaded before: reloads keep what the record holds
  Pick(0);                           // "Set PID and PPS **"
  Enter("abcd-123k");
  Enter("abci-defr-ghi0-jkl9-mnoi-pqrr-stu0-vwx9");
  Keys({KEY_ESC});
  kelvar::RunTlsPskMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(Payload(kSetPidPps), Text("ABCD123KABCIDEFRGHI0JKL9MNOIPQRRSTU0VWX9"));

  source.screens.clear();
  Pick(1);  // "Delete PID and PPS **"
  Keys({KEY_UPPER_Y, KEY_ESC});
  kelvar::RunTlsPskMenu();
  EXPECT_EQ(Payload(kSetPidPps), Bytes(40, 0));
}

}  // namespace

namespace {

// The user opt-in chooser offers "KVM" only with KVM redirection (capability
// bit 18) and its availability bit; "None" and "All" by their own bits.
TEST_F(WirePayloadTest, UserOptInOffersWhatCapabilityAndAvailabilityAllow) {
  struct Case {
    uint32_t capabilities, allowed;
    bool none, kvm, all;
  };
  const Case cases[] = {
      {1u << 18, 7, true, true, true},
      {0, 7, true, false, true},
      {1u << 18, 5, true, false, true},
      {1u << 18, 2, false, true, false},
  };
  for (const Case& c : cases) {
    source.screens.clear();
    App().optInAllowed = c.allowed;
    Keys({KEY_ENTER, KEY_ESC, KEY_ESC});  // the opt-in chooser, left as it was
    kelvar::RunUserConsentMenu(c.capabilities);
    EXPECT_TRUE(AllKeysUsed());
    const std::string all = [&] {
      std::string s;
      for (const std::string& screen : source.screens)
        s += screen;
      return s;
    }();
    EXPECT_EQ(all.find("] None") != std::string::npos, c.none) << c.capabilities << c.allowed;
    EXPECT_EQ(all.find("] KVM ") != std::string::npos, c.kvm) << c.capabilities << c.allowed;
    EXPECT_EQ(all.find("] All") != std::string::npos, c.all) << c.capabilities << c.allowed;
  }
}

// KVM: checkpoint 0x4002, then the chosen state sent at once.
TEST_F(WirePayloadTest, KvmActionMarksItsCheckpointAndSendsTheState) {
  ForgetCodes();
  Pick(1);  // Enabled
  EXPECT_EQ(kelvar::RunKvmAction(), 0);
  const std::vector<uint16_t> codes = Codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), 0x4002);
  EXPECT_EQ(Payload(kSetKvmState), (Bytes{1, 0, 0, 0}));
}

}  // namespace

// Failure texts of the menus, each shown once where it belongs.
namespace {

using FailureTextTest = WirePayloadTest;

// The system summary names the step that failed and shows nothing else.
TEST_F(FailureTextTest, TheSummaryNamesTheItemThatFailed) {
  struct Case {
    const char* item;
    uint32_t command;   // a host-interface command refused, or 0
    int kernelCommand;  // a kernel message (group, command) without a good reply, or -1
    int kernelGroup;
    uint32_t skip;
  };
  const Case cases[] = {
      {"System UUID.", 0x0400005C, -1, -1, 0},
      {"IPV4 address.", 0x04000011, -1, -1, 0},  // the provisioning state, during the load
      {"Power Policy.", 0, 0x09, 0x01, 0},       // the package list
      {"Feature State.", 0, 0x02, 0x03, 0},      // the rule read after the packages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    SetUp();
    source.screens.clear();
    App().overrides.clear();
    if (c.kernelCommand >= 0) {
      sim::xcelon::FaultSpec f;
      f.group = c.kernelGroup;
      f.command = c.kernelCommand;
      f.result = 1;
      f.times = 0;
      if (c.kernelGroup == 0x03) {
        // The settings load reads rules too: only the summary's last rule
        // read fails. A first summary counts them.
        Keys({KEY_ENTER});
        ASSERT_EQ(kelvar::ShowSystemSummary(), 0);
        uint32_t reads = 0;
        for (const auto& m : xc->Messages())
          if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 &&
              m.bytes.size() > 1 && m.bytes[0] == 3 && m.bytes[1] == 2)
            ++reads;
        f.skip = reads - 1;
        f.times = 1;
        SetUp();
        source.screens.clear();
      }
      scenario.faults.push_back(f);
    }
    Start();
    if (c.command != 0) Override(c.command).status = 1;
    Keys({KEY_ENTER});
    EXPECT_EQ(kelvar::ShowSystemSummary(), 1);
    EXPECT_TRUE(AllKeysUsed());
    EXPECT_TRUE(Saw(std::string("Summary screen error - ") + c.item));
    EXPECT_FALSE(Saw("Host Based Provisioning:"));
    TearDown();
  }
  SetUp();
}

TEST_F(FailureTextTest, UnreadableLevelsKeepTheirMenusClosed) {
  Override(0x0400006B).status = 1;
  Keys({KEY_ENTER});
  EXPECT_EQ(kelvar::RunFeatureMenu(0), 0);
  EXPECT_TRUE(Saw("Failed to get functionality level"));
  EXPECT_FALSE(Saw("Manageability Feature Selection"));

  source.screens.clear();
  Override(0x04000076).status = 1;
  Keys({KEY_ENTER});
  EXPECT_EQ(kelvar::RunUserConsentMenu(1u << 18), 1);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Failed to get Opt In Availability"));
  EXPECT_FALSE(Saw("USER CONSENT CONFIGURATION"));
}

// Adding a hash: no algorithm chosen asks again, SHA384 is the third
// question, a malformed digest is refused; an empty table offers the add.
TEST_F(FailureTextTest, HashAddRefusesWhatItCannotTake) {
  kelvar::CertificateHashTable& t = kelvar::gCertificateHashes;
  Keys({KEY_UPPER_Y});  // "There were no hashes detected ..."
  Enter("Root G9");
  Keys({kelvar::KEY_UPPER_N, kelvar::KEY_UPPER_N, kelvar::KEY_UPPER_N});
  Keys({KEY_ENTER});  // "Please Choose a supported Hash Algorithm"
  Keys({kelvar::KEY_UPPER_N, kelvar::KEY_UPPER_N, KEY_UPPER_Y});  // SHA384
  Enter("0102-0304");                                             // far too short
  Keys({KEY_ENTER});  // "Invalid Hash Certificate Entered - Try Again"
  std::string digest;
  for (int i = 0; i < 48; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", 0xA0 + i % 0x50);
    digest += b;
    if (i % 2 == 1 && i != 47) digest += '-';
  }
  Enter(digest);
  Keys({kelvar::KEY_UPPER_N});  // not active
  kelvar::RunHashList(&t, "#C0f[#C09TAREL(R) REMOTE CONFIGURATION#C0f]", &kelvar::gTlsPkiMenu);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("There were no hashes detected in the system."));
  EXPECT_TRUE(Saw("Please Choose a supported Hash Algorithm"));
  EXPECT_TRUE(Saw("SHA384?(Y/N)"));
  EXPECT_TRUE(Saw("Invalid Hash Certificate Entered - Try Again"));
  EXPECT_EQ(V(t.slots[0].algorithm), 3);
  EXPECT_EQ(V(t.slots[0].active), 0u);
  EXPECT_EQ(V(t.slots[0].addedHere), 1u);
  EXPECT_EQ(t.slots[0].digest[0], 0xA0);
  EXPECT_EQ(t.slots[0].digest[47], 0xA0 + 47);
  EXPECT_STREQ(t.slots[0].name, "Root G9");
  EXPECT_EQ(V(t.changeWord) & 2u, 2u);
}

}  // namespace

namespace {

// A feature state that cannot be read is said so, once, as a refused write is.
TEST_F(FailureTextTest, AnUnreadableFeatureStateIsReported) {
  SetUp();
  sim::xcelon::FaultSpec f;
  f.group = 3;
  f.command = 2;  // every rule read
  f.result = 1;
  f.times = 0;
  scenario.faults.push_back(f);
  Start();
  Keys({KEY_ENTER});
  EXPECT_EQ(kelvar::RunManageabilitySelection(), 1);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(source.screens.size(), 1u);
  EXPECT_TRUE(Saw("Error - Manageability Feature Selection update failed"));
}

}  // namespace
