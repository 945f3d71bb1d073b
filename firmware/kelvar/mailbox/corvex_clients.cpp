#include "kelvar/mailbox/corvex_clients.h"

#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

const uint8_t kClientIdentifiers[kClientSlots][16] = {
    {0x28, 0x00, 0xF8, 0x12, 0xB7, 0xB4, 0x2D, 0x4B, 0xAC, 0xA8, 0x46, 0xE0, 0xFF, 0x65, 0x81,
     0x4C},
    {0x6F, 0x9A, 0xB7, 0x05, 0x28, 0x46, 0x7F, 0x4D, 0x89, 0x9D, 0xA9, 0x15, 0x14, 0xCB, 0x32,
     0xAB},
};

namespace {

constexpr uint8_t kBusAddress = 0;
constexpr uint16_t kMapOffset = 4;
constexpr uint16_t kMapReplyLength = 36;    // header and the 256-bit address map
constexpr uint16_t kPropertiesOffset = 36;  // behind the map
constexpr uint16_t kPropertiesLength = 28;
// Shortest replies whose fields are read: a bus header (command, and the
// version or status in bytes 2-3), the header and the whole address map, the
// header and the client identifier. A shorter reply is a failed exchange: the
// buffer past it holds an earlier message's bytes.
constexpr uint16_t kBusHeaderLength = 4;
constexpr uint16_t kPropertiesReplyMinimum = 20;
constexpr uint32_t kCreditRetryMs = 50;

void PutBusMessage(uint8_t* at, uint8_t command, uint8_t b1, uint8_t b2, uint8_t b3) {
  at[0] = command;
  at[1] = b1;
  at[2] = b2;
  at[3] = b3;
}

bool BusExchange(uint8_t expectedReply) {
  uint16_t length = kBusHeaderLength;
  return SendAndReceive(MessageBuffer, 4, kBusAddress, kBusAddress, &length) == kMbOk &&
         length >= kBusHeaderLength && MessageBuffer[0] == expectedReply;
}

// Asks the client at `address` for its properties; true when it is `identifier`.
bool ClientMatches(uint8_t address, const uint8_t* identifier) {
  uint8_t* request = MessageBuffer + kPropertiesOffset;
  PutBusMessage(request, kBusClientProperties, address, 0, 0);
  if (SendMessage(request, 4, kBusAddress, kBusAddress) != kMbOk) return false;
  uint16_t length = kPropertiesLength;
  if (ReceiveMessage(request, &length) != kMbOk || length < kPropertiesReplyMinimum) return false;
  return request[0] == (kBusClientProperties | 0x80) && request[2] == 0 &&
         CompareBytes(request + 4, identifier, 16) == 0;
}

}  // namespace

bool ConnectClient(uint8_t slot) {
  if (slot >= kClientSlots) return false;
  // Host version 1.0.
  PutBusMessage(MessageBuffer, kBusHostVersion, 0, 0, 1);
  if (!BusExchange(kBusHostVersion | 0x80)) return false;
  if (MessageBuffer[3] != 1 || MessageBuffer[2] != 0) {
    PutBusMessage(MessageBuffer, kBusHostStop, 0, 0, 0);
    uint16_t length = 4;
    SendAndReceive(MessageBuffer, 4, kBusAddress, kBusAddress, &length);
    return false;
  }

  // Enumerate: the reply's map says which addresses hold a client.
  FillBytes(MessageBuffer, 0, kMapReplyLength);
  PutBusMessage(MessageBuffer, kBusEnumerate, 0, 0, 0);
  if (SendMessage(MessageBuffer, 4, kBusAddress, kBusAddress) != kMbOk) return false;
  uint16_t length = kMapReplyLength;
  if (ReceiveMessage(MessageBuffer, &length) != kMbOk || length < kMapReplyLength ||
      MessageBuffer[0] != (kBusEnumerate | 0x80))
    return false;

  // The first address whose identifier is the slot's.
  uint8_t found = 0;
  for (uint32_t address = 0; address < 256 && found == 0; ++address) {
    if ((MessageBuffer[kMapOffset + address / 8] & (1u << (address % 8))) == 0) continue;
    if (ClientMatches(static_cast<uint8_t>(address), kClientIdentifiers[slot])) {
      // Address 0 is the bus itself, never a client: it ends the search as a failure.
      if (address == 0) return false;
      found = static_cast<uint8_t>(address);
    }
  }
  if (found == 0) return false;

  PutBusMessage(MessageBuffer, kBusConnect, found, kClientHostAddress, 0);
  if (!BusExchange(kBusConnect | 0x80) || MessageBuffer[3] != 0) return false;
  gMailbox.connection[slot] = found;
  return true;
}

bool DisconnectClient(uint8_t slot) {
  if (slot >= kClientSlots) return false;
  const uint8_t address = gMailbox.connection[slot];
  if (address == 0) return true;
  PutBusMessage(MessageBuffer, kBusDisconnect, address, kClientHostAddress, 0);
  if (!WaitForCredit(slot, 4)) return false;
  return BusExchange(kBusDisconnect | 0x80) && MessageBuffer[3] == 0;
}

uint8_t SendToClient(const void* buffer, uint16_t length, uint8_t slot) {
  if (slot >= kClientSlots || !WaitForCredit(slot, length)) return 1;
  const uint8_t result = SendMessage(buffer, length, kClientHostAddress, gMailbox.connection[slot]);
  gMailbox.lastResult = result == kMbOk ? 0 : 1;
  return static_cast<uint8_t>(gMailbox.lastResult);
}

bool WaitForCredit(uint8_t slot, uint16_t offset) {
  if (offset > kMessageBufferSize - kCreditLength) return false;
  uint8_t* credit = MessageBuffer + offset;
  return ReceiveCredit(slot, credit) && SendCredit(credit);
}

bool ReceiveCredit(uint8_t slot, uint8_t* credit) {
  if (slot >= kClientSlots) return false;
  const uint8_t address = gMailbox.connection[slot];
  for (uint32_t attempt = 0; attempt < kCreditReceives; ++attempt) {
    if (attempt != 0) DelayMs(kCreditRetryMs);
    FillBytes(credit, 0, kCreditLength);
    uint16_t length = kCreditLength;
    ReceiveMessage(credit, &length);  // the bytes decide, not the result
    if (credit[0] == kBusFlowControl && credit[1] == address && credit[2] == kClientHostAddress)
      return true;
  }
  return false;
}

bool SendCredit(const uint8_t* credit) {
  for (uint32_t attempt = 0; attempt < kCreditSends; ++attempt)
    if (SendMessage(credit, kCreditLength, kBusAddress, kBusAddress) == kMbOk) return true;
  return false;
}

}  // namespace kelvar
