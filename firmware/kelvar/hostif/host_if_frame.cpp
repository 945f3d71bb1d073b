#include "kelvar/hostif/host_if_frame.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/mailbox/corvex_clients.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

uint16_t maxTransferLength;
uint8_t hostIfVersionError;

namespace {

uint32_t lastStatus;
bool lastUsable;
uint16_t lastReplyLength;
uint16_t lastReceived;

bool IsCredit(const uint8_t* m, uint16_t length) {
  return length >= 3 && m[0] == kBusFlowControl && m[1] == gMailbox.connection[kHostIfClientSlot] &&
         m[2] == kClientHostAddress;
}

// Sends the request on client connection 0 after the coprocessor's credit.
// The transport takes the credit into the buffer right behind the request; a
// request that leaves no room there for the 8 credit bytes (the largest table
// chunk does not) takes its credit into an area of its own instead, with the
// same tries. 0 ok, 1 failed.
uint8_t SendRequest(uint16_t length) {
  if (length + kCreditLength <= kMessageBufferSize)
    return SendToClient(MessageBuffer, length, kHostIfClientSlot);
  uint8_t credit[kCreditLength];
  if (!ReceiveCredit(kHostIfClientSlot, credit) || !SendCredit(credit)) return 1;
  const uint8_t result = SendMessage(MessageBuffer, length, kClientHostAddress,
                                     gMailbox.connection[kHostIfClientSlot]);
  gMailbox.lastResult = result == kMbOk ? 0 : 1;
  return static_cast<uint8_t>(gMailbox.lastResult);
}

}  // namespace

uint8_t ReceiveHostIfReply(uint16_t maxLength, uint8_t* destination) {
  Checkpoint(0xB014);
  lastReceived = 0;
  uint16_t length = maxLength;
  uint8_t result = ReceiveMessage(destination, &length) == kMbOk ? 0 : 1;
  if (result == 0 && IsCredit(destination, length)) {
    // The coprocessor granted its next credit before the reply: the reply is
    // the next message. Once it is in, the credit goes back. It is built in
    // an 8-byte area of its own (the reply may fill the whole buffer) and
    // sent at most kCreditSends times (SendCredit); running out of tries
    // fails the receive, since the coprocessor then holds its next reply.
    length = maxLength;
    result = ReceiveMessage(destination, &length) == kMbOk ? 0 : 1;
    if (result == 0) {
      uint8_t credit[kCreditLength] = {kBusFlowControl, gMailbox.connection[kHostIfClientSlot],
                                       kClientHostAddress};
      if (!SendCredit(credit)) result = 1;
    }
  }
  if (result == 0) lastReceived = length;
  gMailbox.lastResult = result;
  return result;
}

bool HostIfCommand(uint32_t command, uint16_t requestLength, uint16_t minReplyLength) {
  Checkpoint(0xB006);
  lastStatus = 0;
  lastUsable = false;
  lastReplyLength = 0;
  // A payload that does not fit behind the header cannot be sent from the buffer.
  if (requestLength > kMessageBufferSize - kHostIfHeaderSize) return false;
  MessageBuffer[0] = 1;
  MessageBuffer[1] = 1;
  PutLe16(MessageBuffer + 2, 0);
  PutLe32(MessageBuffer + 4, command);
  PutLe32(MessageBuffer + 8, requestLength);

  Checkpoint(0xD001);
  if (SendRequest(static_cast<uint16_t>(requestLength + kHostIfHeaderSize)) != 0) return false;

  FillBytes(MessageBuffer, 0, kHostIfClearedBytes);
  const uint8_t received = ReceiveHostIfReply(kMessageBufferSize, MessageBuffer);
  Checkpoint(0xD002);
  if (received != 0) return false;
  if (GetLe32(MessageBuffer + 4) != (command | kHostIfReplyBit)) return false;
  // The reply is the one asked for: its status is the caller's to read when
  // it came with one.
  const uint16_t replyLength = static_cast<uint16_t>(GetLe32(MessageBuffer + 8));
  if (lastReceived >= kHostIfPayload + 4) lastStatus = GetLe32(MessageBuffer + kHostIfPayload);
  if (replyLength < minReplyLength) return false;
  // A length field that claims more than arrived would let the wrappers read
  // what the coprocessor never sent (or past the buffer): the reply is refused.
  if (kHostIfHeaderSize + replyLength > lastReceived) {
    lastStatus = 0;
    return false;
  }
  lastReplyLength = replyLength;
  lastUsable = true;
  return GetLe32(MessageBuffer + kHostIfPayload) == 0;
}

uint32_t HostIfStatus() {
  return lastStatus;
}
bool HostIfReplyUsable() {
  return lastUsable;
}
uint16_t HostIfReplyLength() {
  return lastReplyLength;
}
uint16_t HostIfReceivedLength() {
  return lastReceived;
}

void ReportStatus(bool succeeded, uint32_t status, const StatusCheckpoint* list, uint16_t count) {
  if (succeeded) {
    Checkpoint(0);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (status != 0 && list[i].status == status) {
      Checkpoint(list[i].code);
      return;
    }
  }
}

void ResetHostIfState() {
  maxTransferLength = 0;
  hostIfVersionError = 0;
  lastStatus = 0;
  lastUsable = false;
  lastReplyLength = 0;
  lastReceived = 0;
}

}  // namespace kelvar
