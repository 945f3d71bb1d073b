// The host interface of the coprocessor's manageability application: a
// request/reply protocol on client connection 0 of the Corvex mailbox. Every
// request and every reply starts with a HostIfHeader; every reply payload
// starts with a 32-bit status (0 = success). Requests are built in
// MessageBuffer at offset 12 and replies land there too, valid until the next
// exchange; one command is in flight at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace kelvar {

struct HostIfHeader {
  uint8_t versionMajor;  // requests 1; replies at least 1 (tested once per link)
  uint8_t versionMinor;  // requests 1; replies at least 1
  uint16_t reserved;
  uint32_t command;  // replies: the request code | kHostIfReplyBit
  uint32_t length;   // payload bytes behind the header (replies: low 16 bits compared)
};
static_assert(sizeof(HostIfHeader) == 12);
static_assert(offsetof(HostIfHeader, command) == 4);
static_assert(offsetof(HostIfHeader, length) == 8);

constexpr uint16_t kHostIfHeaderSize = 12;
constexpr uint16_t kHostIfPayload = 12;    // buffer offset of a payload (and of a reply's status)
constexpr uint16_t kHostIfReplyData = 16;  // buffer offset of a reply's data after its status
constexpr uint32_t kHostIfReplyBit = 0x800000;
// Bytes cleared in front of every reply, so that a status read after a
// receive that brought nothing finds 0.
constexpr uint16_t kHostIfClearedBytes = 3075;
// Largest table chunk of one request: 8192 minus the header and the 12 bytes
// of table type, offset and chunk length, minus 1.
constexpr uint16_t kMaxTransferCap = 8167;
constexpr uint8_t kHostIfVersionMismatch = 29;

// Largest table chunk the coprocessor takes in one request; set at every
// link open, capped at kMaxTransferCap.
extern uint16_t maxTransferLength;
// Set to 29 by a link open that finds the coprocessor's interface version too
// old; the callers' messages read it. Never cleared.
extern uint8_t hostIfVersionError;

// Sends the request whose payload (`requestLength` bytes) stands at buffer
// offset 12 and receives the reply into MessageBuffer. True when a reply to
// this command arrived with at least `minReplyLength` payload bytes and
// status 0. Checkpoints 0xB006 on entry, 0xD001 before the send, 0xD002
// after the receive.
bool HostIfCommand(uint32_t command, uint16_t requestLength, uint16_t minReplyLength);

// Receives one reply of at most `maxLength` bytes into `destination`, passing
// over a flow-control credit of the management connection that comes first
// (and granting one back for it once the reply is in, with at most
// kCreditSends send attempts; running out fails the receive). 0 on success,
// 1 on a transport failure; also recorded as the transport's last result.
// Checkpoint 0xB014.
uint8_t ReceiveHostIfReply(uint16_t maxLength, uint8_t* destination);

// True once a send or receive of the management connection failed (no
// credit, no reply, a reset): the connection's credits are then out of step
// with the coprocessor's, so HostIfCommand fails at once without traffic
// until the link is connected afresh (OpenHostIfLink after a close, which
// forgets the connection without a disconnect). Cleared by a new connection.
bool HostIfLinkBroken();
void ForgetHostIfLinkFault();

// What the last HostIfCommand left behind:
// - the coprocessor's status word when a reply to the command arrived that
//   carries one (at least 4 payload bytes), else 0 (no reply, a reply to
//   another command, or a send failure);
uint32_t HostIfStatus();
// - true when the command failed on its status alone: the reply is the right
//   one and long enough, so its data may be read (IPv6 status 2500);
bool HostIfReplyUsable();
// - the reply's payload length (status included): the low 16 bits of its
//   length field, which HostIfCommand checked against the bytes received.
//   Wrappers that walk a reply by the counts and lengths it carries stop at
//   this end.
uint16_t HostIfReplyLength();
// - bytes the last ReceiveHostIfReply took (0 after a failure).
uint16_t HostIfReceivedLength();

// The outcome of a command as checkpoints: 0 when it succeeded; on failure
// the code listed for its status, nothing for an unlisted one. A failure
// without a status of the coprocessor's (no reply, a reply to another
// command: status 0) is never listed, so it emits nothing rather than the
// success code. The lists of the wrappers are pairs {status, code}.
struct StatusCheckpoint {
  uint32_t status;
  uint16_t code;
};
void ReportStatus(bool succeeded, uint32_t status, const StatusCheckpoint* list, uint16_t count);
template <uint16_t N>
void ReportStatus(bool succeeded, uint32_t status, const StatusCheckpoint (&list)[N]) {
  ReportStatus(succeeded, status, list, N);
}

// Link state back to what the image stores (for hosts that run several boots
// in one process).
void ResetHostIfState();

}  // namespace kelvar
