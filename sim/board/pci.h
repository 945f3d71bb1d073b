// PCI configuration space behind the PCI BIOS (INT 1Ah, AH = 0xB1).
// Functions are keyed by their PCI BIOS address (bus << 8 | device << 3 | function);
// an absent function reads all ones, as on real hardware.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "kelvar/port/port.h"

namespace sim {

class PciFunction {
 public:
  virtual ~PciFunction() = default;
  virtual uint8_t ReadConfig8(uint16_t reg) = 0;
  virtual void WriteConfig8(uint16_t reg, uint8_t value) = 0;
  // Little-endian from four byte reads unless a device needs more.
  virtual uint32_t ReadConfig32(uint16_t reg);
};

// 256 bytes of plain configuration registers.
class ConfigSpace : public PciFunction {
 public:
  ConfigSpace() { bytes_.fill(0); }
  uint8_t ReadConfig8(uint16_t reg) override { return bytes_[reg & 0xFF]; }
  void WriteConfig8(uint16_t reg, uint8_t value) override { bytes_[reg & 0xFF] = value; }
  void Set8(uint16_t reg, uint8_t v) { bytes_[reg & 0xFF] = v; }
  void Set16(uint16_t reg, uint16_t v);
  void Set32(uint16_t reg, uint32_t v);
  uint8_t Get8(uint16_t reg) const { return bytes_[reg & 0xFF]; }
  uint32_t Get32(uint16_t reg) const;

 private:
  std::array<uint8_t, 256> bytes_;
};

class PciBus {
 public:
  void Attach(uint16_t address, std::shared_ptr<PciFunction> function);
  void Detach(uint16_t address) { functions_.erase(address); }
  PciFunction* Find(uint16_t address) const;
  // Serves INT 1Ah with AH = 0xB1: 0xB101 presence, 0xB108 read byte,
  // 0xB10A read dword, 0xB10B write byte. Others answer "function not supported".
  void Int1A(kelvar::port::BiosRegs& r);
  void SetPresent(bool present) { present_ = present; }

 private:
  std::map<uint16_t, std::shared_ptr<PciFunction>> functions_;
  bool present_ = true;
};

}  // namespace sim
