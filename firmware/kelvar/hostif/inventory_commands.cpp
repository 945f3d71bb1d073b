#include "kelvar/hostif/inventory_commands.h"

#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/mailbox/corvex_clients.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

constexpr uint32_t kWriteTable = 0x02000000;
constexpr uint32_t kSetFingerprint = 0x02000001;
constexpr uint32_t kGetFingerprint = 0x02000002;
constexpr uint16_t kFingerprintReplyArea = 41;
constexpr uint32_t kNoFingerprint = 0xFFFFFFFF;
constexpr uint32_t kNoFingerprintStatus = 5;

// A table built in MessageBuffer is kept here while it goes out: every
// exchange overwrites the buffer (the cleared reply area, the reply, the
// credit behind the request), so bytes not yet taken by the coprocessor
// cannot stay there, not even those of a single chunk that it takes in part.
uint8_t tableStage[kTableAreaSize];

// Sends table bytes [0, length) of `table`, each chunk copied to offset 24.
//
// The end offset of a reply is taken as the table offset of the first byte
// not yet taken: the next chunk starts there. A reply that takes nothing, or
// more than the chunk sent, ends the transfer as a failure; otherwise a
// coprocessor that never advances would keep it going for ever.
bool SendTable(uint32_t tableType, const uint8_t* table, uint16_t length) {
  uint16_t offset = 0;
  while (offset < length) {
    const uint16_t remaining = static_cast<uint16_t>(length - offset);
    const uint16_t chunk = remaining < maxTransferLength ? remaining : maxTransferLength;
    CopyBytes(MessageBuffer + kTableDataOffset, table + offset, chunk);
    PutLe32(MessageBuffer + kHostIfPayload, tableType);
    PutLe32(MessageBuffer + kHostIfPayload + 4, offset);
    PutLe32(MessageBuffer + kHostIfPayload + 8, chunk);
    if (!HostIfCommand(kWriteTable, static_cast<uint16_t>(chunk + 12), 14)) return false;
    if (GetLe32(MessageBuffer + kHostIfReplyData) != tableType) return false;
    const uint32_t end = GetLe32(MessageBuffer + kHostIfReplyData + 4);
    if (end == 0 || end <= offset || end > static_cast<uint32_t>(offset) + chunk) return false;
    offset = static_cast<uint16_t>(end);
  }
  return true;
}

}  // namespace

bool WriteInventoryTable(uint32_t tableType, uint16_t length) {
  Checkpoint(0xB012);
  if (length == 0) return true;
  if (length > kTableAreaSize || maxTransferLength == 0) return false;
  CopyBytes(tableStage, MessageBuffer + kTableDataOffset, length);
  return SendTable(tableType, tableStage, length);
}

bool WriteInventoryTableFrom(uint32_t tableType, const uint8_t* table, uint16_t length) {
  Checkpoint(0xB012);
  if (length == 0) return true;
  if (maxTransferLength == 0) return false;
  return SendTable(tableType, table, length);
}

bool SetInventoryFingerprint(uint32_t tableType, uint32_t fingerprint) {
  Checkpoint(0xB010);
  uint8_t* p = MessageBuffer + kHostIfPayload;
  PutLe32(p, tableType);
  PutLe32(p + 4, 1);  // one item
  p[8] = 4;           // of 4 bytes
  PutLe32(p + 9, fingerprint);
  return HostIfCommand(kSetFingerprint, 13, 4);
}

bool GetInventoryFingerprint(uint32_t tableType, uint32_t* fingerprint) {
  Checkpoint(0xB011);
  uint8_t request[16] = {1, 1, 0, 0};
  PutLe32(request + 4, kGetFingerprint);
  PutLe32(request + 8, 4);
  PutLe32(request + 12, tableType);
  if (SendToClient(request, sizeof request, kHostIfClientSlot) != 0) return false;

  uint8_t reply[kFingerprintReplyArea];
  FillBytes(reply, 0, sizeof reply);
  if (ReceiveHostIfReply(sizeof reply, reply) != 0) return false;
  const uint16_t received = HostIfReceivedLength();
  if (GetLe32(reply + 4) != (kGetFingerprint | kHostIfReplyBit)) return false;
  const uint32_t replyLength = GetLe32(reply + 8);
  // The length may not claim more than arrived.
  if (received < kHostIfHeaderSize ||
      replyLength > static_cast<uint32_t>(received - kHostIfHeaderSize))
    return false;
  const uint32_t status = GetLe32(reply + kHostIfPayload);
  if (replyLength >= 4 && status == kNoFingerprintStatus) {
    *fingerprint = kNoFingerprint;
    return true;
  }
  if (status != 0 || replyLength < 13) return false;
  *fingerprint = GetLe32(reply + kHostIfReplyData) == 1 ? GetLe32(reply + 21) : kNoFingerprint;
  return true;
}

}  // namespace kelvar
