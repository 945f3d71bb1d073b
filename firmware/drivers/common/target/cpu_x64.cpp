// The port and processor routines on the real x86-64 machine.
#include "drivers/common/cpu.h"

namespace drivers {

// Goes through IoWrite8, so a checkpoint is a plain one-byte out to port 0x80.
void CheckpointOut(uint8_t code) {
  IoWrite8(0x80, code);
}

uint64_t ReadTimeStampCounter() {
  uint32_t lo, hi;
  // RDTSC splits the counter over EDX:EAX; for example, hi 0x1 and lo 0x10 give 0x100000010.
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

uint8_t IoRead8(uint16_t port) {
  uint8_t v;
  // Under "Nd", a constant port below 256 becomes an immediate and any other port goes in DX; the
  // byte arrives in AL.
  __asm__ volatile("inb %w1, %b0" : "=a"(v) : "Nd"(port));
  return v;
}
uint8_t IoWrite8(uint16_t port, uint8_t value) {
  __asm__ volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
  return value;
}
uint16_t IoRead16(uint16_t port) {
  uint16_t v;
  __asm__ volatile("inw %w1, %w0" : "=a"(v) : "Nd"(port));
  return v;
}
uint16_t IoWrite16(uint16_t port, uint16_t value) {
  __asm__ volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
  return value;
}
uint32_t IoRead32(uint16_t port) {
  uint32_t v;
  __asm__ volatile("inl %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}
uint32_t IoWrite32(uint16_t port, uint32_t value) {
  __asm__ volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
  return value;
}
// Only the low 16 bits of the port, and for writes the low 32 bits of the value, reach the
// double-word instruction.
uint64_t IoRead64(uint64_t port) {
  return IoRead32(static_cast<uint16_t>(port));
}
uint64_t IoWrite64(uint64_t port, uint64_t value) {
  return IoWrite32(static_cast<uint16_t>(port), static_cast<uint32_t>(value));
}

uint64_t ReadMsr(uint32_t index) {
  uint32_t lo, hi;
  // RDMSR takes the index in ECX and returns EDX:EAX, joined as in ReadTimeStampCounter.
  __asm__ volatile("rdmsr" : "=a"(lo), "=d"(hi) : "c"(index));
  return static_cast<uint64_t>(hi) << 32 | lo;
}
uint64_t WriteMsr(uint32_t index, uint64_t value) {
  // WRMSR takes the value split into EDX for the high half and EAX for the low half.
  __asm__ volatile("wrmsr"
                   :
                   : "c"(index), "a"(static_cast<uint32_t>(value)),
                     "d"(static_cast<uint32_t>(value >> 32)));
  return value;
}

void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
  uint32_t a, b, c, d;
  // CPUID reads its sub-leaf from ECX, so a null ecx pointer asks sub-leaf 0.
  uint32_t sub = ecx != nullptr ? *ecx : 0;
  __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(sub));
  if (eax != nullptr) *eax = a;
  if (ebx != nullptr) *ebx = b;
  if (ecx != nullptr) *ecx = c;
  if (edx != nullptr) *edx = d;
}

uint64_t ReadCr0() {
  uint64_t v;
  __asm__ volatile("mov %%cr0, %0" : "=r"(v));
  return v;
}
// Private to this file, so CR0 is written only through CachesOff and CachesOn.
static void WriteCr0(uint64_t v) {
  __asm__ volatile("mov %0, %%cr0" : : "r"(v) : "memory");
}
static void WriteBackInvalidate() {
  __asm__ volatile("wbinvd" : : : "memory");
}

// Caches go off with a write-back and invalidate on each side of setting CD and NW; they come back
// on by clearing both bits, followed by one flush.
void CachesOff() {
  WriteBackInvalidate();
  WriteCr0(ReadCr0() | kCr0CacheDisableBits);
  WriteBackInvalidate();
}
void CachesOn() {
  WriteCr0(ReadCr0() & ~kCr0CacheDisableBits);
  WriteBackInvalidate();
}

uint64_t ReadCr3() {
  uint64_t v;
  __asm__ volatile("mov %%cr3, %0" : "=r"(v));
  return v;
}
uint64_t ReadCr4() {
  uint64_t v;
  __asm__ volatile("mov %%cr4, %0" : "=r"(v));
  return v;
}
void WriteCr3(uint64_t value) {
  __asm__ volatile("mov %0, %%cr3" : : "r"(value) : "memory");
}
void EnableInterrupts() {
  __asm__ volatile("sti");
}
void DisableInterrupts() {
  __asm__ volatile("cli");
}

}  // namespace drivers
