// Whether code that uses the SSE2 registers may run here. x86-64 processors
// all have SSE2, and the UEFI calling convention preserves the XMM registers,
// but a firmware can still leave them unusable: with CR0.EM set every SSE
// instruction raises #UD, with CR4.OSFXSR clear as well, and with CR0.TS set
// the first one raises #NM for a firmware that has no handler for it. The
// check reads the processor's word (CPUID) and that state each time; it is a
// few instructions and touches nothing.
#pragma once

#include <stdint.h>

namespace drivers {

constexpr uint32_t kCpuidSse = 1u << 25;   // leaf 1, EDX
constexpr uint32_t kCpuidSse2 = 1u << 26;  // leaf 1, EDX
constexpr uint32_t kCpuidFxsr = 1u << 24;  // leaf 1, EDX
constexpr uint64_t kCr0Em = 1u << 2;       // x87 emulation: SSE raises #UD
constexpr uint64_t kCr0Ts = 1u << 3;       // task switched: SSE raises #NM
constexpr uint64_t kCr4OsFxsr = 1u << 9;   // the firmware saves SSE state: SSE enabled

// True when the processor has SSE2 and the firmware left it enabled: CPUID
// leaf 1 reports SSE, SSE2 and FXSAVE, CR0.EM and CR0.TS are clear, CR4.OSFXSR
// is set. CR0.MP only governs WAIT and CR4.OSXMMEXCPT only floating-point
// exceptions; the integer instructions of the decoder need neither.
bool Sse2Usable();

}  // namespace drivers
