// The remote-assistance service as the simulated application plays it: the
// service's providers (its directory, and those the user has as their own),
// the machine's registration, the network the service is reached over, the
// assisted session and the service environments. Every command changes what
// later queries answer (assist_service.cpp); the scenario's "assistance"
// object sets the starting point (assist_json.cpp, docs/scenarios.md).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim::xcelon {

// Flags of a provider the user has (a long entry of the connection data).
constexpr uint32_t kAssistImmediate = 0x1;        // gives immediate assistance
constexpr uint32_t kAssistListedWithNote = 0x2;   // listed with a note when bit 0 is clear
constexpr uint32_t kAssistDirect = 0x100;         // sessions start without a passcode
constexpr uint32_t kAssistNotOnTechList = 0x200;  // kept off the Sorvani Technology list

struct AssistProvider {
  std::array<uint8_t, 16> id{};
  std::string name, phone, third;
  std::string passcode;       // one-time assistance passcode ("" none); used up by a session
  std::string otherPasscode;  // a passcode of another kind: refused as the wrong type
  bool listed = true;         // in the service's directory
  bool own = false;           // one of the user's providers
  uint32_t flags = kAssistImmediate;  // as one of the user's providers
  uint32_t contact = 1;               // 1 valid, 2 the contact has expired
  bool serviceTypeMismatch = false;   // its service type is not the machine's
};

struct AssistEnvironment {
  uint32_t id = 0;
  std::string name;
};

// Fields of the connection data that the service carries as they stand.
struct AssistShortEntry {
  uint32_t value = 0;
  std::string text;
};
struct AssistLongEntry {
  std::string text1;
  uint32_t flags = 0;
  std::array<uint8_t, 16> id{};
  std::string text2, text3, text4;
  uint32_t value = 0;
  std::string text5;
  std::array<uint32_t, 3> extra{};
};
struct AssistConnectionData {
  std::array<uint8_t, 16> firstId{};
  std::string textA;
  uint32_t valueA = 0;  // non-zero: the directory can be browsed
  std::string textB;
  std::vector<AssistShortEntry> shortEntries;
  std::array<uint8_t, 16> secondId{};  // sent while the machine is not registered
  std::string textC;
  std::vector<AssistLongEntry> longEntries;  // sent before the user's own providers
};

// The service's one provider on a healthy board, with its one-time passcode.
inline AssistProvider DefaultProvider() {
  AssistProvider p;
  p.id = {0x5A, 0x11, 0x7E, 0x01};
  p.name = "Tarel Support";
  p.phone = "1-800-555-0100";
  p.passcode = "123456";
  return p;
}

// Assisted session states, as the connection status reports them.
constexpr uint32_t kSessionNone = 0;
constexpr uint32_t kSessionConnecting = 1;
constexpr uint32_t kSessionConnected = 2;

struct AssistState {
  // Registration of this machine with the service.
  bool enrolled = false;
  std::array<uint8_t, 16> registrationId{0x52, 0x47, 0x53, 0x54, 0x01};

  // The network to the service: the check answers `networkBusyStatus` for
  // `networkBusyMs` from the first request of the group, then
  // `networkStatus`. While it is not up, the requests that need the service
  // answer the same (2 or 2077); the connection data is kept locally.
  uint32_t networkStatus = 0;
  uint32_t networkBusyMs = 0;
  uint32_t networkBusyStatus = 2077;

  std::vector<AssistProvider> providers{DefaultProvider()};
  int currentProvider = -1;  // the provider in the session; -1: none (2057)
  uint32_t currentProviderValue = 0;
  int selectedProvider = -1;  // chosen from the directory
  int passcodeProvider = -1;  // named by the last passcode lookup

  // The assisted session: connecting becomes connected `connectMs` after it
  // started, unless `connects` is false.
  uint32_t sessionState = kSessionNone;
  uint32_t connectMs = 2000;
  bool connects = true;

  std::vector<AssistEnvironment> environments{{1, "Production"}, {2, "Test"}};
  uint32_t currentEnvironment = 1;
  AssistConnectionData connectionData;

  // The removal of the configuration resets the coprocessor once its reply
  // is out (the application asks its owner for it: ManagementApp).
  bool resetAfterRemoval = true;
  bool resetPending = false;

  // Told why the service refuses a request it checks (a size, a field out
  // of range, a step out of order): the wire trace shows it. May be empty.
  std::function<void(const std::string&)> onRefusal;

  // Timed state, in virtual nanoseconds.
  std::optional<uint64_t> networkFirstRequest;
  std::optional<uint64_t> connectingSince;
};

}  // namespace sim::xcelon
