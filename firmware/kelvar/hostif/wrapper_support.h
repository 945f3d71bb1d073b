// Small helpers shared by the command wrappers: where requests and replies
// stand in MessageBuffer, the status output, bounded copies of reply texts.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/mailbox/message_buffer.h"

namespace kelvar {

// Request payload (offset 0 = buffer offset 12).
inline uint8_t* RequestPayload() {
  return MessageBuffer + kHostIfPayload;
}
// Reply payload (offset 0 = the status word).
inline const uint8_t* ReplyPayload() {
  return MessageBuffer + kHostIfPayload;
}
// True when reply payload bytes [0, end) were all received.
inline bool ReplyHolds(uint32_t end) {
  return end <= HostIfReplyLength();
}

// The status output of the wrappers marked "status out": the coprocessor's
// status of the last command (0 when no reply came). `status` may be null.
inline void StatusOut(uint32_t* status) {
  if (status != nullptr) *status = HostIfStatus();
}

// Copies a reply text of `length` bytes into an `area`-byte text area: the
// characters up to the first zero byte, zeros behind them. Only the bytes
// that fit the area are taken; the area is cleared first, so a text shorter
// than the area stays terminated.
void CopyReplyText(char* destination, uint16_t area, const uint8_t* source, uint16_t length);

}  // namespace kelvar
