// Host implementation of the port: every operation goes to the installed Machine.
#include <cstdio>
#include <cstdlib>

#include "kelvar/port/host/machine.h"

namespace kelvar::port {
namespace host {
namespace {
// The one machine every port operation forwards to; only Install changes it, and this file never
// deletes it.
Machine* gMachine = nullptr;

// Aborting here keeps a port call made before Install, or after Install(nullptr), from
// dereferencing null.
Machine& M() {
  if (gMachine == nullptr) {
    std::fprintf(stderr, "kelvar port: no machine installed\n");
    std::abort();
  }
  return *gMachine;
}
}  // namespace

// Replaces any machine installed before; nullptr makes every later port call abort.
void Install(Machine* machine) { gMachine = machine; }
Machine* Installed() { return gMachine; }
}  // namespace host

// Each operation forwards unchanged; regs goes by reference, so what the machine's service returns
// lands in the caller's registers.
void CallBios(uint8_t vector, BiosRegs& regs) { host::M().Interrupt(vector, regs); }
uint8_t In8(uint16_t port) { return host::M().In8(port); }
uint16_t In16(uint16_t port) { return host::M().In16(port); }
void Out8(uint16_t port, uint8_t value) { host::M().Out8(port, value); }
void Out16(uint16_t port, uint16_t value) { host::M().Out16(port, value); }
uint8_t FlatRead8(uint32_t address) { return host::M().Read8(address); }
uint32_t FlatRead32(uint32_t address) { return host::M().Read32(address); }
void FlatWrite8(uint32_t address, uint8_t value) { host::M().Write8(address, value); }
void FlatWrite32(uint32_t address, uint32_t value) { host::M().Write32(address, value); }
CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) { return host::M().Cpuid(leaf, subleaf); }
uint32_t ImageOffset(const void* object) { return host::M().ImageOffset(object); }
void Halt() {
  host::M().Halt();
  // Lets port::Halt keep its [[noreturn]] promise after calling the virtual Halt.
  __builtin_unreachable();  // the machine throws rather than returns
}

}  // namespace kelvar::port
