// The host-interface frame: the header of requests, the checks applied to a
// reply, credits that come before a reply, the link open with its version
// test and maximum transfer length, the close and the reconnection.
#include <gtest/gtest.h>

#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/mailbox/corvex_clients.h"
#include "tests/hostif/hostif_fixture.h"

namespace {

using kelvar::HostIfCommand;
using kelvar::MessageBuffer;
using sim::xcelon::Bytes;

// Adds nothing to HostIfTest; the derived fixtures below group the credit and link tests.
class FramingTest : public testing_support::HostIfTest {};

TEST_F(FramingTest, RequestCarriesVersionOneOneTheCodeAndThePayloadLength) {
  Open();
  // The payload byte is placed in MessageBuffer after Open, so the open's own traffic cannot
  // overwrite it.
  kelvar::MessageBuffer[12] = 0x01;  // remote configuration on: a value the coprocessor takes
  // Drops the open's checkpoints, so only this command's four codes are compared.
  ForgetCodes();
  ASSERT_TRUE(HostIfCommand(0x0400003A, 4, 4));
  const Bytes& r = Requests().back();
  ASSERT_EQ(r.size(), 16u);
  // Bytes 0-1 carry the version 1.1. The command 0x0400003A sits little-endian in bytes 4-7 as 3A
  // 00 00 04, and the length 4 in bytes 8-11. The request is 12 + 4 = 16 bytes.
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 12), (Bytes{1, 1, 0, 0, 0x3A, 0, 0, 4, 4, 0, 0, 0}));
  EXPECT_EQ(r[12], 0x01);
  EXPECT_EQ(Codes(), (std::vector<uint16_t>{0xB006, 0xD001, 0xB014, 0xD002}));
}

TEST_F(FramingTest, ReplyWithoutBit23FailsEvenWithStatusZero) {
  Open();
  // The reply reuses the request's code 0x04000011, whose bit 23 is clear.
  Override(0x04000011).replyCommand = 0x04000011;  // an echo of the request
  uint32_t state = 77;
  // The call fails and leaves the output untouched, as its prefilled 77 shows.
  EXPECT_FALSE(kelvar::GetProvisionState(&state));
  EXPECT_EQ(state, 77u);
  EXPECT_EQ(kelvar::HostIfStatus(), 0u) << "a reply to another command carries no status";
}

TEST_F(FramingTest, NonZeroStatusFailsAndStaysReadable) {
  Open();
  Override(0x04000007).status = 26;
  kelvar::TcpIpSettings s{};
  s.dhcpMode = 2;
  uint32_t status = 0;
  // The failing status is written to the caller's `status` and also kept for HostIfStatus.
  EXPECT_FALSE(kelvar::SetTcpIpSettings(&s, &status));
  EXPECT_EQ(status, 26u);
  EXPECT_EQ(kelvar::HostIfStatus(), 26u);
}

TEST_F(FramingTest, LengthFieldBeyondTheBytesReceivedFails) {
  Start();
  // The handler is installed before OpenHostIfLink, so the open's two requests, with command bytes
  // 0x00 and 0x01, get the app's replies unchanged. Only the 0x11 reply has its byte 8 raised by
  // 10.
  xc->SetClientHandler([this](uint8_t, const Bytes& request) {
    auto reply = app.Handle(request, board.clock.Now());
    if (reply && request[4] == 0x11) (*reply)[8] += 10;  // claims 10 bytes that never come
    return reply;
  });
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  uint32_t state = 77;
  EXPECT_FALSE(kelvar::GetProvisionState(&state));
  EXPECT_EQ(state, 77u);
}

TEST_F(FramingTest, NoReplyFailsWithStatusZero) {
  Open();
  MessageBuffer[12] = 0x55;  // stale bytes where the status would be
  // Returning nullopt means the app sends no reply at all.
  xc->SetClientHandler([](uint8_t, const Bytes&) { return std::nullopt; });
  EXPECT_FALSE(HostIfCommand(0x04000011, 0, 8));
  EXPECT_EQ(kelvar::HostIfStatus(), 0u);
  EXPECT_EQ(MessageBuffer[12], 0) << "the status area is cleared before the receive";
  EXPECT_EQ(kelvar::gMailbox.lastResult, 1);
}

class CreditTest : public FramingTest {
 protected:
  // Credits the host sent back (bus command 8 from the host).
  size_t CreditsBack() const { return BusMessagesSent(8); }
};

TEST_F(CreditTest, CreditBeforeTheReplyIsPassedOverAndExactlyOneGoesBack) {
  Open();
  app.State().provisionState = 2;
  xc->SetClientHandler([this](uint8_t address, const Bytes& request) {
    // A bus message with command 8 addressed to the requesting client is pushed ahead of each
    // reply.
    xc->Send(0, 0, Bytes{8, address, 1, 0, 0, 0, 0, 0});
    return app.Handle(request, board.clock.Now());
  });
  const size_t before = CreditsBack();
  uint32_t state = 0;
  ASSERT_TRUE(kelvar::GetProvisionState(&state));
  EXPECT_EQ(state, 2u);
  // One answers the credit the request waited for, one the credit before the reply.
  EXPECT_EQ(CreditsBack() - before, 2u);
}

TEST_F(CreditTest, ReplyWithoutCreditSendsNoneBack) {
  Open();
  const size_t before = CreditsBack();
  uint32_t state = 9;
  ASSERT_TRUE(kelvar::GetProvisionState(&state));
  // The app's default provision state is 0, so the prefilled 9 must be overwritten.
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(CreditsBack() - before, 1u) << "only the answer to the credit before the request";
}

class LinkTest : public FramingTest {};

TEST_F(LinkTest, OpenConnectsChecksTheVersionAndReadsTheTransferLength) {
  Start();
  ForgetCodes();
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  EXPECT_NE(kelvar::gMailbox.connection[0], 0);
  // 8167 is both the cap and the default app's value; MaximumTransferLengthIsCappedAt8167 covers
  // other reports.
  EXPECT_EQ(kelvar::maxTransferLength, 8167);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0][4], 0x00);
  EXPECT_EQ(Requests()[1][4], 0x01);
  const auto codes = Codes();
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), 0xB001);
  // 0xB015 appears once, from the single transfer-length read.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xB015), 1);
}

TEST_F(LinkTest, VersionBytesDecide) {
  struct Case {
    uint8_t major, minor;
    bool opens;
  };
  for (Case c : {Case{1, 0, false}, Case{0, 5, false}, Case{2, 1, true}, Case{1, 1, true}}) {
    SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
    // Each case rebuilds the fixture and assigns a fresh ManagementApp, so no version, request log
    // or connection carries over from the previous case.
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    app.State().versionMajor = c.major;
    app.State().versionMinor = c.minor;
    Start();
    // Versions 1.0 and 0.5 are refused with error 29; versions 2.1 and 1.1 open with error 0.
    EXPECT_EQ(kelvar::OpenHostIfLink(), c.opens);
    EXPECT_EQ(kelvar::hostIfVersionError, c.opens ? 0 : 29);
    if (!c.opens) {
      // A refused version stops the open after its first request.
      EXPECT_EQ(Requests().size(), 1u) << "no transfer length read";
    }
  }
}

TEST_F(LinkTest, MaximumTransferLengthIsCappedAt8167) {
  // Reports of 8168, 0x10000 and 0xFFFFFFFF are all cut to 8167, while 100 passes unchanged.
  // `expected` is uint16_t, the type compared with `maxTransferLength`.
  for (auto [reported, expected] : {std::pair<uint32_t, uint16_t>{8167, 8167},
                                    {8168, 8167},
                                    {0x10000, 8167},
                                    {0xFFFFFFFF, 8167},
                                    {100, 100}}) {
    SCOPED_TRACE(reported);
    TearDown();
    SetUp();
    app = sim::xcelon::ManagementApp();
    app.State().maxTransferLength = reported;
    Start();
    ASSERT_TRUE(kelvar::OpenHostIfLink());
    EXPECT_EQ(kelvar::maxTransferLength, expected);
  }
}

TEST_F(LinkTest, SecondOpenDoesNotConnectAgainButRereadsVersionAndLength) {
  Open();
  const uint8_t connection = kelvar::gMailbox.connection[0];
  app.State().maxTransferLength = 500;
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  // Only one connect (bus command 6) is sent across both opens, yet the requests count 4, two per
  // open.
  EXPECT_EQ(BusMessagesSent(6), 1u) << "one connect";
  EXPECT_EQ(kelvar::gMailbox.connection[0], connection);
  EXPECT_EQ(Requests().size(), 4u);
  EXPECT_EQ(kelvar::maxTransferLength, 500);
  app.State().versionMinor = 0;
  // Setting the minor version to 0 after the link is open still fails the next open.
  EXPECT_FALSE(kelvar::OpenHostIfLink()) << "the version is tested on every open";
  EXPECT_EQ(kelvar::hostIfVersionError, 29);
}

TEST_F(LinkTest, CloseDisconnectsAndForgetsTheConnection) {
  Open();
  const uint8_t connection = kelvar::gMailbox.connection[0];
  ForgetCodes();
  EXPECT_TRUE(kelvar::CloseHostIfLink());
  // The first checkpoint of the close is 0xB003.
  EXPECT_EQ(Codes().front(), 0xB003);
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0);
  EXPECT_FALSE(xc->Connected(connection));
  // BusMessagesSent(7) stays at 1, so the second close sent no disconnect.
  EXPECT_TRUE(kelvar::CloseHostIfLink()) << "closing a closed link sends nothing and succeeds";
  EXPECT_EQ(BusMessagesSent(7), 1u);
}

// One lost reply: the open fails 5 s later and keeps no half-open
// connection; the next open connects afresh and works at once.
TEST_F(LinkTest, OpenWhoseProbeReplyIsLostLeavesNoHalfOpenConnection) {
  // With no skip, the drop applies to the first client request, which is the open's first request.
  sim::xcelon::FaultSpec lost;
  lost.on = "client";
  lost.drop = true;
  scenario.faults = {lost};
  Start();
  EXPECT_FALSE(kelvar::OpenHostIfLink());
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0) << "forgotten";
  EXPECT_FALSE(kelvar::HostIfLinkBroken());
  const sim::Nanos failedAt = board.clock.Now();
  // The failed open returns before 6 s of simulated time have passed.
  EXPECT_LT(failedAt, 6 * sim::kSecond);
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  EXPECT_EQ(BusMessagesSent(6), 2u) << "connected afresh";
  uint32_t state = 9;
  EXPECT_TRUE(kelvar::GetProvisionState(&state));
  EXPECT_LT(board.clock.Now() - failedAt, sim::kSecond);
}

// A reply lost inside an open link: the commands after it fail at once
// without traffic, the close only forgets the connection (and says so).
TEST_F(LinkTest, LostReplyInsideALinkFailsTheRestAtOnce) {
  sim::xcelon::FaultSpec lost;
  lost.on = "client";
  // The third client request, the GetProvisionState below, is the one dropped.
  lost.skip = 2;  // the open's two commands pass
  lost.drop = true;
  scenario.faults = {lost};
  Start();
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  uint32_t state = 9;
  EXPECT_FALSE(kelvar::GetProvisionState(&state));
  EXPECT_TRUE(kelvar::HostIfLinkBroken());
  const size_t requests = Requests().size();
  const sim::Nanos lostAt = board.clock.Now();
  EXPECT_FALSE(kelvar::GetProvisionState(&state));
  EXPECT_EQ(Requests().size(), requests) << "nothing sent";
  EXPECT_FALSE(kelvar::CloseHostIfLink()) << "the disconnect could not be made";
  EXPECT_EQ(BusMessagesSent(7), 0u);
  // The clock is unchanged, so the failed close did not wait for any reply.
  EXPECT_EQ(board.clock.Now(), lostAt) << "no wait";
  // A fresh open after the broken link succeeds and commands work again, so the drop applies only
  // once.
  ASSERT_TRUE(kelvar::OpenHostIfLink());
  EXPECT_TRUE(kelvar::GetProvisionState(&state));
}

TEST_F(LinkTest, ReconnectAfterACoprocessorResetOpensAFreshLink) {
  Open();
  xc->ResetCoprocessor();
  ForgetCodes();
  // The reconnect's first checkpoint is 0xB01D. It connects again (a second bus command 6) without
  // sending a disconnect for the connection lost to the reset.
  ASSERT_TRUE(kelvar::ReconnectHostIf(true));
  EXPECT_EQ(Codes().front(), 0xB01D);
  EXPECT_EQ(BusMessagesSent(7), 0u) << "the old connection is not disconnected";
  EXPECT_EQ(BusMessagesSent(6), 2u);
  uint32_t state = 9;
  EXPECT_TRUE(kelvar::GetProvisionState(&state));
}

TEST_F(LinkTest, ReconnectWithoutOpenOnlyResetsTheMailbox) {
  Open();
  xc->ResetCoprocessor();
  ASSERT_TRUE(kelvar::ReconnectHostIf(false));
  // With false, no new connect is made and the stored connection is left at 0.
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0);
  EXPECT_EQ(BusMessagesSent(6), 1u);
}

TEST_F(FramingTest, StatusReportingEmitsZeroTheListedCodeOrNothing) {
  // Each pair maps a failing status to the code emitted: 1 gives 1, 36 gives 35, 1024 gives 2048.
  static constexpr kelvar::StatusCheckpoint kList[] = {{1, 1}, {36, 35}, {1024, 2048}};
  struct Case {
    bool succeeded;
    uint32_t status;
    std::vector<uint16_t> codes;
  };
  // Success emits 0 whatever the status. Status 35 appears only as a code in the list, not as a
  // status, so like the unlisted 3 it emits nothing.
  for (const Case& c : {Case{true, 0, {0}}, Case{false, 1, {1}}, Case{false, 36, {35}},
                        Case{false, 1024, {2048}}, Case{false, 35, {}}, Case{false, 3, {}},
                        // A failure without a status (no reply, a reply to another
                        // command, one too short) is not a success.
                        Case{false, 0, {}}}) {
    SCOPED_TRACE(testing::Message() << c.succeeded << " " << c.status);
    ForgetCodes();
    kelvar::ReportStatus(c.succeeded, c.status, kList);
    EXPECT_EQ(Codes(), c.codes);
  }
}

}  // namespace
