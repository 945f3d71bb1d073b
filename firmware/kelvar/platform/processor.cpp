/*
 * Reads the processor's signature and 48-character brand string through CPUID, and halts the
 * machine.
 */
#include "kelvar/platform/processor.h"

#include "kelvar/port/port.h"

namespace kelvar {

void ReadProcessorIdentity(char* brand, uint32_t* signature) {
  port::Cpuid(0);
  *signature = port::Cpuid(1).eax;
  for (uint32_t leaf = 0; leaf < 3; ++leaf) {
    // Each leaf fills 16 characters, low byte of EAX first.
    const port::CpuidRegs r = port::Cpuid(0x80000002u + leaf);
    const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    for (uint32_t w = 0; w < 4; ++w)
      for (uint32_t b = 0; b < 4; ++b)
        brand[leaf * 16 + w * 4 + b] = static_cast<char>(words[w] >> (8 * b));
  }
}

void HaltSystem() {
  port::Halt();
}

}  // namespace kelvar
