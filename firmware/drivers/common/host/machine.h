// Host side of the drivers' port and processor routines: in host builds they
// forward to this interface, which the simulated UEFI machine implements.
// Hosted C++; never included by firmware code.
#pragma once

#include <cstdint>

namespace drivers::host {

class Machine {
 public:
  virtual ~Machine() = default;
  virtual uint32_t In(uint16_t port, int bytes) = 0;
  virtual void Out(uint16_t port, uint32_t value, int bytes) = 0;
  virtual uint64_t ReadTsc() = 0;
  virtual uint64_t ReadMsr(uint32_t index) = 0;
  virtual void WriteMsr(uint32_t index, uint64_t value) = 0;
  virtual void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) = 0;
  virtual uint64_t ReadCr0() = 0;
  virtual void WriteCr0(uint64_t value) = 0;
  virtual uint64_t ReadCr3() = 0;
  virtual void WriteCr3(uint64_t value) = 0;
  virtual uint64_t ReadCr4() = 0;
  virtual void WriteBackInvalidate() = 0;
  virtual void SetInterrupts(bool enabled) = 0;
};

// Installs the machine the routines forward to (nullptr uninstalls). Using a
// routine with none installed aborts with a message.
void Install(Machine* machine);
Machine* Installed();

}  // namespace drivers::host
