#include "kelvar/hostif/host_if_link.h"

#include "kelvar/hostif/host_if_frame.h"
#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/mailbox/corvex_clients.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/message_buffer.h"
#include "kelvar/platform/checkpoint.h"

namespace kelvar {

bool ProbeInterfaceVersion() {
  return HostIfCommand(0x04000000, 0, 4);
}

bool GetMaxTransferLength(uint32_t* length) {
  if (!HostIfCommand(0x04000001, 0, 8)) return false;
  *length = GetLe32(MessageBuffer + kHostIfReplyData);
  return true;
}

namespace {

// A link open that failed once the connection was there leaves no half-open
// connection behind: kept, it would be reused by the next open with its
// credits out of step, and every later command would wait for a credit that
// never comes. The connection is closed (a lost exchange forgets it without
// bus traffic, see CloseHostIfLink) and the next open connects afresh.
bool FailOpen() {
  CloseHostIfLink();
  return false;
}

}  // namespace

bool OpenHostIfLink() {
  Checkpoint(0xB001);
  if (gMailbox.connection[kHostIfClientSlot] == 0) {
    if (!ConnectClient(kHostIfClientSlot)) return false;
    ForgetHostIfLinkFault();
  }
  Checkpoint(0xB015);
  if (!ProbeInterfaceVersion()) return FailOpen();
  if (MessageBuffer[0] == 0 || MessageBuffer[1] == 0) {
    hostIfVersionError = kHostIfVersionMismatch;
    return FailOpen();
  }
  uint32_t length;
  if (!GetMaxTransferLength(&length)) return FailOpen();
  // Compared on all 32 bits: 0x10000 is capped, not cut to 0.
  maxTransferLength = length >= kMaxTransferCap ? kMaxTransferCap : static_cast<uint16_t>(length);
  return true;
}

bool CloseHostIfLink() {
  Checkpoint(0xB003);
  // After a lost exchange the disconnect would wait for a credit the
  // coprocessor already gave (or lost in a reset): the connection is only
  // forgotten, and the close reports that it could not be made.
  const bool result = !HostIfLinkBroken() && DisconnectClient(kHostIfClientSlot);
  gMailbox.connection[kHostIfClientSlot] = 0;
  ForgetHostIfLinkFault();
  return result;
}

bool ReconnectHostIf(bool openLink) {
  Checkpoint(0xB01D);
  // The coprocessor was reset: the old connection is gone on its side.
  gMailbox.connection[kHostIfClientSlot] = 0;
  bool ready = false;
  for (uint32_t attempt = 0; attempt < kReinitAttempts && !ready; ++attempt)
    ready = ReinitialiseMailbox() == 0;
  if (!ready) return false;
  if (!openLink) return true;
  return OpenHostIfLink();
}

}  // namespace kelvar
