// libFuzzer target: the firmware's mailbox transport, kernel messages, bus
// layer, host-interface framing and command wrappers against a coprocessor
// that sends whatever the input says (see hostile_coprocessor.h). Every
// output the firmware writes is a buffer of its exact size, so a copy past
// one is reported by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kelvar/port/host/machine.h"
#include "sim/board/board.h"
#include "tests/fuzz/coprocessor_ops.h"
#include "tests/fuzz/hostile_coprocessor.h"

namespace {

// The simulated board with the hostile device on its PCI bus and in its
// memory. The refresh toggle of port 0x61, which every firmware delay counts,
// is kept here: a run spends most of its time in bounded waits, and the
// board's port bus and timers are far slower than a bit that flips.
class Bench : public kelvar::port::host::Machine {
 public:
  Bench() : device(std::make_shared<fuzz::HostileCoprocessor>(now_)) {
    board_.pci.Attach(0x00B0, device);
    board_.memory.MapDevice(fuzz::HostileCoprocessor::kMemoryBase, 0x1000, device);
    kelvar::port::host::Install(this);
  }

  uint8_t In8(uint16_t port) override {
    if (port != kSystemControlPort) return board_.In8(port);
    now_ += kRefreshHalfPeriod;
    refresh_ ^= kRefreshToggle;
    return refresh_;
  }
  void Interrupt(uint8_t vector, kelvar::port::BiosRegs& regs) override {
    board_.Interrupt(vector, regs);
  }
  uint16_t In16(uint16_t port) override { return board_.In16(port); }
  void Out8(uint16_t port, uint8_t value) override { board_.Out8(port, value); }
  void Out16(uint16_t port, uint16_t value) override { board_.Out16(port, value); }
  uint8_t Read8(uint32_t address) override { return board_.Read8(address); }
  uint32_t Read32(uint32_t address) override { return board_.Read32(address); }
  void Write8(uint32_t address, uint8_t value) override { board_.Write8(address, value); }
  void Write32(uint32_t address, uint32_t value) override { board_.Write32(address, value); }
  kelvar::port::CpuidRegs Cpuid(uint32_t leaf, uint32_t subleaf) override {
    return board_.Cpuid(leaf, subleaf);
  }
  [[noreturn]] void Halt() override { board_.Halt(); }

 private:
  static constexpr uint16_t kSystemControlPort = 0x61;
  static constexpr uint8_t kRefreshToggle = 0x10;
  static constexpr sim::Nanos kRefreshHalfPeriod = 15 * sim::kMicro;

  sim::Board board_;
  sim::Nanos now_ = 0;
  uint8_t refresh_ = 0;

 public:
  std::shared_ptr<fuzz::HostileCoprocessor> device;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench bench;
  // KELVAR_FUZZ_TRACE=1 lists the operations of each input and their results.
  static const bool trace = std::getenv("KELVAR_FUZZ_TRACE") != nullptr;
  bench.device->Start(data, size);
  fuzz::ResetFirmwareState();
  try {
    bool ok = fuzz::RunOperation(0);  // the mailbox set-up comes first, as at boot
    if (trace) std::fprintf(stderr, "operation 0: %s\n", ok ? "ok" : "failed");
    while (const auto op = bench.device->NextByte()) {
      ok = fuzz::RunOperation(*op);
      if (trace)
        std::fprintf(stderr, "operation %zu: %s\n", *op % fuzz::OperationCount(),
                     ok ? "ok" : "failed");
    }
  } catch (const fuzz::HostileCoprocessor::Spent&) {
    if (trace) std::fprintf(stderr, "input spent\n");
  }
  return 0;
}
