// os_chooser in the simulated UEFI: the ROM policy, the identification string,
// and the choice screen driven by keys in virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>

#include "drivers/os_chooser/chooser.h"
#include "drivers/os_chooser/chooser_guids.h"
#include "drivers/os_chooser/jpeg_decoder.h"
#include "drivers/os_chooser/os_chooser.h"
#include "drivers/uefi/guids.h"
#include "sim/board/errors.h"
#include "sim/uefi/environment.h"
#include "test_support.h"

namespace {

using drivers_test::ReadData;
using sim::efi::Environment;
using sim::efi::KeyPress;

constexpr sim::Nanos kGap = 300 * sim::kMilli;
KeyPress Scan(uint16_t scan, sim::Nanos delay = kGap) {
  return {delay, {scan, 0}};
}
KeyPress Char(char16_t c, sim::Nanos delay = kGap) {
  return {delay, {0, c}};
}
// kEnter is the character 0x0D with scan code 0, and each of these keys arrives kGap after the
// previous event.
const KeyPress kUp = Scan(uefi::kScanUp), kDown = Scan(uefi::kScanDown),
               kEscape = Scan(uefi::kScanEscape), kEnter = Char(0x0D);

// Every byte is 0x11 except the switch byte; when size is not above kSetupChooserByte the switch
// byte is left out altogether.
std::vector<uint8_t> SetupWith(uint8_t chooserByte, size_t size = 0x100) {
  std::vector<uint8_t> setup(size, 0x11);
  if (size > os_chooser::kSetupChooserByte) setup[os_chooser::kSetupChooserByte] = chooserByte;
  return setup;
}

// The buffer is sizeByte x 512 bytes, zero apart from this 8-byte header.
// RomCheckRefusesOnlyTheParticularRom shows that changing the size byte or byte 7 turns a refusal
// into success.
std::vector<uint8_t> RomImage(uint8_t sizeByte) {
  std::vector<uint8_t> rom(sizeByte * 512, 0);
  const uint8_t head[8] = {0x55, 0xAA, sizeByte, 0xEB, 0x6F, 0x59, 0x20, 0x39};
  std::copy(head, head + 8, rom.begin());
  return rom;
}

// A decoded picture, to compare the screen with.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The scan is decoded into a padded buffer, and only the first `width` pixels of each of the
// `height` rows are copied out, so the result compares directly with screen rows.
Picture DecodePicture(const std::string& name) {
  static os_chooser::JpegDecoder dec;
  auto file = ReadData(name);
  Picture p;
  EXPECT_EQ(os_chooser::JpegReadHeader(&dec, file.data(), file.size()), uefi::kSuccess);
  uint64_t pw = os_chooser::JpegPaddedWidth(dec), ph = os_chooser::JpegPaddedHeight(dec);
  std::vector<uint32_t> padded(pw * ph, 0);
  os_chooser::JpegDecodeScan(&dec, file.data(), file.size(),
                             reinterpret_cast<uefi::BltPixel*>(padded.data()), pw, ph);
  p.width = dec.width;
  p.height = dec.height;
  for (uint32_t y = 0; y < p.height; ++y)
    p.pixels.insert(p.pixels.end(), padded.begin() + y * pw, padded.begin() + y * pw + p.width);
  return p;
}

class OsChooser : public testing::Test {
 protected:
  void SetUp() override {
    // The driver keeps its state in these globals, so each test resets them to start from a fresh
    // load.
    os_chooser::gGlobals = {};
    os_chooser::gSurfaceProtocols = {};
  }
  void TearDown() override {
    // A test that reset env, such as a halted run, skips the leak and violation checks.
    if (!env) return;
    EXPECT_EQ(env->LiveAllocations(), 0u) << testing::PrintToString(env->LeakReport());
    EXPECT_TRUE(env->PoolViolations().empty()) << testing::PrintToString(env->PoolViolations());
    EXPECT_TRUE(env->TplViolations().empty()) << testing::PrintToString(env->TplViolations());
  }

  void Start(std::optional<std::vector<uint8_t>> setup = SetupWith(1), bool pictures = true,
             const sim::efi::Options& options = {}) {
    env = std::make_unique<Environment>(options);
    if (pictures) {
      env->AddFirmwareVolume({{os_chooser::kPictureBackground, ReadData("background.jpg")},
                              {os_chooser::kPictureOption0, ReadData("option0.jpg")},
                              {os_chooser::kPictureOption1, ReadData("option1.jpg")},
                              {os_chooser::kPictureOption2, ReadData("option2.jpg")}});
    }
    // With setup as nullopt no Setup variable exists; otherwise it is stored with attributes 7.
    if (setup) env->PutVariable(u"Setup", os_chooser::kSetupVariableGuid, 7, *setup);
    // Each presented frame is copied, so frames.back() is the screen as the choice left it.
    env->onFrame = [this](int) { frames.push_back(env->FrameBuffer()); };
    ASSERT_EQ(os_chooser::DriverEntry(env->ImageHandle(), env->SystemTable()), uefi::kSuccess);
  }

  // The platform announces its boot screen with `keys` on their way.
  void BootScreen(const std::vector<KeyPress>& keys) {
    // Keys are queued and the clock is read before the install, because installing the protocol
    // runs the whole choice; Elapsed() afterwards is the time the choice took in virtual time.
    env->QueueKeys(keys);
    startedAt = env->Clock().Now();
    env->Install(os_chooser::kBootScreenProtocolGuid, &bootScreen);
  }

  uefi::Status CheckRom(const std::vector<uint8_t>& rom) {
    auto* policy = static_cast<os_chooser::OptionRomPolicyProtocol*>(
        env->Find(os_chooser::kOptionRomPolicyProtocolGuid));
    void* image = const_cast<uint8_t*>(rom.data());
    // The ROM's address is passed through a pointer to it; the first two arguments are unused in
    // these calls.
    return policy->CheckRom(nullptr, nullptr, &image);
  }

  std::optional<uint32_t> BootFlow() {
    auto v = env->ReadVariable(u"BootFlow", os_chooser::kBootFlowVariableGuid);
    if (!v) return std::nullopt;
    // The selection must be written with boot-service access only and as exactly four bytes, which
    // are read as a native-order uint32.
    EXPECT_EQ(v->attributes, uefi::kVariableBootServiceAccess);
    EXPECT_EQ(v->data.size(), 4u);
    uint32_t value = 0;
    std::memcpy(&value, v->data.data(), 4);
    return value;
  }

  sim::Nanos Elapsed() { return env->Clock().Now() - startedAt; }

  std::unique_ptr<Environment> env;
  std::vector<std::vector<uint32_t>> frames;
  sim::Nanos startedAt = 0;
  // Only its address matters: it is installed as the boot screen interface.
  int bootScreen = 0;
};

// Ways the choice ends: the selection shows as "BootFlow" (2), the ROM
// allowed (1), or neither (0).
struct Ending {
  const char* name;
  std::vector<KeyPress> keys;
  // 2 shows as BootFlow = 4, 1 makes CheckRom of a 0x13 ROM succeed, and 0 leaves BootFlow absent
  // with the ROM refused.
  int selection;
  sim::Nanos atLeast, below;  // when the choice ended, after the boot screen appeared
};

class ChoiceEndings : public OsChooser, public testing::WithParamInterface<Ending> {};

TEST_P(ChoiceEndings, ApplyTheSelection) {
  const Ending& c = GetParam();
  Start();
  BootScreen(c.keys);
  EXPECT_GE(Elapsed(), c.atLeast);
  EXPECT_LT(Elapsed(), c.below);
  EXPECT_EQ(BootFlow(), c.selection == 2 ? std::optional<uint32_t>(4) : std::nullopt);
  EXPECT_EQ(CheckRom(RomImage(0x13)), c.selection == 1 ? uefi::kSuccess : uefi::kAborted);
  // Every queued key must have been consumed by the time the choice ends.
  EXPECT_EQ(env->KeysLeft(), 0u);
  // The screen is left black.
  ASSERT_FALSE(frames.empty());
  for (uint32_t p : frames.back())
    ASSERT_EQ(p, os_chooser::kBlack);
}

const sim::Nanos kS = sim::kSecond;
// Each key waits kGap, so DownEnter ends near 600 ms and DownDownEnter near 900 ms. With no key,
// ten one-second ticks end it at 10 s. In MovingStopsTheCountdown, Enter comes 30 s after Down,
// i.e. at 30.3 s, and is still taken, giving selection 1. Keys with zero delay end the choice
// within 10 ms.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChoiceEndings,
    testing::Values(
        Ending{"NoKeyTimesOut", {}, 0, 10 * kS, 10 * kS + 5 * sim::kMilli},
        Ending{"DownDownEnter", {kDown, kDown, kEnter}, 2, 900 * sim::kMilli, 1 * kS},
        Ending{"DownEnter", {kDown, kEnter}, 1, 600 * sim::kMilli, 1 * kS},
        Ending{"EscapeAfterMoving", {kDown, kDown, kEscape}, 0, 0, 1 * kS},
        Ending{"TabAfterMoving", {kDown, Char(9)}, 0, 0, 1 * kS},
        Ending{"F11AfterMoving", {kDown, Scan(uefi::kScanF11)}, 0, 0, 1 * kS},
        Ending{"DotAtOnce", {Char('.', 0)}, 2, 0, 10 * sim::kMilli},
        Ending{"DeleteAtOnce", {Scan(uefi::kScanDelete, 0)}, 2, 0, 10 * sim::kMilli},
        Ending{"DownAtTheEndStaysAtTwo", {kDown, kDown, kDown, kDown, kEnter}, 2, 0, 2 * kS},
        Ending{"UpAtTheTopStaysAtZero", {kUp, kEnter}, 0, 0, 1 * kS},
        // Moving stops the countdown: only Enter ends the choice.
        Ending{"MovingStopsTheCountdown", {kDown, Char(0x0D, 30 * kS)}, 1, 30 * kS, 31 * kS},
        // Other keys leave the countdown running.
        Ending{"OtherKeysIgnored",
               {Char('x'), Scan(uefi::kScanLeft)},
               0,
               10 * kS,
               10 * kS + 5 * sim::kMilli}),
    [](const testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

TEST_F(OsChooser, CountdownTicksEverySecondFromNineToZero) {
  Start();
  BootScreen({});
  std::vector<std::u16string> numbers;
  // Every write lands on the second-to-last text row in attribute 0x0F; the label sits 30 columns
  // from the right edge and each digit 3 columns from it.
  const int32_t cols = env->TextColumns(), rows = env->TextRows();
  for (const sim::efi::TextWrite& w : env->TextLog()) {
    EXPECT_EQ(w.row, rows - 2);
    EXPECT_EQ(w.attribute, 0x0F);
    if (w.column == cols - 30) {
      EXPECT_EQ(w.text, u"Enter Operating System in: ");
    } else {
      EXPECT_EQ(w.column, cols - 3);
      numbers.push_back(w.text);
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::u16string>{u"9", u"8", u"7", u"6", u"5", u"4", u"3", u"2",
                                                  u"1", u"0"}));
}

// The panel is centred on the screen, and its first 74 rows match the background. Below them sits
// the picture of the current selection: option 0 in the first frame and option 1 after Down.
TEST_F(OsChooser, DrawsTheMarkedOptionBelowTheCentredPanel) {
  Start();
  BootScreen({kDown, kEnter});
  // Frames: the first drawing, the one after Down, the black screen.
  ASSERT_EQ(frames.size(), 3u);
  Picture background = DecodePicture("background.jpg");
  const uint32_t w = env->ScreenWidth(), h = env->ScreenHeight();
  const uint32_t x0 = (w - background.width) / 2, y0 = (h - background.height) / 2;
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    Picture marked = DecodePicture(f == 0 ? "option0.jpg" : "option1.jpg");
    const auto& screen = frames[f];
    auto at = [&](uint32_t x, uint32_t y) { return screen[y * w + x]; };
    // Outside the panel: black.
    EXPECT_EQ(at(0, 0), os_chooser::kBlack);
    // x0 - 1 is unsigned, so this assumes the panel is narrower than the screen.
    EXPECT_EQ(at(x0 - 1, y0), os_chooser::kBlack);
    // The panel's top rows, then the option picture from 74 pixels down.
    for (uint32_t y = 0; y < 74; ++y)
      for (uint32_t x = 0; x < background.width; ++x)
        ASSERT_EQ(at(x0 + x, y0 + y), background.pixels[y * background.width + x]) << x << "," << y;
    for (uint32_t y = 0; y < marked.height; ++y)
      for (uint32_t x = 0; x < marked.width; ++x)
        ASSERT_EQ(at(x0 + x, y0 + 74 + y), marked.pixels[y * marked.width + x]) << x << "," << y;
  }
}

TEST_F(OsChooser, RunsWithoutPictures) {
  // Without pictures Down and Enter still select 1, and the frame drawn after Down is entirely
  // black.
  Start(SetupWith(1), /*pictures=*/false);
  BootScreen({kDown, kEnter});
  EXPECT_EQ(CheckRom(RomImage(0x13)), uefi::kSuccess);
  ASSERT_EQ(frames.size(), 3u);
  for (uint32_t p : frames[1])
    ASSERT_EQ(p, os_chooser::kBlack);
}

TEST_F(OsChooser, WaitsAtApplicationLevelAndReturnsAtCallback) {
  Start();
  BootScreen({Char('.', 0)});
  // Violations are checked in TearDown; the level is back where it started.
  EXPECT_EQ(env->CurrentTpl(), uefi::kTplApplication);
  // The notification event was closed: a second boot screen does nothing.
  size_t before = frames.size();
  int another = 0;
  // A second install of the boot screen protocol draws nothing, so the frame count stays the same.
  env->Install(os_chooser::kBootScreenProtocolGuid, &another);
  EXPECT_EQ(frames.size(), before);
  const auto& codes = env->Ports().checkpoints->Codes();
  ASSERT_GE(codes.size(), 3u);
  // The step's checkpoint codes begin and end with kCheckpointChooser.
  EXPECT_EQ(codes.front(), os_chooser::kCheckpointChooser);
  EXPECT_EQ(codes.back(), os_chooser::kCheckpointChooser);
}

// Port 0x80 during the step: 0xEE, the loop counter after every wait (it
// counts the waits that did not end the choice), 0xEE.
struct CheckpointCase {
  const char* name;
  std::vector<KeyPress> keys;
  std::vector<uint8_t> codes;
};

class ChoiceCheckpoints : public OsChooser, public testing::WithParamInterface<CheckpointCase> {};

TEST_P(ChoiceCheckpoints, CountTheWaits) {
  Start();
  BootScreen(GetParam().keys);
  EXPECT_EQ(env->Ports().checkpoints->Codes(), GetParam().codes);
}

// One code is written per wait, and it equals the number of earlier waits that did not end the
// choice. In TickThenEnter, Enter arrives at 1.5 s: the first wait ends with the one-second tick
// and writes 0, and the wait that receives Enter writes 1. In TenTicks the tenth tick ends the
// choice after codes 0 to 9.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChoiceCheckpoints,
    testing::Values(CheckpointCase{"TenTicks", {}, {0xEE, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE}},
                    CheckpointCase{"DownDownEnter", {kDown, kDown, kEnter}, {0xEE, 0, 1, 2, 0xEE}},
                    CheckpointCase{"DotAtOnce", {Char('.', 0)}, {0xEE, 0, 0xEE}},
                    CheckpointCase{"IgnoredKeyCounts", {Char('x'), kEnter}, {0xEE, 0, 1, 0xEE}},
                    CheckpointCase{
                        "TickThenEnter", {Char(0x0D, 1500 * sim::kMilli)}, {0xEE, 0, 1, 0xEE}}),
    [](const testing::TestParamInfo<CheckpointCase>& i) { return std::string(i.param.name); });

// The pictures load in the order background, option 0, option 2, option 1
// and the loading stops at the first one missing; the choice runs anyway.
struct PictureOrderCase {
  const char* name;
  std::optional<uefi::Guid> missing;
  std::vector<uefi::Guid> reads;
};

class PictureOrder : public OsChooser, public testing::WithParamInterface<PictureOrderCase> {};

TEST_P(PictureOrder, StopsAtTheFirstMissingPicture) {
  const PictureOrderCase& c = GetParam();
  std::map<uefi::Guid, std::vector<uint8_t>, sim::efi::GuidLess> files = {
      {os_chooser::kPictureBackground, ReadData("background.jpg")},
      {os_chooser::kPictureOption0, ReadData("option0.jpg")},
      {os_chooser::kPictureOption1, ReadData("option1.jpg")},
      {os_chooser::kPictureOption2, ReadData("option2.jpg")}};
  if (c.missing) files.erase(*c.missing);
  // Pictures are off in Start so the only volume is the one built here, without the missing
  // section.
  Start(SetupWith(1), /*pictures=*/false);
  env->AddFirmwareVolume(files);
  BootScreen({kDown, kEnter});
  const auto& reads = env->SectionReads();
  // The read of the missing picture is still recorded, and no read follows it.
  ASSERT_EQ(reads.size(), c.reads.size());
  for (size_t i = 0; i < reads.size(); ++i)
    EXPECT_TRUE(uefi::SameGuid(reads[i], c.reads[i])) << i << ": " << sim::efi::GuidText(reads[i]);
  // Down and Enter still select 1 even when a picture is missing.
  EXPECT_EQ(CheckRom(RomImage(0x13)), uefi::kSuccess);  // the choice ran: option 1 chosen
}

INSTANTIATE_TEST_SUITE_P(
    Missing, PictureOrder,
    testing::Values(PictureOrderCase{"None",
                                     std::nullopt,
                                     {os_chooser::kPictureBackground, os_chooser::kPictureOption0,
                                      os_chooser::kPictureOption2, os_chooser::kPictureOption1}},
                    PictureOrderCase{"Background",
                                     os_chooser::kPictureBackground,
                                     {os_chooser::kPictureBackground}},
                    PictureOrderCase{"Option0",
                                     os_chooser::kPictureOption0,
                                     {os_chooser::kPictureBackground, os_chooser::kPictureOption0}},
                    PictureOrderCase{"Option2",
                                     os_chooser::kPictureOption2,
                                     {os_chooser::kPictureBackground, os_chooser::kPictureOption0,
                                      os_chooser::kPictureOption2}}),
    [](const testing::TestParamInfo<PictureOrderCase>& i) { return std::string(i.param.name); });

// A wait the firmware refuses ends the choice as if cancelled, instead of
// spinning on the refusal for ever.
TEST_F(OsChooser, RefusedWaitEndsTheChoiceWithSelectionZero) {
  Start();
  // Every wait fails, so the choice ends at the first one: no time passes and a single counter
  // code 0 is written.
  env->FailWaits(uefi::kInvalidParameter);
  BootScreen({kDown, kEnter});
  EXPECT_EQ(Elapsed(), 0);
  EXPECT_EQ(env->Ports().checkpoints->Codes(), (std::vector<uint8_t>{0xEE, 0, 0xEE}));
  EXPECT_EQ(BootFlow(), std::nullopt);
  EXPECT_EQ(CheckRom(RomImage(0x13)), uefi::kAborted);
  ASSERT_FALSE(frames.empty());
  for (uint32_t p : frames.back())
    ASSERT_EQ(p, os_chooser::kBlack);
}

// When the protocol cannot be installed the entry returns that error and
// registers nothing: neither the F-segment string nor the choice follows.
TEST_F(OsChooser, FailedInstallationSetsUpNothing) {
  // The environment is built by hand so that a failing DriverEntry can be expected; Start asserts
  // success.
  env = std::make_unique<Environment>();
  env->PutVariable(u"Setup", os_chooser::kSetupVariableGuid, 7, SetupWith(1));
  // The event count is taken before the entry so that any event the failed entry leaves registered
  // shows up.
  size_t events = env->LiveEvents();
  env->FailProtocolInstalls(uefi::kOutOfResources);
  EXPECT_EQ(os_chooser::DriverEntry(env->ImageHandle(), env->SystemTable()), uefi::kOutOfResources);
  // Failures are switched off again so that, if anything had been registered, the later legacy
  // BIOS and boot screen installs would reach it.
  env->FailProtocolInstalls(0);
  EXPECT_EQ(env->LiveEvents(), events);
  env->InstallLegacyBios();
  BootScreen({});
  EXPECT_TRUE(env->RegionRequests().empty());
  EXPECT_TRUE(env->Ports().checkpoints->Codes().empty());
  EXPECT_EQ(env->Find(os_chooser::kOptionRomPolicyProtocolGuid), nullptr);
}

// Without a graphics mode the chooser cannot be built: the step ends after
// its first checkpoint and keeps its event, so a later announcement of the
// boot screen runs it again.
TEST_F(OsChooser, NoGraphicsEndsTheStepAndKeepsItsEvent) {
  sim::efi::Options options;
  options.graphics = false;
  Start(SetupWith(1), true, options);
  BootScreen({});
  int again = 0;
  env->Install(os_chooser::kBootScreenProtocolGuid, &again);
  // Each of the two announcements writes one checkpoint before the step ends, which accounts for
  // the two codes.
  EXPECT_EQ(env->Ports().checkpoints->Codes(), (std::vector<uint8_t>{0xEE, 0xEE}));
  EXPECT_EQ(env->Frames(), 0);
  EXPECT_EQ(env->Clock().Now(), startedAt);
}

// A legacy BIOS protocol without the legacy region protocol: nothing to
// unlock the F-segment with, so no string; the step still runs only once.
TEST_F(OsChooser, LegacyBiosWithoutRegionLeavesNoString) {
  Start(std::nullopt);
  int bios = 0;
  // Installing a bare legacy BIOS interface runs the step once; with no region protocol it makes
  // no unlock and no region request.
  env->Install(uefi::kLegacyBiosProtocolGuid, &bios);
  EXPECT_TRUE(env->Unlocks().empty());
  EXPECT_TRUE(env->RegionRequests().empty());
  env->InstallLegacyBios();
  // The later full legacy BIOS install also makes no request, because the step has already run.
  EXPECT_TRUE(env->RegionRequests().empty());
}

class SetupSwitch : public OsChooser,
                    public testing::WithParamInterface<std::optional<std::vector<uint8_t>>> {};

// An absent Setup variable, a zero switch byte or a variable too short to hold the switch byte all
// mean no chooser: no frames, no checkpoints, no time passing, and the ROM stays refused.
TEST_P(SetupSwitch, OffMeansNoChoiceScreen) {
  Start(GetParam());
  BootScreen({});
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(env->Ports().checkpoints->Codes().empty());
  EXPECT_EQ(env->Clock().Now(), startedAt);
  EXPECT_EQ(CheckRom(RomImage(0x13)), uefi::kAborted);
}

INSTANTIATE_TEST_SUITE_P(Setup, SetupSwitch,
                         testing::Values(std::nullopt, SetupWith(0),
                                         // Too short to hold the switch byte.
                                         SetupWith(1, os_chooser::kSetupChooserByte)));

TEST_F(OsChooser, RomCheckRefusesOnlyTheParticularRom) {
  Start(std::nullopt);
  auto* policy = static_cast<os_chooser::OptionRomPolicyProtocol*>(
      env->Find(os_chooser::kOptionRomPolicyProtocolGuid));
  ASSERT_NE(policy, nullptr);
  // A null pointer to the image and a null image are both accepted.
  EXPECT_EQ(policy->CheckRom(nullptr, nullptr, nullptr), uefi::kSuccess);
  void* none = nullptr;
  EXPECT_EQ(policy->CheckRom(nullptr, nullptr, &none), uefi::kSuccess);
  EXPECT_EQ(CheckRom(RomImage(0x12)), uefi::kSuccess);
  auto other = RomImage(0x13);
  other[7] = 0x3A;
  EXPECT_EQ(CheckRom(other), uefi::kSuccess);
  // With no choice made, only the 0x13 ROM with this exact header is refused.
  EXPECT_EQ(CheckRom(RomImage(0x13)), uefi::kAborted);
  void* rom = RomImage(0x13).data();
  EXPECT_EQ(policy->AlwaysSuccess(nullptr, nullptr, &rom), uefi::kSuccess);
  // These two entries return fixed statuses whatever the image.
  EXPECT_EQ(policy->AlwaysUnsupported(nullptr, nullptr, &rom), uefi::kUnsupported);
}

struct BootFlowCase {
  const char* name;
  std::optional<sim::efi::Variable> existing;
  uefi::Status writeFailure;
  // -1 means the run must not halt.
  int haltCode;  // -1: no halt
};

class BootFlowWrite : public OsChooser, public testing::WithParamInterface<BootFlowCase> {};

TEST_P(BootFlowWrite, HaltsOnlyWhenTheWriteFails) {
  const BootFlowCase& c = GetParam();
  Start();
  if (c.existing) {
    env->PutVariable(u"BootFlow", os_chooser::kBootFlowVariableGuid, c.existing->attributes,
                     c.existing->data);
  }
  env->FailVariableWrites(c.writeFailure);
  if (c.haltCode >= 0) {
    EXPECT_THROW(BootScreen({Char('.', 0)}), sim::MachineHalted);
    EXPECT_EQ(env->Ports().checkpoints->HaltCode(), c.haltCode);
    // Resetting env makes TearDown skip its checks.
    env.reset();  // the halted run leaves its pool behind
    return;
  }
  BootScreen({Char('.', 0)});
  EXPECT_EQ(env->Ports().checkpoints->HaltCode(), -1);
  auto v = env->ReadVariable(u"BootFlow", os_chooser::kBootFlowVariableGuid);
  // An existing variable of any size other than four bytes is left unchanged.
  if (c.existing && c.existing->data.size() != 4) {
    // Read refused (too small a buffer): nothing written.
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->data, c.existing->data);
  } else {
    EXPECT_EQ(BootFlow(), 4u);
  }
}

// The attributes of 7 on an existing variable differ from the boot-service-only write, so the
// rewrite is refused and the machine halts with 0xE0. A failed create halts with 0xE1. A six-byte
// variable is neither rewritten nor a cause to halt.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootFlowWrite,
    testing::Values(BootFlowCase{"Created", std::nullopt, 0, -1},
                    BootFlowCase{"Rewritten", sim::efi::Variable{2, {1, 0, 0, 0}}, 0, -1},
                    BootFlowCase{"LongerVariableLeftAlone",
                                 sim::efi::Variable{2, {1, 2, 3, 4, 5, 6}}, 0, -1},
                    // Written with other attributes than it has: refused, halt 0xE0.
                    BootFlowCase{"RewriteRefused", sim::efi::Variable{7, {1, 0, 0, 0}}, 0, 0xE0},
                    BootFlowCase{"CreateRefused", std::nullopt, uefi::kWriteProtected, 0xE1}),
    [](const testing::TestParamInfo<BootFlowCase>& i) { return std::string(i.param.name); });

TEST_F(OsChooser, LeavesTheIdentificationInTheFSegment) {
  Start(std::nullopt);
  env->InstallLegacyBios();
  ASSERT_EQ(env->Unlocks().size(), 1u);
  // The whole range from 0xE0000 to 0xFFFFF is unlocked once.
  EXPECT_EQ(env->Unlocks()[0].start, 0xE0000u);
  EXPECT_EQ(env->Unlocks()[0].length, 0x20000u);
  ASSERT_EQ(env->RegionRequests().size(), 1u);
  const auto& r = env->RegionRequests()[0];
  EXPECT_EQ(r.size, 10u);
  EXPECT_EQ(r.region, 1u);
  EXPECT_EQ(r.alignment, 16u);
  EXPECT_GE(r.address, 0xF0000u);
  EXPECT_EQ(r.address % 16, 0u);
  // Legacy memory starts at 0xE0000, so the offset of the string is the request address minus
  // 0xE0000.
  const uint8_t* id = env->LegacyMemory().data() + (r.address - 0xE0000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(id), 10), std::string("MXLQB7315\0", 10));
  // Runs once: its event is closed.
  env->Install(uefi::kLegacyBiosProtocolGuid, &bootScreen);
  // A second legacy BIOS install adds no request.
  EXPECT_EQ(env->RegionRequests().size(), 1u);
}

}  // namespace
