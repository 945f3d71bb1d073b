// Host side of the port: the firmware built for the host reaches its machine
// through this interface. The simulated board implements it; whoever runs the
// firmware (kelvar-sim, a test) installs one before calling into the firmware.
// Hosted C++; never included by firmware code.
#pragma once

#include <cstdint>

#include "kelvar/port/port.h"

namespace kelvar::port::host {

class Machine {
 public:
  virtual ~Machine() = default;
  virtual void Interrupt(uint8_t vector, BiosRegs& regs) = 0;
  virtual uint8_t In8(uint16_t port) = 0;
  virtual uint16_t In16(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  virtual void Out16(uint16_t port, uint16_t value) = 0;
  virtual uint8_t Read8(uint32_t address) = 0;
  virtual uint32_t Read32(uint32_t address) = 0;
  virtual void Write8(uint32_t address, uint8_t value) = 0;
  virtual void Write32(uint32_t address, uint32_t value) = 0;
  virtual CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) = 0;
  // The offset `object` of the firmware has in the real image; a machine
  // that does not know gives the low 32 bits of its host address.
  virtual uint32_t ImageOffset(const void* object) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
  }
  // Must not return: the board ends the run (it throws).
  [[noreturn]] virtual void Halt() = 0;
};

// Installs the machine the port forwards to (nullptr uninstalls). Calling a
// port operation with no machine installed aborts with a message.
void Install(Machine* machine);
Machine* Installed();

}  // namespace kelvar::port::host
