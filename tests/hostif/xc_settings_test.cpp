// The coprocessor's own settings (XC settings record), its password and the
// kernel-message services: what is read and cleared, what is sent, and the
// XC reset flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/hostif/xc_settings.h"
#include "tests/hostif/settings_fixture.h"

namespace {

using namespace kelvar;
using sim::kMilli;

// Adds to SettingsTest the list of kernel rule writes sent to the coprocessor and a helper that
// builds a password record from text.
class XcSettingsTest : public testing_support::SettingsTest {
 protected:
  // A reference to the process-wide record, so what a test writes through x is what the services
  // read.
  XcSettings& x = gXcSettings;
  // Kernel rule writes received (group 3, command 3), by rule number.
  std::vector<uint32_t> RuleWrites() const {
    std::vector<uint32_t> out;
    for (const auto& m : xc->Messages())
      if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 && m.bytes.size() >= 8 &&
          m.bytes[0] == 3 && m.bytes[1] == 3)
        out.push_back(m.bytes[4] | m.bytes[5] << 8 | m.bytes[6] << 16);
    return out;
  }
  static PasswordRecord Password(const std::string& text) {
    // Value-initialised so every byte after the text is zero; the text is copied without a
    // terminator, and length gives its size.
    PasswordRecord p{};
    p.length = static_cast<uint16_t>(text.size());
    std::memcpy(p.text, text.data(), text.size());
    return p;
  }
};

TEST_F(XcSettingsTest, LoadReadsThePlatformAndTheLocks) {
  // Rule 0x7 holds 2 with attribute 0x02; the load shows it as localUpdateMode 2 marked
  // kMarkLocked.
  scenario.rules[0x7].data = {2};
  scenario.rules[0x7].attribute = 0x02;
  Start();
  x.leaveNow = 1;
  ASSERT_EQ(LoadXcSettings(&x), 0u);
  EXPECT_EQ(+x.capabilities, 0x0016008Du);
  EXPECT_EQ(+x.xcState, 1u);
  EXPECT_EQ(+x.localUpdateMode, 2u);
  EXPECT_EQ(+x.localUpdateFlags, kMarkLocked);
  EXPECT_EQ(+x.xcStateFlags, 0u);
  EXPECT_EQ(+x.leaveNow, 1u) << "the load keeps the setup's flag";
}

TEST_F(XcSettingsTest, ARestrictedCoprocessorKeepsTheNamesAndThePassword) {
  // Scenario state 6 makes the load report xcState 0, a restricted coprocessor.
  scenario.state = 6;
  Start();
  // Every byte is filled with 0x5A first, so any field the load leaves uncleared shows up in the
  // comparison below.
  std::memset(&x, 0x5A, sizeof x);
  std::strcpy(x.hostName.text, "desk");
  std::strcpy(x.domainName.text, "corp.example");
  x.password = Password("typed");
  ASSERT_EQ(LoadXcSettings(&x), 0u);
  EXPECT_EQ(+x.xcState, 0u);
  // Only the first kXcSettingsLoadedBytes must be zero; since the names and password keep their
  // values, they lie past that range.
  const XcSettings cleared{};
  EXPECT_EQ(std::memcmp(&x, &cleared, kXcSettingsLoadedBytes), 0)
      << "every field up to the state-control lock cleared";
  EXPECT_STREQ(x.hostName.text, "desk");
  EXPECT_STREQ(x.domainName.text, "corp.example");
  EXPECT_EQ(std::string(x.password.text, x.password.length), "typed");
  // A restricted coprocessor gets no rule write at all.
  EXPECT_EQ(RuleWrites(), std::vector<uint32_t>{});
}

TEST_F(XcSettingsTest, EnablingTheXcGoesThroughConfigurationByte0x4F) {
  // Rule 0x6 starts at 0, so the save has to enable the coprocessor.
  scenario.rules[0x6].data = {0};
  Start();
  // Read before the save so the result can be checked: the low four bits are kept and the upper
  // four become 2, so 0x3A would become 0x2A.
  const uint8_t before = xc->ReadConfig8(0x4F);
  x.xcState = 1;
  x.xcStateFlags = kMarkChanged;
  x.localUpdateMode = 0;
  x.localUpdateFlags = kMarkChanged;  // not written with the state
  const sim::Nanos start = board.clock.Now();
  ASSERT_EQ(SaveXcSettings(&x), 0u);
  EXPECT_TRUE(ResetFlag());
  EXPECT_EQ(xc->ReadConfig8(0x4F), (before & 0x0F) | 0x20);
  EXPECT_GE(board.clock.Now() - start, 15000 * kMilli) << "the reply is awaited after 15 s";
  // Rule 0x6 reads 1 afterwards even though no rule write was sent.
  EXPECT_EQ(xc->Rule(0x6)->data[0], 1);
  EXPECT_EQ(RuleWrites(), std::vector<uint32_t>{}) << "no rule request is sent for it";
}

TEST_F(XcSettingsTest, DisablingTheXcIsAnOrdinaryRuleWrite) {
  Start();
  // Disabling raises the reset flag too, but goes as a single rule write to 0x6.
  x.xcState = 0;
  x.xcStateFlags = kMarkChanged;
  ASSERT_EQ(SaveXcSettings(&x), 0u);
  EXPECT_TRUE(ResetFlag());
  EXPECT_EQ(RuleWrites(), std::vector<uint32_t>{0x6});
  EXPECT_EQ(xc->Rule(0x6)->data[0], 0);
}

TEST_F(XcSettingsTest, UpdateModeAndPowerPackageAreWrittenTogether) {
  Start();
  // Each identifier is 16 bytes; the arrays hold kPowerPackageSlots entries, as the read requires.
  uint8_t count = 0, ids[kPowerPackageSlots][16], active[16];
  char names[kPowerPackageSlots][kPowerPackageNameSize];
  ASSERT_EQ(ReadPowerPackages(&count, ids, names, active), 0u);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[1], "Desktop: ON in S0, S3/S4-S5");
  // In the default scenario the first of the two packages is the active one.
  EXPECT_EQ(std::memcmp(active, ids[0], 16), 0);

  x.localUpdateMode = 2;
  x.localUpdateFlags = kMarkChanged;
  x.powerPackageFlags = kMarkChanged;
  // The second package is chosen by copying its identifier into pendingPowerPackage under its own
  // mark.
  std::memcpy(x.pendingPowerPackage, ids[1], 16);
  ASSERT_EQ(SaveXcSettings(&x), 0u);
  EXPECT_TRUE(ResetFlag());
  // The update mode written with the package reaches rule 0x7.
  EXPECT_EQ(xc->Rule(0x7)->data[0], 2);
  ASSERT_EQ(LoadXcSettings(&x), 0u);
  EXPECT_EQ(+x.localUpdateMode, 2u) << "a reload shows what was stored";
  EXPECT_EQ(+x.localUpdateFlags, 0u) << "marks are the load's to clear";
  EXPECT_EQ(+x.powerPackageFlags, 0u);
  ASSERT_EQ(ReadPowerPackages(&count, ids, names, active), 0u);
  EXPECT_EQ(std::memcmp(active, ids[1], 16), 0) << "the chosen package is active now";

  x.powerPackageFlags = kMarkChanged;
  std::memcpy(x.pendingPowerPackage, ids[0], 16);
  x.pendingPowerPackage[0] ^= 0xFF;  // a package the coprocessor does not have
  // An identifier the coprocessor does not list makes the save fail with kFailPowerPackage.
  EXPECT_EQ(SaveXcSettings(&x), kFailPowerPackage);
}

TEST_F(XcSettingsTest, APackageListLongerThanTheCallersArraysIsRefused) {
  sim::xcelon::PowerPackage p{};
  // Twelve packages, told apart by their first identifier byte, are more than the caller's arrays
  // hold.
  for (uint8_t i = 0; i < 12; ++i) {
    p.id[0] = i;
    scenario.powerPackages.push_back(p);
  }
  Start();
  uint8_t count = 0, ids[kPowerPackageSlots + 1][16], active[16];
  char names[kPowerPackageSlots + 1][kPowerPackageNameSize];
  // The slot past kPowerPackageSlots is a guard filled with 0xEE; after the refusal it is
  // untouched and count is 0.
  std::memset(ids[kPowerPackageSlots], 0xEE, 16);
  EXPECT_EQ(ReadPowerPackages(&count, ids, names, active), kFailPowerPackage);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ids[kPowerPackageSlots][0], 0xEE) << "nothing written past the eighth identifier";
}

TEST_F(XcSettingsTest, PasswordsAreKeptOnlyWhenAccepted) {
  // The coprocessor allows two failed checks.
  scenario.passwordAttempts = 2;
  Start();
  const PasswordRecord right = Password("P@ssw0rd"), wrong = Password("guess");
  EXPECT_EQ(VerifyPassword(&wrong), kPasswordWrong);
  EXPECT_EQ(+keptPasswords[0].length, 0) << "nothing kept from a refused password";
  EXPECT_EQ(VerifyPassword(&right), kPasswordAccepted);
  // The whole message buffer is searched for the accepted password's characters; reaching the end
  // means none are left there.
  EXPECT_EQ(std::search(MessageBuffer, MessageBuffer + kMessageBufferSize, right.text,
                        right.text + right.length),
            MessageBuffer + kMessageBufferSize)
      << "no copy of the password left in the message buffer";
  EXPECT_EQ(std::memcmp(&keptPasswords[0], &right, sizeof right), 0);
  EXPECT_EQ(std::memcmp(&keptPasswords[1], &right, sizeof right), 0);

  const PasswordRecord next = Password("N3w-pass");
  // Only a nonzero result is required; afterwards the coprocessor holds N3w-pass and the second
  // kept entry is updated to it.
  EXPECT_NE(SetPassword(&next), 0u) << "sent with the kept current password";
  EXPECT_TRUE(xc->PasswordIs("N3w-pass"));
  EXPECT_EQ(std::memcmp(&keptPasswords[1], &next, sizeof next), 0);

  // One wrong check is answered kPasswordWrong and the next ends the attempts; from then on even
  // the current password gets kFailNoMoreAttempts.
  EXPECT_EQ(VerifyPassword(&wrong), kPasswordWrong);
  EXPECT_EQ(VerifyPassword(&wrong), kFailNoMoreAttempts) << "the second wrong attempt was the last";
  EXPECT_EQ(VerifyPassword(&next), kFailNoMoreAttempts);
}

// Only the password's own characters are kept: what the record holds after
// them (an abandoned, longer entry) is not.
TEST_F(XcSettingsTest, TheKeptCopyHoldsThePasswordAndZerosAfterIt) {
  Start();
  PasswordRecord typed = Password("P@ssw0rd");
  std::memcpy(typed.text + 9, "secret", 6);  // "P@ssw0rd\0secret"
  ASSERT_EQ(VerifyPassword(&typed), kPasswordAccepted);
  const PasswordRecord clean = Password("P@ssw0rd");
  // Both kept entries must equal a record holding only P@ssw0rd and zeros, so the trailing
  // "secret" was not copied.
  for (const PasswordRecord& kept : keptPasswords)
    EXPECT_EQ(std::memcmp(&kept, &clean, sizeof clean), 0);
}

// A password change whose reply does not come: the coprocessor may or may
// not have taken the new password. The new one is checked to find out, so the
// kept copy that later changes present is the coprocessor's current one.
TEST_F(XcSettingsTest, AChangeWithoutAReplyIsSettledByCheckingTheNewPassword) {
  struct Case {
    const char* what;
    std::string next;     // "" is refused by the coprocessor
    uint32_t faultTimes;  // password messages without a reply (0: all from the change on)
    uint32_t attempts;    // failed checks the coprocessor allows
    uint32_t result;
    const char* coprocessor;  // its password afterwards
    const char* kept;         // the kept current password afterwards
  };
  // In "no answer at all", faultTimes 0 drops every password message after the login's check: the
  // coprocessor takes Kestrel#42, but the kept copy stays at P@ssw0rd and the result is
  // kPasswordChangeNotAnswered.
  const Case cases[] = {
      {"taken, reply lost", "Kestrel#42", 1, 3, kPasswordChanged, "Kestrel#42", "Kestrel#42"},
      {"refused, reply lost", "", 1, 3, kPasswordChangeRefused, "P@ssw0rd", "P@ssw0rd"},
      {"the check is the last attempt", "", 1, 1, kFailNoMoreAttempts, "P@ssw0rd", "P@ssw0rd"},
      {"no answer at all", "Kestrel#42", 0, 3, kPasswordChangeNotAnswered, "Kestrel#42",
       "P@ssw0rd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept passwords and the scenario are reset for each case, so no case inherits state from the
    // one before.
    ForgetKeptPasswords();
    scenario = sim::xcelon::DefaultScenario();
    scenario.passwordAttempts = c.attempts;
    // Group 2 messages are dropped after one is let through, so the login's check is answered and
    // the change's messages are not.
    sim::xcelon::FaultSpec lost;
    lost.group = 2;
    lost.skip = 1;  // the login's check is answered
    lost.times = c.faultTimes;
    lost.drop = true;
    scenario.faults.push_back(lost);
    Start();
    const PasswordRecord current = Password("P@ssw0rd"), next = Password(c.next);
    ASSERT_EQ(VerifyPassword(&current), kPasswordAccepted);
    EXPECT_EQ(SetPassword(&next), c.result);
    EXPECT_TRUE(xc->PasswordIs(c.coprocessor)) << "the coprocessor should hold " << c.coprocessor;
    const PasswordRecord kept = Password(c.kept);
    EXPECT_EQ(std::memcmp(&keptPasswords[0], &kept, sizeof kept), 0);
  }
}

// A change the coprocessor answers with a refusal is settled by that answer:
// no check follows, which would cost the user one of the attempts.
TEST_F(XcSettingsTest, ARefusedChangeSendsNoCheck) {
  Start();
  const PasswordRecord current = Password("P@ssw0rd"), next = Password("");  // refused
  ASSERT_EQ(VerifyPassword(&current), kPasswordAccepted);
  // Messages are counted only from here on, so the login's check is left out.
  const size_t before = xc->Messages().size();
  EXPECT_EQ(SetPassword(&next), kPasswordChangeRefused);
  size_t checks = 0;
  for (size_t i = before; i < xc->Messages().size(); ++i) {
    const auto& m = xc->Messages()[i];
    // A check is a message to address 7 whose first two bytes are 2 and 2.
    if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7 && m.bytes.size() > 1 &&
        m.bytes[0] == 2 && m.bytes[1] == 2)
      ++checks;
  }
  EXPECT_EQ(checks, 0u);
}

TEST_F(XcSettingsTest, FeaturesSwitchedThroughTheMaskLoadAfterTheirTime) {
  // Rules 0x20, 0x21 and 0x27 each start at 1, so the mask reads 0x1; the application takes 2000
  // ms to load a newly enabled feature.
  scenario.rules[0x20].data = {0x01, 0, 0, 0};
  scenario.rules[0x21].data = {0x01, 0, 0, 0};
  scenario.rules[0x27].data = {0x01, 0, 0, 0};
  scenario.application.featureLoading.loadMs = 2000;
  Start();
  uint32_t mask = 0;
  ASSERT_EQ(ReadFeatureStateMask(&mask), 0u);
  ASSERT_EQ(mask, 0x1u);
  // 0x1 | 0x4 gives 0x5, which the next read returns at once.
  ASSERT_EQ(WriteFeatureStateMask(mask | 0x4), 0u);
  ASSERT_EQ(ReadFeatureStateMask(&mask), 0u);
  EXPECT_EQ(mask, 0x5u) << "enabled at once";
  // The clock is taken before the short wait, so the elapsed time covers both waits.
  const sim::Nanos start = board.clock.Now();
  EXPECT_EQ(WaitForFeature(0x4, 4), 1u) << "four polls, 750 ms: not loaded yet";
  EXPECT_EQ(WaitForFeature(0x4, 60), 0u);
  const sim::Nanos took = board.clock.Now() - start;
  EXPECT_GE(took, 2000 * kMilli);
  EXPECT_LT(took, 2600 * kMilli) << "polls 250 ms apart, not 500";

  // Writing 0x1 back clears bit 0x4; the wait then fails at once, and rule 0x27 keeps 1.
  ASSERT_EQ(WriteFeatureStateMask(0x1), 0u);
  EXPECT_EQ(WaitForFeature(0x4, 60), 1u) << "disabled at once";
  EXPECT_EQ(xc->Rule(0x27)->data[0], 0x1);
}

TEST_F(XcSettingsTest, AFeatureThatNeverLoadsIsGivenUpAfterTheAttempts) {
  scenario.rules[0x20].data = {0, 0, 0, 0};
  scenario.rules[0x27].data = {0, 0, 0, 0};
  // neverLoads keeps the feature from ever loading; 120 polls take at least 119 gaps of 250 ms,
  // 29.75 s.
  scenario.application.featureLoading.neverLoads = true;
  Start();
  ASSERT_EQ(WriteFeatureStateMask(0x4), 0u);
  const sim::Nanos start = board.clock.Now();
  EXPECT_EQ(WaitForFeature(0x4, 120), 1u);
  EXPECT_GE(board.clock.Now() - start, 119 * 250 * kMilli);
}

TEST_F(XcSettingsTest, RuleServicesReportReadFailures) {
  // With rule 0x29 erased, GetM3MoffOverride returns 1 and leaves value at 7.
  scenario.rules.erase(0x29);
  scenario.rules[0x30005].data = {3, 0, 0, 0};
  Start();
  uint32_t value = 7;
  EXPECT_EQ(GetM3MoffOverride(&value), 1u);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(SetSouthClink(1), 0u);
  EXPECT_EQ(GetSouthClink(&value), 0u);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(ReadProvisioningAllowed(), 1u);
  EXPECT_EQ(ReadFeatureRuleWord(&value), 0u);
  EXPECT_EQ(gBoot.featureRuleWord, 0x1010u) << "the process-wide copy follows";
}

}  // namespace
