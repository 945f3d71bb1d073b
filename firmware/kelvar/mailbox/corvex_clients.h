// The bus layer on top of the Corvex transport: finding a firmware client by
// its identifier, connecting and disconnecting it, and the flow-control
// credits exchanged before every request to a connected client. Bus messages
// go between host address 0 and coprocessor address 0; a connected client is
// reached from host address 1.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint8_t kClientSlots = 2;
constexpr uint8_t kHostIfClientSlot = 0;  // the management host-interface client
constexpr uint8_t kClientHostAddress = 1;

// Identifiers of the two client slots, in the byte order they are compared in.
extern const uint8_t kClientIdentifiers[kClientSlots][16];

// Bus commands (replies carry command | 0x80).
enum : uint8_t {
  kBusHostVersion = 1,
  kBusHostStop = 2,
  kBusEnumerate = 4,
  kBusClientProperties = 5,
  kBusConnect = 6,
  kBusDisconnect = 7,
  kBusFlowControl = 8,
};
constexpr uint16_t kCreditLength = 8;

// Tries of WaitForCredit. The coprocessor grants its credit as soon as it is
// ready for the next request (right after the connect and after each reply),
// so the receives go on only while messages arrive that are not the credit:
// at most 100 of them, 50 ms apart. A receive that finds nothing for its
// whole fragment wait (5 s), or a coprocessor that is not ready, ends the
// wait at once: a credit that was lost, or one that went with a reset, never
// comes, and waiting 100 x 5 s for it froze the setup for minutes. Our credit
// goes back with at most 3 sends, each bounded by the transport's own waits;
// a failed send there means the coprocessor is gone or reset.
constexpr uint32_t kCreditReceives = 100;
constexpr uint32_t kCreditSends = 3;

// All of these build their messages in MessageBuffer.
bool ConnectClient(uint8_t slot);     // true when connected (the slot's connection byte is set)
bool DisconnectClient(uint8_t slot);  // true also when the slot was not connected
// 0 ok, 1 failed; records the last result of a send that was attempted.
uint8_t SendToClient(const void* buffer, uint16_t length, uint8_t slot);
// Receives the client's credit into MessageBuffer at `offset` (behind the
// request waiting there) and answers it. An offset that leaves no room for
// the 8-byte credit fails.
bool WaitForCredit(uint8_t slot, uint16_t offset);
// The receiving half of WaitForCredit, into an 8-byte area of the caller's:
// true once the client's credit {8, connection address, 1} is there.
bool ReceiveCredit(uint8_t slot, uint8_t* credit);
// Sends the 8-byte credit at `credit` back as a bus message, repeating until the
// transport accepts it (kCreditSends attempts at most).
bool SendCredit(const uint8_t* credit);

}  // namespace kelvar
