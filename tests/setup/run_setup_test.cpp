// The setup as a whole against the simulated coprocessor: login, the main
// loop, the save on leaving and its failure reports, and the choosers that
// read from the coprocessor.
#include <cstring>
#include <string>

#include "kelvar/mailbox/message_buffer.h"

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/setup/login.h"
#include "kelvar/setup/run_setup.h"
#include "tests/setup/setup_fixture.h"

namespace {

using namespace kelvar;
using setup_test::SetupTest;

void SetRule32(sim::xcelon::Scenario& s, uint32_t id, uint32_t value) {
  sim::xcelon::RuleSpec& rule = s.rules[id];
  rule.data = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

class RunSetupTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ForgetKeptPasswords();
  }
  // The KTR feature set ready for its settings, as a provisioned board has it.
  void ReadyForFeatureSettings() {
    SetRule32(scenario, 0x1D, 0x1010);
    SetRule32(scenario, 0x20, 5);
    SetRule32(scenario, 0x27, 5);
    SetRule32(scenario, 0x30005, 7);
  }
  void Login(const std::string& password = "P@ssw0rd") { Enter(password); }
  void LeaveWithYes() { Keys({KEY_ESC, KEY_UPPER_Y}); }
  std::string Trace() const {
    std::string all;
    for (const std::string& s : source.screens)
      all += s;
    return all;
  }
};

TEST_F(RunSetupTest, TypeAheadNeverReachesThePasswordPrompt) {
  Start();
  for (char c : std::string("P@ssw0rd\r"))  // typed before the prompt showed
    board.keyboard.Push(static_cast<uint8_t>(c));
  Keys({KEY_ESC, KEY_UPPER_Y});  // Esc at the prompt, then leave
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_FALSE(gSetup.loggedIn);
  EXPECT_TRUE(Saw("Are you sure you want to exit?(Y/N):"));
}

TEST_F(RunSetupTest, EscAtThePromptAndNComeBackToThePrompt) {
  Start();
  Keys({KEY_ESC, KEY_UPPER_N});
  Login();
  LeaveWithYes();
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(gSetup.loggedIn);
}

// Only the whole factory-default password forces a change.
TEST_F(RunSetupTest, APrefixOfTheDefaultPasswordIsNotTheDefault) {
  scenario.password = "ve";
  Start();
  Login("ve");
  LeaveWithYes();
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_FALSE(Saw("Tarel(R) XC New Password"));
}

TEST_F(RunSetupTest, ForcedChangeAsksUntilANewPasswordIsTaken) {
  scenario.password = "velmo";
  Start();
  Login("velmo");
  Keys({KEY_ESC});  // cannot skip the new password
  Enter("first");
  Keys({KEY_ESC});  // nor its verification
  Enter("other");
  Keys({KEY_ENTER});  // "Password Mismatch - Abort Change"
  Enter("first");
  Enter("first");
  LeaveWithYes();
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Password Mismatch - Abort Change"));
  EXPECT_EQ(xc->Password(), "first");
  // Nothing of the passwords stays behind in the buffers the setup used.
  EXPECT_EQ(gPasswordText.length, 0u);
  EXPECT_EQ(gPasswordText.text[0], '\0');
  const std::string message(reinterpret_cast<const char*>(MessageBuffer), sizeof MessageBuffer);
  EXPECT_EQ(message.find("first"), std::string::npos);
  EXPECT_EQ(message.find("velmo"), std::string::npos);
  for (const PasswordRecord& kept : keptPasswords)
    EXPECT_EQ(std::string(kept.text, sizeof kept.text), std::string(sizeof kept.text, '\0'));
}

TEST_F(RunSetupTest, ChangeRejectedByTheCoprocessorIsReported) {
  scenario.faults.push_back(sim::xcelon::FaultSpec{});
  scenario.faults.back().group = 2;
  scenario.faults.back().command = 1;  // the password change
  scenario.faults.back().result = 1;
  Start();
  Enter("new-one");
  Enter("new-one");
  Keys({KEY_ENTER});
  EXPECT_EQ(ChangePassword(), 1);
  EXPECT_TRUE(Saw("Tarel(R) XC password change rejected"));
}

// Both saves fail: each failure is reported with its own setting, and
// declining the first retry still saves the feature settings.
TEST_F(RunSetupTest, EachFailedSaveIsReportedOnItsOwn) {
  ReadyForFeatureSettings();
  scenario.faults.push_back(sim::xcelon::FaultSpec{});
  scenario.faults.back().group = 1;
  scenario.faults.back().command = 0x0A;  // set the active power package
  scenario.faults.back().result = 1;
  Start();
  Override(0x0400004B).status = 1;  // set the password policy
  featureSettingsLoads = 1;         // loaded before: the load keeps marked settings
  gFeatureSettings.passwordPolicyMark = 2;
  gFeatureSettings.passwordPolicy = 2;

  Login();
  Pick(1);                    // the feature-set branch: loads the record
  Keys({KEY_ESC});            // out of the feature configuration menu
  Keys({KEY_UP, KEY_ENTER});  // general settings
  Pick(4);                    // Power Control
  Keys({KEY_ENTER});          // the package chooser
  Pick(1);                    // the second package
  Keys({KEY_ESC, KEY_ESC});   // out of both menus
  LeaveWithYes();
  Keys({KEY_UPPER_N});  // do not change the power policy again
  Keys({KEY_UPPER_N});  // nor the password policy
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Tarel(R) XC Error - Power Policy update failed"));
  EXPECT_TRUE(Saw("Tarel(R) KTR Error - Password policy update failed"));
}

TEST_F(RunSetupTest, YesToARetryGoesBackToTheMainMenu) {
  scenario.faults.push_back(sim::xcelon::FaultSpec{});
  scenario.faults.back().group = 1;
  scenario.faults.back().command = 0x0A;
  scenario.faults.back().result = 1;
  scenario.faults.back().times = 1;
  Start();
  Login();
  Keys({KEY_ENTER});  // general settings
  Pick(4);
  Keys({KEY_ENTER});
  Pick(1);
  Keys({KEY_ESC, KEY_ESC});
  LeaveWithYes();
  Keys({KEY_UPPER_Y});  // change it again: back to the main menu
  LeaveWithYes();       // the second save goes through
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Tarel(R) XC Error - Power Policy update failed"));
}

// The package list holds 8: a coprocessor offering more is refused with the
// enumeration failure, and nothing is written past the list or chosen.
TEST_F(RunSetupTest, MoreThanEightPackagesAreRefusedWithTheFailureText) {
  scenario.powerPackages.clear();
  for (int i = 0; i < 10; ++i) {
    sim::xcelon::PowerPackage p;
    p.id.fill(static_cast<uint8_t>(0x10 + i));
    std::string name = "Package " + std::to_string(i) + " ";
    name.resize(64, static_cast<char>('a' + i));
    std::copy(name.begin(), name.end(), p.info.begin());
    scenario.powerPackages.push_back(p);
  }
  scenario.activePowerPackage = 0;
  Start();
  gXcSettings.xcState = 1;
  Keys({KEY_ENTER});
  RunPowerPackageChooser();
  EXPECT_TRUE(Saw("Package Enumeration Failed"));
  EXPECT_EQ(+gXcSettings.powerPackageFlags, 0u);
  EXPECT_EQ(gXcSettings.pendingPowerPackage[0], 0);
}

TEST_F(RunSetupTest, PackageEnumerationFailureIsShown) {
  Keys({KEY_ENTER});
  RunPowerPackageChooser();  // no coprocessor
  EXPECT_TRUE(Saw("Package Enumeration Failed"));
  EXPECT_EQ(+gXcSettings.powerPackageFlags, 0u);
}

TEST_F(RunSetupTest, OemDebugSwitchIsWrittenAtOnce) {
  scenario.rules[0x29].writable = true;
  Start();
  Keys({KEY_ENTER});            // M3 to Moff override
  Keys({KEY_DOWN, KEY_ENTER});  // Enabled
  Keys({KEY_ESC});
  RunOemDebugMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("[*] Disabled"));
  EXPECT_EQ(xc->Rule(0x29)->data.at(0), 1);
}

TEST_F(RunSetupTest, OemDebugReadFailureIsShownUntilAcknowledged) {
  Keys({KEY_DOWN, KEY_ENTER, KEY_ENTER, KEY_ESC});  // no coprocessor to read from
  RunOemDebugMenu();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("KelvarAPI_GetSouthClinkState failed"));
}

}  // namespace
