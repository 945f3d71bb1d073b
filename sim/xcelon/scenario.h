// What a simulated Xcelon coprocessor is like for one run: its PCI identity,
// its firmware status over time, its mailbox, the clients on its bus, its
// kernel's versions and firmware rules, and the faults to inject. Read from a
// JSON scenario file (docs/scenarios.md); every field has the value of a
// healthy board when the file leaves it out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/xcelon/app_state.h"
#include "sim/xcelon/password_hash.h"

namespace sim::xcelon {

using Bytes = std::vector<uint8_t>;
using Identifier = std::array<uint8_t, 16>;

// The management host-interface client and the second known client.
extern const Identifier kHostIfClientId;
extern const Identifier kSecondClientId;

// A firmware rule that reads other bytes from a virtual time on.
struct RuleChange {
  uint32_t atMs = 0;
  Bytes data;
};

struct RuleSpec {
  Bytes data;             // its size is the rule's size
  uint8_t attribute = 0;  // bit 1 locked, bit 4 keeps inventory fingerprints
  bool writable = false;
  std::vector<RuleChange> changes;  // in time order
};

struct ClientSpec {
  uint8_t address = 0;
  Identifier identifier{};
};

struct PowerPackage {
  Identifier id{};
  std::array<uint8_t, 64> info{};
};

// A fault applies to the replies of the messages it matches.
struct FaultSpec {
  std::string on = "kernel";  // kernel, bus, client or any
  int group = -1;             // kernel group byte; -1 any
  int command = -1;           // kernel command (byte 1) or bus command (byte 0); -1 any
  uint32_t skip = 0;          // matching messages let through before the fault starts
  uint32_t times = 1;         // matching messages it applies to; 0 = all
  uint32_t delayMs = 0;       // the reply comes this much later
  int replyCommand = -1;      // reply byte 1 (kernel) or byte 0 (bus/client) replaced
  int result = -1;            // kernel reply result byte replaced
  // The reply's status replaced: a host-interface reply's 32-bit status word
  // (payload offset 0), a bus reply's status byte (byte 2 of a properties
  // reply, byte 3 of a connect or disconnect reply); -1 unchanged.
  int64_t status = -1;
  uint32_t shortBy = 0;  // the reply loses its last n bytes (all of it when shorter)
  bool drop = false;     // no reply at all
  bool garbage = false;  // a stray fragment from another address comes first
  bool stall = false;    // only the first fragment comes, without its end mark
  bool reset = false;    // the coprocessor resets instead of answering
};

struct Scenario {
  std::string name = "healthy";
  std::string description;

  // The manageability application behind the host-interface client.
  AppState application;

  // PCI function.
  uint16_t vendorId = 0x1E7A;
  uint16_t deviceId = 0x0C16;
  uint32_t memoryBase = 0xFED10000;

  // Firmware status (configuration register 0x40) and byte 0x48.
  uint32_t state = 5;                         // after the initialising time
  uint32_t initialisingMs = 0;                // state reads 1 until then
  std::optional<uint32_t> kernelReadyMs = 0;  // bit 9 from then on (in state 5); none = never
  uint32_t errorCode = 0;
  uint32_t operatingMode = 0;
  uint32_t extraStatusBits = 0;  // ORed into the status word
  bool platformResetRequested = false;

  // Mailbox.
  uint32_t hostDepth = 128;
  uint32_t coprocessorDepth = 128;
  std::optional<uint32_t> readyMs = 0;  // CoprocessorControl ready; none = never
  uint32_t linkResetMs = 5;
  uint32_t resetMs = 2000;  // a coprocessor reset takes this long
  uint32_t hostStaleSlots = 0;
  uint32_t coprocessorStaleSlots = 0;
  uint32_t replyDelayMs = 0;

  // Bus.
  uint8_t busMajor = 1;
  uint8_t busMinor = 0;
  std::vector<ClientSpec> clients;
  bool creditBeforeRequest = true;
  uint32_t creditDelayMs = 0;
  uint32_t dropCredits = 0;  // the first n credits are never sent

  // Kernel.
  uint16_t kernelMajor = 1;
  uint16_t kernelMinor = 1;
  uint16_t firmwareMajor = 7, firmwareMinor = 0, firmwareHotfix = 0, firmwareBuild = 1033;
  std::array<uint8_t, 8> firmwareExtra{};
  std::map<uint32_t, RuleSpec> rules;
  std::optional<uint32_t> capabilitiesAfterBrand;
  bool refuseBrand = false;
  uint8_t unconfigureState = 0;
  uint32_t unconfigureMs = 3000;
  uint8_t unconfigureFinalState = 3;
  std::string password = "P@ssw0rd";
  std::optional<PasswordHash> passwordHash;  // as the coprocessor keeps it; wins over the text
  uint32_t passwordAttempts = 3;
  uint32_t manageabilityEnableMs = 2000;
  std::vector<PowerPackage> powerPackages;
  uint32_t activePowerPackage = 0;

  std::vector<FaultSpec> faults;

  // What the BIOS keeps for the extension: the 26-byte sync data block as it
  // stored it back at the last boot (none: the BIOS's own defaults).
  std::optional<Bytes> biosSyncData;
};

// The healthy board.
Scenario DefaultScenario();
// Parses a scenario over `base` (the defaults unless given); throws
// std::runtime_error naming the source and the field at fault.
Scenario ParseScenario(const std::string& json, const std::string& source);
Scenario ParseScenario(const std::string& json, const std::string& source, const Scenario& base);
Scenario LoadScenario(const std::string& path);
Scenario LoadScenario(const std::string& path, const Scenario& base);

}  // namespace sim::xcelon
