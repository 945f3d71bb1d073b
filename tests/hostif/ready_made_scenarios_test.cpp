// Each ready-made scenario of scenarios/ shows the settings what it is for.
#include <gtest/gtest.h>

#include <string>

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "tests/hostif/settings_fixture.h"

namespace {

using namespace kelvar;

// Loads a named scenario file from the source tree's scenarios directory and checks that it puts
// the simulated board into the settings it is built for. Use replaces the fixture's scenario and
// management application and then calls Start, so every later call in a test runs against the
// newly loaded board. A test may call Use several times to move from one scenario to the next.
// Each test reads the board through the load and probe services and compares the records they
// fill.
class ReadyMadeTest : public testing_support::SettingsTest {
 protected:
  void Use(const std::string& name) {
    // KELVAR_SOURCE_DIR and "/scenarios/" are joined at compile time and the name is appended with
    // std::string operator+, so "healthy" gives .../scenarios/healthy.json.
    scenario = sim::xcelon::LoadScenario(KELVAR_SOURCE_DIR "/scenarios/" + name + ".json");
    // The application is rebuilt from the scenario just loaded before Start, so the application
    // state comes from the same file as the rules.
    app = sim::xcelon::ManagementApp(scenario.application);
    Start();
  }
};

TEST_F(ReadyMadeTest, TheHealthyBoardOffersEveryFeatureSetting) {
  Use("healthy");
  ASSERT_EQ(LoadXcSettings(&gXcSettings), 0u);
  EXPECT_EQ(+gXcSettings.xcState, 1u);
  EXPECT_EQ(gXcSettings.capabilities & 0x160004u, 0x160004u) << "feature item, IPv6, KVM, VLAN";
  EXPECT_EQ(ProbeWirelessLan(), 0u);
  ASSERT_EQ(LoadFeatureSettings(&gFeatureSettings), 0u);
  EXPECT_EQ(+gFeatureSettings.featureSelection, 1u);
  EXPECT_EQ(+gFeatureSettings.provisioningAllowed, 1u);
  EXPECT_EQ(+gFeatureSettings.provisionState, kProvisionPre);
  ASSERT_EQ(LoadCertificateHashes(&gCertificateHashes), 0u);
  EXPECT_EQ(+gCertificateHashes.slots[2].isDefault, 1u);
  EXPECT_TRUE(HashSlotEmpty(gCertificateHashes.slots[3]));
}

TEST_F(ReadyMadeTest, FeatureSets) {
  Use("lumora");
  EXPECT_EQ(LoadFeatureSettings(&gFeatureSettings), 0u) << "waits on readiness bit 1";
  // Shifting right by 12 keeps the rule word's bits from 12 up; for the Lumora scenario they read
  // 2.
  EXPECT_EQ(gBoot.featureRuleWord >> 12, 2u);
  Use("sorvani");
  EXPECT_EQ(LoadFeatureSettings(&gFeatureSettings), kFailFeatureUnavailable)
      << "no feature settings for Sorvani";
  // The load fails, yet the record already holds featureSelection 1, so part of the record is
  // filled before the failure is returned.
  EXPECT_EQ(+gFeatureSettings.featureSelection, 1u) << "the redirection was read";
}

TEST_F(ReadyMadeTest, ManageabilityOffThenOn) {
  Use("manageability-disabled");
  ASSERT_EQ(LoadFeatureSettings(&gFeatureSettings), 0u);
  EXPECT_EQ(+gFeatureSettings.featureSelection, 0u);
  // The mask is read first and the manageability bit is ORed in, so the write keeps every other
  // feature's bit as it was.
  uint32_t mask = 0;
  ASSERT_EQ(ReadFeatureStateMask(&mask), 0u);
  ASSERT_EQ(WriteFeatureStateMask(mask | kFeatureManageability), 0u);
  // WaitForFeature polls up to 120 times and returns 0 once the feature has loaded, 1 when it
  // gives up.
  EXPECT_EQ(WaitForFeature(kFeatureManageability, 120), 0u);
  ASSERT_EQ(LoadFeatureSettings(&gFeatureSettings), 0u);
  EXPECT_EQ(+gFeatureSettings.featureSelection, 1u);

  Use("manageability-never-loads");
  // mask still holds the value read under the previous scenario; the write succeeds, but this
  // board never loads the feature, so the wait gives up with 1.
  ASSERT_EQ(WriteFeatureStateMask(mask | kFeatureManageability), 0u);
  EXPECT_EQ(WaitForFeature(kFeatureManageability, 120), 1u);
}

TEST_F(ReadyMadeTest, ProvisionedRestrictedAndNoWireless) {
  Use("provisioned");
  ASSERT_EQ(LoadFeatureSettings(&gFeatureSettings), 0u);
  EXPECT_EQ(+gFeatureSettings.provisionState, kProvisionPost);
  EXPECT_EQ(+gFeatureSettings.tlsMode, 2u);
  EXPECT_STREQ(gFeatureSettings.serverFqdn.text, "prov.lab.example");
  EXPECT_STREQ(gFeatureSettings.provisioningRecord.fqdn, "prov.lab.example");
  EXPECT_STREQ(gXcSettings.hostName.text, "bench-07");
  ASSERT_EQ(LoadCertificateHashes(&gCertificateHashes), 0u);
  EXPECT_STREQ(gCertificateHashes.slots[3].name, "Lab Provisioning Root");

  Use("restricted");
  ASSERT_EQ(LoadXcSettings(&gXcSettings), 0u);
  EXPECT_EQ(+gXcSettings.xcState, 0u);

  Use("no-wireless");
  EXPECT_EQ(ProbeWirelessLan(), 1u);
}

}  // namespace
