// The start of the boot flow: frame checks, banner, the mailbox device's
// firmware status and the final step, run in process against the board.
#include <gtest/gtest.h>

#include "kelvar/state/boot_state.h"
#include "tests/entry/boot_fixture.h"

namespace {

class BootStartTest : public testing_support::BootTest {
 protected:
  // A healthy simulated coprocessor at the default address (normal state,
  // kernel ready); `resetRequested` sets bit 3 of its byte 0x48.
  std::shared_ptr<sim::xcelon::Xcelon> AddCorvex(bool resetRequested = false,
                                                 bool manageability = true) {
    sim::xcelon::Scenario scenario = sim::xcelon::DefaultScenario();
    scenario.platformResetRequested = resetRequested;
    if (!manageability) scenario.rules[0x20].data = {0, 0, 0, 0};
    return BootTest::AddCorvex(scenario);
  }
  std::vector<std::string>& screens_ = screens;
  // The last screen a mode set cleared that showed anything: a console
  // closed with VBE (as desktop VGA BIOSes have it) ends with a second,
  // blank mode set that restores the VBE mode.
  std::string LastShown() const {
    for (auto it = screens_.rbegin(); it != screens_.rend(); ++it)
      if (it->find_first_not_of(" \n") != std::string::npos) return *it;
    return "";
  }
};

TEST_F(BootStartTest, FrameAddressZeroReturnsErrorThreeAndTouchesNothing) {
  AddCorvex();
  EXPECT_EQ(BootMain(0), 0x00030001u);
  EXPECT_TRUE(board.postCodes->Log().empty());
  EXPECT_EQ(board.video.Mode(), 3);  // never opened: no mode set
  EXPECT_TRUE(screens_.empty());
}

struct SignatureCase {
  uint16_t options;
  bool corvex;
  uint32_t status;
};

class BadSignatureTest : public BootStartTest,
                         public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(BadSignatureTest, EndsWithErrorFourWhateverTheDevice) {
  const SignatureCase& c = GetParam();
  if (c.corvex) AddCorvex();
  sim::BootFrameSetup setup;
  setup.signature = 0x6F00;
  setup.bootOptions = c.options;
  EXPECT_EQ(Boot(setup), c.status);
  EXPECT_TRUE(screens_.empty()) << "nothing is shown for a bad frame";
}

INSTANTIATE_TEST_SUITE_P(Frames, BadSignatureTest,
                         ::testing::Values(SignatureCase{0, true, 0x00040001},
                                           SignatureCase{0, false, 0x00040001},
                                           SignatureCase{0x20, true, 0x00040021},
                                           SignatureCase{0x20, false, 0x00040021}));

TEST_F(BootStartTest, BadSignatureUnderOemDebugReportsItsCheckpoint) {
  sim::BootFrameSetup setup;
  setup.signature = 0x6F00;
  setup.bootOptions = 0x4000;
  Press(0x011B);  // the diagnostic screen of the error waits for a key
  Boot(setup);
  std::vector<uint16_t> codes;
  for (const sim::PostCode& c : board.postCodes->Log())
    if (c.word) codes.push_back(c.value);
  // The sync is still attempted (its XC state query reports 0x1E06); the
  // error then opens the diagnostic screen, whose capability query
  // (0x1009) fails without a mailbox, and the console is closed again.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x1001, 0x1002, 0x1E01, 0x1012, 0x1E06, 0x1013, 0x7001,
                                          0x7005, 0x1009, 0x7002, 0x7005, 0x0000}));
}

TEST_F(BootStartTest, AbsentMailboxShowsDisabledForFourSeconds) {
  const uint32_t status = Boot({});
  EXPECT_EQ(status, 0x03020001u);
  // The opening mode set, the closing clear, and the VBE mode restored.
  ASSERT_EQ(screens_.size(), 3u);
  const std::string& shown = screens_[1];
  EXPECT_NE(shown.find("Tarel(R) Xcelon BIOS Extension v7.0.0.0033"), std::string::npos);
  EXPECT_NE(shown.find("Corvex is disabled..."), std::string::npos);
  EXPECT_GE(board.clock.Now(), 4 * sim::kSecond);
  EXPECT_LT(board.clock.Now(), 4 * sim::kSecond + 10 * sim::kMilli);
}

TEST_F(BootStartTest, AbsentMailboxNeverRequestsAPlatformReset) {
  // All ones would show bit 3 of register 0x48 on every boot: a reboot loop.
  const uint32_t status = Boot({});
  EXPECT_EQ(status & 0xFFFF, 1u);
}

TEST_F(BootStartTest, PresentDeviceAskingForResetGivesContinueStateFour) {
  AddCorvex(true);
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x20;
  EXPECT_EQ(Boot(setup), 0x00000024u);
  EXPECT_NE(LastShown().find("Tarel(R) XC system reboot"), std::string::npos);
}

TEST_F(BootStartTest, QuietBootAskedForResetWritesOnNoPage) {
  // The console was never opened: the reboot line has no page to go on.
  // (Without manageability there is no inventory update to show.)
  AddCorvex(true, false);
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x0008;
  int videoCalls = 0;
  board.video.onChange = [&videoCalls] { ++videoCalls; };
  setup.syncManageability = 0;
  setup.syncFeatureBits = 0;
  EXPECT_EQ(Boot(setup), 0x00000004u);
  EXPECT_EQ(videoCalls, 0);
  for (int page = 0; page < sim::kPages; ++page)
    EXPECT_TRUE(board.video.Page(page).Blank()) << page;
}

TEST_F(BootStartTest, HealthyDeviceEndsQuietlyWithContinue) {
  AddCorvex();
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x20;
  EXPECT_EQ(Boot(setup), 0x00000021u);
}

TEST_F(BootStartTest, QuietBootShowsNothingUntilAnErrorOpensTheConsoleWithTheBanner) {
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x0008;  // quiet; no device: an error must still be seen
  EXPECT_EQ(Boot(setup), 0x03020001u);
  const std::string shown = LastShown();
  EXPECT_EQ(shown.find("Tarel(R) Xcelon BIOS Extension"), 0u);
  EXPECT_NE(shown.find("Corvex is disabled..."), std::string::npos);
}

TEST_F(BootStartTest, OemDebugWithASerialPortAnnouncesAndSendsCodes) {
  auto uart = board.AddUart(0x3F8);
  AddCorvex();
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x4000;
  setup.statusCodePort = 0x3F8;
  Boot(setup);
  EXPECT_EQ(uart->Sent().rfind("Kelvar Status Code Available.\r\n1001\r\n1002\r\n", 0), 0u);
  EXPECT_NE(uart->Sent().find("1013\r\n"), std::string::npos);
  // No final code 0 when the codes go to a serial port.
  EXPECT_EQ(uart->Sent().find("\r\n0\r\n"), std::string::npos);
  for (const sim::PostCode& c : board.postCodes->Log())
    EXPECT_EQ(c.port, 0x84) << "a checkpoint went to port " << c.port << ": " << c.value;
}

}  // namespace
