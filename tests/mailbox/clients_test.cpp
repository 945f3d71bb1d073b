// The bus layer: finding and connecting the host-interface client, credits
// before every request, and disconnecting.
#include <gtest/gtest.h>

#include "kelvar/mailbox/corvex_clients.h"
#include "kelvar/mailbox/message_buffer.h"
#include "tests/mailbox/mailbox_fixture.h"

namespace {

using kelvar::MessageBuffer;
using sim::xcelon::Bytes;
using sim::xcelon::Direction;

class ClientsTest : public testing_support::MailboxTest {
 protected:
  // Bus commands (byte 0) the host sent, in order.
  std::vector<uint8_t> BusCommands() const {
    std::vector<uint8_t> out;
    for (const auto& m : xc->Messages())
      if (m.direction == Direction::kToXc && m.xcAddress == 0) out.push_back(m.bytes[0]);
    return out;
  }
  std::vector<uint8_t> PropertyAddresses() const {
    std::vector<uint8_t> out;
    for (const auto& m : xc->Messages())
      if (m.direction == Direction::kToXc && m.xcAddress == 0 && m.bytes[0] == 5)
        out.push_back(m.bytes[1]);
    return out;
  }
};

TEST_F(ClientsTest, ConnectTakesTheFirstAddressWithTheIdentifier) {
  scenario.clients = {{0x05, sim::xcelon::kSecondClientId},
                      {0x20, sim::xcelon::kHostIfClientId},
                      {0x30, sim::xcelon::kHostIfClientId}};
  Start();
  ASSERT_TRUE(kelvar::ConnectClient(0));
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0x20);
  EXPECT_TRUE(xc->Connected(0x20));
  EXPECT_EQ(PropertyAddresses(), (std::vector<uint8_t>{0x05, 0x20})) << "stops at the first match";
  EXPECT_EQ(BusCommands(), (std::vector<uint8_t>{1, 4, 5, 5, 6}));
}

TEST_F(ClientsTest, ConnectFailsWithoutTheClient) {
  scenario.clients = {{0x05, sim::xcelon::kSecondClientId}};
  Start();
  EXPECT_FALSE(kelvar::ConnectClient(0));
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0);
  EXPECT_TRUE(kelvar::ConnectClient(1));
  EXPECT_EQ(kelvar::gMailbox.connection[1], 0x05);
}

TEST_F(ClientsTest, ClientAtAddressZeroIsRefused) {
  scenario.clients = {{0x00, sim::xcelon::kHostIfClientId}, {0x20, sim::xcelon::kHostIfClientId}};
  Start();
  EXPECT_FALSE(kelvar::ConnectClient(0));
}

TEST_F(ClientsTest, OtherBusVersionIsStoppedAndFails) {
  scenario.busMajor = 2;
  Start();
  EXPECT_FALSE(kelvar::ConnectClient(0));
  EXPECT_EQ(BusCommands(), (std::vector<uint8_t>{1, 2}));
}

// A bus reply shorter than the fields read from it fails the connection,
// even when the bytes an earlier exchange left behind it would complete it:
// the request's own version bytes, a cleared map, an identifier read before.
// The coprocessor's reply to one step is dropped and a short one comes in its
// place while the host waits for it (after 1 s, well inside the 5 s wait).
struct ShortBusReply {
  const char* name;
  uint8_t command;
  Bytes reply;
};

class ShortBusReplyTest : public ClientsTest,
                          public ::testing::WithParamInterface<ShortBusReply> {};

const Bytes kHostIfId(sim::xcelon::kHostIfClientId.begin(), sim::xcelon::kHostIfClientId.end());

Bytes PartOfTheMap() {
  Bytes map(32, 0);
  map[0] = 0x84;
  map[4 + 0x20 / 8] = 1;
  return map;
}

Bytes PartOfTheIdentifier() {
  Bytes reply{0x85, 0x20, 0, 0};
  reply.insert(reply.end(), kHostIfId.begin(), kHostIfId.begin() + 12);
  return reply;
}

TEST_P(ShortBusReplyTest, FailsTheConnection) {
  scenario.clients = {{0x20, sim::xcelon::kHostIfClientId}};
  sim::xcelon::FaultSpec fault;
  fault.on = "bus";
  fault.command = GetParam().command;
  fault.drop = true;
  fault.delayMs = 2000;  // what follows the dropped reply (the credit after a connect) comes later
  scenario.faults = {fault};
  Start();
  std::copy(kHostIfId.begin(), kHostIfId.end(), MessageBuffer + 40);  // an earlier properties reply
  xc->Send(0, 0, GetParam().reply, 1000);
  EXPECT_FALSE(kelvar::ConnectClient(0));
  EXPECT_EQ(kelvar::gMailbox.connection[0], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ShortBusReplyTest,
    ::testing::Values(ShortBusReply{"HostVersionWithoutItsMajor", 1, {0x81, 0, 0}},
                      ShortBusReply{"EnumerationWithPartOfTheMap", 4, PartOfTheMap()},
                      ShortBusReply{"PropertiesWithPartOfTheIdentifier", 5, PartOfTheIdentifier()},
                      ShortBusReply{"ConnectWithoutItsStatus", 6, {0x86, 0x20, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientsTest, DisconnectingAnUnconnectedSlotSendsNothing) {
  Start();
  EXPECT_TRUE(kelvar::DisconnectClient(0));
  EXPECT_TRUE(xc->Messages().empty());
}

TEST_F(ClientsTest, RequestWaitsForTheCreditAndGrantsOneBack) {
  Start();
  xc->SetClientHandler([](uint8_t, const Bytes& request) -> std::optional<Bytes> {
    Bytes reply = request;
    reply[6] |= 0x80;
    return reply;
  });
  ASSERT_TRUE(kelvar::ConnectClient(0));
  const Bytes request{1, 1, 0, 0, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0};
  std::copy(request.begin(), request.end(), MessageBuffer);
  ASSERT_EQ(kelvar::SendToClient(MessageBuffer, 12, 0), 0);
  EXPECT_EQ(kelvar::gMailbox.lastResult, 0);
  // The credit landed behind the request and went back unchanged.
  EXPECT_EQ(Bytes(MessageBuffer + 12, MessageBuffer + 20), (Bytes{8, 0x20, 1, 0, 0, 0, 0, 0}));
  const auto received = Received();
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[received.size() - 2], (Bytes{8, 0x20, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(received.back(), request);
  uint16_t length = 8192;
  ASSERT_EQ(kelvar::ReceiveMessage(MessageBuffer, &length), kelvar::kMbOk);
  EXPECT_EQ(MessageBuffer[6], 0x80);

  ASSERT_TRUE(kelvar::DisconnectClient(0)) << "the next credit comes after the reply";
  EXPECT_FALSE(xc->Connected(0x20));
}

TEST_F(ClientsTest, LateCreditIsWaitedFor) {
  scenario.creditDelayMs = 2000;
  Start();
  ASSERT_TRUE(kelvar::ConnectClient(0));
  MessageBuffer[0] = 1;
  EXPECT_EQ(kelvar::SendToClient(MessageBuffer, 12, 0), 0);
  EXPECT_GE(Seconds(), 2.0);
}

TEST_F(ClientsTest, MissingCreditFailsTheSendAtItsFirstSilentReceive) {
  scenario.dropCredits = 1;
  Start();
  ASSERT_TRUE(kelvar::ConnectClient(0));
  EXPECT_EQ(kelvar::SendToClient(MessageBuffer, 12, 0), 1);
  EXPECT_EQ(kelvar::gMailbox.lastResult, 0) << "no send was attempted";
  // One receive that finds nothing for its 5 s: a lost credit never comes
  // (100 receives of 5 s froze the setup for minutes).
  EXPECT_GE(Seconds(), 5.0);
  EXPECT_LT(Seconds(), 5.2);
}

TEST_F(ClientsTest, CreditBehindOtherMessagesIsStillFound) {
  scenario.creditDelayMs = 100;
  Start();
  ASSERT_TRUE(kelvar::ConnectClient(0));
  // Stray messages that are not the credit come first: the wait passes over
  // them and finds the credit behind.
  for (int i = 0; i < 3; ++i)
    xc->Send(0x3F, 0x02, Bytes{0xDE, 0xAD, 0xBE, 0xEF});
  MessageBuffer[0] = 1;
  EXPECT_EQ(kelvar::SendToClient(MessageBuffer, 12, 0), 0);
}

TEST_F(ClientsTest, CreditOffsetWithoutRoomFails) {
  Start();
  EXPECT_FALSE(kelvar::WaitForCredit(0, kelvar::kMessageBufferSize - 7));
  EXPECT_TRUE(xc->Messages().empty());
}

}  // namespace
