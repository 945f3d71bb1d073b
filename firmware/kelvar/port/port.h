// The one seam between kelvar_main and the machine it runs on.
//
// Everything the firmware does to hardware goes through these few operations:
// a legacy BIOS software interrupt, I/O port access, memory outside the image
// (reached through the flat 4-GB data selector 0x28), CPUID and halt.
// port/target implements them with the real instructions; port/host forwards
// them to the simulated board. Flat addresses are 32-bit physical addresses,
// never host pointers.
#pragma once

#include <stdint.h>

namespace kelvar::port {

// Register image of a legacy BIOS call. The services read and return values in
// the 8/16/32-bit parts of these registers (AH/AL, BX, CX, DX, DI, ...).
struct BiosRegs {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
  uint32_t esi;
  uint32_t edi;
  uint32_t eflags;  // after the call: bit 0 is the carry flag the service returned
};

constexpr uint32_t kCarryFlag = 1u;
constexpr uint32_t kZeroFlag = 1u << 6;  // INT 16h AH = 0x01: set when no key waits

// Software interrupt `vector` (0x10 video, 0x16 keyboard, 0x1A PCI BIOS) with
// the legacy register conventions; `regs` is updated with what the service returns.
void CallBios(uint8_t vector, BiosRegs& regs);

uint8_t In8(uint16_t port);
uint16_t In16(uint16_t port);
void Out8(uint16_t port, uint8_t value);
void Out16(uint16_t port, uint16_t value);

// Flat physical memory through selector 0x28.
uint8_t FlatRead8(uint32_t address);
uint32_t FlatRead32(uint32_t address);
void FlatWrite8(uint32_t address, uint8_t value);
void FlatWrite32(uint32_t address, uint32_t value);

struct CpuidRegs {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};
CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf = 0);

// Where an object of the image lies as an offset from the image's start:
// on the target the address itself (the image is linked at 0 and its
// segments are based at the load address); on the host the machine says
// where the object stands in the real image, so both print the same.
uint32_t ImageOffset(const void* object);

// Stops the machine for good (used where the boot must not go on).
[[noreturn]] void Halt();

// Register helpers for the 8- and 16-bit views of a 32-bit register.
constexpr uint8_t Low8(uint32_t r) { return static_cast<uint8_t>(r); }
constexpr uint8_t High8(uint32_t r) { return static_cast<uint8_t>(r >> 8); }
constexpr uint16_t Low16(uint32_t r) { return static_cast<uint16_t>(r); }
constexpr uint32_t WithLow16(uint32_t r, uint16_t v) { return (r & 0xFFFF0000u) | v; }
constexpr uint32_t WithLow8(uint32_t r, uint8_t v) { return (r & 0xFFFFFF00u) | v; }
constexpr uint32_t WithHigh8(uint32_t r, uint8_t v) {
  return (r & 0xFFFF00FFu) | (static_cast<uint32_t>(v) << 8);
}

}  // namespace kelvar::port
