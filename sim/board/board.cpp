/*
 * Routes the firmware's machine calls. BIOS interrupts go to the video, keyboard and PCI models,
 * port I/O goes to the port bus, and memory access goes to flat memory. CPUID answers come from a
 * table keyed by leaf and subleaf. Pointers into registered firmware objects are turned into image
 * offsets.
 */
#include "sim/board/board.h"

#include <cstring>

#include "sim/board/errors.h"

namespace sim {

using kelvar::port::High8;

Board::Board()
    : systemControl(std::make_shared<SystemControlPort>(clock)),
      postCodes(std::make_shared<PostCodePorts>(clock)) {
  // Port 0x61 goes to the system-control object. Ports 0x80-0x81 and 0x84 all go to one shared
  // post-code object.
  ports.Map(0x61, 1, systemControl);
  ports.Map(0x80, 2, postCodes);
  ports.Map(0x84, 1, postCodes);
}

void Board::Interrupt(uint8_t vector, kelvar::port::BiosRegs& regs) {
  // The registers are copied before Serve, so the callback sees them both as passed and as
  // returned.
  const kelvar::port::BiosRegs in = regs;
  Serve(vector, regs);
  if (onInterrupt) onInterrupt(vector, in, regs);
}

void Board::Serve(uint8_t vector, kelvar::port::BiosRegs& regs) {
  switch (vector) {
    case 0x10:
      video.Int10(regs);
      break;
    case 0x16: {
      const bool status = High8(regs.eax) == 0x01;
      keyboard.Int16(regs);
      // A status call (AH 01) that returns with the zero flag set found no key, and only then does
      // the clock advance.
      if (status && (regs.eflags & kelvar::port::kZeroFlag)) clock.Advance(kIdlePollCost);
      break;
    }
    case 0x1A:
      if (High8(regs.eax) == 0xB1) {
        pci.Int1A(regs);
        break;
      }
      // Other 0x1A functions, and any vector not handled, return with the carry flag set.
      regs.eflags |= kelvar::port::kCarryFlag;
      break;
    default:
      regs.eflags |= kelvar::port::kCarryFlag;  // no such service on this board
      break;
  }
}

kelvar::port::CpuidRegs Board::Cpuid(uint32_t leaf, uint32_t subleaf) {
  auto it = cpuid_.find({leaf, subleaf});
  // A subleaf that is not set falls back to subleaf 0 of the same leaf, then to zeros.
  if (it == cpuid_.end()) it = cpuid_.find({leaf, 0});
  return it == cpuid_.end() ? kelvar::port::CpuidRegs{0, 0, 0, 0} : it->second;
}

void Board::SetCpuid(uint32_t leaf, uint32_t subleaf, kelvar::port::CpuidRegs regs) {
  cpuid_[{leaf, subleaf}] = regs;
}

void Board::SetBrandString(const std::string& brand) {
  // At most 47 of the 48 zeroed bytes are copied, so the brand always ends in a zero byte. Each
  // 16-byte slice becomes the four registers of one leaf, in host byte order.
  char text[48] = {};
  std::memcpy(text, brand.data(), brand.size() < 47 ? brand.size() : 47);
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t w[4];
    std::memcpy(w, text + 16 * i, 16);
    SetCpuid(0x80000002 + i, 0, {w[0], w[1], w[2], w[3]});
  }
  auto top = Cpuid(0x80000000, 0);
  // Raises the highest extended leaf to 0x80000008 when it is below 0x80000004. Because an unset
  // leaf answers zeros, this always happens if 0x80000000 was never set.
  if (top.eax < 0x80000004) SetCpuid(0x80000000, 0, {0x80000008, 0, 0, 0});
}

std::shared_ptr<Uart16550> Board::AddUart(uint16_t base) {
  auto uart = std::make_shared<Uart16550>();
  uart->SetBase(base);
  ports.Map(base, 8, uart);
  return uart;
}

void Board::Halt() { throw MachineHalted(); }

uint32_t Board::ImageOffset(const void* object) {
  const auto* p = static_cast<const uint8_t*>(object);
  // The first registered range that holds the pointer wins. For example, a pointer 0x10 bytes into
  // an object registered at offset 0x400 gives 0x410.
  for (const ImageObject& o : imageObjects_)
    if (p >= o.host && p < o.host + o.size) return o.offset + static_cast<uint32_t>(p - o.host);
  return Machine::ImageOffset(object);
}

void Board::AddImageObject(const void* host, size_t size, uint32_t imageOffset) {
  imageObjects_.push_back({static_cast<const uint8_t*>(host), size, imageOffset});
}

}  // namespace sim
