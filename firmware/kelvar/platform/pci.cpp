#include "kelvar/platform/pci.h"

#include "kelvar/port/port.h"

namespace kelvar {
namespace {

constexpr uint8_t kPciBiosVector = 0x1A;

// Every general register starts cleared, so a service that fails without
// writing its output register leaves 0 there.
port::BiosRegs PciCall(uint16_t function, uint16_t address, uint16_t reg, uint32_t ecx) {
  port::BiosRegs r{};
  r.eax = function;
  r.ebx = address;
  r.edi = reg;
  r.ecx = ecx;
  port::CallBios(kPciBiosVector, r);
  return r;
}

}  // namespace

uint32_t PciPresent() {
  port::BiosRegs r = PciCall(0xB101, 0, 0, 0);  // BH = 0 as the service asks
  return (r.eflags & port::kCarryFlag) ? 0 : 1;
}

uint8_t PciReadByte(uint16_t address, uint16_t reg) {
  return port::Low8(PciCall(0xB108, address, reg, 0).ecx);
}

void PciWriteByte(uint16_t address, uint16_t reg, uint8_t value) {
  PciCall(0xB10B, address, reg, value);
}

uint32_t PciReadDword(uint16_t address, uint16_t reg) {
  return PciCall(0xB10A, address, reg, 0).ecx;
}

}  // namespace kelvar
