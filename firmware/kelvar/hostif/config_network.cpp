/*
 * Wraps the network commands of group 0x04. Each builds its request in the shared request payload
 * and calls HostIfCommand with the byte count to send and the reply length expected. Results are
 * read from behind the reply's 4-byte status word. Setters that take `status` receive the
 * coprocessor's status through StatusOut only on failure.
 */
#include "kelvar/hostif/config_network.h"

#include "kelvar/hostif/wire_bytes.h"
#include "kelvar/hostif/wrapper_support.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/text.h"

namespace kelvar {

bool GetTcpIpSettings(TcpIpSettings* settings) {
  if (!HostIfCommand(0x04000006, 0, 30)) return false;
  CopyBytes(settings, ReplyPayload() + 4, sizeof(TcpIpSettings));
  // Only a length above the area is changed: it is cut to 80, and the last byte is zeroed so the
  // name stays terminated.
  if (settings->domainNameLength > kDomainNameSize) {
    settings->domainNameLength = kDomainNameSize;
    settings->domainName[kDomainNameSize - 1] = 0;
  }
  return true;
}

bool SetTcpIpSettings(const TcpIpSettings* settings, uint32_t* status) {
  Checkpoint(0xB00C);
  CopyBytes(RequestPayload(), settings, sizeof(TcpIpSettings));
  // The record holds 80 name bytes; more are never read from it.
  uint16_t nameLength = settings->domainNameLength;
  if (nameLength > kDomainNameSize) {
    nameLength = kDomainNameSize;
    PutLe16(RequestPayload() + 24, nameLength);
  }
  // The 26 fixed bytes and the name are sent. For example, a stored length of 120 goes out as 80
  // at offset 24, in 106 bytes.
  if (HostIfCommand(0x04000007, static_cast<uint16_t>(26 + nameLength), 4)) return true;
  StatusOut(status);
  return false;
}

bool GetVlan(uint16_t* enabled, uint16_t* tag) {
  if (!HostIfCommand(0x0400000C, 0, 10)) return false;
  *enabled = GetLe16(ReplyPayload() + 4);
  *tag = GetLe16(ReplyPayload() + 8);
  return true;
}

bool SetVlan(uint16_t enabled, uint16_t tag) {
  Checkpoint(0xB00E);
  // Enabled is written as a 32-bit word, so the tag lands at payload offset 4.
  PutLe32(RequestPayload(), enabled);
  PutLe16(RequestPayload() + 4, tag);
  return HostIfCommand(0x0400000D, 6, 4);
}

bool GetVlanState(uint32_t* value) {
  Checkpoint(0xB030);
  if (!HostIfCommand(0x0400003D, 0, 8)) return false;
  *value = GetLe32(ReplyPayload() + 4);
  return true;
}

namespace {

// Sends one of the two IPv6 reads; true when its data may be copied.
bool Ipv6Read(uint32_t command, uint32_t interface, uint16_t minReply) {
  PutLe32(RequestPayload(), interface);
  if (HostIfCommand(command, 4, minReply)) return true;
  // A reply with status kIpv6StatusNotReady counts as readable, so its data is copied just as on
  // success.
  return HostIfReplyUsable() && HostIfStatus() == kIpv6StatusNotReady;
}

}  // namespace

bool GetIpv6Configuration(uint32_t interface, Ipv6Status* status, Ipv6Settings* settings) {
  Checkpoint(0xB04A);
  constexpr uint16_t kStatusFixed = 142;  // three addresses and the count
  if (!Ipv6Read(0x04000052, interface, 4 + kStatusFixed)) return false;
  // The count sits at payload offset 138 and is cut to the entry slots before the length check.
  // Only the entries kept need to have arrived.
  uint32_t count = GetLe32(ReplyPayload() + 4 + 138);
  if (count > kIpv6StatusEntries) count = kIpv6StatusEntries;
  // The entries copied must have arrived.
  if (!ReplyHolds(4 + kStatusFixed + count * kIpv6StatusEntrySize)) return false;
  CopyBytes(status->addresses, ReplyPayload() + 4, sizeof status->addresses);
  status->count = count;
  CopyBytes(status->entries, ReplyPayload() + 4 + kStatusFixed,
            static_cast<uint16_t>(count * kIpv6StatusEntrySize));

  // This second read reuses the shared buffers. If it fails, `status` has already been filled even
  // though the call returns false.
  if (!Ipv6Read(0x04000053, interface, 4 + sizeof(Ipv6Settings))) return false;
  CopyBytes(settings, ReplyPayload() + 4, sizeof(Ipv6Settings));
  return true;
}

bool SetIpv6Settings(uint32_t interface, const Ipv6Settings* settings, uint32_t* status) {
  Checkpoint(0xB04A);
  PutLe32(RequestPayload(), interface);
  CopyBytes(RequestPayload() + 4, settings, sizeof(Ipv6Settings));
  if (HostIfCommand(0x04000054, 4 + sizeof(Ipv6Settings), 4)) return true;
  StatusOut(status);
  return false;
}

bool GetNetworkNameSettings(NetworkNameSettings* settings) {
  Checkpoint(0xB067);
  if (!HostIfCommand(0x04000056, 0, 26)) return false;
  const uint8_t* reply = ReplyPayload() + 4;
  FillBytes(&settings->fqdnLength, 0, 2 + kFqdnSize);
  CopyBytes(settings, reply, 20);
  // The text ends at its terminator, at the end of the reply, or at the end
  // of its 256-byte area, whichever comes first: a name that fills the area
  // is kept whole (the record holds its length), never cut by one.
  const uint16_t textStart = 4 + 22;
  const uint16_t end = HostIfReplyLength();
  // textStart includes the 4-byte status word, which is why it is compared with the whole reply
  // length. The name starts just after the 2-byte length at payload byte 20.
  for (uint16_t i = 0; i < kFqdnSize && textStart + i < end && reply[22 + i] != 0; ++i)
    settings->fqdn[i] = static_cast<char>(reply[22 + i]);
  return true;
}

bool SetNetworkNameSettings(const NetworkNameSettings* settings) {
  Checkpoint(0xB068);
  // The full record size is always sent, so zeroing first makes the name bytes past the counted
  // length go out as zero.
  FillBytes(MessageBuffer, 0, 290);
  uint8_t* p = RequestPayload();
  CopyBytes(p, settings, 20);
  uint16_t length = 0;
  while (length < kFqdnSize && settings->fqdn[length] != 0)
    ++length;
  PutLe16(p + 20, length);
  CopyBytes(p + 22, settings->fqdn, length);
  return HostIfCommand(0x04000057, sizeof(NetworkNameSettings), 4);
}

bool SetProxyServer(const FixedText* proxy, uint32_t* status) {
  // Each pair is a status and the checkpoint reported for it, here the status itself.
  static constexpr StatusCheckpoint kReport[] = {{1, 1}, {2, 2}, {4, 4}, {2077, 2077}};
  CopyBytes(RequestPayload(), proxy, sizeof(FixedText));
  const bool ok = HostIfCommand(0x04000073, sizeof(FixedText), 4);
  ReportStatus(ok, HostIfStatus(), kReport);
  if (!ok) StatusOut(status);
  return ok;
}

bool ActivateNetworkAccess(uint32_t* status) {
  Checkpoint(0xB065);
  if (HostIfCommand(0x0400005A, 0, 4)) return true;
  StatusOut(status);
  return false;
}

bool OpenRemoteConnection() {
  Checkpoint(0xB037);
  return HostIfCommand(0x04000044, 0, 4);
}

bool CloseRemoteConnection() {
  Checkpoint(0xB038);
  return HostIfCommand(0x04000045, 0, 4);
}

bool GetRemoteConnectionStatus(RemoteConnectionStatus* connection, uint32_t* status) {
  Checkpoint(0xB039);
  if (!HostIfCommand(0x04000046, 0, 18)) {
    StatusOut(status);
    return false;
  }
  const uint8_t* reply = ReplyPayload() + 4;
  // The name length sits at payload offset 12 and the name at 14. A longer claim is cut before the
  // check, and the record is written only once that check passes.
  const uint16_t length = GetLe16(reply + 12);
  const uint16_t kept = length < kHostNameArea ? length : kHostNameArea;
  if (!ReplyHolds(18 + kept)) {
    StatusOut(status);
    return false;
  }
  connection->location = GetLe32(reply);
  connection->state = GetLe32(reply + 4);
  connection->third = GetLe32(reply + 8);
  connection->hostNameLength = kept;
  CopyReplyText(connection->hostName, kHostNameArea, reply + 14, kept);
  return true;
}

}  // namespace kelvar
