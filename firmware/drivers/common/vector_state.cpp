/*
 * Asks CPUID for SSE, SSE2 and FXSR support, then checks that CR0 and CR4 leave those instructions
 * enabled.
 */
#include "drivers/common/vector_state.h"

#include "drivers/common/cpu.h"

namespace drivers {

bool Sse2Usable() {
  uint32_t eax, ebx, ecx = 0, edx;
  Cpuid(0, &eax, &ebx, &ecx, &edx);
  // Leaf 0 gives the highest standard leaf in EAX; below 1, leaf 1 cannot be asked.
  if (eax < 1) return false;
  ecx = 0;
  Cpuid(1, &eax, &ebx, &ecx, &edx);
  uint32_t needed = kCpuidSse | kCpuidSse2 | kCpuidFxsr;
  if ((edx & needed) != needed) return false;
  if ((ReadCr0() & (kCr0Em | kCr0Ts)) != 0) return false;
  return (ReadCr4() & kCr4OsFxsr) != 0;
}

}  // namespace drivers
