// The Corvex transport against the simulated coprocessor: fragment framing,
// whole-message receive limits, the bounded waits and the link reset.
#include <gtest/gtest.h>

#include "kelvar/mailbox/message_buffer.h"
#include "tests/mailbox/mailbox_fixture.h"

namespace {

using kelvar::MessageBuffer;
using sim::xcelon::Bytes;
using sim::xcelon::Direction;

// Bit 31 of a fragment header marks the last fragment of a message; every fragment before the
// final one must leave it clear.
constexpr uint32_t kLast = 1u << 31;
// Takes the nine-bit length field in bits 16-24, so the most a header can carry is 511; for 0x07 |
// 508u << 16 the result is 508.
uint32_t Length(uint32_t header) {
  return (header >> 16) & 0x1FF;
}

class TransportTest : public testing_support::MailboxTest {};

// With the default scenario, 600 bytes go out as 508 + 92, and 508 is 127 four-byte slots; only
// the second header sets kLast, so the coprocessor keeps collecting until it arrives.
TEST_F(TransportTest, LongRequestIsCutIntoFragmentsOfDepthMinusOneSlots) {
  Start();
  Bytes sent(600);
  for (size_t i = 0; i < sent.size(); ++i)
    MessageBuffer[i] = sent[i] = static_cast<uint8_t>(i * 7);
  // The last two arguments land in the low 16 bits of the header, the coprocessor value in the
  // high byte and the host value in the low byte, giving 0x0130 here.
  ASSERT_EQ(kelvar::SendMessage(MessageBuffer, 600, 1, 0x30), kelvar::kMbOk);
  const auto headers = HeadersTo(Direction::kToXc);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(Length(headers[0]), 508u);
  EXPECT_EQ(headers[0] & kLast, 0u);
  EXPECT_EQ(Length(headers[1]), 92u);
  EXPECT_EQ(headers[1] & kLast, kLast);
  EXPECT_EQ(headers[1] & 0xFFFF, 0x0130u);  // coprocessor 0x30, host 1
  // Received() lists whole messages, not fragments, so a single entry equal to `sent` shows the
  // two fragments were joined in order.
  ASSERT_EQ(Received().size(), 1u);
  EXPECT_EQ(Received()[0], sent);
}

// A deeper host buffer does not enlarge fragments: 1000 bytes still go as 508 + 492, since a size
// taken from the slots would exceed the 511 the length field can hold.
TEST_F(TransportTest, DeepBuffersStillFitTheNineBitLengthField) {
  scenario.hostDepth = 200;  // (200 - 1) * 4 = 796 would not fit 9 bits
  Start();
  Bytes sent(1000);
  for (size_t i = 0; i < sent.size(); ++i)
    MessageBuffer[i] = sent[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(kelvar::SendMessage(MessageBuffer, 1000, 1, 0x30), kelvar::kMbOk);
  const auto headers = HeadersTo(Direction::kToXc);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(Length(headers[0]), 508u);
  EXPECT_EQ(Length(headers[1]), 492u);
  EXPECT_EQ(Received()[0], sent);
}

// A zero length returns kMbOk without putting even an empty fragment on the link.
TEST_F(TransportTest, ZeroLengthSendsNothing) {
  Start();
  EXPECT_EQ(kelvar::SendMessage(MessageBuffer, 0, 0, 7), kelvar::kMbOk);
  EXPECT_TRUE(xc->Fragments().empty());
}

// One raw fragment per case; `capacity` is the length passed in, while `result` and `length` are
// the status and length expected back.
struct ReceiveCase {
  const char* name;
  uint32_t header;  // length in bits 16-24
  size_t payload;
  uint16_t capacity;
  uint8_t result;
  uint16_t length;  // out
};

class ReceiveTest : public TransportTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, OneFragment) {
  const ReceiveCase& c = GetParam();
  Start();
  Bytes payload(c.payload);
  for (size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<uint8_t>(0x40 + i);
  // SendFragment sends the header exactly as given, so its length field may differ from the
  // payload size, as in Single509CannotFit, where 512 bytes come under a length of 509.
  xc->SendFragment(c.header, payload);
  // The length is in-out: the capacity on entry, and the message length on exit, or 0 on every
  // failing case in the table.
  uint16_t length = c.capacity;
  EXPECT_EQ(kelvar::ReceiveMessage(MessageBuffer, &length), c.result);
  EXPECT_EQ(length, c.length);
  if (c.result == kelvar::kMbOk)
    EXPECT_EQ(Bytes(MessageBuffer, MessageBuffer + length),
              Bytes(payload.begin(), payload.begin() + length));
}

// 0 is the success status checked against kMbOk above. 2 comes back when the message is longer
// than the capacity (10 bytes against 9 or 0). 3 comes back when the header itself is refused: a
// length of 509, one past 508, or an empty fragment without kLast.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReceiveTest,
    ::testing::Values(ReceiveCase{"Whole508", 0x07 | 508u << 16 | kLast, 508, 8192, 0, 508},
                      ReceiveCase{"Single509CannotFit", 0x07 | 509u << 16 | kLast, 512, 8192, 3, 0},
                      ReceiveCase{"EmptyCompleteFirst", 0x07 | kLast, 0, 8192, 0, 0},
                      ReceiveCase{"EmptyIncompleteFirst", 0x07, 0, 8192, 3, 0},
                      ReceiveCase{"CapacityEqual", 0x07 | 10u << 16 | kLast, 10, 10, 0, 10},
                      ReceiveCase{"CapacityOneLess", 0x07 | 10u << 16 | kLast, 10, 9, 2, 0},
                      ReceiveCase{"CapacityZero", 0x07 | 10u << 16 | kLast, 10, 0, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Send spreads 1200 bytes over several fragments, and the capacity is compared with their total:
// 1200 fits, but 1199 fails with length 0, although each fragment alone would fit.
TEST_F(TransportTest, MultiFragmentReplyIsReassembledAndCapacityCountsAllOfIt) {
  Start();
  Bytes reply(1200);
  for (size_t i = 0; i < reply.size(); ++i)
    reply[i] = static_cast<uint8_t>(i * 3);
  xc->Send(7, 0, reply);
  uint16_t length = 1200;
  ASSERT_EQ(kelvar::ReceiveMessage(MessageBuffer, &length), kelvar::kMbOk);
  EXPECT_EQ(length, 1200);
  EXPECT_EQ(Bytes(MessageBuffer, MessageBuffer + 1200), reply);

  xc->Send(7, 0, reply);
  length = 1199;
  EXPECT_EQ(kelvar::ReceiveMessage(MessageBuffer, &length), kelvar::kMbTooLong);
  EXPECT_EQ(length, 0);
}

// The fragment carries 8 bytes, but its header says 5, so only indexes 0-4 may change and the
// marker at index 5 must survive.
TEST_F(TransportTest, ReceiveStoresNoByteBeyondTheFragmentLength) {
  Start();
  MessageBuffer[5] = 0xEE;
  xc->SendFragment(0x07 | 5u << 16 | kLast, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  uint16_t length = 5;
  ASSERT_EQ(kelvar::ReceiveMessage(MessageBuffer, &length), kelvar::kMbOk);
  EXPECT_EQ(MessageBuffer[5], 0xEE);
}

// With no ready time, the coprocessor never reports ready; MailboxInit's wait is bounded, ending
// between 15 and 16 virtual seconds.
TEST_F(TransportTest, CoprocessorNeverReadyFailsInitAfterFifteenVirtualSeconds) {
  scenario.readyMs.reset();
  Start(false);
  EXPECT_FALSE(kelvar::MailboxInit());
  EXPECT_GE(Seconds(), 15.0);
  EXPECT_LT(Seconds(), 16.0);
}

// Init returns as soon as ready is seen, within 100 ms of the 2000 ms at which it appears.
TEST_F(TransportTest, ReadyAfterTwoSecondsIsWaitedFor) {
  scenario.readyMs = 2000;
  Start(false);
  EXPECT_TRUE(kelvar::MailboxInit());
  EXPECT_GE(Seconds(), 2.0);
  EXPECT_LT(Seconds(), 2.1);
}

// The stalled command gets no reply fragment, so GetKernelVersion fails, and the whole call ends
// within 5 to 5.5 virtual seconds.
TEST_F(TransportTest, FragmentThatNeverComesTimesOutAfterFiveSeconds) {
  scenario.faults.push_back({.on = "kernel", .stall = true});
  scenario.faults[0].group = 0xFF;
  scenario.faults[0].command = 0x01;
  Start();
  uint32_t version = 0;
  EXPECT_FALSE(kelvar::GetKernelVersion(&version));
  EXPECT_GE(Seconds(), 5.0);
  EXPECT_LT(Seconds(), 5.5);
}

// The reply comes 6 s late, longer than one 5 s receive wait, so the first of SendAndReceive's
// receives times out and a later one takes the 8-byte reply.
TEST_F(TransportTest, ReplyLaterThanOneReceiveWaitIsTakenByTheNextOfThree) {
  scenario.replyDelayMs = 6000;
  Start();
  Bytes request{0xFF, 0x01, 0, 0};
  std::copy(request.begin(), request.end(), MessageBuffer);
  uint16_t length = 8192;
  EXPECT_EQ(kelvar::SendAndReceive(MessageBuffer, 4, 0, 7, &length), kelvar::kMbOk)
      << "the second of the three receives gets it";
  EXPECT_EQ(length, 8);
}

// After ResetRequest, reinitialising returns 0 and the link works again: the pointer check passes
// and a kernel-version round trip returns 0x00010001.
TEST_F(TransportTest, LinkResetAfterCoprocessorReset) {
  Start();
  EXPECT_TRUE(kelvar::ResetRequest());
  EXPECT_EQ(kelvar::ReinitialiseMailbox(), 0);
  EXPECT_TRUE(kelvar::CheckPointers());
  uint32_t version = 0;
  EXPECT_TRUE(kelvar::GetKernelVersion(&version));
  EXPECT_EQ(version, 0x00010001u);
}

// Without a reset request the host ready bit stays set, and ReinitialiseMailbox gives up with
// kMbTimeout after 15 to 16 virtual seconds.
TEST_F(TransportTest, ReinitialiseGivesUpWhenTheHostReadyBitNeverDrops) {
  Start();
  const double start = Seconds();
  EXPECT_EQ(kelvar::ReinitialiseMailbox(), kelvar::kMbTimeout);
  EXPECT_GE(Seconds() - start, 15.0);
  EXPECT_LT(Seconds() - start, 16.0);
}

// The coprocessor stays in reset for 60 s, well past the wait, so only the upper bound of 16 s is
// checked.
TEST_F(TransportTest, LinkResetGivesUpWhenTheCoprocessorNeverComesBack) {
  scenario.resetMs = 60000;
  Start();
  xc->ResetCoprocessor();
  const double start = Seconds();
  EXPECT_EQ(kelvar::ReinitialiseMailbox(), kelvar::kMbTimeout);
  EXPECT_LT(Seconds() - start, 16.0);
}

TEST_F(TransportTest, StaleSlotsFailThePointerCheck) {
  scenario.coprocessorStaleSlots = 3;
  Start();
  EXPECT_FALSE(kelvar::CheckPointers());
}

// WaitKernelNormal returns 1 once the status register shows the kernel ready at 3000 ms, within
// 100 ms of that.
TEST_F(TransportTest, WaitKernelNormalFollowsTheStatusRegister) {
  scenario.kernelReadyMs = 3000;
  Start();
  EXPECT_EQ(kelvar::WaitKernelNormal(kelvar::gCorvexDevice), 1u);
  EXPECT_GE(Seconds(), 3.0);
  EXPECT_LT(Seconds(), 3.1);
}

// If the kernel never becomes ready, it returns 0 after at least 15 virtual seconds.
TEST_F(TransportTest, WaitKernelNormalGivesUpAfterFifteenSeconds) {
  scenario.kernelReadyMs.reset();
  Start();
  EXPECT_EQ(kelvar::WaitKernelNormal(kelvar::gCorvexDevice), 0u);
  EXPECT_GE(Seconds(), 15.0);
}

// With a single slot there is no room to move payload, and SendMessage must return kMbNotReady
// rather than spin.
TEST_F(TransportTest, OneSlotDepthFailsInsteadOfLoopingForever) {
  scenario.hostDepth = 1;
  Start();
  EXPECT_EQ(kelvar::SendMessage(MessageBuffer, 8, 0, 7), kelvar::kMbNotReady);
}

// A device at address 0 that records every access: registers "at 0" are the
// real-mode interrupt table, which no path may read or write.
class Spy : public sim::MmioDevice {
 public:
  // The comma expression counts the access first, then returns all ones.
  uint32_t Read32(uint32_t) override { return ++accesses, 0xFFFFFFFFu; }
  void Write32(uint32_t, uint32_t) override { ++accesses; }
  int accesses = 0;
};

// Spy covers the first 0x1000 bytes at address 0, so any register access through a device base of
// 0 is counted.
class UnmappedTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    spy = std::make_shared<Spy>();
    board.memory.MapDevice(0, 0x1000, spy);
  }
  std::shared_ptr<Spy> spy;
};

// Start(false) installs the coprocessor but skips MailboxInit. Every call below must fail with no
// device access at all: Spy's count, the board's device count and config register 0x4F all stay 0.
TEST_F(UnmappedTest, KernelMessagesBeforeInitFailAndTouchNothing) {
  Start(false);
  uint32_t version = 0;
  uint8_t rule = 0;
  kelvar::PasswordRecord pw{5, "admin"};
  EXPECT_FALSE(kelvar::GetKernelVersion(&version));
  EXPECT_FALSE(kelvar::GetRule(6, &rule, 1));
  EXPECT_FALSE(kelvar::SetRule(6, "\x01", 1));
  EXPECT_FALSE(kelvar::VerifyPasswordMessage(&pw));
  EXPECT_FALSE(kelvar::CheckPointers());
  // Non-zero is failure here; 0 is the success that LinkResetAfterCoprocessorReset expects.
  EXPECT_NE(kelvar::ReinitialiseMailbox(), 0);
  EXPECT_EQ(spy->accesses, 0);
  EXPECT_EQ(board.memory.DeviceAccesses(), 0u);
  EXPECT_EQ(xc->ReadConfig8(0x4F), 0) << "the rule-6 path must not run either";
}

// A zero memory base makes init fail before any access to the region at address 0.
TEST_F(UnmappedTest, DeviceWithoutMemoryBaseFailsInit) {
  scenario.memoryBase = 0;
  Start(false);
  EXPECT_FALSE(kelvar::MailboxInit());
  EXPECT_EQ(spy->accesses, 0);
}

}  // namespace
