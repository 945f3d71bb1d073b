#include "sim/xcelon/assist_service.h"

#include <algorithm>
#include <optional>
#include <string>

#include "sim/xcelon/request_fields.h"

namespace sim::xcelon {
namespace {

using Bytes = std::vector<uint8_t>;

// Statuses of the service.
constexpr uint32_t kUnsupported = 1;
constexpr uint32_t kNotReady = 2;
constexpr uint32_t kInvalidField = 3;  // a field out of its range, or a mode this provider has not
constexpr uint32_t kBadLength = 4;     // the request's length is not its command's
constexpr uint32_t kBadPasscode = 16;  // no provider has this passcode
constexpr uint32_t kNoProvider = 36;   // 0x24: no such provider for this machine (yet)
constexpr uint32_t kNoEnvironment = 2053;
constexpr uint32_t kWrongPasscodeType = 2054;
constexpr uint32_t kNoCurrentProvider = 2057;
constexpr uint32_t kServiceTypeMismatch = 2072;
constexpr uint32_t kNetworkBusy = 2077;

// Session start modes: 1 with one of the user's providers that takes
// direct sessions (no passcode), 4 with a passcode.
constexpr uint32_t kModeDirect = 1;
constexpr uint32_t kModePasscode = 4;
// The one list kind and provider value the service knows: its directory.
constexpr uint32_t kDirectoryKind = 4;
// One-time assistance passcodes are at most 16 characters.
constexpr uint16_t kPasscodeMost = 16;

// The request payload each command of the group carries, exactly; nothing
// for a command the service does not know.
std::optional<size_t> PayloadSize(uint32_t command) {
  switch (command) {
    case 0x09000000:
    case 0x09000009:
    case 0x0900000A:
    case 0x0900000D:
    case 0x0900000F:
    case 0x09000012:
      return 0;
    case 0x09000004:
      return 20;  // value, provider
    case 0x09000005:
      return 102;  // mode, provider, passcode FixedText
    case 0x09000006:
    case 0x09000015:
      return 82;  // passcode FixedText
    case 0x09000007:
      return 184;  // always sent at its full size
    case 0x0900000E:
      return 12;  // kind, first, most
    case 0x09000010:
    case 0x09000011:
      return 4;  // environment
    default:
      return std::nullopt;
  }
}

// A FixedText of a request: its length (at most 80) and the bytes up to a NUL.
std::string FixedTextAt(const Bytes& b, size_t at) {
  const size_t length = std::min<size_t>(Le16(b, at), 80);
  std::string s;
  for (size_t i = 0; i < length && at + 2 + i < b.size() && b[at + 2 + i] != 0; ++i)
    s.push_back(static_cast<char>(b[at + 2 + i]));
  return s;
}

const char* CommandName(uint32_t command) {
  switch (command) {
    case 0x09000000:
      return "CheckAssistanceNetwork";
    case 0x09000004:
      return "SelectServiceProvider";
    case 0x09000005:
      return "ReactiveSessionStart";
    case 0x09000006:
      return "SetPasscode";
    case 0x09000007:
      return "EnrollServiceProvider";
    case 0x09000009:
      return "RemoveAssistanceConfiguration";
    case 0x0900000A:
      return "GetCurrentServiceProvider";
    case 0x0900000D:
      return "GetDataForConnV2";
    case 0x0900000E:
      return "GetServiceProviderList";
    case 0x0900000F:
      return "GetEnvironmentList";
    case 0x09000010:
      return "GetEnvironmentName";
    case 0x09000011:
      return "SetEnvironment";
    case 0x09000012:
      return "GetCurrentEnvironment";
    case 0x09000015:
      return "GetProviderForPasscode";
    default:
      return "assistance request";
  }
}

// A request the service checks and does not take: the status a real
// service answers, and the reason told to the trace. Nothing is changed.
void Refuse(const AssistState& s, uint32_t command, AssistReply& r, uint32_t status,
            const std::string& why) {
  r.status = status;
  r.data.clear();
  if (s.onRefusal)
    s.onRefusal("assistance service refuses " + std::string(CommandName(command)) + ": " + why +
                " (status " + std::to_string(status) + ")");
}

// The passcode FixedText at `at` is 1 to 16 characters long; else refused.
bool PasscodeLengthOk(const AssistState& s, uint32_t command, const Bytes& p, size_t at,
                      AssistReply& r) {
  const uint16_t length = Le16(p, at);
  if (length >= 1 && length <= kPasscodeMost) return true;
  Refuse(s, command, r, kInvalidField,
         "passcode length " + std::to_string(length) + " (1 to 16 characters)");
  return false;
}

class Writer {
 public:
  explicit Writer(Bytes& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Raw(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  // A WireText: the length and exactly that many bytes.
  void Wire(const std::string& s) {
    U16(static_cast<uint16_t>(s.size()));
    for (char c : s)
      U8(static_cast<uint8_t>(c));
  }
  // A 16-bit length and an 80-byte area.
  void Named(const std::string& s) {
    U16(static_cast<uint16_t>(std::min<size_t>(s.size(), 80)));
    for (size_t i = 0; i < 80; ++i)
      U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Provider(const AssistProvider& p) {
    Wire(p.name);
    Wire(p.phone);
    Wire(p.third);
  }

 private:
  Bytes& out_;
};

// The network as the service sees it: 0 when it is up.
uint32_t Reach(AssistState& s, Nanos now) {
  if (!s.networkFirstRequest) s.networkFirstRequest = now;
  if (now < *s.networkFirstRequest + s.networkBusyMs * kMilli) return s.networkBusyStatus;
  return s.networkStatus;
}
// Requests that need the service fail while the network is still coming up
// or has gone.
bool Unreachable(AssistState& s, Nanos now, AssistReply& r) {
  const uint32_t status = Reach(s, now);
  if (status != kNotReady && status != kNetworkBusy) return false;
  r.status = status;
  return true;
}

int ProviderById(const AssistState& s, const Bytes& id) {
  for (size_t i = 0; i < s.providers.size(); ++i)
    if (std::equal(id.begin(), id.end(), s.providers[i].id.begin())) return static_cast<int>(i);
  return -1;
}

std::vector<size_t> Listed(const AssistState& s) {
  std::vector<size_t> out;
  for (size_t i = 0; i < s.providers.size(); ++i)
    if (s.providers[i].listed) out.push_back(i);
  return out;
}

void EndSession(AssistState& s) {
  s.sessionState = kSessionNone;
  s.connectingSince.reset();
  s.currentProvider = -1;
}

// A session was opened with provider `i`: this registers the machine with
// the service, and the provider becomes one of the user's own.
void Register(AssistState& s, size_t i) {
  s.enrolled = true;
  s.providers[i].own = true;
}

void ConnectionData(const AssistState& s, Writer& w) {
  const AssistConnectionData& d = s.connectionData;
  w.Raw(d.firstId.data(), 16);
  w.Wire(d.textA);
  w.U32(d.valueA);
  w.Wire(d.textB);
  w.U32(static_cast<uint32_t>(d.shortEntries.size()));
  for (const AssistShortEntry& e : d.shortEntries) {
    w.U32(e.value);
    w.Wire(e.text);
  }
  const auto& second = s.enrolled ? s.registrationId : d.secondId;
  w.Raw(second.data(), 16);
  w.Wire(d.textC);
  std::vector<AssistLongEntry> entries = d.longEntries;
  for (const AssistProvider& p : s.providers) {
    if (!p.own) continue;
    AssistLongEntry e;
    e.flags = p.flags;
    e.id = p.id;
    e.text2 = p.name;
    e.text3 = p.phone;
    e.text4 = p.third;
    e.value = p.contact;
    entries.push_back(e);
  }
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const AssistLongEntry& e : entries) {
    w.Wire(e.text1);
    w.U32(e.flags);
    w.Raw(e.id.data(), 16);
    w.Wire(e.text2);
    w.Wire(e.text3);
    w.Wire(e.text4);
    w.U32(e.value);
    w.Wire(e.text5);
    if (e.flags & 2u)
      for (uint32_t x : e.extra)
        w.U32(x);
  }
}

}  // namespace

uint32_t AssistanceSession(AssistState& s, Nanos now) {
  if (s.sessionState == kSessionConnecting) {
    if (!s.connectingSince) s.connectingSince = now;  // a session being made at power-on
    if (s.connects && now >= *s.connectingSince + s.connectMs * kMilli)
      s.sessionState = kSessionConnected;
  }
  return s.sessionState;
}

void HandleAssistance(AssistState& s, uint32_t command, const Bytes& p, Nanos now, AssistReply& r) {
  Writer w(r.data);
  if (const auto size = PayloadSize(command); size && p.size() != *size) {
    Refuse(s, command, r, kBadLength,
           "payload of " + std::to_string(p.size()) + " bytes, the command's is " +
               std::to_string(*size));
    return;
  }
  switch (command) {
    case 0x09000000:  // CheckAssistanceNetwork
      r.status = Reach(s, now);
      return;
    case 0x09000004: {  // SelectServiceProvider
      if (Le32(p, 0) != kDirectoryKind) {
        Refuse(s, command, r, kInvalidField, "value " + std::to_string(Le32(p, 0)) + " (4)");
        return;
      }
      if (Unreachable(s, now, r)) return;
      const int i = ProviderById(s, Slice(p, 4, 16));
      if (i < 0 || !s.providers[static_cast<size_t>(i)].listed) {
        r.status = kNoProvider;
        return;
      }
      s.selectedProvider = i;
      s.currentProviderValue = Le32(p, 0);
      return;
    }
    case 0x09000005: {  // ReactiveSessionStart
      const uint32_t mode = Le32(p, 0);
      if (mode != kModeDirect && mode != kModePasscode) {
        Refuse(s, command, r, kInvalidField, "mode " + std::to_string(mode) + " (1 or 4)");
        return;
      }
      if (mode == kModePasscode && !PasscodeLengthOk(s, command, p, 20, r)) return;
      if (Unreachable(s, now, r)) return;
      const int i = ProviderById(s, Slice(p, 4, 16));
      if (i < 0) {
        r.status = kNoProvider;
        return;
      }
      AssistProvider& v = s.providers[static_cast<size_t>(i)];
      const bool direct = v.own && (v.flags & 0xF00u) != 0;
      if (direct != (mode == kModeDirect)) {
        Refuse(s, command, r, kInvalidField,
               "mode " + std::to_string(mode) + " for a provider that " +
                   (direct ? "takes direct sessions (mode 1)" : "needs a passcode (mode 4)"));
        return;
      }
      // A provider not yet the user's is first chosen from the directory
      // or named by its passcode.
      if (!v.own && i != s.selectedProvider && i != s.passcodeProvider) {
        Refuse(s, command, r, kNoProvider,
               "a provider neither the user's, nor selected, nor named by a passcode");
        return;
      }
      if (v.serviceTypeMismatch) {
        r.status = kServiceTypeMismatch;
        return;
      }
      if (!direct) {
        const std::string passcode = FixedTextAt(p, 20);
        if (v.passcode.empty() || passcode != v.passcode) {
          r.status = kWrongPasscodeType;
          return;
        }
        v.passcode.clear();  // a one-time passcode
      }
      Register(s, static_cast<size_t>(i));
      s.currentProvider = i;
      s.sessionState = kSessionConnecting;
      s.connectingSince = now;
      return;
    }
    case 0x09000006: {  // SetPasscode: ends the session
      // The host sends at least one character (an empty record with its
      // length set to 1); a length of 0 is not a passcode.
      const uint16_t length = Le16(p, 0);
      if (length == 0 || length > kPasscodeMost) {
        Refuse(s, command, r, kInvalidField,
               "passcode length " + std::to_string(length) + " (1 to 16)");
        return;
      }
      EndSession(s);
      return;
    }
    case 0x09000007: {  // EnrollServiceProvider
      const Bytes id = Slice(p, 4, 16);
      int i = ProviderById(s, id);
      if (i < 0) {
        AssistProvider v;
        std::copy(id.begin(), id.end(), v.id.begin());
        v.name = "Enrolled provider";
        v.listed = false;
        s.providers.push_back(v);
        i = static_cast<int>(s.providers.size() - 1);
      }
      Register(s, static_cast<size_t>(i));
      r.data.assign(24, 0);
      return;
    }
    case 0x09000009:  // RemoveAssistanceConfiguration
      s.enrolled = false;
      for (AssistProvider& v : s.providers)
        v.own = false;
      s.connectionData.longEntries.clear();
      s.connectionData.secondId.fill(0);
      s.selectedProvider = -1;
      s.passcodeProvider = -1;
      EndSession(s);
      s.resetPending = s.resetAfterRemoval;
      return;
    case 0x0900000A: {  // GetCurrentServiceProvider
      if (s.currentProvider < 0 || static_cast<size_t>(s.currentProvider) >= s.providers.size()) {
        r.status = kNoCurrentProvider;
        return;
      }
      const AssistProvider& v = s.providers[static_cast<size_t>(s.currentProvider)];
      w.U32(s.currentProviderValue);
      w.Raw(v.id.data(), v.id.size());
      w.Provider(v);
      return;
    }
    case 0x0900000D:  // GetDataForConnV2
      ConnectionData(s, w);
      // The host takes at least 106 bytes: a short record is padded.
      if (r.data.size() < 102) r.data.resize(102, 0);
      return;
    case 0x0900000E: {  // GetServiceProviderList
      const size_t first = Le32(p, 4);
      const size_t most = Le32(p, 8);
      if (Le32(p, 0) != kDirectoryKind) {
        Refuse(s, command, r, kInvalidField, "list kind " + std::to_string(Le32(p, 0)) + " (4)");
        return;
      }
      if (most == 0) {
        Refuse(s, command, r, kInvalidField, "maximum count 0");
        return;
      }
      if (Unreachable(s, now, r)) return;
      const std::vector<size_t> listed = Listed(s);
      const size_t n = first >= listed.size() ? 0 : std::min(most, listed.size() - first);
      w.U32(static_cast<uint32_t>(n));
      for (size_t k = first; k < first + n; ++k) {
        const AssistProvider& v = s.providers[listed[k]];
        w.Raw(v.id.data(), 16);
        w.Provider(v);
      }
      return;
    }
    case 0x0900000F:  // GetEnvironmentList
      w.U32(static_cast<uint32_t>(s.environments.size()));
      for (const AssistEnvironment& e : s.environments)
        w.U32(e.id);
      return;
    case 0x09000010:    // GetEnvironmentName
    case 0x09000011: {  // SetEnvironment
      const uint32_t id = Le32(p, 0);
      auto e = std::find_if(s.environments.begin(), s.environments.end(),
                            [&](const AssistEnvironment& x) { return x.id == id; });
      if (e == s.environments.end()) {
        r.status = kNoEnvironment;
        return;
      }
      if (command == 0x09000011) {
        s.currentEnvironment = id;
        return;
      }
      w.Named(e->name);
      return;
    }
    case 0x09000012:  // GetCurrentEnvironment
      w.U32(s.currentEnvironment);
      return;
    case 0x09000015: {  // GetProviderForPasscode
      if (!PasscodeLengthOk(s, command, p, 0, r)) return;
      if (Unreachable(s, now, r)) return;
      const std::string passcode = FixedTextAt(p, 0);
      const auto matches = [&](const std::string& code) {
        return !code.empty() && code == passcode;
      };
      for (size_t i = 0; i < s.providers.size(); ++i) {
        const AssistProvider& v = s.providers[i];
        if (!matches(v.passcode)) continue;
        s.passcodeProvider = static_cast<int>(i);
        w.U32(1);
        w.Raw(v.id.data(), 16);
        w.Provider(v);
        return;
      }
      const bool otherKind =
          std::any_of(s.providers.begin(), s.providers.end(),
                      [&](const AssistProvider& v) { return matches(v.otherPasscode); });
      r.status = otherKind ? kWrongPasscodeType : kBadPasscode;
      return;
    }
    default:
      r.status = kUnsupported;
  }
}

}  // namespace sim::xcelon
