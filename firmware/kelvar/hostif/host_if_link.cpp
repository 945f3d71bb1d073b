/*
 * Opens, closes and re-establishes the host-interface link on the mailbox's client slot. An open
 * connects the slot only when no connection is recorded, then probes the interface version and
 * reads the coprocessor's largest transfer, storing it capped for the table transfers. A close
 * always forgets the connection, and a reconnect after a coprocessor reset retries mailbox
 * reinitialisation before optionally opening again.
 */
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

bool OpenHostIfLink() {
  Checkpoint(0xB001);
  if (gMailbox.connection[kHostIfClientSlot] == 0 && !ConnectClient(kHostIfClientSlot))
    return false;
  Checkpoint(0xB015);
  if (!ProbeInterfaceVersion()) return false;
  // The probe's reply header is still in MessageBuffer; a zero major or minor version marks the
  // interface as too old.
  if (MessageBuffer[0] == 0 || MessageBuffer[1] == 0) {
    hostIfVersionError = kHostIfVersionMismatch;
    return false;
  }
  uint32_t length;
  if (!GetMaxTransferLength(&length)) return false;
  // Compared on all 32 bits: 0x10000 is capped, not cut to 0.
  maxTransferLength = length >= kMaxTransferCap ? kMaxTransferCap : static_cast<uint16_t>(length);
  return true;
}

bool CloseHostIfLink() {
  Checkpoint(0xB003);
  const bool result = DisconnectClient(kHostIfClientSlot);
  // Cleared even when the disconnect fails, so the next open connects afresh instead of reusing
  // it.
  gMailbox.connection[kHostIfClientSlot] = 0;
  return result;
}

bool ReconnectHostIf(bool openLink) {
  Checkpoint(0xB01D);
  // The coprocessor was reset: the old connection is gone on its side.
  gMailbox.connection[kHostIfClientSlot] = 0;
  bool ready = false;
  // Stops at the first reinitialisation that returns 0.
  for (uint32_t attempt = 0; attempt < kReinitAttempts && !ready; ++attempt)
    ready = ReinitialiseMailbox() == 0;
  if (!ready) return false;
  if (!openLink) return true;
  return OpenHostIfLink();
}

}  // namespace kelvar
