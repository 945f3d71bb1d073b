// The general settings menus on their records: what they offer in each
// state and what their entries store.
#include <string>

#include "kelvar/setup/general_menus.h"
#include "tests/setup/setup_fixture.h"

namespace {

using namespace kelvar;
using setup_test::SetupTest;

TEST_F(SetupTest, PlatformMenuOffersWhatTheStateAllows) {
  struct Case {
    uint32_t xcState;
    uint32_t stateFlags;
    uint16_t lock;
    uint32_t ruleWord;
    bool state, password, others;
  };
  const Case cases[] = {
      {1, 0, 0, 0, true, true, true},
      {0, 0, 0, 0, true, false, false},       // XC off: the state item alone
      {1, 1, 0, 0, false, true, true},        // state locked by the coprocessor
      {1, 0, 1, 0, false, true, true},        // state control not offered
      {1, 0, 0, 1u << 5, true, false, true},  // no password in this feature set
  };
  // Every case sets all four inputs, so nothing carries over from the previous case. A single Esc
  // lets the menu draw once and return, and LastScreen is that drawing.
  for (const Case& c : cases) {
    gXcSettings.xcState = c.xcState;
    gXcSettings.xcStateFlags = c.stateFlags;
    gXcSettings.stateControlLock = c.lock;
    gSetup.featureRuleWord = c.ruleWord;
    Keys({KEY_ESC});
    RunPlatformMenu(0);
    const std::string& s = LastScreen();
    EXPECT_EQ(s.find("Tarel(R) XC State Control") != std::string::npos, c.state);
    EXPECT_EQ(s.find("Change Tarel(R) XC Password") != std::string::npos, c.password);
    EXPECT_EQ(s.find("Set PRTC") != std::string::npos, c.others);
    EXPECT_EQ(s.find("Power Control") != std::string::npos, c.others);
    EXPECT_NE(s.find("Previous Menu"), std::string::npos);
  }
}

TEST_F(SetupTest, EnablingTheXcLeavesTheMenuAndTheSetup) {
  gXcSettings.xcState = 0;
  Keys({KEY_ENTER, KEY_DOWN, KEY_ENTER});  // the state item, then Enabled
  RunPlatformMenu(0);
  EXPECT_TRUE(AllKeysUsed());
  // Unary plus turns the record field into a value, so EXPECT_EQ never has to take a reference to
  // it.
  EXPECT_EQ(+gXcSettings.xcState, 1u);
  EXPECT_EQ(gXcSettings.xcStateFlags & 2, 2u);
  // AllKeysUsed with no Esc queued shows that the menu returned by itself after the change, which
  // matches the leave request.
  EXPECT_TRUE(LeaveSetupRequested());
}

TEST_F(SetupTest, ChoosingTheCurrentStateChangesNothing) {
  gXcSettings.xcState = 1;
  // Picking the value already set leaves the menu open, so a final Esc is needed to return. The
  // flags stay 0 and no leave is asked.
  Keys({KEY_ENTER, KEY_DOWN, KEY_ENTER, KEY_ESC});
  RunPlatformMenu(0);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_EQ(+gXcSettings.xcStateFlags, 0u);
  EXPECT_FALSE(LeaveSetupRequested());
}

TEST_F(SetupTest, LocalUpdateModeChangeAsksToLeave) {
  gXcSettings.xcState = 1;
  gXcSettings.localUpdateMode = 1;
  Keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});             // FW Update Settings
  Keys({KEY_ENTER, KEY_DOWN, KEY_DOWN, KEY_ENTER});  // Password Protected
  Keys({KEY_ESC, KEY_ESC});
  RunPlatformMenu(0);
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("[*] Enabled"));
  EXPECT_EQ(+gXcSettings.localUpdateMode, 2u);
  EXPECT_EQ(gXcSettings.localUpdateFlags & 2, 2u);
  EXPECT_TRUE(LeaveSetupRequested());
}

TEST_F(SetupTest, LockedLocalUpdateIsNotOffered) {
  gXcSettings.xcState = 1;
  gXcSettings.localUpdateFlags = 1;
  Keys({KEY_ENTER, KEY_ESC, KEY_ESC});
  RunFwUpdateMenu();
  // screens[0] is the first screen the menu drew. Setting bit 0 of localUpdateFlags keeps the item
  // off it.
  EXPECT_EQ(source.screens[0].find("Local FW Update"), std::string::npos);
}

TEST_F(SetupTest, PrtcIsKeptInBcdWithItsMark) {
  // The first entry is rejected and Enter dismisses the notice. The second entry is stored in BCD,
  // so 2021 is kept as 0x2021 and 59 as 0x59, with bit 2 of prtcFlags marking the change.
  Enter("2003:12:31:23:59:59");
  Keys({KEY_ENTER});
  Enter("2021:01:04:23:59:59");
  RunSetPrtc();
  EXPECT_TRUE(AllKeysUsed());
  EXPECT_TRUE(Saw("Invalid PRTC Entered - Try Again"));
  const PrtcTime& t = gGeneralSettings.prtc;
  EXPECT_EQ(+t.year, 0x2021);
  EXPECT_EQ(+t.month, 0x01);
  EXPECT_EQ(+t.day, 0x04);
  EXPECT_EQ(+t.hour, 0x23);
  EXPECT_EQ(+t.minute, 0x59);
  EXPECT_EQ(+t.second, 0x59);
  EXPECT_EQ(gGeneralSettings.prtcFlags & 2, 2u);
}

TEST_F(SetupTest, PrtcEscChangesNothing) {
  Keys({KEY_ESC});
  RunSetPrtc();
  EXPECT_EQ(+gGeneralSettings.prtcFlags, 0u);
}

TEST_F(SetupTest, IdleTimeoutMarksOnlyAChange) {
  // "12a" is rejected. Accepting the old value 10 again leaves the flags at 0, and a second run
  // with 65535, the largest uint16_t, is stored and marked.
  gGeneralSettings.idleTimeout = 10;
  Enter("12a");
  Keys({KEY_ENTER});
  Keys({KEY_ENTER});  // the old value came back: unchanged
  RunIdleTimeout();
  EXPECT_TRUE(Saw("Invalid Timeout value or Out of range - Try Again"));
  EXPECT_EQ(+gGeneralSettings.idleTimeoutFlags, 0u);

  Enter("65535");
  RunIdleTimeout();
  EXPECT_EQ(+gGeneralSettings.idleTimeout, 65535u);
  EXPECT_EQ(gGeneralSettings.idleTimeoutFlags & 2, 2u);
}

}  // namespace
