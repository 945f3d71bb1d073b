#include "sim/board/pci.h"

namespace sim {
namespace {
// The physical address of the protected-mode PCI BIOS entry that the
// installation check reports in EDI; a real BIOS has one in its segment at
// 0xF0000 (nothing here calls it).
constexpr uint32_t kProtectedModeEntry = 0x000FD000;
}  // namespace

using kelvar::port::kCarryFlag;
using kelvar::port::Low16;
using kelvar::port::Low8;
using kelvar::port::WithHigh8;
using kelvar::port::WithLow16;
using kelvar::port::WithLow8;

uint32_t PciFunction::ReadConfig32(uint16_t reg) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | ReadConfig8(static_cast<uint16_t>(reg + i));
  return v;
}

void ConfigSpace::Set16(uint16_t reg, uint16_t v) {
  Set8(reg, static_cast<uint8_t>(v));
  Set8(static_cast<uint16_t>(reg + 1), static_cast<uint8_t>(v >> 8));
}

void ConfigSpace::Set32(uint16_t reg, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    Set8(static_cast<uint16_t>(reg + i), static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t ConfigSpace::Get32(uint16_t reg) const {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | Get8(static_cast<uint16_t>(reg + i));
  return v;
}

void PciBus::Attach(uint16_t address, std::shared_ptr<PciFunction> function) {
  functions_[address] = std::move(function);
}

PciFunction* PciBus::Find(uint16_t address) const {
  auto it = functions_.find(address);
  return it == functions_.end() ? nullptr : it->second.get();
}

void PciBus::Int1A(kelvar::port::BiosRegs& r) {
  constexpr uint8_t kSuccessful = 0x00;
  constexpr uint8_t kFuncNotSupported = 0x81;
  constexpr uint8_t kBadRegisterNumber = 0x87;
  const uint8_t fn = Low8(r.eax);
  const uint16_t address = Low16(r.ebx);
  const uint16_t reg = Low16(r.edi);
  PciFunction* f = Find(address);
  auto done = [&](uint8_t status) {
    r.eax = WithHigh8(r.eax, status);
    if (status == kSuccessful)
      r.eflags &= ~kCarryFlag;
    else
      r.eflags |= kCarryFlag;
  };
  if (!present_) {
    r.eflags |= kCarryFlag;  // no PCI BIOS: the interrupt changes nothing else
    return;
  }
  // Configuration registers 0-255; a dword register must be a multiple of
  // four. A bad number fails with the carry set and the output register as
  // the caller loaded it, as the PCI BIOS specifies.
  const bool badRegister = reg > 0xFF || (fn == 0x0A && (reg & 3) != 0);
  switch (fn) {
    case 0x01:                           // installation check
      r.eax = WithLow8(r.eax, 0x01);     // configuration mechanism #1
      r.ebx = WithLow16(r.ebx, 0x0210);  // interface level 2.10
      r.ecx = WithLow8(r.ecx, 0x00);     // last bus number
      r.edx = 0x20494350;                // "PCI "
      r.edi = kProtectedModeEntry;       // where the 32-bit PCI BIOS entry would be
      done(kSuccessful);
      break;
    case 0x08:
    case 0x0A:
    case 0x0B:
      if (badRegister) {
        done(kBadRegisterNumber);
        break;
      }
      if (fn == 0x08)
        r.ecx = WithLow8(r.ecx, f ? f->ReadConfig8(reg) : 0xFF);
      else if (fn == 0x0A)
        r.ecx = f ? f->ReadConfig32(reg) : 0xFFFFFFFFu;
      else if (f)
        f->WriteConfig8(reg, Low8(r.ecx));
      done(kSuccessful);
      break;
    default:
      done(kFuncNotSupported);
      break;
  }
}

}  // namespace sim
