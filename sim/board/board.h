// The simulated desktop board as kelvar_main sees it: legacy video, keyboard
// and PCI BIOS services, the I/O port bus, flat memory with device regions and
// CPUID, all on one virtual clock. It is the Machine the host port forwards to.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kelvar/port/host/machine.h"
#include "sim/board/clock.h"
#include "sim/board/keyboard.h"
#include "sim/board/memory.h"
#include "sim/board/pci.h"
#include "sim/board/ports.h"
#include "sim/board/video.h"

namespace sim {

class Board : public kelvar::port::host::Machine {
 public:
  Board();

  // Machine
  void Interrupt(uint8_t vector, kelvar::port::BiosRegs& regs) override;
  uint8_t In8(uint16_t port) override { return ports.In8(port); }
  uint16_t In16(uint16_t port) override { return ports.In16(port); }
  void Out8(uint16_t port, uint8_t value) override { ports.Out8(port, value); }
  void Out16(uint16_t port, uint16_t value) override { ports.Out16(port, value); }
  uint8_t Read8(uint32_t address) override { return memory.Read8(address); }
  uint32_t Read32(uint32_t address) override { return memory.Read32(address); }
  void Write8(uint32_t address, uint8_t value) override { memory.Write8(address, value); }
  void Write32(uint32_t address, uint32_t value) override { memory.Write32(address, value); }
  kelvar::port::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override;
  [[noreturn]] void Halt() override;
  uint32_t ImageOffset(const void* object) override;

  // Tells the board where a firmware object linked into this program stands
  // in the real image (from the image's symbol map), so offsets the firmware
  // prints match the image runner's.
  void AddImageObject(const void* host, size_t size, uint32_t imageOffset);

  // A 16550 at `base` (8 ports); returns it so its output can be read.
  std::shared_ptr<Uart16550> AddUart(uint16_t base);

  // CPUID answers; a leaf not set answers zeros.
  void SetCpuid(uint32_t leaf, uint32_t subleaf, kelvar::port::CpuidRegs regs);
  // Leaves 0x80000002-0x80000004: the processor brand string (48 characters at most).
  void SetBrandString(const std::string& brand);

  // After every service call: the registers as the firmware passed them and
  // as the service returned them (kelvar-sim --bios-log).
  std::function<void(uint8_t vector, const kelvar::port::BiosRegs& in,
                     const kelvar::port::BiosRegs& out)>
      onInterrupt;

  // Virtual time spent by one keyboard status call that finds no key, so a
  // firmware loop that only polls the keyboard still lets time pass.
  static constexpr Nanos kIdlePollCost = 100 * kMicro;

  Clock clock;
  Video video;
  Keyboard keyboard;
  PciBus pci;
  PortBus ports;
  Memory memory;
  std::shared_ptr<SystemControlPort> systemControl;
  std::shared_ptr<PostCodePorts> postCodes;

 private:
  void Serve(uint8_t vector, kelvar::port::BiosRegs& regs);

  std::map<std::pair<uint32_t, uint32_t>, kelvar::port::CpuidRegs> cpuid_;
  struct ImageObject {
    const uint8_t* host;
    size_t size;
    uint32_t offset;
  };
  std::vector<ImageObject> imageObjects_;
};

}  // namespace sim
