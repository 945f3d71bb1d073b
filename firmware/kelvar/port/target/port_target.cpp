// The port on the real machine: the image runs in 32-bit protected mode with
// its code, data and stack segments based at its load address, and reaches
// everything outside itself through the flat 4-GB data selector 0x28.
#include "kelvar/port/port.h"

extern "C" {
void KelvarBiosInt10(kelvar::port::BiosRegs* regs);
void KelvarBiosInt16(kelvar::port::BiosRegs* regs);
void KelvarBiosInt1A(kelvar::port::BiosRegs* regs);
}

namespace kelvar::port {
namespace {
constexpr uint16_t kFlatSelector = 0x28;
}

void CallBios(uint8_t vector, BiosRegs& regs) {
  switch (vector) {
    case 0x10: KelvarBiosInt10(&regs); break;
    case 0x16: KelvarBiosInt16(&regs); break;
    case 0x1A: KelvarBiosInt1A(&regs); break;
    default: regs.eflags |= kCarryFlag; break;  // no other service is used
  }
}

uint8_t In8(uint16_t port) {
  uint8_t v;
  asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

uint16_t In16(uint16_t port) {
  uint16_t v;
  asm volatile("inw %1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

void Out8(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }
void Out16(uint16_t port, uint16_t value) { asm volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }

// FS is the caller's: each access loads the flat selector into it and puts
// the caller's value back.
uint8_t FlatRead8(uint32_t address) {
  uint8_t v;
  asm volatile("pushl %%fs\n\tmovw %w2, %%fs\n\tmovb %%fs:(%1), %0\n\tpopl %%fs"
               : "=q"(v) : "r"(address), "r"(kFlatSelector) : "memory");
  return v;
}

uint32_t FlatRead32(uint32_t address) {
  uint32_t v;
  asm volatile("pushl %%fs\n\tmovw %w2, %%fs\n\tmovl %%fs:(%1), %0\n\tpopl %%fs"
               : "=r"(v) : "r"(address), "r"(kFlatSelector) : "memory");
  return v;
}

void FlatWrite8(uint32_t address, uint8_t value) {
  asm volatile("pushl %%fs\n\tmovw %w2, %%fs\n\tmovb %0, %%fs:(%1)\n\tpopl %%fs"
               : : "q"(value), "r"(address), "r"(kFlatSelector) : "memory");
}

void FlatWrite32(uint32_t address, uint32_t value) {
  asm volatile("pushl %%fs\n\tmovw %w2, %%fs\n\tmovl %0, %%fs:(%1)\n\tpopl %%fs"
               : : "r"(value), "r"(address), "r"(kFlatSelector) : "memory");
}

CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) {
  CpuidRegs r;
  asm volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(subleaf));
  return r;
}

uint32_t ImageOffset(const void* object) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
}

void Halt() {
  for (;;) asm volatile("cli\n\thlt");
}

}  // namespace kelvar::port
