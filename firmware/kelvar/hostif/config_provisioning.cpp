/*
 * Wraps the provisioning and remote-configuration commands of the configuration group over the
 * host interface. Most wrappers emit a checkpoint, write any request bytes into the shared request
 * payload, and run a single HostIfCommand with the request size and the minimum reply size. Values
 * are read from the reply after its 4-byte status. Two local helpers cover the common shapes: one
 * 32-bit reply value, and a length-prefixed text request. Variable-length replies are checked
 * against the bytes that actually arrived before anything is copied, so a failed read leaves the
 * caller's output untouched.
 */
#include "kelvar/hostif/config_provisioning.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

// Offset 4 skips the status word. With a minimum of 8, the reply holds the status and the value,
// and *value is written only after the command succeeds.
bool GetValue(uint32_t command, uint16_t minReply, uint32_t* value) {
  if (!HostIfCommand(command, 0, minReply)) return false;
  *value = GetLe32(ReplyPayload() + 4);
  return true;
}

bool SendText(uint32_t command, uint16_t length, const char* text) {
  // This check runs before the request area is touched, so an oversized text sends nothing. For
  // example, length 10 puts the 16-bit length and 10 characters into a 12-byte request.
  if (length > kFqdnSize) return false;
  PutLe16(RequestPayload(), length);
  CopyBytes(RequestPayload() + 2, text, length);
  return HostIfCommand(command, static_cast<uint16_t>(2 + length), 4);
}

}  // namespace

bool FullUnprovision() {
  Checkpoint(0xB034);
  PutLe32(RequestPayload(), 1);
  return HostIfCommand(0x04000010, 4, 4);
}

bool PartialUnprovision() {
  Checkpoint(0xB033);
  return HostIfCommand(0x04000024, 0, 4);
}

bool GetProvisionState(uint32_t* state) {
  Checkpoint(0xB002);
  return GetValue(0x04000011, 8, state);
}

bool GetProvisioningActivity(uint32_t* state, uint32_t* status) {
  Checkpoint(0xB070);
  if (GetValue(0x04000068, 7, state)) return true;
  StatusOut(status);
  return false;
}

bool SetPidPps(const uint8_t* pid, const uint8_t* pps) {
  Checkpoint(0xB01E);
  // The PID fills request bytes 0 to 7 and the PPS fills bytes 8 to 39, giving a 40-byte request.
  CopyBytes(RequestPayload(), pid, kPidSize);
  CopyBytes(RequestPayload() + kPidSize, pps, kPpsSize);
  return HostIfCommand(0x04000019, kPidSize + kPpsSize, 4);
}

bool GetTlsProvisioningMode(uint32_t* mode) {
  Checkpoint(0xB024);
  return GetValue(0x0400002B, 8, mode);
}

bool GetProvisioningRecord(ProvisioningRecord* record) {
  Checkpoint(0xB025);
  constexpr uint16_t kFixed = sizeof(ProvisioningRecordFixed);
  // The minimum reply is the status plus the 199 fixed bytes. The FQDN is checked separately
  // below, once its length is known.
  if (!HostIfCommand(0x04000050, 0, 4 + kFixed)) {
    const uint32_t status = HostIfStatus();
    if (status != 2 && status != 2057) return false;
    FillBytes(record, 0, sizeof(ProvisioningRecord));
    return true;
  }
  const uint8_t* reply = ReplyPayload() + 4;
  uint16_t length = GetLe16(reply + offsetof(ProvisioningRecordFixed, fqdnLength));
  // A stored length of 100 is cut to 80, so the reply must then hold 4 + 199 + 80 = 283 bytes. The
  // record is cleared only after that check passes, so a short reply leaves it as it was.
  if (length > kProvisioningFqdnSize) length = kProvisioningFqdnSize;
  if (!ReplyHolds(4 + kFixed + length)) return false;
  FillBytes(record, 0, sizeof(ProvisioningRecord));
  CopyBytes(&record->fixed, reply, kFixed);
  CopyBytes(record->fqdn, reply + kFixed, length);
  return true;
}

bool GetProvisioningServer(ProvisioningServer* server) {
  // Min 0: a reply of the status alone reads as an empty server (the rest of
  // the cleared area). An FQDN whose bytes did not all arrive fails, and so
  // does one longer than the 256-byte area: cut, it would be saved back as a
  // name the coprocessor never held.
  if (!HostIfCommand(0x0400004E, 0, 0)) return false;
  const uint8_t* reply = ReplyPayload() + 4;
  uint16_t length = GetLe16(reply + offsetof(ProvisioningServer, fqdnLength));
  if (length > kFqdnSize) return false;
  // A zero length skips the size check, so a status-only reply passes. A length of 30 needs 4 + 50
  // + 30 = 84 reply bytes.
  if (length != 0 && !ReplyHolds(4 + offsetof(ProvisioningServer, fqdn) + length)) return false;
  CopyBytes(server, reply, sizeof(ProvisioningServer));
  server->fqdnLength = length;
  return true;
}

bool SetProvisioningServer(const ProvisioningServer* server) {
  Checkpoint(0xB00D);
  FillBytes(MessageBuffer, 0, 318);
  CopyBytes(RequestPayload(), server, sizeof(ProvisioningServer));
  return HostIfCommand(0x0400004F, sizeof(ProvisioningServer), 4);
}

bool SetConfigurationServerFqdn(uint16_t length, const char* text) {
  Checkpoint(0xB022);
  return SendText(0x04000034, length, text);
}

bool SetPkiDnsSuffix(uint16_t length, const char* text) {
  Checkpoint(0xB027);
  return SendText(0x0400002F, length, text);
}

bool GetPkiDnsSuffix(LongText* suffix) {
  Checkpoint(0xB026);
  // Min 0, and a suffix longer than its area refused, as for the server.
  if (!HostIfCommand(0x04000036, 0, 0)) return false;
  const uint8_t* reply = ReplyPayload() + 4;
  uint16_t length = GetLe16(reply);
  if (length > kFqdnSize) return false;
  // A length of 20 needs 4 + 2 + 20 = 26 reply bytes. The full 258-byte area is then copied
  // regardless.
  if (length != 0 && !ReplyHolds(4 + 2 + length)) return false;
  CopyBytes(suffix, reply, sizeof(LongText));
  suffix->length = length;
  return true;
}

bool GetRemoteConfigurationState(uint32_t* enabled) {
  Checkpoint(0xB028);
  // The value is stored even when it is 0, so the caller then sees 0 in *enabled together with a
  // false result.
  return GetValue(0x04000030, 8, enabled) && *enabled != 0;
}

bool SetRemoteConfigurationState(uint32_t enabled) {
  Checkpoint(0xB029);
  PutLe32(RequestPayload(), enabled);
  return HostIfCommand(0x0400003A, 4, 4);
}

bool StartRemoteConfiguration(uint32_t* status) {
  Checkpoint(0xB06B);
  FillBytes(MessageBuffer, 0, 16);
  if (HostIfCommand(0x04000062, 4, 4)) return true;
  StatusOut(status);
  return false;
}

bool HaltRemoteConfiguration() {
  Checkpoint(0xB065);
  return HostIfCommand(0x0400005E, 0, 4);
}

bool GetSystemUuid(uint8_t* uuid, uint32_t* status) {
  // A minimum of 20 covers the status and the 16 UUID bytes copied below.
  if (!HostIfCommand(0x0400005C, 0, 20)) {
    StatusOut(status);
    return false;
  }
  CopyBytes(uuid, ReplyPayload() + 4, 16);
  return true;
}

bool GetHardwareButton(uint32_t* value, uint32_t* status) {
  Checkpoint(0xB051);
  if (GetValue(0x0400005D, 8, value)) return true;
  StatusOut(status);
  return false;
}

bool ClearHardwareButton(uint32_t* status) {
  Checkpoint(0xB050);
  if (HostIfCommand(0x04000060, 0, 4)) return true;
  StatusOut(status);
  return false;
}

bool GetFunctionalityLevel(uint32_t* level) {
  return GetValue(0x0400006B, 8, level);
}

bool NotifyBootPrompt(uint32_t phase, uint32_t* status) {
  Checkpoint(0x4E02);
  PutLe32(RequestPayload(), phase);
  const bool ok = HostIfCommand(0x0400006A, 4, 4);
  // On success the status is also written, as 0, unlike StatusOut, so the caller always gets a
  // defined value.
  if (status != nullptr) *status = ok ? 0 : HostIfStatus();
  return ok;
}

}  // namespace kelvar
