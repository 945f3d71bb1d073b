// The machine under the simulated UEFI: an I/O port bus with the devices the
// drivers touch (POST-code port, CMOS RAM, the board's Super I/O chip) and the
// processor state behind the drivers' processor routines.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "drivers/common/host/machine.h"
#include "sim/board/clock.h"
#include "sim/board/ports.h"

namespace sim::efi {

struct PortWrite {
  uint16_t port;
  uint32_t value;
  int bytes;
};

// Port 0x80. A driver that halts writes one code for ever: after
// kHaltRepeats identical writes in a row the run is ended with
// sim::MachineHalted and the code is kept.
class CheckpointPort : public sim::PortDevice {
 public:
  static constexpr int kHaltRepeats = 1000;
  uint8_t In8(uint16_t) override { return 0xFF; }
  void Out8(uint16_t port, uint8_t value) override;
  const std::vector<uint8_t>& Codes() const { return codes_; }
  int HaltCode() const { return haltCode_; }  // -1 until a halt was seen

 private:
  std::vector<uint8_t> codes_;
  int repeats_ = 0;
  int haltCode_ = -1;
};

// CMOS RAM behind index port 0x70 (bit 7 is the NMI mask) and data port 0x71.
class Cmos : public sim::PortDevice {
 public:
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  std::array<uint8_t, 128> ram{};

 private:
  uint8_t index_ = 0;
};

// The board's Super I/O chip at 0x2E/0x2F. It answers only in configuration
// mode, entered by the key 0x87 0x01 0x55 0x55 written to the index port and
// left by writing 0x02 to the index port twice in a row. Register 0x07
// selects the logical device; registers from 0x30 up belong to the selected
// device, those below are global.
class SuperIo : public sim::PortDevice {
 public:
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint8_t Register(uint8_t device, uint8_t reg) const;
  void SetRegister(uint8_t device, uint8_t reg, uint8_t value);
  bool InConfigMode() const { return configMode_; }
  uint8_t SelectedDevice() const { return device_; }

 private:
  uint8_t& Slot(uint8_t reg);
  std::map<uint16_t, uint8_t> regs_;  // (device << 8 | reg) for device registers, reg for global
  bool configMode_ = false;
  int keyStep_ = 0;
  bool lastIndexWasExit_ = false;
  uint8_t index_ = 0;
  uint8_t device_ = 0;
};

class Machine : public drivers::host::Machine {
 public:
  explicit Machine(sim::Clock& clock);
  uint32_t In(uint16_t port, int bytes) override;
  void Out(uint16_t port, uint32_t value, int bytes) override;
  uint64_t ReadTsc() override { return clock_.Now(); }
  uint64_t ReadMsr(uint32_t index) override { return msrs[index]; }
  void WriteMsr(uint32_t index, uint64_t value) override { msrs[index] = value; }
  void Cpuid(uint32_t leaf, uint32_t subleaf, uint32_t out[4]) override;
  uint64_t ReadCr0() override { return cr0; }
  void WriteCr0(uint64_t value) override { cr0 = value; }
  uint64_t ReadCr3() override { return cr3; }
  void WriteCr3(uint64_t value) override { cr3 = value; }
  uint64_t ReadCr4() override { return cr4; }
  void WriteBackInvalidate() override { ++cacheFlushes; }
  void SetInterrupts(bool enabled) override { interrupts = enabled; }

  sim::PortBus& Bus() { return bus_; }
  const std::vector<PortWrite>& Writes() const { return writes_; }

  std::shared_ptr<CheckpointPort> checkpoints = std::make_shared<CheckpointPort>();
  std::shared_ptr<Cmos> cmos = std::make_shared<Cmos>();
  std::shared_ptr<SuperIo> superIo = std::make_shared<SuperIo>();
  std::map<uint32_t, uint64_t> msrs;
  // A firmware that enabled SSE, as x86-64 UEFI firmware does: CR0 with PG,
  // WP, NE, ET, MP and PE; CR4 with OSXMMEXCPT, OSFXSR, MCE, PAE and DE.
  uint64_t cr0 = 0x80010033, cr3 = 0x1000, cr4 = 0x668;
  // CPUID leaf 1: EDX with FPU, TSC, MSR, PAE, CX8, CMOV, FXSR, SSE and SSE2;
  // ECX with SSE3 (bit 31, a hypervisor, is for tests to set).
  uint32_t cpuidLeaf1Ecx = 0x00000001, cpuidLeaf1Edx = 0x07008171;
  int cacheFlushes = 0;
  bool interrupts = true;

 private:
  sim::Clock& clock_;
  sim::PortBus bus_;
  std::vector<PortWrite> writes_;
};

}  // namespace sim::efi
