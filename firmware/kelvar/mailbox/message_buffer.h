// The one message buffer of kelvar_main. Kernel messages and host-interface
// commands are both built and answered here, one exchange at a time: reply
// data stays valid only until the next message, so callers copy out what they
// need first.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint16_t kMessageBufferSize = 8192;

extern uint8_t MessageBuffer[kMessageBufferSize];

}  // namespace kelvar
