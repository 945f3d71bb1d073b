// Processor routines of the driver for the benchmark, which runs the driver's
// code as a user program: CPUID is the real instruction; the control
// registers (privileged) read as the benchmark sets them, so the driver's own
// check picks its kernels; no port is there (the debug console reads 0xFF).
#include <stdint.h>

#include "drivers/common/cpu.h"

namespace {
// CR0 and CR4 of a UEFI firmware that enabled SSE.
uint64_t gCr0 = 0x80010033, gCr4 = 0x668;
}  // namespace

extern "C" __attribute__((visibility("default"))) void ShippedSetControlRegisters(uint64_t cr0,
                                                                                  uint64_t cr4) {
  gCr0 = cr0;
  gCr4 = cr4;
}

namespace drivers {

void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
  uint32_t a, b, c, d;
  uint32_t sub = ecx != nullptr ? *ecx : 0;
  __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(sub));
  if (eax != nullptr) *eax = a;
  if (ebx != nullptr) *ebx = b;
  if (ecx != nullptr) *ecx = c;
  if (edx != nullptr) *edx = d;
}
uint64_t ReadCr0() {
  return gCr0;
}
uint64_t ReadCr4() {
  return gCr4;
}
uint8_t IoRead8(uint16_t) {
  return 0xFF;
}
uint8_t IoWrite8(uint16_t, uint8_t value) {
  return value;
}

}  // namespace drivers
