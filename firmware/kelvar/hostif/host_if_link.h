// The link that brackets a group of host-interface commands: the connection
// of client slot 0, the interface version test and the maximum transfer
// length; its close; and the reconnection after a coprocessor reset.
// Callers open, send their commands, and close on every path once open.
#pragma once

#include <stdint.h>

namespace kelvar {

// Checkpoint 0xB001; connects client slot 0 unless it is connected already
// (0xB015 once it is), checks the interface version (mark 29 when too old)
// and reads the maximum transfer length. An open that fails once connected
// closes the connection again (CloseHostIfLink): no half-open connection is
// left for the next open to reuse.
bool OpenHostIfLink();
// Checkpoint 0xB003; disconnects client slot 0 and forgets the connection
// whatever the disconnect's result, which it returns. After a lost exchange
// (HostIfLinkBroken) it forgets the connection without a disconnect, which
// could only wait for a credit that is not coming, and returns false.
bool CloseHostIfLink();
// Checkpoint 0xB01D; after a coprocessor reset: forgets the connection
// without disconnecting, re-initialises the mailbox (5 attempts), and opens
// the link when asked to.
bool ReconnectHostIf(bool openLink);

// The two commands of the link open (group 0x04, no checkpoint of their own).
// 0x04000000: true when the reply came; its header's version bytes are then
// in MessageBuffer[0..1].
bool ProbeInterfaceVersion();
// 0x04000001: the coprocessor's maximum transfer length, uncapped.
bool GetMaxTransferLength(uint32_t* length);

constexpr uint32_t kReinitAttempts = 5;

}  // namespace kelvar
