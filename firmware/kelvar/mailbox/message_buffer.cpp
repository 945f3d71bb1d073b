#include "kelvar/mailbox/message_buffer.h"

namespace kelvar {

// Aligned so the transport can move whole 32-bit slots in and out of it.
alignas(4) uint8_t MessageBuffer[kMessageBufferSize];

}  // namespace kelvar
