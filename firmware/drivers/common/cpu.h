// Port and processor routines shared by both drivers. Each is one or two
// instructions on the real machine (target/cpu_x64.cpp); the host build
// forwards them to a simulated machine (host/cpu_host.cpp).
#pragma once

#include <stdint.h>

namespace drivers {

// Writes a progress code to the POST-code port 0x80.
void CheckpointOut(uint8_t code);
uint64_t ReadTimeStampCounter();

uint8_t IoRead8(uint16_t port);
uint8_t IoWrite8(uint16_t port, uint8_t value);  // returns the value written
uint16_t IoRead16(uint16_t port);
uint16_t IoWrite16(uint16_t port, uint16_t value);
uint32_t IoRead32(uint16_t port);
uint32_t IoWrite32(uint16_t port, uint32_t value);
// The double-word access again, with 64-bit argument and result types.
uint64_t IoRead64(uint64_t port);
uint64_t IoWrite64(uint64_t port, uint64_t value);

uint64_t ReadMsr(uint32_t index);
uint64_t WriteMsr(uint32_t index, uint64_t value);

// CPUID with leaf `leaf` and sub-leaf *ecx; the four result registers are
// stored through the pointers (ecx is in and out).
void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx);

// Caches off: write back and invalidate, set CR0.CD and CR0.NW, write back and
// invalidate again. Caches on: clear both bits, write back and invalidate.
void CachesOff();
void CachesOn();
constexpr uint64_t kCr0CacheDisableBits = 0x60000000;

uint64_t ReadCr0();
uint64_t ReadCr3();
uint64_t ReadCr4();
void WriteCr3(uint64_t value);
void EnableInterrupts();
void DisableInterrupts();

}  // namespace drivers
