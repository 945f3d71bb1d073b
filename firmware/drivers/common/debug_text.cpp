/*
 * Writes text to the debug console only after a check, repeated on every call, for CPUID's
 * hypervisor bit and the port's presence value.
 */
#include "drivers/common/debug_text.h"

#include "drivers/common/cpu.h"

namespace drivers {

namespace {

bool DebugConsolePresent() {
  uint32_t eax, ebx, ecx = 0, edx;
  Cpuid(0, &eax, &ebx, &ecx, &edx);
  if (eax < 1) return false;
  // Cpuid left leaf 0's ECX result here; leaf 1 is asked with sub-leaf 0.
  ecx = 0;
  Cpuid(1, &eax, &ebx, &ecx, &edx);
  if ((ecx & kCpuidHypervisor) == 0) return false;
  return IoRead8(kDebugConsolePort) == kDebugConsolePresent;
}

}  // namespace

void DebugText(const char* text) {
  if (!DebugConsolePresent()) return;
  for (; *text != 0; ++text)
    IoWrite8(kDebugConsolePort, static_cast<uint8_t>(*text));
}

}  // namespace drivers
