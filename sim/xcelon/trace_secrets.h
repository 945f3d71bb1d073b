// Where the secrets stand in the messages the host sends: the passwords of
// VerifyPassword and SetPassword, the PPS of SetPidPps, and the passcodes of
// the remote-assistance commands (ReactiveSessionStart, SetPasscode,
// GetProviderForPasscode, and EnrollServiceProvider's enrolment passcode).
// The wire trace shows a secret as its length only, in the decoded line and
// in the byte dump, unless the user asks for secrets (kelvar-sim
// --trace-secrets) to debug a scenario of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/xcelon/wire_trace.h"

namespace sim::xcelon {

struct SecretField {
  size_t at;      // message offset of the secret's text area
  size_t size;    // bytes of that area in the message (cut at its end)
  size_t length;  // the secret's length as the message states it
};

// The secret fields of one message (none for a message that carries none).
std::vector<SecretField> SecretFields(MessageKind kind, Direction direction,
                                      const std::vector<uint8_t>& message);

// "(8 characters)": what the trace shows in a secret's place.
std::string SecretLength(size_t length);

}  // namespace sim::xcelon
