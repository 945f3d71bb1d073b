#include "kelvar/platform/delay.h"

#include "kelvar/port/port.h"

namespace kelvar {
namespace {

constexpr uint16_t kSystemControlPort = 0x61;
constexpr uint8_t kRefreshToggle = 0x10;

// A stuck toggle (a board without the refresh signal) must not hang the boot:
// each level wait gives up after this many reads, far more than one 15-us
// half-period takes on any machine that runs this image.
constexpr uint32_t kLevelWaitReads = 0x10000;

void WaitForLevel(uint8_t level) {
  for (uint32_t i = 0; i < kLevelWaitReads; ++i)
    if ((port::In8(kSystemControlPort) & kRefreshToggle) == level) return;
}

}  // namespace

void DelayMs(uint32_t n) {
  if (n == 0) return;
  for (uint32_t edges = DelayEdges(n); edges > 0; --edges) {
    // Wait for the next falling edge of the toggle.
    if ((port::In8(kSystemControlPort) & kRefreshToggle) == 0) WaitForLevel(kRefreshToggle);
    WaitForLevel(0);
  }
}

}  // namespace kelvar
