// Kernel messages and firmware-rule queries against the simulated kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "tests/mailbox/mailbox_fixture.h"

namespace {

using sim::xcelon::Bytes;

// Each fault appended here is used by the fixture's simulated coprocessor, so every test sets its
// faults before Start(). Requests() counts only host messages sent to address 7, reading the group
// from byte 0 and the command from byte 1.
class KernelTest : public testing_support::MailboxTest {
 protected:
  // Returns a reference to the copy stored in scenario.faults so the caller can set one field in
  // the same statement. A later push_back may reallocate the vector, so the reference must be used
  // before the next call to Fault.
  sim::xcelon::FaultSpec& Fault(int group, int command) {
    sim::xcelon::FaultSpec f;
    f.group = group;
    f.command = command;
    scenario.faults.push_back(f);
    return scenario.faults.back();
  }
  // Kernel requests (group, command) the host sent.
  std::vector<std::pair<uint8_t, uint8_t>> Requests() const {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (const auto& m : xc->Messages())
      if (m.direction == sim::xcelon::Direction::kToXc && m.xcAddress == 7)
        out.push_back({m.bytes[0], m.bytes[1]});
    return out;
  }
};

// The default scenario packs the kernel version into one 32-bit word, 0x00010001, and reports
// firmware 7.0 build 1033.
TEST_F(KernelTest, VersionsOfTheHealthyKernel) {
  Start();
  uint32_t version = 0;
  ASSERT_TRUE(kelvar::GetKernelVersion(&version));
  EXPECT_EQ(version, 0x00010001u);
  kelvar::FirmwareVersion fw{};
  ASSERT_TRUE(kelvar::GetFirmwareVersion(&fw));
  EXPECT_EQ(fw.major, 7);
  EXPECT_EQ(fw.minor, 0);
  EXPECT_EQ(fw.build, 1033);
}

// Every message: the exact request bytes and their length, the entry
// checkpoint, and whether 0xD001/0xD002 frame the exchange.
TEST_F(KernelTest, EachMessageSendsItsRequestAndItsCheckpoints) {
  // request is the exact byte sequence the coprocessor must receive for one call. codes lists, in
  // order, the word values written to port 0x80 during that call.
  struct Case {
    const char* name;
    std::function<bool()> call;
    Bytes request;
    std::vector<uint16_t> codes;  // port 0x80, the transport's own 0xA0xx left out
  };
  // These have static storage, so the captureless lambdas in the table can name them without
  // capturing anything.
  static uint32_t u32;
  static uint8_t u8, buffer[64];
  static kelvar::FirmwareVersion fw;
  static const kelvar::PasswordRecord current{8, "P@ssw0rd"}, next{6, "N3w!pw"};
  static const uint8_t id[16] = {0xA1, 2, 3};
  // Helpers for building expected requests. Password text fields are 32 bytes: 8 characters plus
  // 24 zeros, or 6 plus 26. That gives VerifyPasswordMessage 4 + 7 + 1 + 32 = 44 bytes and
  // SetPasswordMessage 76.
  auto zeros = [](size_t n) { return Bytes(n, 0); };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes idBytes(id, id + 16);
  const Bytes pw{'P', '@', 's', 's', 'w', '0', 'r', 'd'}, nw{'N', '3', 'w', '!', 'p', 'w'};
  // Rule ids go out in four little-endian bytes, so GetRule(0x30001, …) sends 01 00 03 00 after
  // the 4-byte header.
  const std::vector<Case> cases = {
      {"GetKernelVersion",
       [] { return kelvar::GetKernelVersion(&u32); },
       {0xFF, 0x01, 0, 0},
       {0x1007, 0xD001, 0xD002}},
      {"GetFirmwareVersion",
       [] { return kelvar::GetFirmwareVersion(&fw); },
       {0xFF, 0x02, 0, 0},
       {0x1E04, 0xD001, 0xD002}},
      {"SendProcessorBrand",
       [] { return kelvar::SendProcessorBrand(1, 3, 1); },
       {0xFF, 0x07, 0, 0, 1, 2, 0, 3, 1},
       {0x1016}},
      {"RequestUnconfigure",
       [] { return kelvar::RequestUnconfigure(); },
       {0xFF, 0x0D, 0, 0},
       {0x1E07, 0xD001, 0xD002}},
      {"GetUnconfigureState",
       [] { return kelvar::GetUnconfigureState(&u8); },
       {0xFF, 0x0E, 0, 0},
       {0x1E08, 0xD001, 0xD002}},
      {"GetRule",
       [] { return kelvar::GetRule(0x30001, buffer, 8); },
       {0x03, 0x02, 0, 0, 0x01, 0x00, 0x03, 0x00},
       {0xD001, 0xD002}},
      {"SetRule",
       [] { return kelvar::SetRule29(1); },
       {0x03, 0x03, 0, 0, 0x29, 0, 0, 0, 1, 1},
       {0xD001, 0xD002}},
      {"GetRuleAttribute",
       [] { return kelvar::GetRuleAttribute(0x30002, &u8); },
       {0x03, 0x05, 0, 0, 0x02, 0x00, 0x03, 0x00},
       {0xD001, 0xD002}},
      {"VerifyPasswordMessage",
       [] { return kelvar::VerifyPasswordMessage(&current); },
       cat({{0x02, 0x02, 0, 0}, zeros(7), {8}, pw, zeros(24)}),
       {0x1E05, 0xD001, 0xD002}},
      {"SetPasswordMessage",
       [] { return kelvar::SetPasswordMessage(&current, &next); },
       cat({{0x02, 0x01, 0, 0}, zeros(6), {8}, pw, zeros(24), {6}, nw, zeros(26)}),
       {0xD001, 0xD002}},
      {"ListPowerPackages",
       [] { return kelvar::ListPowerPackages(buffer, sizeof buffer); },
       {0x01, 0x09, 0, 0},
       {}},
      {"SetPowerPackage",
       [] { return kelvar::SetPowerPackage(id); },
       cat({{0x01, 0x0A, 0, 0}, idBytes}),
       {}},
      {"GetPowerPackageInfo",
       [] { return kelvar::GetPowerPackageInfo(id, buffer); },
       cat({{0x01, 0x0B, 0, 0}, idBytes}),
       {}},
      {"GetActivePowerPackage",
       [] { return kelvar::GetActivePowerPackage(buffer); },
       {0x01, 0x0C, 0, 0},
       {}},
      {"ResetRequest", [] { return kelvar::ResetRequest(); }, {0x00, 0x0B, 0, 0, 3, 1}, {}},
  };
  kelvar::EnableStatusCodes(0);
  Start();
  // Starts past the codes that Start() logged. Because seen keeps advancing across cases, each
  // case collects only the codes its own call produced.
  size_t seen = board.postCodes->Log().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = Received().size();
    c.call();
    // Each call must send exactly one request; a retry or an extra message fails this check.
    ASSERT_EQ(Received().size(), before + 1);
    EXPECT_EQ(Received().back(), c.request);
    std::vector<uint16_t> codes;
    const auto& log = board.postCodes->Log();
    // Keeps word writes to port 0x80 and drops values whose top nibble is 0xA. For example, 0xA012
    // is dropped while 0xD001 and 0x1E04 are kept.
    for (; seen < log.size(); ++seen)
      if (log[seen].port == 0x80 && log[seen].word && (log[seen].value & 0xF000) != 0xA000)
        codes.push_back(log[seen].value);
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(KernelTest, FirmwareVersionAcceptsANonZeroResult) {
  // The reply carries result 5, but GetFirmwareVersion still succeeds and fills the version from
  // the reply.
  Fault(0xFF, 0x02).result = 5;
  Start();
  kelvar::FirmwareVersion fw{};
  EXPECT_TRUE(kelvar::GetFirmwareVersion(&fw));
  EXPECT_EQ(fw.major, 7);
}

// The second fault puts result 1 on group 0x03 command 0x02, the GetRule request. GetCapabilities
// fails on it, so it goes through that request. The outputs keep their sentinel values.
TEST_F(KernelTest, ReplyWithAnotherCommandOrResultFailsAndLeavesTheOutputAlone) {
  Fault(0xFF, 0x01).replyCommand = 0x82;
  Fault(0x03, 0x02).result = 1;
  Start();
  uint32_t version = 0xAAAA;
  EXPECT_FALSE(kelvar::GetKernelVersion(&version));
  EXPECT_EQ(version, 0xAAAAu);
  uint32_t caps = 0xBBBB;
  EXPECT_FALSE(kelvar::GetCapabilities(&caps));
  EXPECT_EQ(caps, 0xBBBBu);
}

// A reply must carry every byte its fields are read from. The coprocessor's
// own reply is dropped and a hand-made one queued in its place; the buffer is
// filled first, as an earlier exchange would have left it. One byte short of
// the layout fails and leaves the output alone; the layout itself passes.
TEST_F(KernelTest, ReplyShorterThanItsLayoutFails) {
  struct Case {
    const char* name;
    uint8_t group, command;
    // layout can depend on the reply's own fields. For GetRule, fill sets length byte r[8] = 4,
    // giving 9 + 4 = 13. For ListPowerPackages, a count of 1 at r[4] gives 8 + 16 = 24.
    size_t layout;                     // reply bytes the message reads
    std::function<void(Bytes&)> fill;  // fields of the reply that matter
    std::function<bool()> call;
  };
  static uint32_t u32;
  static uint8_t u8, out[80];
  static kelvar::FirmwareVersion fw;
  static const kelvar::PasswordRecord pw{8, "P@ssw0rd"};
  static const uint8_t id[16] = {1};
  auto none = [](Bytes&) {};
  const std::vector<Case> cases = {
      {"GetKernelVersion", 0xFF, 0x01, 8, none, [] { return kelvar::GetKernelVersion(&u32); }},
      {"GetFirmwareVersion", 0xFF, 0x02, 20, none, [] { return kelvar::GetFirmwareVersion(&fw); }},
      {"SendProcessorBrand", 0xFF, 0x07, 4, none,
       [] { return kelvar::SendProcessorBrand(1, 3, 0); }},
      {"RequestUnconfigure", 0xFF, 0x0D, 4, none, [] { return kelvar::RequestUnconfigure(); }},
      {"GetUnconfigureState", 0xFF, 0x0E, 4, none, [] { return kelvar::GetUnconfigureState(&u8); }},
      {"GetRule with its data", 0x03, 0x02, 13, [](Bytes& r) { r[8] = 4; },
       [] { return kelvar::GetRule(0, out, 4); }},
      {"GetRule without its length byte", 0x03, 0x02, 9, none,
       [] { return kelvar::GetRule(0, out, 4); }},
      {"SetRule", 0x03, 0x03, 4, none, [] { return kelvar::SetRule29(1); }},
      {"GetRuleAttribute", 0x03, 0x05, 9, none,
       [] { return kelvar::GetRuleAttribute(0x30002, &u8); }},
      {"VerifyPasswordMessage", 0x02, 0x02, 12, none,
       [] { return kelvar::VerifyPasswordMessage(&pw); }},
      {"SetPasswordMessage", 0x02, 0x01, 4, none,
       [] { return kelvar::SetPasswordMessage(&pw, &pw); }},
      {"ListPowerPackages", 0x01, 0x09, 24, [](Bytes& r) { r[4] = 1; },
       [] { return kelvar::ListPowerPackages(out, sizeof out); }},
      {"SetPowerPackage", 0x01, 0x0A, 4, none, [] { return kelvar::SetPowerPackage(id); }},
      {"GetPowerPackageInfo", 0x01, 0x0B, 68, none,
       [] { return kelvar::GetPowerPackageInfo(id, out); }},
      {"GetActivePowerPackage", 0x01, 0x0C, 20, none,
       [] { return kelvar::GetActivePowerPackage(out); }},
  };
  // Every listed message has its real reply dropped, so the only reply the host can read is the
  // one queued by hand below.
  for (const Case& c : cases)
    Fault(c.group, c.command).drop = true, scenario.faults.back().times = 0;
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is run twice: one byte short of its layout, then exactly at it.
    for (size_t length : {c.layout - 1, c.layout}) {
      Bytes reply(length, 0);
      reply[0] = c.group;
      // The reply header echoes the group, and the command with bit 7 set. GetRule's reply, for
      // example, starts 0x03, 0x82.
      reply[1] = static_cast<uint8_t>(c.command | 0x80);
      c.fill(reply);
      // The reply is queued before the call, so the call's wait for its reply finds this one.
      xc->Send(7, 0, reply);
      // Stale 0xA5 bytes stand where a previous exchange would have left data. A short reply that
      // read past its end would then pick these up, and out and u32 would lose their sentinels.
      std::memset(kelvar::MessageBuffer, 0xA5, 256);
      std::memset(out, 0x5A, sizeof out);
      u32 = 0x5A5A5A5A;
      const bool ok = c.call();
      EXPECT_EQ(ok, length == c.layout) << length << " bytes";
      if (!ok) EXPECT_EQ(out[0], 0x5A) << "output written from a failed reply";
      if (!ok) EXPECT_EQ(u32, 0x5A5A5A5Au) << "output written from a failed reply";
    }
  }
}

TEST_F(KernelTest, GarbageFragmentBeforeTheReplyIsTakenAsTheReply) {
  Fault(0xFF, 0x01).garbage = true;
  Start();
  uint32_t version = 0;
  // The garbage fragment arrives ahead of the real reply and is read as the reply, so the call
  // fails instead of skipping it.
  EXPECT_FALSE(kelvar::GetKernelVersion(&version));
}

TEST_F(KernelTest, RuleLongerThanTheMaximumFails) {
  Start();
  uint8_t out[8] = {0x11, 0x11, 0x11, 0x11};
  // In the default scenario rule 0x30001 holds 8 bytes. A 4-byte maximum fails with out untouched;
  // an 8-byte maximum passes and reports the length through the optional fourth argument.
  EXPECT_FALSE(kelvar::GetRule(0x30001, out, 4)) << "an 8-byte rule into 4 bytes";
  EXPECT_EQ(out[0], 0x11);
  uint8_t length = 0;
  EXPECT_TRUE(kelvar::GetRule(0x30001, out, 8, &length));
  EXPECT_EQ(length, 8);
}

TEST_F(KernelTest, QueriesReadTheirRules) {
  // Rule data is little-endian: {0x10, 0x40, 0, 0} reads as 0x4010, and 0x10 has bit 4 set.
  scenario.rules[0x1D].data = {0x10, 0x40, 0, 0};  // Sorvani, bit 4
  scenario.rules[0x10].data = {0x83, 0, 0, 0};
  scenario.rules[0x3000A].data = {1, 0, 0, 0};
  scenario.rules[0x30005].data = {3, 0, 0, 0};  // the provisioning state not shown
  Start();
  uint32_t word = 0;
  ASSERT_TRUE(kelvar::GetFeatureRuleWord(&word));
  EXPECT_EQ(word, 0x4010u);
  EXPECT_TRUE(kelvar::IsSorvaniFeatureSet());
  EXPECT_TRUE(kelvar::IsManageabilityEnabled());
  EXPECT_TRUE(kelvar::TestRule10());
  EXPECT_EQ(kelvar::ShowProvisioningState(), 0u);
  EXPECT_EQ(kelvar::GetConsentRule(), 1u);
  uint16_t rule6 = 0;
  ASSERT_TRUE(kelvar::GetRule6(&rule6));
  EXPECT_EQ(rule6, 1);
  // Progress bytes on port 0x84, whether or not status codes are on.
  std::vector<uint16_t> progress;
  for (const auto& c : board.postCodes->Log())
    if (c.port == 0x84) progress.push_back(c.value);
  // The progress bytes follow the order of the calls above, so reordering those calls changes this
  // list. The seven calls produce only five bytes.
  EXPECT_EQ(progress, (std::vector<uint16_t>{0xDA, 0xD2, 0xD1, 0xD8, 0xD9}));
}

TEST_F(KernelTest, SetRuleSixToOneGoesThroughConfigurationByte4F) {
  scenario.manageabilityEnableMs = 3000;
  scenario.rules[6].data = {0};
  Start();
  xc->WriteConfig8(0x4F, 0x95);
  ASSERT_TRUE(kelvar::SetRule6(1));
  // Configuration byte 0x4F goes from 0x95 to 0x25, and the elapsed time reported by Seconds()
  // must fall between 15 and 15.5. No kernel request is sent, yet the rule's data becomes 1.
  EXPECT_EQ(xc->ReadConfig8(0x4F), 0x25);
  EXPECT_GE(Seconds(), 15.0);
  EXPECT_LT(Seconds(), 15.5);
  EXPECT_TRUE(Requests().empty()) << "no request is sent";
  EXPECT_EQ(xc->Rule(6)->data[0], 1);
}

TEST_F(KernelTest, SetRuleSixToZeroIsAnOrdinaryTenByteRequest) {
  Start();
  ASSERT_TRUE(kelvar::SetRule6(0));
  ASSERT_EQ(Received().size(), 1u);
  // The request is group 3, command 3, rule 6 in four bytes, then 1 and the value 0. This matches
  // SetRule29's layout in the table above.
  EXPECT_EQ(Received()[0], (Bytes{0x03, 0x03, 0, 0, 6, 0, 0, 0, 1, 0}));
  EXPECT_EQ(xc->Rule(6)->data[0], 0);
}

TEST_F(KernelTest, LockedOrReadOnlyRulesRefuseWrites) {
  scenario.rules[0x26].attribute = 0x02;
  Start();
  // Rule 0x26 has attribute 0x02 and refuses the write, while rule 0x29 accepts it. Rule 0x30002
  // reports attribute 0x10, and a write to rule 0 is refused.
  EXPECT_FALSE(kelvar::SetRule26(1));
  EXPECT_TRUE(kelvar::SetRule29(1));
  uint8_t attribute = 0;
  ASSERT_TRUE(kelvar::GetRuleAttribute(0x30002, &attribute));
  EXPECT_EQ(attribute, 0x10);
  const uint8_t caps[4] = {1, 2, 3, 4};
  EXPECT_FALSE(kelvar::SetRule(0, caps, 4));
}

TEST_F(KernelTest, WaitFeatureReadyWithTheFeatureOffReadsNothingMore) {
  scenario.rules[0x20].data = {0, 0, 0, 0};
  Start();
  // With rule 0x20 zero, the call returns 0 after one request and does no polling.
  EXPECT_EQ(kelvar::WaitFeatureReady(4), 0u);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(KernelTest, WaitFeatureReadyGivesUpAfterSixtyReads) {
  scenario.rules[0x27].data = {0, 0, 0, 0};
  Start();
  EXPECT_EQ(kelvar::WaitFeatureReady(4), 0u);
  // With rule 0x27 zero, 61 requests are sent over at least 30 seconds, that is at least half a
  // second per request on average.
  EXPECT_EQ(Requests().size(), 61u);
  EXPECT_GE(Seconds(), 30.0);
}

TEST_F(KernelTest, PasswordAttemptsRunOut) {
  scenario.passwordAttempts = 2;
  Start();
  kelvar::PasswordRecord wrong{5, "wrong"}, right{8, "P@ssw0rd"};
  // With two attempts allowed, one wrong password does not set gNoMoreAttempts, but two more wrong
  // ones do. From then on even the right password is refused.
  EXPECT_FALSE(kelvar::VerifyPasswordMessage(&wrong));
  EXPECT_FALSE(kelvar::gNoMoreAttempts);
  EXPECT_TRUE(kelvar::VerifyPasswordMessage(&right));
  EXPECT_FALSE(kelvar::VerifyPasswordMessage(&wrong));
  EXPECT_FALSE(kelvar::VerifyPasswordMessage(&wrong));
  EXPECT_TRUE(kelvar::gNoMoreAttempts);
  EXPECT_FALSE(kelvar::VerifyPasswordMessage(&right)) << "no further attempts";
}

TEST_F(KernelTest, PasswordChangeNeedsTheCurrentOne) {
  Start();
  kelvar::PasswordRecord current{8, "P@ssw0rd"}, wrong{3, "abc"}, next{6, "N3w!pw"};
  // A change with the wrong current password fails. After a successful change, the new password
  // verifies.
  EXPECT_FALSE(kelvar::SetPasswordMessage(&wrong, &next));
  ASSERT_TRUE(kelvar::SetPasswordMessage(&current, &next));
  EXPECT_EQ(xc->Password(), "N3w!pw");
  EXPECT_TRUE(kelvar::VerifyPasswordMessage(&next));
}

TEST_F(KernelTest, LongPasswordsAreCutToThirtyTwoCharacters) {
  Start();
  kelvar::PasswordRecord pw{};
  pw.length = 40;
  std::memset(pw.text, 'x', 40);
  kelvar::VerifyPasswordMessage(&pw);
  const Bytes sent = Received().back();
  ASSERT_EQ(sent.size(), 44u);
  // The length byte keeps the requested 40 while only 32 characters are copied, so the request
  // stays 44 bytes and its last byte is still 'x'.
  EXPECT_EQ(sent[11], 40);
  EXPECT_EQ(sent[43], 'x');
}

TEST_F(KernelTest, UnconfigurationRunsThenCompletes) {
  scenario.unconfigureMs = 2000;
  scenario.unconfigureFinalState = 3;
  Start();
  uint8_t state = 0xFF;
  ASSERT_TRUE(kelvar::GetUnconfigureState(&state));
  EXPECT_EQ(state, 0);
  ASSERT_TRUE(kelvar::RequestUnconfigure());
  ASSERT_TRUE(kelvar::GetUnconfigureState(&state));
  EXPECT_EQ(state, 1);
  // The unconfigure state goes 0 → 1 on request, then to unconfigureFinalState once the board
  // clock passes unconfigureMs (2 s).
  board.clock.Advance(2 * sim::kSecond);
  ASSERT_TRUE(kelvar::GetUnconfigureState(&state));
  EXPECT_EQ(state, 3);
}

TEST_F(KernelTest, ProcessorBrandCanChangeTheCapabilities) {
  scenario.capabilitiesAfterBrand = 0x1234;
  Start();
  uint32_t caps = 0;
  ASSERT_TRUE(kelvar::GetCapabilities(&caps));
  // The default capabilities are 0x16008D; after the brand message they become
  // capabilitiesAfterBrand.
  EXPECT_EQ(caps, 0x16008Du);
  ASSERT_TRUE(kelvar::SendProcessorBrand(1, 3, 0));
  EXPECT_EQ(Received().back(), (Bytes{0xFF, 0x07, 0, 0, 1, 2, 0, 3, 0}));
  ASSERT_TRUE(kelvar::GetCapabilities(&caps));
  EXPECT_EQ(caps, 0x1234u);
}

TEST_F(KernelTest, RefusedBrandFails) {
  scenario.refuseBrand = true;
  Start();
  EXPECT_FALSE(kelvar::SendProcessorBrand(1, 3, 0));
}

TEST_F(KernelTest, PowerPackages) {
  Start();
  uint8_t list[64] = {};
  ASSERT_TRUE(kelvar::ListPowerPackages(list, sizeof list));
  // The list has a count at byte 4 and 16-byte ids from byte 8, so the second id starts at 8 + 16
  // = 24.
  EXPECT_EQ(list[4], 2);
  EXPECT_FALSE(kelvar::ListPowerPackages(list, 39)) << "2 * 16 + 8 bytes do not fit in 39";
  uint8_t second[16];
  std::memcpy(second, list + 8 + 16, 16);
  ASSERT_TRUE(kelvar::SetPowerPackage(second));
  uint8_t active[16] = {};
  ASSERT_TRUE(kelvar::GetActivePowerPackage(active));
  EXPECT_EQ(std::memcmp(active, second, 16), 0);
  uint8_t info[64] = {};
  ASSERT_TRUE(kelvar::GetPowerPackageInfo(second, info));
  EXPECT_STREQ(reinterpret_cast<char*>(info), "Desktop: ON in S0, S3/S4-S5");
  uint8_t unknown[16] = {};
  EXPECT_FALSE(kelvar::SetPowerPackage(unknown));
}

TEST_F(KernelTest, StateRecordReadsTheLockOnlyWithCapabilityBitFive) {
  // Capability bit 5 (0x20) is set, so the record also reads rule 0xD0000 into stateControlLock.
  scenario.rules[0].data = {0x20, 0, 0, 0};
  scenario.rules[0xD0000].data = {7};
  scenario.rules[1].data = {9};
  Start();
  kelvar::XcStateRecord record{};
  ASSERT_TRUE(kelvar::ReadXcStateRecord(&record));
  EXPECT_EQ(record.capabilities, 0x20u);
  EXPECT_EQ(record.xcState, 1);
  EXPECT_EQ(record.localUpdateMode, 1);
  EXPECT_EQ(record.stateControlLock, 7);
  EXPECT_EQ(record.rule1, 9);
}

TEST_F(KernelTest, StateRecordStopsAtADisabledCoprocessor) {
  scenario.rules[6].data = {0};
  Start();
  kelvar::XcStateRecord record{};
  record.capabilities = 0x55;
  // With rule 6 zero, the call reads one rule and stops. It still returns true, and the record's
  // fields keep their values.
  ASSERT_TRUE(kelvar::ReadXcStateRecord(&record));
  EXPECT_EQ(record.capabilities, 0x55u);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(KernelTest, ResetRequestReportsSuccessAndResetsTheCoprocessor) {
  Start();
  EXPECT_TRUE(kelvar::ResetRequest());
  // The reset takes at least a second, and afterwards the low nibble of the firmware status reads
  // 1.
  EXPECT_GE(Seconds(), 1.0);
  EXPECT_EQ(xc->FirmwareStatus() & 0xF, 1u) << "initialising after the reset";
}

}  // namespace
