#include "sim/xcelon/trace_secrets.h"

namespace sim::xcelon {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kPasswordArea = 32;  // kernel password fields
constexpr size_t kPpsSize = 32;
constexpr size_t kPasscodeArea = 80;  // FixedText behind its 16-bit length
constexpr size_t kHostIfPayload = 12;

size_t Le16(const Bytes& b, size_t at) {
  return at + 1 < b.size() ? b[at] | static_cast<size_t>(b[at + 1]) << 8 : 0;
}
uint32_t Le32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
    v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
  return v;
}

// A text area of `area` bytes at `at` (cut at the message's end).
void Add(std::vector<SecretField>& out, const Bytes& m, size_t at, size_t area, size_t length) {
  if (at >= m.size()) return;
  out.push_back({at, at + area > m.size() ? m.size() - at : area, length});
}

// A password field: its length byte, then its 32-byte area.
void AddPassword(std::vector<SecretField>& out, const Bytes& m, size_t lengthAt) {
  Add(out, m, lengthAt + 1, kPasswordArea, lengthAt < m.size() ? m[lengthAt] : 0);
}

// A FixedText passcode: 16-bit length, then its 80-byte area.
void AddFixedText(std::vector<SecretField>& out, const Bytes& m, size_t at) {
  Add(out, m, at + 2, kPasscodeArea, Le16(m, at));
}

}  // namespace

std::string SecretLength(size_t length) {
  return "(" + std::to_string(length) + (length == 1 ? " character)" : " characters)");
}

std::vector<SecretField> SecretFields(MessageKind kind, Direction direction, const Bytes& m) {
  std::vector<SecretField> out;
  if (direction != Direction::kToXc) return out;
  if (kind == MessageKind::kKernel && m.size() >= 4) {
    const uint8_t group = m[0], command = m[1] & 0x7F;
    if (group == 0x02 && command == 0x02) AddPassword(out, m, 11);  // VerifyPassword
    if (group == 0x02 && command == 0x01) {                         // SetPassword
      AddPassword(out, m, 10);
      AddPassword(out, m, 43);
    }
  }
  if (kind == MessageKind::kClient && m.size() >= kHostIfPayload) {
    const size_t p = kHostIfPayload;
    switch (Le32(m, 4)) {
      case 0x04000019:  // SetPidPps: PID (8), PPS (32)
        Add(out, m, p + 8, kPpsSize, kPpsSize);
        break;
      case 0x09000005:  // ReactiveSessionStart: mode, provider (16), passcode
        AddFixedText(out, m, p + 20);
        break;
      case 0x09000006:  // SetPasscode
      case 0x09000015:  // GetProviderForPasscode
        AddFixedText(out, m, p);
        break;
      case 0x09000007: {  // EnrollServiceProvider: type, provider, account, passcode
        const size_t passcode = p + 22 + Le16(m, p + 20);
        Add(out, m, passcode + 2, Le16(m, passcode), Le16(m, passcode));
        break;
      }
      default:
        break;
    }
  }
  return out;
}

}  // namespace sim::xcelon
