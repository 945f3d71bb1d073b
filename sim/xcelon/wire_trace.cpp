/*
 * Writes one timestamped line to out_ for each fragment and each whole message crossing the
 * simulated mailbox, and a hex dump under each message. Message classifies a message by its two
 * addresses, and DescribeMessage passes it to the credit, bus, kernel or host-interface decoder.
 * Unless showSecrets_ is set, the secret fields that SecretFields finds appear only as their
 * lengths in the decoded line and as "**" in the dump. The helpers read bytes past a message's end
 * as zero, so decoders indexing past byte 3 cannot read outside a short message.
 */
#include "sim/xcelon/wire_trace.h"

#include "sim/xcelon/app_trace.h"
#include "sim/xcelon/trace_secrets.h"

#include <cstdio>
#include <map>
#include <utility>

namespace sim::xcelon {
namespace {

using Bytes = std::vector<uint8_t>;

// Dumps `count` bytes from `from`, clipped at the message's end; SIZE_MAX means to the end. After
// `limit` bytes it stops with " ...", so 40 bytes with the default limit of 32 give 32 pairs and
// then " ...".
std::string Hex(const Bytes& b, size_t from = 0, size_t count = SIZE_MAX, size_t limit = 32) {
  std::string s;
  char buf[4];
  const size_t end = count == SIZE_MAX || from + count > b.size() ? b.size() : from + count;
  for (size_t i = from; i < end; ++i) {
    if (i - from == limit) {
      s += " ...";
      break;
    }
    std::snprintf(buf, sizeof buf, i == from ? "%02X" : " %02X", b[i]);
    s += buf;
  }
  return s;
}

// Little-endian value of up to 4 bytes; bytes past the end count as zero, so bytes 34 12 at the
// end of a message read as 0x1234.
uint32_t Le(const Bytes& b, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t i = 0; i < size && at + i < b.size(); ++i)
    v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// Up to four unsigned arguments; the format uses as many as it names, and snprintf cuts any output
// longer than 159 characters.
std::string F(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a, b, c, d);
  return buf;
}

// Keeps printable ASCII and shows every other byte as '.', stopping at the message's end.
std::string Text(const Bytes& b, size_t at, size_t length) {
  std::string s;
  for (size_t i = 0; i < length && at + i < b.size(); ++i) {
    const char c = static_cast<char>(b[at + i]);
    s += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return s;
}

// Keyed by group and command with the reply bit cleared, so requests and replies share one name.
const std::map<std::pair<uint8_t, uint8_t>, const char*>& KernelNames() {
  static const std::map<std::pair<uint8_t, uint8_t>, const char*> names = {
      {{0xFF, 0x01}, "GetKernelVersion"},
      {{0xFF, 0x02}, "GetFirmwareVersion"},
      {{0xFF, 0x07}, "SendProcessorBrand"},
      {{0xFF, 0x0D}, "RequestUnconfigure"},
      {{0xFF, 0x0E}, "GetUnconfigureState"},
      {{0x03, 0x02}, "GetRule"},
      {{0x03, 0x03}, "SetRule"},
      {{0x03, 0x05}, "GetRuleAttribute"},
      {{0x02, 0x02}, "VerifyPassword"},
      {{0x02, 0x01}, "SetPassword"},
      {{0x01, 0x09}, "ListPowerPackages"},
      {{0x01, 0x0A}, "SetPowerPackage"},
      {{0x01, 0x0B}, "GetPowerPackageInfo"},
      {{0x01, 0x0C}, "GetActivePowerPackage"},
      {{0x00, 0x0B}, "ResetRequest"},
  };
  return names;
}

// DescribeMessage has already checked that bytes 0 to 3 exist.
std::string KernelRequest(const Bytes& b, bool showSecrets) {
  const uint8_t group = b[0], command = b[1] & 0x7F;
  auto it = KernelNames().find({group, command});
  std::string s = it != KernelNames().end()
                      ? it->second
                      : F("kernel group 0x%02X command 0x%02X", group, command);
  // Key is group in the high byte, e.g. group 0x03, command 0x02 gives 0x0302 (GetRule).
  switch (group << 8 | command) {
    case 0x0302:
    case 0x0305:
      s += F(" rule 0x%X", Le(b, 4, 4));
      break;
    case 0x0303:
      // Byte 8 states the data length and the data starts at byte 9; Hex clips a stated length
      // that runs past the end.
      s += F(" rule 0x%X length %u data ", Le(b, 4, 4), b.size() > 8 ? b[8] : 0) +
           Hex(b, 9, b.size() > 8 ? b[8] : 0);
      break;
    case 0xFF07:
      s += F(" a=%u brand=%u changed=%u", b.size() > 4 ? b[4] : 0, b.size() > 7 ? b[7] : 0,
             b.size() > 8 ? b[8] : 0);
      break;
    case 0x0202:
    case 0x0201: {
      // The passwords, or by default their lengths only.
      const std::vector<SecretField> secrets =
          SecretFields(MessageKind::kKernel, Direction::kToXc, b);
      // VerifyPassword has one field and no label; SetPassword's fields come from SecretFields in
      // offset order (10, then 43), hence current then new.
      const char* const labels[] = {command == 0x02 ? "" : " current", " new"};
      for (size_t i = 0; i < secrets.size() && i < 2; ++i) {
        const SecretField& f = secrets[i];
        s += labels[i];
        // Only the stated length is printed, not the whole 32-byte area.
        s += showSecrets ? " \"" + Text(b, f.at, f.length) + "\"" : " " + SecretLength(f.length);
      }
      break;
    }
    case 0x010A:
    case 0x010B:
      s += " package " + Hex(b, 4, 16);
      break;
  }
  return s;
}

std::string KernelReply(const Bytes& b) {
  const uint8_t group = b[0], command = b[1] & 0x7F, result = b[3];
  auto it = KernelNames().find({group, command});
  std::string s = it != KernelNames().end()
                      ? it->second
                      : F("kernel group 0x%02X command 0x%02X", group, command);
  s += " reply";
  if ((b[1] & 0x80) == 0) s += " (reply bit missing)";
  // Byte 3 of a GetUnconfigureState reply is the state, not a result.
  if (group == 0xFF && command == 0x0E) return s + F(" state %u", result);
  s += F(" result %u", result);
  // A nonzero result ends the line, except for GetFirmwareVersion and VerifyPassword replies,
  // whose payload is still decoded.
  if (result != 0 && !(group == 0xFF && command == 0x02) && !(group == 0x02 && command == 0x02))
    return s;
  switch (group << 8 | command) {
    case 0xFF01:
      // High half is the major and low half the minor, so 0x00010001 prints 1.1.
      s += F(" version %u.%u", Le(b, 4, 4) >> 16, Le(b, 4, 4) & 0xFFFF);
      break;
    case 0xFF02:
      // Prints the 16-bit fields at offsets 6, 4, 10 and 8, in that order.
      s += F(" firmware %u.%u.%u.%u", Le(b, 6, 2), Le(b, 4, 2), Le(b, 10, 2), Le(b, 8, 2));
      break;
    case 0x0302:
      s += F(" rule 0x%X length %u data ", Le(b, 4, 4), b.size() > 8 ? b[8] : 0) +
           Hex(b, 9, b.size() > 8 ? b[8] : 0);
      break;
    case 0x0305:
      s += F(" attribute 0x%02X", b.size() > 8 ? b[8] : 0);
      break;
    case 0x0202:
      if (Le(b, 8, 4) == 1) s += " no further attempts";
      break;
    case 0x0109:
      s += F(" %u packages", b.size() > 4 ? b[4] : 0);
      break;
    case 0x010B:
      s += " \"" + Text(b, 4, 64) + "\"";
      break;
    case 0x010C:
      s += " package " + Hex(b, 4, 16);
      break;
  }
  return s;
}

// Bit 7 of byte 0 marks a reply and the low bits give the command; `at` yields 0 past the end.
std::string BusMessage(const Bytes& b, Direction d) {
  const uint8_t command = b[0] & 0x7F;
  const bool reply = (b[0] & 0x80) != 0;
  auto at = [&](size_t i) -> uint32_t { return i < b.size() ? b[i] : 0; };
  std::string s;
  switch (command) {
    case 1:
      s = reply ? F("HostVersion reply %u.%u", at(3), at(2)) : F("HostVersion %u.%u", at(3), at(2));
      break;
    case 2:
      s = reply ? "HostStop reply" : "HostStop";
      break;
    case 4:
      if (!reply) {
        s = "EnumerateClients";
      } else {
        s = "EnumerateClients reply:";
        // Bit a%8 of byte 4+a/8 marks address a, so byte 4 = 0x05 lists 0x00 and 0x02.
        for (uint32_t a = 0; a < 256; ++a)
          if (at(4 + a / 8) & (1u << (a % 8))) s += F(" 0x%02X", a);
      }
      break;
    case 5:
      s = reply ? F("ClientProperties reply address 0x%02X status %u id ", at(1), at(2)) +
                      Hex(b, 4, 16)
                : F("ClientProperties address 0x%02X", at(1));
      break;
    case 6:
      s = reply ? F("Connect reply address 0x%02X status %u", at(1), at(3))
                : F("Connect client 0x%02X from host %u", at(1), at(2));
      break;
    case 7:
      s = reply ? F("Disconnect reply address 0x%02X status %u", at(1), at(3))
                : F("Disconnect client 0x%02X from host %u", at(1), at(2));
      break;
    default:
      // Shows the whole byte 0, reply bit included.
      s = F("bus command 0x%02X", b[0]);
  }
  (void)d;
  return s;
}

}  // namespace

// Address 0 is checked first: there, a first byte of 8 is a credit and anything else is a bus
// message. XC address 7 with host address 0 is the kernel, and every other pair is a
// host-interface client.
MessageKind Classify(uint8_t xcAddress, uint8_t hostAddress, const Bytes& bytes) {
  if (xcAddress == 0)
    return !bytes.empty() && bytes[0] == 8 ? MessageKind::kCredit : MessageKind::kBus;
  if (xcAddress == 7 && hostAddress == 0) return MessageKind::kKernel;
  return MessageKind::kClient;
}

// Empty and short messages get fixed text before any decoder indexes bytes 0 to 3.
std::string DescribeMessage(MessageKind kind, Direction direction, const Bytes& b,
                            bool showSecrets) {
  if (b.empty()) return "empty message";
  switch (kind) {
    case MessageKind::kCredit:
      return F("credit for client 0x%02X host %u", b.size() > 1 ? b[1] : 0,
               b.size() > 2 ? b[2] : 0);
    case MessageKind::kBus:
      return b.size() < 4 ? "short bus message" : BusMessage(b, direction);
    case MessageKind::kKernel:
      if (b.size() < 4) return "short kernel message";
      return direction == Direction::kToXc ? KernelRequest(b, showSecrets) : KernelReply(b);
    case MessageKind::kClient:
      return DescribeHostIf(b, direction == Direction::kToHost, showSecrets);
  }
  // Reached only for a kind value outside the four cases.
  return "";
}

void WireTrace::Line(Nanos time, const std::string& direction, const std::string& kind,
                     const std::string& text) {
  char stamp[32];
  // Seconds with six decimals, e.g. 1500000 ns prints "  0.001500 s".
  std::snprintf(stamp, sizeof stamp, "%10.6f s", static_cast<double>(time) / kSecond);
  char head[96];
  std::snprintf(head, sizeof head, "%s  %-8s  %-8s  ", stamp, direction.c_str(), kind.c_str());
  out_ << head << text << '\n';
  // Flushing each line keeps the trace complete up to the last event if the run stops.
  out_.flush();
}

void WireTrace::Fragment(Nanos time, Direction d, uint32_t header, const Bytes& payload) {
  // Bits 0-7 hold the XC address, 8-15 the host address, 16-24 the length (up to 511) and bit 31
  // the last-fragment mark.
  const uint32_t length = (header >> 16) & 0x1FF;
  std::string text =
      F("XC address %u, host address %u, %u bytes", header & 0xFF, (header >> 8) & 0xFF, length);
  text += header >> 31 ? ", last" : ", more follow";
  (void)payload;
  Line(time, d == Direction::kToXc ? "host>XC" : "XC>host", "fragment", text);
}

void WireTrace::Message(Nanos time, Direction d, uint8_t xcAddress, uint8_t hostAddress,
                        const Bytes& bytes) {
  const MessageKind kind = Classify(xcAddress, hostAddress, bytes);
  // Indexed by the enum's value, so this order has to follow MessageKind's.
  static const char* const kKinds[] = {"bus", "credit", "kernel", "hostif"};
  Line(time, d == Direction::kToXc ? "host>XC" : "XC>host", kKinds[static_cast<int>(kind)],
       DescribeMessage(kind, d, bytes, showSecrets_));
  char pad[40];
  // 34 blanks match the line head: a 12-character stamp, two 8-wide columns and three 2-blank
  // gaps.
  std::snprintf(pad, sizeof pad, "%34s", "");
  std::string dump = Hex(bytes, 0, SIZE_MAX, 48);
  if (!showSecrets_) {
    // Each byte of a secret's text area is "**" in the dump (3 characters a
    // byte: its two digits and the blank before the next).
    for (const SecretField& f : SecretFields(kind, d, bytes))
      for (size_t i = f.at; i < f.at + f.size && i < 48; ++i)
        dump.replace(3 * i, 2, "**");
  }
  out_ << pad << dump << F("  (%u bytes)", static_cast<uint32_t>(bytes.size())) << '\n';
}

void WireTrace::Event(Nanos time, const std::string& text) {
  Line(time, "XC", "device", text);
}

}  // namespace sim::xcelon
