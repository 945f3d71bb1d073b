// What the board keeps across a power cycle: the coprocessor's non-volatile
// store (kernel and manageability application) and the sync data block the
// BIOS keeps for the extension. Written as a scenario of its own (only the
// kept fields), so that a state file reads, edits and loads like any other
// scenario: `kelvar-sim --state` lays it over --scenario, and a reset inside
// one run goes through the same text.
//
// Kept: the password (as its hash), the firmware rules with their current
// values (XC state, feature-state mask, fingerprints, capabilities after a
// processor change, ...), an unconfiguration that finished in this power-on,
// the active power package; the application's network, name, IPv6, VLAN,
// provisioning (state, identity, server, record, certificate hashes),
// redirection and consent settings, inventory tables and fingerprints, and
// the remote-assistance registration, providers and environment; the sync
// data block.
//
// Volatile (not written, so the scenario's starting value comes back at every
// power-on): the mailbox and its buffers, bus connections and credits, the
// password attempts left, timed activities (provisioning activity, feature
// loading, consent phases), the remote connection and the assisted session,
// faults and statuses injected by the scenario.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim/xcelon/app_state.h"
#include "sim/xcelon/xcelon.h"

namespace sim::xcelon {

// The kept state of `xc` and its application, with the sync data block as the
// BIOS stored it back (none when the frame had no block).
nlohmann::ordered_json KeptState(const Xcelon& xc, const AppState& app,
                                 const std::optional<std::vector<uint8_t>>& syncData);

// An unconfiguration returns the application's settings to the factory's
// (those of a new board), its inventory tables and fingerprints included;
// what only simulates the service or times behaviour stays.
void ReturnToFactorySettings(AppState& app);

// Writes `state` to `path` atomically: a temporary file beside it, flushed
// to disk, then renamed over it. Throws std::runtime_error naming the path.
void WriteStateFile(const std::string& path, const nlohmann::ordered_json& state);

}  // namespace sim::xcelon
