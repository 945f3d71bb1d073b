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
  EXPECT_TRUE(xc->PasswordIs("first"));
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

// Esc after typing a password clears both texts whole: a shorter password
// typed after it carries nothing of the abandoned one, in the buffers or in
// the kept copy of the current password.
TEST_F(RunSetupTest, AnAbandonedPasswordLeavesNothingBehind) {
  Start();
  gSetup.xcEnabled = true;
  for (char c : std::string("P@ssw0rd-secret"))
    source.keys.push_back(static_cast<uint8_t>(c));
  Keys({KEY_ESC});  // undoes the entry; the field stays open
  Login();
  EXPECT_EQ(RunLoginStep(), LoginOutcome::LoggedIn);
  EXPECT_TRUE(AllKeysUsed());
  PasswordRecord expected{};
  expected.length = 8;
  std::memcpy(expected.text, "P@ssw0rd", 8);
  for (const PasswordRecord& kept : keptPasswords)
    EXPECT_EQ(std::memcmp(&kept, &expected, sizeof expected), 0);
  const std::string hidden(gPasswordText.text, sizeof gPasswordText.text);
  EXPECT_EQ(hidden, std::string(sizeof gPasswordText.text, '\0'));
}

// Outside a forced change, Esc at either prompt ends the change at once.
TEST_F(RunSetupTest, EscEndsAnOrdinaryPasswordChange) {
  Start();
  Keys({KEY_ESC});
  EXPECT_EQ(ChangePassword(), kPasswordChangeDone);
  Enter("Kestrel#42");
  Keys({KEY_ESC});
  EXPECT_EQ(ChangePassword(), kPasswordChangeDone);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(xc->PasswordIs("P@ssw0rd"));
}

// Bit 5 of the feature rule word: no prompt, but the coprocessor expects the
// factory-default password checked on every pass of the main loop.
TEST_F(RunSetupTest, WithoutAPasswordTheDefaultIsCheckedOnEveryPass) {
  scenario.password = "velmo";
  SetRule32(scenario, 0x1D, 0x1030);
  Start();
  Keys({KEY_ESC, KEY_UPPER_N, KEY_ESC, KEY_UPPER_N});  // two passes more
  LeaveWithYes();
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_FALSE(Saw("Tarel(R) XC Password"));
  size_t checks = 0;
  for (const auto& m : xc->Messages())
    if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 && m.bytes.size() > 12 &&
        m.bytes[0] == 2 && m.bytes[1] == 2 && m.bytes[11] == 5 &&
        std::string(reinterpret_cast<const char*>(&m.bytes[12]), 5) == "velmo")
      ++checks;
  EXPECT_EQ(checks, 3u);
}

// Esc and N on the main menu keep its highlight: Enter then opens the item
// that was highlighted, not the first.
TEST_F(RunSetupTest, TheMainMenuKeepsItsHighlightAfterN) {
  ReadyForFeatureSettings();
  Start();
  Login();
  Keys({KEY_DOWN, KEY_ESC, KEY_UPPER_N, KEY_ENTER});  // the feature-set item
  Keys({KEY_ESC});                                    // out of its menu
  LeaveWithYes();
  RunSetup(frame);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Manageability Feature Selection"));
  EXPECT_FALSE(Saw("TAREL(R) XC PLATFORM CONFIGURATION"));
}

// The KTR feature-set item needs capability bit 2 and feature rule word
// bit 4; the other feature sets always offer theirs.
TEST_F(RunSetupTest, TheFeatureSetItemFollowsCapabilityBit2) {
  struct Case {
    uint32_t capabilities, ruleWord;
    const char* item;
    bool shown;
  };
  const Case cases[] = {
      {0x16008D, 0x1010, "Tarel(R) KTR Configuration", true},
      {0x160089, 0x1010, "Tarel(R) KTR Configuration", false},
      {0x16008D, 0x1000, "Tarel(R) KTR Configuration", false},
      {0x160089, 0x2010, "Tarel(R) Lumora Configuration", true},
  };
  for (const Case& c : cases) {
    SetUp();
    source.screens.clear();
    SetRule32(scenario, 0, c.capabilities);
    SetRule32(scenario, 0x1D, c.ruleWord);
    Start();
    Login();
    LeaveWithYes();
    RunSetup(frame);
    EXPECT_EQ(Saw(c.item), c.shown) << std::hex << c.capabilities << " " << c.ruleWord;
    TearDown();
  }
  SetUp();
}

// Every text that names the feature set: the main menu item, the progress
// messages of the load and the save (caught on screen while the coprocessor
// is asked), the feature menu's title and the summary's state label. Rule
// 0x30005 without bit 2 lets every feature set's settings load (and save).
TEST_F(RunSetupTest, EachFeatureSetHasItsOwnTexts) {
  struct Case {
    uint32_t ruleWord;
    const char* item;
    const char* loading;
    const char* saving;
    const char* title;
    const char* stateLabel;
  };
  const Case cases[] = {
      {0x1010, "Tarel(R) KTR Configuration", "Acquiring Tarel(R) KTR configuration...",
       "Saving Tarel(R) KTR configuration...", "[TAREL(R) KTR CONFIGURATION]",
       "Tarel(R) KTR State:"},
      {0x2010, "Tarel(R) Lumora Configuration", "Acquiring Tarel(R) Lumora configuration...",
       "Saving Tarel(R) Lumora configuration...", "[TAREL(R) LUMORA CONFIGURATION]",
       "Tarel(R) KTR State:"},
      {0x3010, "Tarel(R) Dravik Configuration", "Acquiring Tarel(R) Dravik configuration...",
       "Saving Dravik Upgrade configuration...", "[DRAVIK UPGRADE]", "Dravik Upgrade State:"},
      {0x4030, "Tarel(R) Sorvani Tech Configuration",
       "Acquiring Tarel(R) Sorvani Technology configuration...",
       "Saving Tarel(R) Lumora configuration...", "[TAREL(R) SORVANI TECH CONFIGURATION]",
       "Tarel(R) Sorvani Technology State:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    SetUp();
    source.screens.clear();
    SetRule32(scenario, 0x1D, c.ruleWord);
    SetRule32(scenario, 0x30005, 3);
    // A marked user opt-in (rule 0x27 bit 18 lets it be written) has every
    // feature set's save ask the application something.
    SetRule32(scenario, 0x27, 0x40005);
    featureSettingsLoads = 1;
    gFeatureSettings.optInMark = 2;
    Start();
    // The screen as it stands whenever the application is asked something.
    std::string asked;
    auto handler = app.Handler(board.clock);
    xc->SetClientHandler([&, handler](uint8_t address, const sim::xcelon::Bytes& request) {
      const sim::TextPage& page = board.video.Page(board.video.ShownPage());
      for (int row = 0; row < 25; ++row)
        asked += page.RowText(row) + "\n";
      return handler(address, request);
    });
    if ((c.ruleWord & 0x20) == 0) Login();
    Keys({KEY_DOWN, KEY_ENTER});           // the feature-set item
    Keys({KEY_ESC});                       // out of its menu
    Keys({KEY_DOWN, KEY_ENTER, KEY_ESC});  // the system summary
    LeaveWithYes();
    RunSetup(frame);
    EXPECT_TRUE(AllKeysUsed());
    EXPECT_TRUE(Saw(c.item));
    EXPECT_TRUE(Saw(c.title));
    EXPECT_TRUE(Saw(c.stateLabel));
    EXPECT_NE(asked.find(c.loading), std::string::npos);
    EXPECT_NE(asked.find(c.saving), std::string::npos);
    TearDown();
  }
  SetUp();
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

// The package chosen (not the one in force) is what the save sends.
TEST_F(RunSetupTest, TheChosenPackageIsSent) {
  scenario.powerPackages.clear();
  for (uint8_t i = 0; i < 3; ++i) {
    sim::xcelon::PowerPackage p;
    for (uint8_t b = 0; b < 16; ++b)
      p.id[b] = static_cast<uint8_t>(0x10 * (i + 1) + b);
    const std::string name = "Package " + std::to_string(i);
    std::copy(name.begin(), name.end(), p.info.begin());
    scenario.powerPackages.push_back(p);
  }
  scenario.activePowerPackage = 0;
  Start();
  gXcSettings.xcState = 1;
  Pick(2);  // the third package
  RunPowerPackageChooser();
  EXPECT_TRUE(Saw(" [*] Package 0"));
  ASSERT_EQ(SaveXcSettings(&gXcSettings), 0u);
  sim::xcelon::Bytes sent;
  for (const auto& m : xc->Messages())
    if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 && m.bytes.size() >= 20 &&
        m.bytes[0] == 0x01 && m.bytes[1] == 0x0A)
      sent.assign(m.bytes.begin() + 4, m.bytes.begin() + 20);
  EXPECT_EQ(sent, sim::xcelon::Bytes(scenario.powerPackages[2].id.begin(),
                                     scenario.powerPackages[2].id.end()));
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
