/*
 * Turns raw host-interface messages into one-line trace text. DescribeHostIf splits off the
 * 12-byte header, names the command from the Names table with bit 23 cleared, and passes the
 * payload, wrapped in a Fields reader, to RequestFields or ReplyFields. Those two functions switch
 * on the command and pick fields at fixed byte offsets. Fields reads little-endian values and
 * returns zeros past the payload's end, so a short or malformed payload still gives a line instead
 * of failing. Request secrets are replaced by SecretLength of their length unless the caller sets
 * showSecrets.
 */
#include "sim/xcelon/app_trace.h"

#include <cstdio>
#include <map>

#include "sim/xcelon/trace_secrets.h"

namespace sim::xcelon {
namespace {

// Maps each known command code, with bit 23 clear, to its trace name. Reply codes are looked up
// only after that bit is masked off, so the table needs one entry per command.
const std::map<uint32_t, const char*>& Names() {
  // Built once, on the first call, and then shared by every later lookup.
  static const std::map<uint32_t, const char*> names = {
      {0x02000000, "WriteInventoryTable"},
      {0x02000001, "SetInventoryFingerprint"},
      {0x02000002, "GetInventoryFingerprint"},
      {0x04000000, "ProbeInterfaceVersion"},
      {0x04000001, "GetMaxTransferLength"},
      {0x04000006, "GetTcpIpSettings"},
      {0x04000007, "SetTcpIpSettings"},
      {0x0400000C, "GetVlan"},
      {0x0400000D, "SetVlan"},
      {0x04000010, "FullUnprovision"},
      {0x04000011, "GetProvisionState"},
      {0x04000014, "SetSolIder"},
      {0x04000016, "SetSolIderAuthentication"},
      {0x04000019, "SetPidPps"},
      {0x04000023, "GetSolIderAuthentication"},
      {0x04000024, "PartialUnprovision"},
      {0x04000026, "SetPrtc"},
      {0x0400002B, "GetTlsProvisioningMode"},
      {0x0400002C, "EnumerateHashHandles"},
      {0x0400002D, "GetHashEntry"},
      {0x0400002F, "SetPkiDnsSuffix"},
      {0x04000030, "GetRemoteConfigurationState"},
      {0x04000031, "GetIdleTimeout"},
      {0x04000032, "SetIdleTimeout"},
      {0x04000034, "SetConfigurationServerFqdn"},
      {0x04000036, "GetPkiDnsSuffix"},
      {0x04000037, "SetHashActiveState"},
      {0x04000038, "AddCertificateHash"},
      {0x04000039, "DeleteCertificateHash"},
      {0x0400003A, "SetRemoteConfigurationState"},
      {0x0400003D, "GetVlanState"},
      {0x04000044, "OpenRemoteConnection"},
      {0x04000045, "CloseRemoteConnection"},
      {0x04000046, "GetRemoteConnectionStatus"},
      {0x0400004B, "SetPasswordPolicy"},
      {0x0400004C, "GetPasswordPolicy"},
      {0x0400004E, "GetProvisioningServer"},
      {0x0400004F, "SetProvisioningServer"},
      {0x04000050, "GetProvisioningRecord"},
      {0x04000052, "GetIpv6Status"},
      {0x04000053, "GetIpv6Settings"},
      {0x04000054, "SetIpv6Settings"},
      {0x04000056, "GetNetworkNameSettings"},
      {0x04000057, "SetNetworkNameSettings"},
      {0x04000058, "GetSolIder"},
      {0x0400005A, "ActivateNetworkAccess"},
      {0x0400005C, "GetSystemUuid"},
      {0x0400005D, "GetHardwareButton"},
      {0x0400005E, "HaltRemoteConfiguration"},
      {0x04000060, "ClearHardwareButton"},
      {0x04000062, "StartRemoteConfiguration"},
      {0x04000063, "SetLegacyRedirectionMode"},
      {0x04000064, "GetLegacyRedirectionMode"},
      {0x04000068, "GetProvisioningActivity"},
      {0x0400006A, "NotifyBootPrompt"},
      {0x0400006B, "GetFunctionalityLevel"},
      {0x0400006C, "SetOptInPolicy"},
      {0x0400006D, "GetOptInPolicy"},
      {0x0400006E, "SetKvmState"},
      {0x0400006F, "GetKvmState"},
      {0x04000070, "GetConsentDisplay"},
      {0x04000071, "GetConsentAction"},
      {0x04000072, "EndConsent"},
      {0x04000073, "SetProxyServer"},
      {0x04000076, "GetOptInAvailability"},
      {0x09000000, "CheckAssistanceNetwork"},
      {0x09000004, "SelectServiceProvider"},
      {0x09000005, "ReactiveSessionStart"},
      {0x09000006, "SetPasscode"},
      {0x09000007, "EnrollServiceProvider"},
      {0x09000009, "RemoveAssistanceConfiguration"},
      {0x0900000A, "GetCurrentServiceProvider"},
      {0x0900000D, "GetDataForConnV2"},
      {0x0900000E, "GetServiceProviderList"},
      {0x0900000F, "GetEnvironmentList"},
      {0x09000010, "GetEnvironmentName"},
      {0x09000011, "SetEnvironment"},
      {0x09000012, "GetCurrentEnvironment"},
      {0x09000015, "GetProviderForPasscode"},
  };
  return names;
}

// Fields of a payload, read safely (bytes past the end read as 0).
class Fields {
 public:
  // Keeps a reference, not a copy, so the payload must outlive this reader.
  explicit Fields(const Bytes& payload) : p_(payload) {}
  // Little-endian: bytes 01 02 03 04 at `at` give 0x04030201. Any byte past the end counts as 0,
  // so a payload ending after two bytes 01 02 gives 0x00000201.
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(Byte(at + i)) << (8 * i);
    return v;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
  // The single bounds check every other reader goes through.
  uint8_t Byte(size_t at) const { return at < p_.size() ? p_[at] : 0; }
  // Stops at whichever comes first: `n` bytes, the payload's end or a NUL. Bytes outside printable
  // ASCII become '.' so the trace stays one readable line. The quotes show an empty or
  // space-padded text plainly.
  std::string Text(size_t at, size_t n) const {
    std::string s;
    for (size_t i = 0; i < n && at + i < p_.size() && p_[at + i] != 0; ++i) {
      const char c = static_cast<char>(p_[at + i]);
      s.push_back(c >= 0x20 && c < 0x7F ? c : '.');
    }
    return "\"" + s + "\"";
  }
  // Two uppercase hex digits per byte, with no separator. Unlike Text it never stops early, so
  // bytes past the end print as "00".
  std::string Hex(size_t at, size_t n) const {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "%02X", Byte(at + i));
      s += b;
    }
    return s;
  }
  size_t Size() const { return p_.size(); }

 private:
  const Bytes& p_;
};

std::string Ip4(uint32_t v) {
  char b[20];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return b;
}
std::string N(uint32_t v) {
  return std::to_string(v);
}
// Builds the field list of a request payload, whose offsets start at 0. A variable-length text is
// read as a 16-bit length followed by its bytes, hence the common form Text(at + 2, U16(at)).
std::string RequestFields(uint32_t command, const Fields& f, bool showSecrets) {
  // A secret is given as its length unless the user asked for secrets.
  auto Secret = [&](size_t at, size_t length) {
    return showSecrets ? f.Text(at, length) : SecretLength(length);
  };
  switch (command) {
    case 0x02000000:
      // Three consecutive 32-bit words.
      return "table=" + N(f.U32(0)) + " offset=" + N(f.U32(4)) + " chunk=" + N(f.U32(8));
    case 0x02000001: {
      char b[64];
      // The fingerprint follows a one-byte size at offset 8, so it sits at the unaligned offset 9.
      std::snprintf(b, sizeof b, "table=%u items=%u size=%u fingerprint=0x%08X", f.U32(0), f.U32(4),
                    f.Byte(8), f.U32(9));
      return b;
    }
    case 0x02000002:
      return "table=" + N(f.U32(0));
    case 0x04000007:
      return "dhcp=" + N(f.U32(0)) + " address=" + Ip4(f.U32(4)) + " mask=" + Ip4(f.U32(8)) +
             " gateway=" + Ip4(f.U32(12)) + " dns=" + Ip4(f.U32(16)) + "," + Ip4(f.U32(20)) +
             " domain=" + f.Text(26, f.U16(24));
    case 0x0400000D:
      return "enabled=" + N(f.U32(0)) + " tag=" + N(f.U16(4));
    case 0x04000010:
    case 0x04000032:
    case 0x0400003A:
    case 0x04000063:
    case 0x0400006E:
    case 0x04000016:
    case 0x0400004B:
    case 0x0400006A:
    case 0x04000072:
    case 0x04000062:
      // Commands whose whole payload is shown as one 32-bit number.
      return "value=" + N(f.U32(0));
    case 0x04000014:
      return "sol=" + N(f.U32(0)) + " ider=" + N(f.U32(4));
    case 0x04000019:
      // The 32 PPS bytes are shown in hex rather than as text, and hidden the same way as the
      // other secrets.
      return "pid=" + f.Hex(0, 8) + " pps=" + (showSecrets ? f.Hex(8, 32) : SecretLength(32));
    case 0x04000026: {
      char b[40];
      // A 16-bit year and then five single bytes, printed in date-and-time form.
      std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", f.U16(0), f.Byte(2), f.Byte(3),
                    f.Byte(4), f.Byte(5), f.Byte(6));
      return b;
    }
    case 0x0400002D:
    case 0x04000039:
      return "handle=" + N(f.U32(0));
    case 0x0400002F:
    case 0x04000034:
    case 0x04000073:
      return "text=" + f.Text(2, f.U16(0));
    case 0x04000037:
      return "handle=" + N(f.U32(0)) + " active=" + N(f.U32(4));
    case 0x04000038:
      return "active=" + N(f.U32(0)) + " algorithm=" + N(f.Byte(68)) +
             " name=" + f.Text(71, f.U16(69)) + " digest=" + f.Hex(4, 8) + "...";
    case 0x0400004F:
      // The address is a fixed 46-byte text area; the fqdn has its length at 48.
      return "port=" + N(f.U16(0)) + " address=" + f.Text(2, 46) + " fqdn=" + f.Text(50, f.U16(48));
    case 0x04000052:
    case 0x04000053:
      return "interface=" + N(f.U32(0));
    case 0x04000054:
      return "interface=" + N(f.U32(0)) + " enabled=" + N(f.U32(4)) + " idType=" + N(f.U32(8)) +
             " address=" + f.Text(29, 46) + " router=" + f.Text(75, 46);
    case 0x04000057:
      return "dynamicDns=" + N(f.U32(4)) + " hostLength=" + N(f.U32(16)) +
             " fqdn=" + f.Text(22, f.U16(20));
    case 0x0400006C:
      // An immediately invoked lambda formats this one value in hex, because N prints decimal
      // only.
      return "optIn=0x" +
             [&] {
               char b[12];
               std::snprintf(b, sizeof b, "%X", f.U32(0));
               return std::string(b);
             }() +
             " remote=" + N(f.U32(4));
    case 0x04000070:
      return "kind=" + N(f.U32(0));
    case 0x04000071:
      return "phase=" + N(f.U32(0));
    case 0x09000004:
      return "value=" + N(f.U32(0)) + " provider=" + f.Hex(4, 16);
    case 0x09000005:
      return "mode=" + N(f.U32(0)) + " provider=" + f.Hex(4, 16) +
             " passcode=" + Secret(22, f.U16(20));
    case 0x09000006:
    case 0x09000015:
      return "passcode=" + Secret(2, f.U16(0));
    case 0x09000007: {
      // The passcode record starts right after the account text, so its offset depends on the
      // account's length. With an account length of 5, the passcode length is read at 27 and its
      // text at 29.
      const size_t passcode = 22u + f.U16(20);
      return "type=" + N(f.U32(0)) + " provider=" + f.Hex(4, 16) +
             " account=" + f.Text(22, f.U16(20)) +
             " passcode=" + Secret(passcode + 2, f.U16(passcode));
    }
    case 0x0900000E:
      return "kind=" + N(f.U32(0)) + " first=" + N(f.U32(4)) + " most=" + N(f.U32(8));
    case 0x09000010:
    case 0x09000011:
      return "environment=" + N(f.U32(0));
    default:
      // Commands with no decoder show only their payload size, or nothing when the payload is
      // empty.
      return f.Size() ? "length=" + N(static_cast<uint32_t>(f.Size())) : "";
  }
}

// Reply data from payload offset 4 (behind the status).
std::string ReplyFields(uint32_t command, const Fields& f) {
  // Offset 0 holds the status, which DescribeHostIf prints itself, so every field here starts at
  // offset 4 or later.
  switch (command) {
    case 0x02000000:
      return "table=" + N(f.U32(4)) + " end=" + N(f.U32(8));
    case 0x02000002: {
      char b[40];
      // Same layout as the request: a one-byte size at 8 puts the fingerprint at 9.
      std::snprintf(b, sizeof b, "items=%u fingerprint=0x%08X", f.U32(4), f.U32(9));
      return b;
    }
    case 0x04000001:
      return "maxTransfer=" + N(f.U32(4));
    case 0x04000006:
      return "dhcp=" + N(f.U32(4)) + " address=" + Ip4(f.U32(8)) + " mask=" + Ip4(f.U32(12)) +
             " gateway=" + Ip4(f.U32(16)) + " domain=" + f.Text(30, f.U16(28));
    case 0x0400000C:
      return "enabled=" + N(f.U16(4)) + " tag=" + N(f.U16(8));
    case 0x04000011:
      return "state=" + N(f.U32(4));
    case 0x0400002C: {
      std::string s = "count=" + N(f.U32(4)) + " handles=";
      // The count is printed as sent, but at most 32 handles are listed. A count of 40 prints 32
      // handles, and a count past the payload prints zeros for the missing ones.
      for (uint32_t i = 0; i < f.U32(4) && i < 32; ++i)
        s += (i ? "," : "") + N(f.U32(8 + 4 * i));
      return s;
    }
    case 0x0400002D:
      return "default=" + N(f.U32(4)) + " active=" + N(f.U32(8)) + " algorithm=" + N(f.Byte(76)) +
             " name=" + f.Text(79, f.U16(77));
    case 0x04000036:
      return "suffix=" + f.Text(6, f.U16(4));
    case 0x04000046:
      return "location=" + N(f.U32(4)) + " state=" + N(f.U32(8)) + " host=" + f.Text(18, f.U16(16));
    case 0x0400004E:
      return "port=" + N(f.U16(4)) + " address=" + f.Text(6, 46) + " fqdn=" + f.Text(54, f.U16(52));
    case 0x04000050:
      return "tls=" + N(f.Byte(4)) + " address=" + f.Text(141, 46) +
             " fqdn=" + f.Text(203, f.U16(201));
    case 0x04000052:
      return "addresses=" + f.Text(4, 46) + "," + f.Text(50, 46) + "," + f.Text(96, 46) +
             " entries=" + N(f.U32(142));
    case 0x04000053:
      return "enabled=" + N(f.U32(4)) + " idType=" + N(f.U32(8)) + " address=" + f.Text(29, 46);
    case 0x04000056:
      return "dynamicDns=" + N(f.U32(8)) + " hostLength=" + N(f.U32(20)) +
             " fqdn=" + f.Text(26, f.U16(24));
    case 0x04000058:
      // Both flags are bits of one word: 3 gives sol=1 ider=1, and 2 gives sol=0 ider=1.
      return "sol=" + N(f.U32(4) & 1) + " ider=" + N((f.U32(4) >> 1) & 1);
    case 0x0400005C:
      return "uuid=" + f.Hex(4, 16);
    case 0x0400006D:
    case 0x04000076:
      return "values=" + N(f.U32(4)) + "," + N(f.U32(8));
    case 0x04000070:
      // These fields lie about 2000 bytes into the reply; a shorter reply prints them as 0.
      return "highlight row=" + N(f.U32(2004)) + " column=" + N(f.U32(2008)) +
             " length=" + N(f.U32(2012));
    case 0x04000071:
      return "action=" + N(f.U32(4));
    case 0x04000023:
    case 0x04000031:
    case 0x0400004C:
      return "value=" + N(f.U16(4));
    case 0x0400002B:
    case 0x04000030:
    case 0x0400003D:
    case 0x0400005D:
    case 0x04000064:
    case 0x04000068:
    case 0x0400006B:
    case 0x0400006F:
    case 0x09000012:
      return "value=" + N(f.U32(4));
    case 0x0900000A:
      return "value=" + N(f.U32(4)) + " name=" + f.Text(26, f.U16(24));
    case 0x0900000E:
    case 0x0900000F:
      return "count=" + N(f.U32(4));
    case 0x09000010:
      return "name=" + f.Text(6, 80);
    case 0x09000015:
      return "value=" + N(f.U32(4)) + " provider=" + f.Hex(8, 16) +
             " name=" + f.Text(26, f.U16(24));
    default:
      return "";
  }
}

}  // namespace

// Bit 23 is cleared so a reply code maps to the same name as its request. An unknown code is shown
// in hex, also with bit 23 cleared.
std::string HostIfCommandName(uint32_t command) {
  auto it = Names().find(command & ~0x800000u);
  if (it != Names().end()) return it->second;
  char b[32];
  std::snprintf(b, sizeof b, "HostIf 0x%08X", command & ~0x800000u);
  return b;
}

// A message is a 12-byte header followed by the payload. The command code is at header offset 4,
// the length at 8, and the version in bytes 0 and 1.
std::string DescribeHostIf(const Bytes& message, bool reply, bool showSecrets) {
  // Refuses to decode before any header field is read; a payload may still be empty after this.
  if (message.size() < 12) return "host-interface message shorter than its header";
  const Fields header(message);
  const uint32_t code = header.U32(4);
  const uint32_t command = code & ~0x800000u;
  // A message counts as a reply when the caller says so or when bit 23 of its code is set.
  reply = reply || (code & 0x800000u) != 0;
  const Bytes payload(message.begin() + 12, message.end());
  const Fields f(payload);
  std::string s = HostIfCommandName(command);
  if (reply) {
    s += " reply";
    // Marks a message the caller calls a reply whose code still has bit 23 clear.
    if (!(code & 0x800000u)) s += " (echo, bit 23 clear)";
    // The length comes from the header, not from the payload actually received. The status reads
    // as 0 when the payload is shorter than 4 bytes.
    s += " status=" + N(f.U32(0)) + " length=" + N(header.U32(8));
    // The version is shown only when it differs from 1.1.
    if (message[0] != 1 || message[1] != 1) s += " version=" + N(message[0]) + "." + N(message[1]);
    const bool replyCode = (code & 0x800000u) != 0;
    // Reply data is decoded only for real reply codes with status 0. The two IPv6 queries are the
    // exception: their fields are printed whatever the status.
    if (replyCode && (f.U32(0) == 0 || command == 0x04000052 || command == 0x04000053)) {
      const std::string fields = ReplyFields(command, f);
      if (!fields.empty()) s += " " + fields;
    }
  } else {
    const std::string fields = RequestFields(command, f, showSecrets);
    if (!fields.empty()) s += " " + fields;
  }
  return s;
}

}  // namespace sim::xcelon
