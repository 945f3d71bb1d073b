// The boot flow on the whole simulated desktop: the processor brand, the
// coprocessor's start-up as the frame names it, and the duties that decide
// how a boot ends.
#include <gtest/gtest.h>

#include <cstring>

#include "kelvar/entry/boot_duties.h"
#include "tests/entry/boot_fixture.h"

namespace {

using sim::xcelon::Scenario;

struct BrandCase {
  const char* brand;
  uint32_t signature;
  uint32_t hostBridgeE4;
  uint8_t code;
};

class BootFlowTest : public testing_support::BootTest {};

class BrandTest : public testing_support::BootTest,
                  public ::testing::WithParamInterface<BrandCase> {};

TEST_P(BrandTest, ClassifiesByPatternAndSpecialModel) {
  const BrandCase& c = GetParam();
  description.hostBridgeE4 = c.hostBridgeE4;
  sim::PlaceBoard(board, description);
  char brand[48];
  std::memset(brand, ' ', sizeof brand);
  std::memcpy(brand, c.brand, std::strlen(c.brand));
  EXPECT_EQ(kelvar::ClassifyProcessor(brand, c.signature), c.code) << c.brand;
}

constexpr uint32_t kSpecial = 0x000206A7;  // family/model 0x206A, any stepping
constexpr uint32_t kFused = 1u << 23;
INSTANTIATE_TEST_SUITE_P(
    Brands, BrandTest,
    ::testing::Values(BrandCase{"Tarel(R) Brava(TM) CPU B940 @ 2.00GHz", 0x000306A9, 0, 1},
                      BrandCase{"Tarel(R) Brava(TM) CPU B940 @ 2.00GHz", kSpecial, 0, 5},
                      BrandCase{"Tarel(R) Velox(R) CPU V5-2500X @ 3.30GHz", kSpecial, 0, 2},
                      BrandCase{"Tarel(R) Velox(R) CPU V5-2500X @ 3.30GHz", kSpecial, kFused, 1},
                      // The top four bits of the signature are not part of the test.
                      BrandCase{"Tarel(R) Velox(R) CPU V5-2500 @ 3.30GHz", 0xF00206A0, 0, 5},
                      BrandCase{"Tarel(R) Quintar(R) CPU Q3 @ 2.40GHz", kSpecial, 0, 3},
                      BrandCase{"Tarel(R) Selvane(R) CPU S1", 0, 0, 4},
                      BrandCase{"Quintar and Selvane", 0, 0, 3}, BrandCase{"", 0, 0, 0},
                      BrandCase{"Tarel(R) Brava CPU", 0, 0, 0}));

TEST_F(BootFlowTest, PatternAtTheVeryEndOfTheBrandIsFound) {
  sim::PlaceBoard(board, description);
  char brand[48];
  std::memset(brand, ' ', sizeof brand);
  std::memcpy(brand + 48 - 7, "Selvane", 7);  // no terminator anywhere
  EXPECT_EQ(kelvar::ClassifyProcessor(brand, 0), 4);
}

TEST_F(BootFlowTest, HealthyDesktopCompletesTheInventoryAndContinues) {
  AddCorvex();
  EXPECT_EQ(Boot(), 0x00000001u);
  const std::string shown = AllScreens();
  for (const char* line : {"Tarel(R) XC Firmware version 7.0.0.1033", "Tarel(R) KTR enabled",
                           "Inventory Update", "ASF Table:", "Tarel(R) XC Configuration Complete"})
    EXPECT_NE(shown.find(line), std::string::npos) << line;
  EXPECT_EQ(app->State().fingerprints.size(), 4u);
}

TEST_F(BootFlowTest, MailboxAtTheFramesAddressIsUsedFromTheFrameOn) {
  // The Corvex sits at 0x00B8 and the frame says so.
  AddCorvex(sim::xcelon::DefaultScenario(), 0x00B8);
  sim::BootFrameSetup setup;
  setup.mailboxDevice = 0x00B8;
  EXPECT_EQ(Boot(setup), 0x00000001u);
}

TEST_F(BootFlowTest, FrameNamingAnAbsentFunctionIsRefusedWithoutTouchingFlash) {
  // The Corvex sits at 0x00B0, the frame names 0x00B8 where nothing answers.
  AddCorvex();
  sim::BootFrameSetup setup;
  setup.mailboxDevice = 0x00B8;
  EXPECT_EQ(Boot(setup) >> 16, 0x0302u) << "reported as disabled";
  EXPECT_EQ(board.memory.Read32(0xFFFFFFF0u + 4), 0u) << "no register write into the BIOS flash";
}

TEST_F(BootFlowTest, FunctionWhoseVendorReadsAllOnesIsRefusedByTheMailboxSetUp) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.vendorId = 0xFFFF;
  AddCorvex(s);
  EXPECT_EQ(Boot() >> 16, 0x0301u);
}

TEST_F(BootFlowTest, InitialisingThenRecoveryLeavesTheWaitAtOnce) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.state = 2;
  s.initialisingMs = 1200;
  AddCorvex(s);
  EXPECT_EQ(Boot() >> 16, 0x0303u);
  // Left at the first read after 1.2 s (not after the whole 10 s), then
  // the message's 4 s.
  EXPECT_LT(board.clock.Now(), 6 * sim::kSecond);
  EXPECT_NE(AllScreens().find("XC is in Recovery State..."), std::string::npos);
}

TEST_F(BootFlowTest, InitialisingThenRestrictedEndsWithoutError) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.state = 6;
  s.initialisingMs = 2000;
  AddCorvex(s);
  EXPECT_EQ(Boot(), 0x00000001u);
  EXPECT_LT(board.clock.Now(), 3 * sim::kSecond);
}

TEST_F(BootFlowTest, CapabilitiesReadAgainAfterTheKernelBecameReady) {
  // Capabilities read 0 until the kernel is ready: the comparison uses the
  // value read after the wait, so no processor-change dialog appears.
  Scenario s = sim::xcelon::DefaultScenario();
  s.kernelReadyMs = 300;
  s.rules[0].data = {0, 0, 0, 0};
  s.rules[0].changes = {{300, {0x8D, 0, 0, 0}}};
  AddCorvex(s);
  EXPECT_EQ(Boot(), 0x00000001u);
  EXPECT_EQ(AllScreens().find("CAUTION"), std::string::npos);
}

TEST_F(BootFlowTest, ProcessorChangeConfirmedResetsAndDeclinedHalts) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.capabilitiesAfterBrand = 0x0000008F;
  AddCorvex(s);
  Press(0x1559);  // Y
  EXPECT_EQ(Boot(), 0x00000004u);

  screens.clear();
  board.pci.Detach(0x00B0);
  AddCorvex(s);
  Press(0x314E);  // N
  EXPECT_THROW(Boot(), sim::MachineHalted);
  EXPECT_NE(AllScreens().find("Revert Back to the Old CPU."), std::string::npos);
}

TEST_F(BootFlowTest, NeverUnconfiguredCoprocessorKeepsAQuietBootQuiet) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x20].data = {0, 0, 0, 0};  // no inventory update to show either
  AddCorvex(s);
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x0008;
  setup.syncManageability = 0;
  setup.syncFeatureBits = 0;
  EXPECT_EQ(Boot(setup), 0x00000001u);
  EXPECT_EQ(board.video.ShownPage(), 0) << "never opened";
  EXPECT_TRUE(screens.empty());
}

TEST_F(BootFlowTest, UnconfigurationAskedAndAnswered) {
  struct Case {
    uint16_t options;
    uint16_t key;  // 0: none needed
    uint32_t status;
  };
  for (const Case& c : {Case{0x8000, 0x1559, 0x00000004}, Case{0x8000, 0x316E, 0x00000001},
                        Case{0x8040, 0, 0x00000004}}) {
    board.pci.Detach(0x00B0);
    auto xc = AddCorvex();
    if (c.key) Press(c.key);
    sim::BootFrameSetup setup;
    setup.bootOptions = c.options;
    EXPECT_EQ(Boot(setup), c.status) << std::hex << c.options << " " << c.key;
    EXPECT_EQ(xc->UnconfigureState() != 0, c.status == 4) << std::hex << c.options;
  }
}

TEST_F(BootFlowTest, ApplicationTooOldIsAFailureWithItsOwnMessage) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.application.versionMinor = 0;
  s.application.versionMajor = 0;
  AddCorvex(s);
  EXPECT_EQ(Boot() >> 16, 0x0201u);
  const std::string shown = AllScreens();
  EXPECT_NE(shown.find("Tarel Quorra host interface version mismatch"), std::string::npos);
  EXPECT_EQ(shown.find("Configuration Complete"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(BootFlowTest, QuietBootClosesTheConsoleTheConsentScreenOpened) {
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x3000A].data = {1, 0, 0, 0};
  // The kernel holds the board's fingerprints, so the post stage shows
  // nothing and the boot stays quiet after the consent.
  const uint32_t fingerprints[] = {0xB74558B8, 0x54788805, 0x41592642, 0xB331E5A0};
  for (uint32_t type = 1; type <= 4; ++type) {
    std::vector<uint8_t> rule(8, 0);
    for (int i = 0; i < 4; ++i)
      rule[4 + i] = static_cast<uint8_t>(fingerprints[type - 1] >> (8 * i));
    s.rules[0x30000 + type].data = rule;
  }
  s.application.consentPhases[1] = {2, 1000};  // the operator is done after 1 s
  AddCorvex(s);
  sim::BootFrameSetup setup;
  setup.bootOptions = 0x0008;
  EXPECT_EQ(Boot(setup), 0x00000001u);
  EXPECT_EQ(app->State().fingerprints.size(), 0u) << "no inventory update";
  EXPECT_EQ(kelvar::gConsole.shownPage, -1) << "the console the consent opened is closed";
}

}  // namespace

namespace {

// The sync at the end of the boot, read back from the SyncData block the
// platform firmware keeps: byte 10 takes rule 0x30000 bit 2 as its bit 0 and
// bit 0 as its bit 1, byte 14 its bit 4; the 32-bit word at offset 4 says
// whether anything changed; a change of byte 10 resets the coprocessor.
struct SyncCase {
  uint8_t rule30000;
  uint8_t byte10;
  uint8_t byte14;
  uint32_t changed;
  uint32_t status;
};

class SyncTest : public testing_support::BootTest,
                 public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncTest, WritesTheRuleBitsAndTheChangeMarkBack) {
  const SyncCase& c = GetParam();
  Scenario s = sim::xcelon::DefaultScenario();
  s.rules[0x30000].data = {c.rule30000, 0, 0, 0};
  AddCorvex(s);
  const sim::InventoryPlacement placed = sim::PlaceBoard(board, description);
  sim::BootFrameSetup setup;  // the block holds byte 8 = 1, byte 10 = 3, byte 13 = 1, byte 14 = 0
  setup.smbiosEntryAddress = placed.smbiosEntryPoint;
  setup.rsdtAddress = placed.rsdt;
  setup.fruListAddress = placed.fruList;
  setup.mediaListAddress = placed.mediaList;
  setup.inventoryPresence = placed.presence;
  const uint32_t frame = sim::PlaceBootFrame(board, setup);
  // A stale change mark from an earlier boot: the sync states it afresh.
  board.memory.Write32(sim::kSyncDataAddress + 4, 0x5A5A5A5A);
  EXPECT_EQ(BootMain(frame), c.status) << std::hex << int{c.rule30000};
  EXPECT_EQ(board.memory.Read8(sim::kSyncDataAddress + 8), 1);
  EXPECT_EQ(board.memory.Read8(sim::kSyncDataAddress + 10), c.byte10);
  EXPECT_EQ(board.memory.Read8(sim::kSyncDataAddress + 13), 1);
  EXPECT_EQ(board.memory.Read8(sim::kSyncDataAddress + 14), c.byte14);
  EXPECT_EQ(board.memory.Read32(sim::kSyncDataAddress + 4), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Rules, SyncTest,
                         ::testing::Values(SyncCase{0x05, 3, 0, 0, 0x00000001},   // as kept
                                           SyncCase{0x01, 2, 0, 1, 0x00000004},   // bit 0 only
                                           SyncCase{0x04, 1, 0, 1, 0x00000004},   // bit 2 only
                                           SyncCase{0x15, 3, 1, 1, 0x00000001}),  // byte 14 only
                         [](const auto& info) { return "Rule" + std::to_string(info.index); });

}  // namespace
