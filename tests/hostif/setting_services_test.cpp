// The single-setting services over the link and the general settings
// record: what each sends, the results of its failures, and the flags it
// raises (XC reset, reload request).
#include <gtest/gtest.h>

#include <cstring>

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/link_services.h"
#include "tests/hostif/settings_fixture.h"

namespace {

using namespace kelvar;
using sim::kMilli;

// Adds nothing to SettingsTest, which supplies command capture, connect and disconnect counts and
// the reset flag.
class ServicesTest : public testing_support::SettingsTest {};

// One case of the SOL/IDER table: which service is called, the value passed, both application
// values before the call and both expected after it.
struct SolIderRow {
  bool sol;  // which one is set
  uint16_t value;
  uint32_t solBefore, iderBefore;
  uint32_t solAfter, iderAfter;
};

TEST_F(ServicesTest, SolAndIderAreEachSentWithTheOthersCurrentValue) {
  // Row {false, 0, 1, 1, 1, 0} sets IDER to 0 while SOL is 1: afterwards SOL is still 1 and IDER
  // is 0, so the service sent SOL's current value with the new IDER value.
  const SolIderRow rows[] = {
      {true, 1, 0, 1, 1, 1},  {true, 0, 1, 1, 0, 1},  {true, 1, 0, 0, 1, 0},
      {false, 0, 1, 1, 1, 0}, {false, 1, 1, 0, 1, 1}, {false, 1, 0, 0, 0, 1},
  };
  Start();
  for (const SolIderRow& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.sol ? "SOL " : "IDER ") << row.value << " from "
                                    << row.solBefore << row.iderBefore);
    App().sol = row.solBefore;
    App().ider = row.iderBefore;
    // Cleared before each row, so ResetFlag below shows that this row's call raised it.
    gBoot.xcResetRequested = false;
    EXPECT_EQ(row.sol ? SetSolService(row.value) : SetIderService(row.value), 0u);
    EXPECT_EQ(App().sol, row.solAfter);
    EXPECT_EQ(App().ider, row.iderAfter);
    EXPECT_TRUE(ResetFlag());
  }
  // The override makes command 0x04000058 answer with status 1; the overrides are cleared before
  // the next case so that only one command fails at a time.
  Override(0x04000058).status = 1;
  EXPECT_EQ(SetSolService(1), kFailRedirectionState);
  app.State().overrides.clear();
  Override(0x04000014).status = 1;
  EXPECT_EQ(SetIderService(1), kFailSolIder);
}

TEST_F(ServicesTest, UnprovisionWaitsForTheActivityToEnd) {
  App().provisionState = 2;
  // The application reports activity for 1800 ms, so Unprovision has to keep polling past that;
  // the upper bound of 3000 ms shows it stops soon after the activity ends.
  App().unprovisionMs = 1800;
  Start();
  const sim::Nanos start = board.clock.Now();
  ASSERT_EQ(Unprovision(1), 0u);
  EXPECT_GE(board.clock.Now() - start, 1800 * kMilli);
  EXPECT_LT(board.clock.Now() - start, 3000 * kMilli);
  EXPECT_EQ(App().provisionState, 0u);
  // A successful unprovision asks for all three records to be reloaded and raises the XC reset
  // flag.
  EXPECT_TRUE(reloadRequest.featureSettings && reloadRequest.generalSettings &&
              reloadRequest.certificateHashes);
  EXPECT_TRUE(ResetFlag());
  // Every connection the service opened is closed again.
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(ServicesTest, UnprovisionGivesUpOnAnActivityThatStaysAfterSixtyMoreReads) {
  // An hour of activity outlasts the polling: 61 reads of 0x04000068 are expected, one plus sixty
  // more, with at least 500 ms per further read.
  App().unprovisionMs = 3600 * 1000;
  Start();
  ForgetCommands();
  const sim::Nanos start = board.clock.Now();
  ASSERT_EQ(Unprovision(0), 0u) << "giving up still succeeds";
  EXPECT_EQ(Count(SettingCommands(), 0x04000068), 61u);
  EXPECT_GE(board.clock.Now() - start, 60 * 500 * kMilli);
  EXPECT_TRUE(ReloadRequested());
  EXPECT_TRUE(ResetFlag());

  // Both flags are cleared so that the failing run below can show it raises neither.
  gBoot.xcResetRequested = false;
  reloadRequest = {};
  // A failed read ends Unprovision with 1 before either flag is raised.
  Override(0x04000068).status = 1;
  EXPECT_EQ(Unprovision(0), 1u) << "a failed read";
  EXPECT_FALSE(ResetFlag());
  EXPECT_FALSE(ReloadRequested());
}

TEST_F(ServicesTest, PidPpsUnprovisionWhileProvisioningRuns) {
  Start();
  FeatureSettings& r = gFeatureSettings;
  // pid takes exactly 8 characters and pps 32, copied with no terminator.
  std::memcpy(r.pid, "ABCD-EFG", 8);
  std::memset(r.pps, 'p', 32);
  r.provisionState = kProvisionPost;
  ForgetCommands();
  ASSERT_EQ(SetPidPpsService(&r), 0u);
  // After provisioning has completed, only the one setting command is sent and no reload is asked
  // for.
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000019});
  EXPECT_EQ(App().pid, sim::xcelon::Bytes(r.pid, r.pid + 8));
  EXPECT_FALSE(ReloadRequested());

  // While provisioning is in progress, the delete sends the same setting command followed by
  // 0x04000024 and asks for a reload.
  r.provisionState = kProvisionInProgress;
  std::memset(r.pid, 0, 8);
  std::memset(r.pps, 0, 32);
  ASSERT_EQ(DeletePidPpsService(&r), 0u);
  const auto sent = SettingCommands();
  EXPECT_EQ(sent.front(), 0x04000019u);
  EXPECT_EQ(sent[1], 0x04000024u) << "partial un-provisioning";
  EXPECT_TRUE(ReloadRequested());
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(ServicesTest, RemoteConfigurationOffWhileProvisioningUnprovisions) {
  Start();
  FeatureSettings& r = gFeatureSettings;
  r.remoteConfiguration = 0;
  // Switching remote configuration off while provisioning runs sends the setting once and one
  // un-provisioning command.
  r.provisionState = kProvisionInProgress;
  ForgetCommands();
  ASSERT_EQ(SetRemoteConfigurationService(&r), 0u);
  const auto sent = SettingCommands();
  EXPECT_EQ(Count(sent, 0x0400003A), 1u);
  EXPECT_EQ(Count(sent, 0x04000024), 1u);
  EXPECT_EQ(App().remoteConfiguration, 0u);
  EXPECT_TRUE(ReloadRequested());

  reloadRequest = {};
  r.remoteConfiguration = 1;
  ASSERT_EQ(SetRemoteConfigurationService(&r), 0u);
  EXPECT_EQ(Count(SettingCommands(), 0x04000024), 0u) << "switching it on un-provisions nothing";
  EXPECT_FALSE(ReloadRequested());
}

TEST_F(ServicesTest, RemoteConfigurationStartHaltAndNetworkAccess) {
  Start();
  ASSERT_EQ(StartRemoteConfigurationService(), 0u);
  EXPECT_EQ(StartRemoteConfigurationService(), 0u) << "status 49, already running, is success";
  // Any other status from 0x04000062 is a failure; status 7 is returned as 5.
  Override(0x04000062).status = 7;
  EXPECT_EQ(StartRemoteConfigurationService(), 5u);

  ASSERT_EQ(HaltRemoteConfigurationService(), 0u);
  EXPECT_TRUE(ReloadRequested());
  reloadRequest = {};
  // Halt asks for a reload only when its command succeeds; a failing 0x0400005E returns 1 and
  // leaves the reload request clear.
  Override(0x0400005E).status = 1;
  EXPECT_EQ(HaltRemoteConfigurationService(), 1u);
  EXPECT_FALSE(ReloadRequested());

  EXPECT_EQ(ActivateNetworkAccessService(), 0u);
  // Status 2057 from 0x0400005A makes the activation return 1.
  Override(0x0400005A).status = 2057;
  EXPECT_EQ(ActivateNetworkAccessService(), 1u);
}

TEST_F(ServicesTest, SingleSettingWritesReachTheApplication) {
  Start();
  gFeatureSettings.vlanEnabled = 1;
  gFeatureSettings.vlanTag = 291;
  // The tag goes from the record to the application unchanged: 291 is read back there.
  EXPECT_EQ(SetVlanService(&gFeatureSettings), 0u);
  EXPECT_EQ(App().vlanTag, 291);
  EXPECT_EQ(SetSolIderAuthenticationService(1), 0u);
  EXPECT_EQ(App().solIderAuthentication, 1u);
  EXPECT_TRUE(ResetFlag()) << "raised before the command";
  EXPECT_EQ(SetLegacyRedirectionService(1), 0u);
  EXPECT_EQ(App().legacyRedirection, 1u);
  // kvm starts at 9, so reading 1 back proves the get service wrote it.
  uint32_t kvm = 9;
  EXPECT_EQ(SetKvmStateService(1), 0u);
  EXPECT_EQ(GetKvmStateService(&kvm), 0u);
  EXPECT_EQ(kvm, 1u);
  uint32_t level = 0, allowed = 0, remote = 0;
  EXPECT_EQ(ReadFunctionalityLevel(&level), 0u);
  EXPECT_EQ(level, App().functionalityLevel);
  EXPECT_EQ(ReadOptInAvailability(&allowed, &remote), 0u);
  EXPECT_EQ(allowed, 7u);
  uint8_t uuid[16] = {};
  // Only the last byte is set in the application and the buffer starts zeroed, so uuid[15] reading
  // 0x42 shows the read copied through to the sixteenth byte.
  App().uuid[15] = 0x42;
  EXPECT_EQ(ReadSystemUuid(uuid), 0u);
  EXPECT_EQ(uuid[15], 0x42);
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(ServicesTest, FailedCommandsGiveTheirCodes) {
  // Each row names the command made to fail, a captureless lambda that converts to the plain
  // function pointer and calls the service using that command, and the result expected.
  struct Row {
    uint32_t command;
    uint32_t (*call)();
    uint32_t code;
  };
  const Row rows[] = {
      {0x0400000D, [] { return SetVlanService(&gFeatureSettings); }, kFailVlan},
      {0x04000016, [] { return SetSolIderAuthenticationService(0); }, kFailSolIderAuthentication},
      {0x04000063, [] { return SetLegacyRedirectionService(0); }, kFailLegacyRedirection},
      {0x0400006E, [] { return SetKvmStateService(0); }, kFailOptIn},
      {0x0400006B,
       [] {
         uint32_t v;
         return ReadFunctionalityLevel(&v);
       },
       2u},
      {0x04000076,
       [] {
         uint32_t a, b;
         return ReadOptInAvailability(&a, &b);
       },
       kFailOptInAvailability},
      {0x0400005C,
       [] {
         uint8_t u[16];
         return ReadSystemUuid(u);
       },
       1u},
  };
  Start();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.command);
    // Overrides from the previous row are cleared, so each row fails only its own command.
    app.State().overrides.clear();
    Override(row.command).status = 1;
    EXPECT_EQ(row.call(), row.code);
  }
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(ServicesTest, TheWirelessProbeNeedsTheRuleAndTheInterface) {
  Start();
  EXPECT_EQ(ProbeWirelessLan(), 0u);
  // Once the interface read fails, the probe returns 1.
  Override(0x04000052).status = 1;
  EXPECT_EQ(ProbeWirelessLan(), 1u) << "the interface cannot be read";
  // Rule 0x10 is changed and the board restarted; the probe then fails without sending any
  // command, so the rule is checked before a link opens.
  scenario.rules[0x10].data = {0x80, 0, 0, 0};
  Start();
  ForgetCommands();
  EXPECT_EQ(ProbeWirelessLan(), 1u);
  EXPECT_EQ(Commands(), std::vector<uint32_t>{}) << "no link without the rule";
}

TEST_F(ServicesTest, GeneralSettingsRoundTrip) {
  Start();
  GeneralSettings& g = gGeneralSettings;
  // The value 30 set in the application shows up in the loaded record.
  App().idleTimeout = 30;
  ASSERT_EQ(LoadGeneralSettings(&g), 0u);
  EXPECT_EQ(+g.idleTimeout, 30);
  g.idleTimeout = 240;
  // Only fields marked kMarkChanged are written; with both marked, the idle timeout command is
  // sent before the PRTC command.
  g.idleTimeoutFlags = kMarkChanged;
  g.prtc = PrtcTime{0x2019, 0x07, 0x14, 0x09, 0x30, 0x00};
  g.prtcFlags = kMarkChanged;
  ForgetCommands();
  ASSERT_EQ(SaveGeneralSettings(&g), 0u);
  EXPECT_EQ(SettingCommands(), (std::vector<uint32_t>{0x04000032, 0x04000026}));
  EXPECT_EQ(App().idleTimeout, 240);
  // The year 0x2019 is stored low byte first as 0x19, 0x20, then the other five values in the
  // order given, then a zero byte.
  EXPECT_EQ(App().prtc, (std::array<uint8_t, 8>{0x19, 0x20, 0x07, 0x14, 0x09, 0x30, 0x00, 0x00}));

  // After ResetSettingsState the load reads back 240, the value the save stored.
  ResetSettingsState();
  ASSERT_EQ(LoadGeneralSettings(&g), 0u);
  EXPECT_EQ(+g.idleTimeout, 240) << "what was stored is read back";

  // A failing idle-timeout read makes the load return kFailIdleTimeout.
  Override(0x04000031).status = 1;
  ResetSettingsState();
  EXPECT_EQ(LoadGeneralSettings(&g), kFailIdleTimeout);
  // With the idle-timeout write failing, the save returns kFailIdleTimeout and stops there.
  Override(0x04000032).status = 1;
  g.idleTimeoutFlags = kMarkChanged;
  ForgetCommands();
  EXPECT_EQ(SaveGeneralSettings(&g), kFailIdleTimeout);
  EXPECT_EQ(Count(SettingCommands(), 0x04000026), 0u) << "a failed write ends the writes";
  EXPECT_EQ(Connects(), Disconnects());
}

TEST_F(ServicesTest, ThePrtcIsWrittenOnlyForAFeatureSetThatTakesSettings) {
  // Rule 0x1D is set for the Sorvani feature set; with both marks set, the save writes the idle
  // timeout and skips the PRTC.
  scenario.rules[0x1D].data = {0x10, 0x40, 0, 0};  // Sorvani
  Start();
  gGeneralSettings.prtcFlags = kMarkChanged;
  gGeneralSettings.idleTimeoutFlags = kMarkChanged;
  gGeneralSettings.idleTimeout = 5;
  ForgetCommands();
  ASSERT_EQ(SaveGeneralSettings(&gGeneralSettings), 0u);
  EXPECT_EQ(SettingCommands(), std::vector<uint32_t>{0x04000032});
  EXPECT_EQ(LoadGeneralSettings(&gGeneralSettings), kFailFeatureUnavailable)
      << "the Sorvani feature set has no readiness bit to wait for";
}

}  // namespace
