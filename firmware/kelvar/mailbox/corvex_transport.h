// The Corvex transport: the device's set-up, the ready handshake, the link
// reset and the fragment send and receive of whole messages.
//
// Results of the send and receive operations:
//   0 ok, 1 time-out, 2 message longer than the buffer, 3 buffer state or
//   coprocessor not ready.
// Every wait is a poll with DelayMs(1) between reads; the bounds:
//   - coprocessor ready (CoprocessorControl bit 3): 15 001 waits, about 15 s;
//   - free or filled slots for one fragment: 5001 waits, about 5 s;
//   - the waits of ReinitialiseMailbox and of the link reset, which the
//     protocol leaves open: 15 000 waits each (the coprocessor comes back from
//     a reset within the same 15 s as from a boot); reaching one gives 1.
#pragma once

#include <stdint.h>

namespace kelvar {

enum : uint8_t {
  kMbOk = 0,
  kMbTimeout = 1,
  kMbTooLong = 2,
  kMbNotReady = 3,
};

constexpr uint32_t kReadyWaits = 15001;
constexpr uint32_t kFragmentWaits = 5001;
constexpr uint32_t kLinkResetWaits = 15000;
constexpr uint32_t kKernelNormalWaits = 15000;

struct MailboxState {
  uint32_t memoryBase;    // register block; 0 until MailboxInit found it
  uint8_t connection[2];  // coprocessor-side address of each client slot; 0 = not connected
  uint16_t lastResult;    // 1 when the last send to a connected client failed
};
extern MailboxState gMailbox;

// Checkpoint 0x1005. Reads the device's configuration bytes 0-39 at
// gCorvexDevice, takes the memory base from register 0x10 and runs the ready
// handshake. A base of 0 (the BIOS gave the device no memory) fails without
// touching memory.
bool MailboxInit();
// True once MailboxInit found the register block. Nothing reads or writes
// registers before: every operation below fails cleanly instead.
bool MailboxMapped();

// Up to 15 000 waits of 1 ms, each followed by a read of the firmware status,
// for state 5 with the kernel-ready bit. 1 when ready, 0 when the count ran out.
uint32_t WaitKernelNormal(uint16_t device);

// Checkpoint 0x1006. True when both circular buffers are empty.
bool CheckPointers();

uint8_t SendMessage(const void* buffer, uint16_t length, uint8_t hostAddress,
                    uint8_t coprocessorAddress);
// `length`: capacity in, bytes received out (0 on failure).
uint8_t ReceiveMessage(void* buffer, uint16_t* length);
// SendMessage, then up to three receives into the same buffer with the
// capacity *replyLength; *replyLength becomes the bytes received on success.
uint8_t SendAndReceive(void* buffer, uint16_t length, uint8_t hostAddress,
                       uint8_t coprocessorAddress, uint16_t* replyLength);

// After a coprocessor reset: waits for the host ready bit to drop, then runs
// the link reset. 0 on success, 1 when a bounded wait ran out.
uint8_t ReinitialiseMailbox();

// Forgets the register block and the connections (for hosts that run several
// boots in one process; the image starts with this state).
void ResetMailboxState();

}  // namespace kelvar
