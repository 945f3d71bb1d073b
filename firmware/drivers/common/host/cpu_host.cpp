// Host build of the port and processor routines: each goes to the installed
// simulated machine.
#include <cstdio>
#include <cstdlib>

#include "drivers/common/cpu.h"
#include "drivers/common/host/machine.h"

namespace drivers {
namespace host {
namespace {
// Every routine below forwards to this one machine; it is null until Install, and Install(nullptr)
// makes it null again.
Machine* gMachine = nullptr;
}

void Install(Machine* machine) {
  gMachine = machine;
}
Machine* Installed() {
  return gMachine;
}

// All forwarding goes through here, so a routine called with no machine installed prints a message
// and aborts the process.
static Machine& M() {
  if (gMachine == nullptr) {
    std::fprintf(stderr, "drivers: no simulated machine installed\n");
    std::abort();
  }
  return *gMachine;
}
}  // namespace host

// The POST code reaches the machine as an ordinary one-byte write to port 0x80.
void CheckpointOut(uint8_t code) {
  host::M().Out(0x80, code, 1);
}
uint64_t ReadTimeStampCounter() {
  return host::M().ReadTsc();
}

uint8_t IoRead8(uint16_t port) {
  return static_cast<uint8_t>(host::M().In(port, 1));
}
// The write routines return the argument; nothing is read back from the machine.
uint8_t IoWrite8(uint16_t port, uint8_t value) {
  host::M().Out(port, value, 1);
  return value;
}
uint16_t IoRead16(uint16_t port) {
  return static_cast<uint16_t>(host::M().In(port, 2));
}
uint16_t IoWrite16(uint16_t port, uint16_t value) {
  host::M().Out(port, value, 2);
  return value;
}
uint32_t IoRead32(uint16_t port) {
  return host::M().In(port, 4);
}
uint32_t IoWrite32(uint16_t port, uint32_t value) {
  host::M().Out(port, value, 4);
  return value;
}
// The port is cut to 16 bits and the value to 32 before the double-word access; for example, port
// 0x10CF8 becomes 0x0CF8.
uint64_t IoRead64(uint64_t port) {
  return IoRead32(static_cast<uint16_t>(port));
}
uint64_t IoWrite64(uint64_t port, uint64_t value) {
  return IoWrite32(static_cast<uint16_t>(port), static_cast<uint32_t>(value));
}

uint64_t ReadMsr(uint32_t index) {
  return host::M().ReadMsr(index);
}
uint64_t WriteMsr(uint32_t index, uint64_t value) {
  host::M().WriteMsr(index, value);
  return value;
}

void Cpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
  uint32_t r[4];
  // A null ecx pointer asks sub-leaf 0, and each result is stored only through a non-null pointer.
  host::M().Cpuid(leaf, ecx != nullptr ? *ecx : 0, r);
  if (eax != nullptr) *eax = r[0];
  if (ebx != nullptr) *ebx = r[1];
  if (ecx != nullptr) *ecx = r[2];
  if (edx != nullptr) *edx = r[3];
}

// The real routine's order is kept: write back and invalidate both before and after CR0's two
// cache bits (0x60000000) are set.
void CachesOff() {
  host::M().WriteBackInvalidate();
  host::M().WriteCr0(host::M().ReadCr0() | kCr0CacheDisableBits);
  host::M().WriteBackInvalidate();
}
void CachesOn() {
  host::M().WriteCr0(host::M().ReadCr0() & ~kCr0CacheDisableBits);
  host::M().WriteBackInvalidate();
}

uint64_t ReadCr0() {
  return host::M().ReadCr0();
}
uint64_t ReadCr3() {
  return host::M().ReadCr3();
}
uint64_t ReadCr4() {
  return host::M().ReadCr4();
}
void WriteCr3(uint64_t value) {
  host::M().WriteCr3(value);
}
void EnableInterrupts() {
  host::M().SetInterrupts(true);
}
void DisableInterrupts() {
  host::M().SetInterrupts(false);
}

}  // namespace drivers
