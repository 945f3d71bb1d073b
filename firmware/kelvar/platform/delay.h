// Millisecond delays timed by the legacy refresh toggle (port 0x61 bit 4).
#pragma once

#include <stdint.h>

namespace kelvar {

// Waits n milliseconds: n * 10000 / 300 + 1 falling edges of port 0x61 bit 4,
// whose period is about 30 microseconds. n = 0 returns at once.
void DelayMs(uint32_t n);

// Falling edges DelayMs(n) waits for.
constexpr uint32_t DelayEdges(uint32_t n) { return n * 10000u / 300u + 1u; }

}  // namespace kelvar
