/*
 * Builds each kernel message in MessageBuffer. Request zero-fills the request and writes group and
 * command, and the caller adds little-endian fields. Exchange then sends it to address 7 and hands
 * the reply to TakeReply. TakeReply keeps the reply's byte count in gReplyLength and checks it
 * against a minimum layout, the command byte with the reply bit, and, with kTestResult, the result
 * byte. With kMarked the send and the receive are bracketed by checkpoints 0xD001 and 0xD002.
 * Callers then copy fields out of the same buffer, and a field past the fixed minimum is checked
 * against gReplyLength first.
 */
#include "kelvar/mailbox/kernel_messages.h"

#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/pci.h"
#include "kelvar/platform/text.h"

namespace kelvar {

// Set only when a password check reply reports no further attempts; this file never clears it.
bool gNoMoreAttempts;

namespace {

// Rule 6 (XC state) set to 1 goes through configuration byte 0x4F: bits 4-7
// := 0010b ask the coprocessor to enable manageability; it answers with the
// rule-write reply within 15 s.
constexpr uint16_t kManageabilityControl = 0x4F;
constexpr uint32_t kManageabilityEnableMs = 15000;
constexpr uint32_t kResetSettleMs = 1000;
constexpr uint16_t kPasswordFieldLength = 32;

// Reply layouts: the bytes a reply must carry for its fields to be read.
constexpr uint16_t kKernelHeaderLength = 4;
constexpr uint16_t kKernelVersionReply = 8;         // version at 4
constexpr uint16_t kFirmwareVersionReply = 4 + 16;  // FirmwareVersion at 4
constexpr uint16_t kRuleReplyHeader = 9;            // id at 4, data length at 8, data from 9
constexpr uint16_t kRuleAttributeReply = 9;         // attribute at 8
constexpr uint16_t kVerifyPasswordReply = 12;       // attempts value at 8
constexpr uint16_t kPowerPackageListHeader = 8;     // count at 4, identifiers from 8
constexpr uint16_t kPowerPackageInfoReply = 4 + kPowerPackageInfoLength;
constexpr uint16_t kActivePowerPackageReply = 4 + kPowerPackageIdLength;

enum Flags : uint8_t {
  kMarked = 1,      // checkpoints 0xD001/0xD002 around the exchange
  kTestResult = 2,  // the reply's result must be 0
};

uint32_t Le32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Clears the request bytes and writes the header.
uint8_t* Request(uint8_t group, uint8_t command, uint16_t length) {
  // Zero-filling leaves the reserved byte 2, the result byte 3 and every field the caller does not
  // write at 0.
  FillBytes(MessageBuffer, 0, length);
  MessageBuffer[0] = group;
  MessageBuffer[1] = command;
  return MessageBuffer;
}

// Bytes in the last reply received. The buffer beyond them holds whatever an
// earlier exchange (or the tail of the last slot) left there, so every field
// read from a reply must lie inside this length.
uint16_t gReplyLength;

// Receives the reply and checks its length against the message's reply
// layout (`minimum` bytes, header included), its command byte and its result.
bool TakeReply(uint8_t command, uint8_t flags, uint16_t minimum) {
  uint16_t length = kMessageBufferSize;
  // Cleared before the receive, so a failed receive never leaves the previous reply's length
  // behind.
  gReplyLength = 0;
  if (ReceiveMessage(MessageBuffer, &length) != kMbOk) return false;
  if (flags & kMarked) Checkpoint(0xD002);
  gReplyLength = length;
  // Both checks hold even when minimum is below the header size. For example, a 6-byte reply fails
  // the version reply's minimum of 8.
  if (length < kKernelHeaderLength || length < minimum) return false;
  // A request with command 0x01 accepts only a reply whose command byte is 0x81.
  if (MessageBuffer[1] != (command | kReplyBit)) return false;
  return (flags & kTestResult) == 0 || MessageBuffer[3] == 0;
}

// The common exchange of a request already in MessageBuffer.
bool Exchange(uint16_t length, uint8_t flags, uint16_t replyMinimum) {
  // Taken before sending, because the reply is received into the same buffer and overwrites the
  // request.
  const uint8_t command = MessageBuffer[1];
  if (flags & kMarked) Checkpoint(0xD001);
  if (SendMessage(MessageBuffer, length, kKernelHostAddress, kKernelAddress) != kMbOk) return false;
  return TakeReply(command, flags, replyMinimum);
}

bool Simple(uint8_t group, uint8_t command, uint8_t flags, uint16_t replyMinimum) {
  if (!MailboxMapped()) return false;
  Request(group, command, 4);
  return Exchange(4, flags, replyMinimum);
}

void PutPassword(uint8_t* lengthByte, uint8_t* characters, const PasswordRecord* password) {
  *lengthByte = static_cast<uint8_t>(password->length);
  const uint16_t count =
      password->length < kPasswordFieldLength ? password->length : kPasswordFieldLength;
  CopyBytes(characters, password->text, count);
}

}  // namespace

bool GetKernelVersion(uint32_t* version) {
  Checkpoint(0x1007);
  if (!Simple(0xFF, 0x01, kMarked | kTestResult, kKernelVersionReply)) return false;
  *version = Le32(MessageBuffer + 4);
  return true;
}

bool GetFirmwareVersion(FirmwareVersion* version) {
  Checkpoint(0x1E04);
  if (!Simple(0xFF, 0x02, kMarked, kFirmwareVersionReply)) return false;
  // The 20-byte minimum guarantees that the 16 version bytes at offset 4 came from this reply.
  CopyBytes(version, MessageBuffer + 4, sizeof *version);
  return true;
}

bool SendProcessorBrand(uint8_t a, uint8_t brand, uint8_t changed) {
  Checkpoint(0x1016);
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0xFF, 0x07, 9);
  m[4] = a;
  m[5] = 2;
  m[6] = 0;
  m[7] = brand;
  m[8] = changed;
  // No kMarked: only the 0x1016 checkpoint marks this exchange.
  return Exchange(9, kTestResult, kKernelHeaderLength);
}

bool RequestUnconfigure() {
  Checkpoint(0x1E07);
  return Simple(0xFF, 0x0D, kMarked | kTestResult, kKernelHeaderLength);
}

bool GetUnconfigureState(uint8_t* state) {
  Checkpoint(0x1E08);
  // Sent without kTestResult because the state is the result byte itself; a running state of 1
  // would otherwise count as a failure.
  if (!Simple(0xFF, 0x0E, kMarked, kKernelHeaderLength)) return false;
  *state = MessageBuffer[3];
  return true;
}

bool GetRule(uint32_t id, void* out, uint8_t maximum, uint8_t* length) {
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0x03, 0x02, 8);
  PutLe32(m + 4, id);
  if (!Exchange(8, kMarked | kTestResult, kRuleReplyHeader)) return false;
  const uint8_t size = MessageBuffer[8];
  // Both the caller's limit and the received length bound the data: 4 data bytes need a reply of
  // at least 13 bytes.
  if (size > maximum || gReplyLength < kRuleReplyHeader + size) return false;
  CopyBytes(out, MessageBuffer + 9, size);
  if (length) *length = size;
  return true;
}

bool SetRule(uint32_t id, const void* data, uint8_t length) {
  if (!MailboxMapped()) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Only rule 6 with a first byte of 1 takes this path; any other value for rule 6 is sent as an
  // ordinary write.
  if (id == 6 && length > 0 && bytes[0] == 1) {
    const uint8_t control = PciReadByte(gCorvexDevice, kManageabilityControl);
    // Keeps bits 0-3 of the configuration byte and writes 0010b into bits 4-7.
    PciWriteByte(gCorvexDevice, kManageabilityControl,
                 static_cast<uint8_t>((control & 0x0F) | 0x20));
    // The full 15 s passes before a single receive, which must carry the rule-write command 0x03
    // with the reply bit.
    DelayMs(kManageabilityEnableMs);
    return TakeReply(0x03, kMarked | kTestResult, kKernelHeaderLength);
  }
  // Size is the 9-byte header (kernel header, id and length byte) plus the data, so 4 data bytes
  // make 13.
  const uint16_t size = static_cast<uint16_t>(9 + length);
  uint8_t* m = Request(0x03, 0x03, size);
  PutLe32(m + 4, id);
  m[8] = length;
  CopyBytes(m + 9, bytes, length);
  return Exchange(size, kMarked | kTestResult, kKernelHeaderLength);
}

bool GetRuleAttribute(uint32_t id, uint8_t* attribute) {
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0x03, 0x05, 8);
  PutLe32(m + 4, id);
  if (!Exchange(8, kMarked | kTestResult, kRuleAttributeReply)) return false;
  *attribute = MessageBuffer[8];
  return true;
}

bool VerifyPasswordMessage(const PasswordRecord* password) {
  Checkpoint(0x1E05);
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0x02, 0x02, 44);
  // Length byte at offset 11, characters from 12 up to the 44-byte end.
  PutPassword(m + 11, m + 12, password);
  if (!Exchange(44, kMarked, kVerifyPasswordReply)) return false;
  // Checked before the result byte, and without kTestResult, so the attempts value is seen even
  // for a refused password; a value of 1 sets gNoMoreAttempts and fails.
  if (Le32(MessageBuffer + 8) == 1) {
    gNoMoreAttempts = true;
    return false;
  }
  return MessageBuffer[3] == 0;
}

bool SetPasswordMessage(const PasswordRecord* current, const PasswordRecord* replacement) {
  if (!MailboxMapped()) return false;
  // Layout: the current length at 10 with characters at 11-42, and the replacement length at 43
  // with characters at 44-75.
  uint8_t* m = Request(0x02, 0x01, 76);
  PutPassword(m + 10, m + 11, current);
  PutPassword(m + 43, m + 44, replacement);
  return Exchange(76, kMarked | kTestResult, kKernelHeaderLength);
}

bool ListPowerPackages(void* out, uint16_t capacity) {
  if (!Simple(0x01, 0x09, kTestResult, kPowerPackageListHeader)) return false;
  // Computed in 32 bits: a count of 3 gives 56 bytes and the largest count, 255, gives 4088. The
  // result must fit both the capacity and the received reply.
  const uint32_t size = MessageBuffer[4] * 16u + 8u;
  if (size > capacity || size > gReplyLength) return false;
  CopyBytes(out, MessageBuffer, static_cast<uint16_t>(size));
  return true;
}

bool SetPowerPackage(const uint8_t* identifier) {
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0x01, 0x0A, 20);
  CopyBytes(m + 4, identifier, kPowerPackageIdLength);
  return Exchange(20, kTestResult, kKernelHeaderLength);
}

bool GetPowerPackageInfo(const uint8_t* identifier, uint8_t* info) {
  if (!MailboxMapped()) return false;
  uint8_t* m = Request(0x01, 0x0B, 20);
  CopyBytes(m + 4, identifier, kPowerPackageIdLength);
  if (!Exchange(20, kTestResult, kPowerPackageInfoReply)) return false;
  // The reply minimum of 68 bytes covers the 64 info bytes at offset 4.
  CopyBytes(info, MessageBuffer + 4, kPowerPackageInfoLength);
  return true;
}

bool GetActivePowerPackage(uint8_t* identifier) {
  if (!Simple(0x01, 0x0C, kTestResult, kActivePowerPackageReply)) return false;
  CopyBytes(identifier, MessageBuffer + 4, kPowerPackageIdLength);
  return true;
}

bool ResetRequest() {
  if (MailboxMapped()) {
    uint8_t* m = Request(0x00, 0x0B, 6);
    m[4] = 3;
    m[5] = 1;
    // The exchange's outcome is ignored, and the 1 s wait runs even when the register block was
    // never found.
    Exchange(6, kTestResult, kKernelHeaderLength);
  }
  DelayMs(kResetSettleMs);
  return true;
}

}  // namespace kelvar
