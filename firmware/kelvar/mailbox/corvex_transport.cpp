#include "kelvar/mailbox/corvex_transport.h"

#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_registers.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/flat.h"
#include "kelvar/platform/pci.h"

namespace kelvar {

MailboxState gMailbox;

namespace {

constexpr uint16_t kConfigBytes = 40;
constexpr uint16_t kMemoryBaseRegister = 0x10;

// The 9-bit length field of a fragment header holds at most 511 bytes, so a
// fragment carries at most 127 payload slots whatever depth the device
// reports: deeper buffers are used as if they were 128 slots deep.
constexpr uint32_t kMaxFragmentDepth = 128;

uint32_t Reg(uint32_t offset) {
  return ReadFlat32(gMailbox.memoryBase + offset);
}
void SetReg(uint32_t offset, uint32_t value) {
  WriteFlat32(gMailbox.memoryBase + offset, value);
}

// Polls `offset` until (value & mask) == want, with DelayMs(1) between reads;
// false after `waits` delays.
bool WaitForBits(uint32_t offset, uint32_t mask, uint32_t want, uint32_t waits) {
  for (uint32_t n = 0;; ++n) {
    if ((Reg(offset) & mask) == want) return true;
    if (n == waits) return false;
    DelayMs(1);
  }
}

bool WaitCoprocessorReady() {
  return WaitForBits(kCoprocessorControl, kCtlReady, kCtlReady, kReadyWaits);
}

// Checkpoint 0xA001: the coprocessor's ready bit, then ours.
bool ReadyHandshake() {
  Checkpoint(0xA001);
  if (!MailboxMapped()) return false;
  if (!WaitCoprocessorReady()) return false;
  const uint32_t host = Reg(kHostControl);
  if ((host & kCtlReady) == 0) SetReg(kHostControl, (host & ~kCtlReset) | kCtlReady | kCtlNotify);
  return true;
}

bool BothReady() {
  return MailboxMapped() && (Reg(kHostControl) & kCtlReady) != 0 &&
         (Reg(kCoprocessorControl) & kCtlReady) != 0;
}

// The start of every send and receive.
uint8_t EnsureReady() {
  if (!MailboxMapped()) return kMbNotReady;
  if (!BothReady() && !ReadyHandshake()) return kMbNotReady;
  if (!WaitCoprocessorReady()) return kMbTimeout;
  return kMbOk;
}

uint32_t EffectiveDepth(uint32_t control) {
  const uint32_t depth = CtlDepth(control);
  return depth > kMaxFragmentDepth ? kMaxFragmentDepth : depth;
}

// Waits (5001 waits at most) until the host buffer has `slots` free.
bool WaitHostFree(uint32_t slots) {
  for (uint32_t n = 0;; ++n) {
    if (CtlFree(Reg(kHostControl)) >= slots) return true;
    if (n == kFragmentWaits) return false;
    DelayMs(1);
  }
}

bool WaitCoprocessorFilled(uint32_t slots) {
  for (uint32_t n = 0;; ++n) {
    if (CtlFilled(Reg(kCoprocessorControl)) >= slots) return true;
    if (n == kFragmentWaits) return false;
    DelayMs(1);
  }
}

// Checkpoint 0xA007. `header` already carries the length and completion.
uint8_t SendFragment(const uint8_t* data, uint32_t length, uint32_t header) {
  Checkpoint(0xA007);
  if (!WaitCoprocessorReady()) return kMbTimeout;
  const uint32_t slots = (length + 3) / 4;
  if (!WaitHostFree(slots + 1)) return kMbTimeout;
  SetReg(kHostWindow, header);
  for (uint32_t i = 0; i < length; i += 4) {
    // The last slot takes only the bytes left; the rest of it is padding, so
    // nothing past the message is read.
    uint32_t slot = 0;
    for (uint32_t b = 0; b < 4 && i + b < length; ++b)
      slot |= static_cast<uint32_t>(data[i + b]) << (8 * b);
    SetReg(kHostWindow, slot);
  }
  SetReg(kHostControl, Reg(kHostControl) | kCtlNotify);
  return (Reg(kCoprocessorControl) & kCtlReady) != 0 ? kMbOk : kMbNotReady;
}

// Checkpoint 0xA006. Receives one fragment of at most `limit` bytes into
// `destination`; only the fragment's `length` bytes are stored there.
uint8_t ReceiveFragment(uint8_t* destination, uint32_t limit, uint32_t* length, bool* complete) {
  Checkpoint(0xA006);
  *length = 0;
  *complete = false;
  const uint32_t host = Reg(kHostControl);
  const uint32_t coprocessor = Reg(kCoprocessorControl);
  if (CtlFilled(coprocessor) > CtlDepth(coprocessor)) return kMbNotReady;
  if (!WaitCoprocessorFilled(1)) return kMbTimeout;

  const uint32_t header = Reg(kCoprocessorWindow);
  const uint32_t size = HeaderLength(header);
  *complete = HeaderComplete(header);
  if (size == 0) {
    SetReg(kHostControl, host | kCtlEventPending | kCtlNotify);
    return kMbOk;
  }
  if (size + 4 > CtlDepth(coprocessor) * 4u) return kMbNotReady;
  if (size > limit) return kMbTooLong;
  const uint32_t slots = (size + 3) / 4;
  if (!WaitCoprocessorFilled(slots)) return kMbTimeout;
  for (uint32_t i = 0; i < size; i += 4) {
    const uint32_t slot = Reg(kCoprocessorWindow);
    for (uint32_t b = 0; b < 4 && i + b < size; ++b)
      destination[i + b] = static_cast<uint8_t>(slot >> (8 * b));
  }
  *length = size;
  if ((Reg(kCoprocessorControl) & kCtlReady) == 0) return kMbNotReady;
  SetReg(kHostControl, Reg(kHostControl) | kCtlNotify);
  return kMbOk;
}

// Checkpoint 0xA005. Each wait is bounded by kLinkResetWaits; 1 when one runs out.
uint8_t LinkReset() {
  Checkpoint(0xA005);
  SetReg(kHostControl, Reg(kHostControl) | kCtlReset | kCtlNotify);
  if (!WaitForBits(kHostControl, kCtlReady, 0, kLinkResetWaits)) return kMbTimeout;
  if (!WaitForBits(kCoprocessorControl, kCtlReady | kCtlLinkUp, kCtlReady | kCtlLinkUp,
                   kLinkResetWaits))
    return kMbTimeout;
  if (!WaitForBits(kHostControl, kCtlEventPending, kCtlEventPending, kLinkResetWaits))
    return kMbTimeout;
  SetReg(kHostControl, (Reg(kHostControl) & ~kCtlReset) | kCtlReady | kCtlNotify);
  return kMbOk;
}

}  // namespace

bool MailboxMapped() {
  return gMailbox.memoryBase != 0;
}

void ResetMailboxState() {
  gMailbox.memoryBase = 0;
  gMailbox.connection[0] = 0;
  gMailbox.connection[1] = 0;
  gMailbox.lastResult = 0;
}

bool MailboxInit() {
  Checkpoint(0x1005);
  if (!PciPresent()) return false;
  uint8_t config[kConfigBytes];
  for (uint16_t reg = 0; reg < kConfigBytes; ++reg)
    config[reg] = PciReadByte(gCorvexDevice, reg);
  const uint32_t bar = config[kMemoryBaseRegister] |
                       static_cast<uint32_t>(config[kMemoryBaseRegister + 1]) << 8 |
                       static_cast<uint32_t>(config[kMemoryBaseRegister + 2]) << 16 |
                       static_cast<uint32_t>(config[kMemoryBaseRegister + 3]) << 24;
  // A function that is not there reads all ones: its "registers" would be
  // at 0xFFFFFFF0, in the BIOS flash. Refused like a device without a memory
  // base, whose registers "at 0" would be the real-mode interrupt table.
  const bool absent = (config[0] == 0xFF && config[1] == 0xFF) || bar == 0xFFFFFFFFu;
  if (absent) return false;
  gMailbox.memoryBase = bar & ~0xFu;
  if (!MailboxMapped()) return false;
  return ReadyHandshake();
}

uint32_t WaitKernelNormal(uint16_t device) {
  // The plain configuration read, not ReadFirmwareStatus: its checkpoint
  // would be emitted up to 15 000 times.
  for (uint32_t n = 0; n < kKernelNormalWaits; ++n) {
    DelayMs(1);
    const uint32_t status = PciReadDword(device, kCorvexFirmwareStatus);
    if (FwState(status) == kFwStateNormal && FwKernelReady(status)) return 1;
  }
  return 0;
}

bool CheckPointers() {
  Checkpoint(0x1006);
  if (!MailboxMapped()) return false;
  const uint32_t host = Reg(kHostControl);
  const uint32_t coprocessor = Reg(kCoprocessorControl);
  return CtlReadPointer(host) == CtlWritePointer(host) &&
         CtlReadPointer(coprocessor) == CtlWritePointer(coprocessor);
}

uint8_t SendMessage(const void* buffer, uint16_t length, uint8_t hostAddress,
                    uint8_t coprocessorAddress) {
  Checkpoint(0xA002);
  const uint8_t ready = EnsureReady();
  if (ready != kMbOk) return ready;
  const uint32_t depth = EffectiveDepth(Reg(kHostControl));
  // A buffer of one slot cannot carry a header and payload: no message could
  // ever make progress through it.
  if (depth < 2) return kMbNotReady;
  const uint8_t* data = static_cast<const uint8_t*>(buffer);
  const uint32_t base = CorvexHeader(coprocessorAddress, hostAddress);
  uint32_t sent = 0;
  while (sent < length) {
    const uint32_t remaining = length - sent;
    uint32_t header = base;
    uint32_t fragment;
    if ((remaining + 3) / 4 < depth) {
      header |= kHeaderComplete;
      fragment = remaining;
    } else {
      fragment = (depth - 1) * 4;
    }
    const uint8_t result = SendFragment(data + sent, fragment, WithHeaderLength(header, fragment));
    if (result != kMbOk) return result;
    sent += fragment;
  }
  return kMbOk;
}

uint8_t ReceiveMessage(void* buffer, uint16_t* length) {
  const uint32_t capacity = *length;
  *length = 0;
  const uint8_t ready = EnsureReady();
  if (ready != kMbOk) return ready;
  if (capacity == 0) return kMbTooLong;
  uint8_t* data = static_cast<uint8_t*>(buffer);
  uint32_t received = 0;
  for (bool first = true;; first = false) {
    uint32_t fragment;
    bool complete;
    // Fragments other than the last are whole slots, so `received` is a
    // multiple of 4 and the destination is exactly behind the data so far.
    const uint8_t result =
        ReceiveFragment(data + (received & ~3u), capacity - received, &fragment, &complete);
    if (result != kMbOk) return result;
    if (fragment == 0) return first && complete ? kMbOk : kMbNotReady;
    received += fragment;
    if (complete) {
      *length = static_cast<uint16_t>(received);
      return kMbOk;
    }
    if (received >= capacity) return kMbTooLong;
  }
}

uint8_t SendAndReceive(void* buffer, uint16_t length, uint8_t hostAddress,
                       uint8_t coprocessorAddress, uint16_t* replyLength) {
  Checkpoint(0xA003);
  uint8_t result = SendMessage(buffer, length, hostAddress, coprocessorAddress);
  if (result != kMbOk) return result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    uint16_t received = *replyLength;
    result = ReceiveMessage(buffer, &received);
    if (result == kMbOk) {
      *replyLength = received;
      return kMbOk;
    }
  }
  return result;
}

uint8_t ReinitialiseMailbox() {
  Checkpoint(0xA004);
  if (!MailboxMapped()) return kMbNotReady;
  if (!WaitForBits(kHostControl, kCtlReady, 0, kLinkResetWaits)) return kMbTimeout;
  return LinkReset();
}

}  // namespace kelvar
