// The boot-time duties on the whole simulated desktop: the remote connection
// at boot, the user-consent screen, the unconfiguration monitor, the
// selection and the hot-key window, quiet mode, the fingerprint attribute and
// the processor-change boxes. Each check reads what the coprocessor was sent
// or what the screen holds (characters and colours), in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvar/state/frame.h"
#include "tests/entry/boot_fixture.h"

namespace {

using sim::xcelon::Scenario;

constexpr uint32_t kRemoteStatus = 0x04000046;
constexpr uint32_t kOpenRemote = 0x04000044;
constexpr uint32_t kCloseRemote = 0x04000045;
constexpr uint32_t kConsentDisplay = 0x04000070;
constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B;

class DutyTest : public testing_support::BootTest {
 protected:
  // A boot the firmware asks a remote connection for (KtrData byte 13),
  // with the time-out byte `timeOut` (KtrData byte 14).
  uint32_t RemoteBoot(uint8_t timeOut) {
    description.remoteRequested = 1;
    description.remoteArgument = timeOut;
    sim::BootFrameSetup setup;
    setup.bootOptions = kelvar::BO_FIRMWARE_REQUEST;
    setup.remoteRequested = 1;
    setup.remoteArgument = timeOut;
    return Boot(setup);
  }
  // Presses each key once, `afterMs` after the screen first showed its text,
  // in turn (as a user who reads before pressing; a keyboard flush right after
  // a prompt does not eat the answer).
  struct Answer {
    std::string text;
    uint16_t key;
    uint32_t afterMs = 100;
  };
  void PressInTurn(std::vector<Answer> answers) {
    OnKeyboard(
        [this, answers, next = size_t{0}, seen = sim::Nanos{0}](sim::Keyboard& keyboard) mutable {
          if (next >= answers.size() || !Shows(answers[next].text)) return;
          if (seen == 0) seen = board.clock.Now();
          if (board.clock.Now() - seen < answers[next].afterMs * sim::kMilli) return;
          keyboard.Push(answers[next++].key);
          seen = 0;
        });
  }
  void PressWhenShown(const std::string& text, uint16_t key, uint32_t afterMs = 100) {
    PressInTurn({{text, key, afterMs}});
  }
};

// The remote connection at boot, counted in status reads: one before the
// detection, one per detection poll, one after the open, one per second of
// the wait for the tunnel.
struct RemoteCase {
  const char* what;
  uint8_t timeOut;
  bool sorvani;
  uint32_t detectMs;  // the location reads 3 this long
  bool connects;
  uint32_t connectMs;
  size_t statusReads;
  const char* shown;
};

class RemoteTest : public DutyTest, public ::testing::WithParamInterface<RemoteCase> {};

TEST_P(RemoteTest, PollsAsLongAsItsBoundsSay) {
  const RemoteCase& c = GetParam();
  Scenario s = sim::xcelon::DefaultScenario();
  if (c.sorvani) s.rules[0x1D].data = {0x20, 0x40, 0, 0};
  s.application.detectMs = c.detectMs;
  s.application.connects = c.connects;
  s.application.connectMs = c.connectMs;
  AddCorvex(s);
  PressWhenShown("Press <ENTER> to keep the connection", kEnter);
  EXPECT_EQ(RemoteBoot(c.timeOut), 0x00000001u) << c.what;
  EXPECT_EQ(Requests(kRemoteStatus), c.statusReads) << c.what;
  EXPECT_NE(AllScreens().find(c.shown), std::string::npos) << c.what << "\n" << AllScreens();
}

INSTANTIATE_TEST_SUITE_P(
    Remote, RemoteTest,
    ::testing::Values(
        // Time-out byte 0 is 60 s: 60 polls after the open, then FAIL.
        RemoteCase{"default time-out", 0, false, 0, false, 0, 62, "Connection Status: FAIL"},
        RemoteCase{"5 s", 5, false, 0, false, 0, 7, "Connection Status: FAIL"},
        // 0xFF never gives up: the tunnel comes after 100 s.
        RemoteCase{"no limit", 0xFF, false, 0, true, 100000, 102, "Connection Status: PASS"},
        // Still detecting after the 80th poll: the boot goes on without the tunnel.
        RemoteCase{"detection never ends", 5, false, 1000000, true, 0, 81,
                   "Network configuration detection failed"},
        RemoteCase{"detection ends after 2 s", 5, false, 2000, true, 60000, 1 + 4 + 1 + 5,
                   "is detecting network configuration"},
        // Sorvani does not detect: straight to the open.
        RemoteCase{"Sorvani", 5, true, 1000000, false, 0, 7, "Connection Status: FAIL"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(DutyTest, SorvaniShowsNoDetectionLine) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x1D].data = {0x20, 0x40, 0, 0};
  s.application.detectMs = 1000000;
  s.application.connects = false;
  AddCorvex(s);
  RemoteBoot(2);
  EXPECT_EQ(AllScreens().find("detecting network configuration"), std::string::npos);
}

TEST_F(DutyTest, AKeyAbortsTheWaitForTheTunnel) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.application.connects = false;
  AddCorvex(s);
  PressWhenShown("Press any key to abort", 0x1E61, 3000);  // 'a' after 3 s
  board.clock.SetLimit(120 * sim::kSecond);                // without the abort it never ends
  EXPECT_EQ(RemoteBoot(0xFF), 0x00000001u);
  // 2 status reads before the wait, then one a second until the key.
  EXPECT_GE(Requests(kRemoteStatus), 4u);
  EXPECT_LE(Requests(kRemoteStatus), 6u);
  EXPECT_EQ(AllScreens().find("Connection Status"), std::string::npos);
}

TEST_F(DutyTest, EscAfterPassClosesTheTunnelAndEnterKeepsIt) {
  for (uint16_t key : {kEsc, kEnter}) {
    board.pci.Detach(0x00B0);
    AddCorvex();
    // Other keys are ignored first.
    OnKeyboard([this, key, step = 0](sim::Keyboard& keyboard) mutable {
      if (!Shows("Press <ESCAPE> to close the connection") || !keyboard.Empty() || step > 1) return;
      keyboard.Push(step++ == 0 ? 0x1E61 : key);
    });
    EXPECT_EQ(RemoteBoot(0), 0x00000001u);
    EXPECT_EQ(Requests(kOpenRemote), 1u);
    EXPECT_EQ(Requests(kCloseRemote), key == kEsc ? 1u : 0u) << std::hex << key;
  }
}

TEST_F(DutyTest, HostNameIsShownCutTo60Characters) {
  Scenario s = sim::xcelon::DefaultScenario();
  std::string name;
  for (int i = 0; i < 70; ++i)
    name += static_cast<char>('a' + i % 26);
  s.application.mspHostName = name;
  AddCorvex(s);
  PressWhenShown("Press <ENTER> to keep the connection", kEnter);
  RemoteBoot(0);
  EXPECT_NE(AllScreens().find("Connecting to " + name.substr(0, 60) + "..."), std::string::npos)
      << AllScreens();
}

// The consent screen: the first drawing highlights the code in light blue
// on black (0x09), everything else white on black (0x0F); a redraw (kind 1)
// highlights nothing; Esc in phase 2 ends the wait for the coprocessor.
TEST_F(DutyTest, ConsentScreenColoursKindsAndEscInPhaseTwo) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x3000A].data = {1, 0, 0, 0};
  s.application.consentPhases = {{{1, 0}, {1, 2000}, {0, 0}}};  // phase 2 never ends by itself
  AddCorvex(s);
  std::vector<uint8_t> first, redraw;
  auto attributes = [this] {
    std::vector<uint8_t> a;
    const sim::TextPage& page = board.video.Page(board.video.ShownPage());
    for (int column = 30; column < 48; ++column)
      a.push_back(page.At(12, column).attr);
    a.push_back(page.At(10, 40).attr);
    return a;
  };
  OnKeyboard([&](sim::Keyboard& keyboard) {
    if (!Shows("314159")) return;
    if (first.empty() && Requests(kConsentDisplay) == 1) first = attributes();
    if (redraw.empty() && Requests(kConsentDisplay) == 2) {
      redraw = attributes();
      keyboard.Push(kEsc);
    }
  });
  board.clock.SetLimit(120 * sim::kSecond);
  EXPECT_EQ(Boot(), 0x00000001u);
  std::vector<uint8_t> want(18, 0x0F);
  for (int column = 36; column < 42; ++column)
    want[column - 30] = 0x09;
  want.push_back(0x0F);
  EXPECT_EQ(first, want);
  EXPECT_EQ(redraw, std::vector<uint8_t>(19, 0x0F));
  // The kinds on the wire: 0 for the first drawing, 1 for the redraw.
  std::vector<uint32_t> kinds;
  for (const auto& r : app->Requests())
    if (r.size() >= 16 && r[4] == 0x70 && r[5] == 0 && r[6] == 0 && r[7] == 4)
      kinds.push_back(r[12]);
  EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 1}));
}

TEST_F(DutyTest, ConsentWithoutAFirstActionSaysItTimedOut) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x3000A].data = {1, 0, 0, 0};
  s.application.consentPhases = {{{0, 0}, {0, 0}, {0, 0}}};
  AddCorvex(s);
  EXPECT_EQ(Boot(), 0x00000001u);
  const std::string shown = AllScreens();
  EXPECT_NE(shown.find("Timed out waiting for the user consent action."), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Error retrieving user consent action."), std::string::npos);
}

// An unconfiguration under way at boot: 60 reads 1000 ms apart, then the
// reset. One that finishes at 59.5 s is seen; one at 60.5 s is not.
TEST_F(DutyTest, UnconfigurationMonitorReadsSixtyTimesASecondApart) {
  for (uint32_t runningMs : {59500u, 60500u}) {
    board.pci.Detach(0x00B0);
    screens.clear();
    Scenario s = sim::xcelon::DefaultScenario();
    s.unconfigureState = 1;
    s.unconfigureMs = runningMs;
    AddCorvex(s);
    EXPECT_EQ(Boot(), 0x00000004u) << runningMs << ": the reset follows in either case";
    const std::string shown = AllScreens();
    const bool success = runningMs < 60000;
    EXPECT_EQ(shown.find("unconfiguration success") != std::string::npos, success) << runningMs;
    EXPECT_EQ(shown.find("unconfiguration failed") != std::string::npos, !success) << runningMs;
  }
}

TEST_F(DutyTest, TwoAtTheSelectionStartsTheRemoteConnectionNotTheSetup) {
  AddCorvex();
  PressInTurn({{"Press <CTRL-P>", 0x1910},
               {"Press 2 to initiate a remote connection", 0x0332},
               {"Press <ENTER> to keep the connection", kEnter}});
  sim::BootFrameSetup setup;
  setup.bootOptions = kelvar::BO_OFFER_CHOICE;
  EXPECT_EQ(Boot(setup), 0x00000001u);
  EXPECT_EQ(Requests(kOpenRemote), 1u);
  EXPECT_EQ(Requests(0x0400006A), 0u) << "no setup, so no boot prompt notification";
}

TEST_F(DutyTest, EscEndsTheHotKeyWindowAtOnce) {
  // The same boot twice, the first with Esc 100 ms into the window: the
  // window's 2650 polls end there, so that boot is some 2.5 s shorter.
  sim::Nanos took[2];
  for (int run = 0; run < 2; ++run) {
    board.pci.Detach(0x00B0);
    AddCorvex();
    if (run == 0)
      PressWhenShown("Press <CTRL-P>", kEsc, 100);
    else
      OnKeyboard(nullptr);
    const sim::Nanos start = board.clock.Now();
    EXPECT_EQ(Boot(), 0x00000001u);
    took[run] = board.clock.Now() - start;
  }
  EXPECT_GT(took[1] - took[0], 2500 * sim::kMilli);
  EXPECT_LT(took[1] - took[0], 3000 * sim::kMilli);
}

// Quiet mode yields to the OEM debug option and to a remote request in
// KtrData byte 13: either shows the banner.
TEST_F(DutyTest, QuietModeYieldsToOemDebugAndARemoteRequest) {
  struct Case {
    uint16_t options;
    uint8_t remote;
  };
  for (const Case& c : {Case{kelvar::BO_QUIET, 0}, Case{kelvar::BO_QUIET | kelvar::BO_OEM_DEBUG, 0},
                        Case{kelvar::BO_QUIET, 1}}) {
    board.pci.Detach(0x00B0);
    screens.clear();
    Scenario s = sim::xcelon::DefaultScenario();
    s.rules[0x20].data = {0, 0, 0, 0};  // no inventory update to show
    AddCorvex(s);
    sim::BootFrameSetup setup;
    setup.syncManageability = 0;
    setup.syncFeatureBits = 0;
    setup.bootOptions = c.options;
    setup.remoteRequested = c.remote;
    setup.remoteArgument = 1;
    description.remoteRequested = c.remote;
    description.remoteArgument = 1;
    OnKeyboard([](sim::Keyboard& keyboard) {
      if (keyboard.Empty()) keyboard.Push(0x1C0D);  // the diagnostic screen's key
    });
    bool banner = false;
    board.video.onChange = [&] { banner = banner || Shows("Tarel(R) Xcelon BIOS Extension"); };
    Boot(setup);
    board.video.onChange = nullptr;
    const bool quiet = c.options == kelvar::BO_QUIET && c.remote == 0;
    EXPECT_EQ(banner, !quiet) << std::hex << c.options << " remote " << int{c.remote};
  }
}

// Without bit 4 of rule 0x30002's attribute the coprocessor keeps no
// fingerprints: the check-only pass is skipped and the tables are sent even
// though the kernel's rules hold the right fingerprints.
TEST_F(DutyTest, FingerprintAttributeBitDecidesTheCheckOnlyPass) {
  const uint32_t fingerprints[] = {0xB74558B8, 0x54788805, 0x41592642, 0xB331E5A0};
  for (uint8_t attribute : {0x10, 0x00}) {
    board.pci.Detach(0x00B0);
    Scenario s = sim::xcelon::DefaultScenario();
    for (uint32_t type = 1; type <= 4; ++type) {
      std::vector<uint8_t> rule(8, 0);
      for (int i = 0; i < 4; ++i)
        rule[4 + i] = static_cast<uint8_t>(fingerprints[type - 1] >> (8 * i));
      s.rules[0x30000 + type].data = rule;
    }
    s.rules[0x30002].attribute = attribute;
    AddCorvex(s);
    EXPECT_EQ(Boot(), 0x00000001u);
    EXPECT_EQ(app->State().fingerprints.size(), attribute ? 0u : 4u) << int{attribute};
  }
}

// The processor-change boxes: the question 60 x 7 at column 10, row 8; after
// N the final box 65 x 5 at the same place.
TEST_F(DutyTest, ProcessorChangeFinalBoxIs65By5) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.capabilitiesAfterBrand = 0x0000008F;
  AddCorvex(s);
  Press(0x314E);  // N
  EXPECT_THROW(Boot(), sim::MachineHalted);
  const int page = board.video.ShownPage();
  // The box's frame: top-left corner at (8, 10), the right edge at column 74,
  // the bottom at row 12; nothing of it beyond.
  const sim::TextPage& p = board.video.Page(page);
  EXPECT_NE(p.At(8, 10).ch, ' ');
  EXPECT_NE(p.At(8, 74).ch, ' ');
  EXPECT_NE(p.At(12, 74).ch, ' ');
  EXPECT_EQ(p.At(8, 75).ch, ' ');
  EXPECT_EQ(p.At(13, 40).ch, ' ');
  EXPECT_NE(Row(page, 10).find("Please Shut Down the System and Revert Back to the Old CPU."),
            std::string::npos);
}

TEST_F(DutyTest, ProcessorChangeFeatureThatNeverReadiesStillReachesTheBoxWithinSeconds) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.capabilitiesAfterBrand = 0x0000008F;
  s.rules[0x20].data = {0x44, 0, 0, 0};  // feature 0x40 enabled...
  s.rules[0x27].data = {0x04, 0, 0, 0};  // ...and never ready
  AddCorvex(s);
  Press(0x314E);
  EXPECT_THROW(Boot(), sim::MachineHalted);
  EXPECT_NE(AllScreens().find("Revert Back to the Old CPU."), std::string::npos);
  EXPECT_LT(board.clock.Now(), 20 * sim::kSecond);
  EXPECT_GT(board.clock.Now(), 10 * sim::kSecond) << "the feature is given its 10 s";
}

}  // namespace
