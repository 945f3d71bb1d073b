// PCI configuration space through the PCI BIOS (INT 1Ah, AH = 0xB1).
// Addresses are in PCI BIOS form: bus in bits 8-15, device in bits 3-7,
// function in bits 0-2. Every general register is cleared before each call and
// the carry flag of reads and writes is not tested: an absent function reads
// all ones, which the callers test for.
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr uint16_t PciAddress(uint8_t bus, uint8_t device, uint8_t function) {
  return static_cast<uint16_t>((bus << 8) | ((device & 0x1F) << 3) | (function & 7));
}

uint32_t PciPresent();  // 1 when the PCI BIOS answers with the carry clear
uint8_t PciReadByte(uint16_t address, uint16_t reg);
void PciWriteByte(uint16_t address, uint16_t reg, uint8_t value);
uint32_t PciReadDword(uint16_t address, uint16_t reg);

}  // namespace kelvar
