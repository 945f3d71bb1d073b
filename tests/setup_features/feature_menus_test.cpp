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
#include "kelvar/setup/provisioning_items.h"
#include "kelvar/setup/remote_setup_menu.h"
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
