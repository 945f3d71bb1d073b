// The remote-assistance command group (0x09) of the simulated application,
// answered from and applied to the service's state (assist_state.h).
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sim/board/clock.h"
#include "sim/xcelon/assist_state.h"

namespace sim::xcelon {

// The reply to one command: its status and the data behind the status.
struct AssistReply {
  uint32_t status = 0;
  std::vector<uint8_t> data;
};

// Answers one command of the group at virtual time `now`.
void HandleAssistance(AssistState& s, uint32_t command, const std::vector<uint8_t>& payload,
                      Nanos now, AssistReply& r);

// The state of the assisted session at `now` (kSessionNone, kSessionConnecting
// or kSessionConnected), which the connection status reports.
uint32_t AssistanceSession(AssistState& s, Nanos now);

// The scenario's "assistance" object over `s`; throws std::runtime_error
// naming the field at fault ("application.assistance...").
void ReadAssistance(const nlohmann::json& j, AssistState& s);

}  // namespace sim::xcelon
