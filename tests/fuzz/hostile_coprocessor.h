// A Corvex mailbox device whose coprocessor side says whatever the fuzz input
// says. The input is one stream read from the front:
//   - the driver takes an operation number from it between operations;
//   - every read of CoprocessorControl takes one byte b from it: 0xFF shows
//     the coprocessor not ready for that read; 0xFE resets it (its buffer is
//     emptied and the host's ready bit drops, as after a coprocessor reset);
//     any other value puts b more
//     32-bit slots (the next 4 * b bytes, little-endian) into the
//     coprocessor-to-host buffer, which the host then reads through
//     CoprocessorWindow in order. The filled count reported is what the
//     buffer holds, so it can exceed the depth, as a broken device's can.
// The host-to-coprocessor buffer takes every slot at once. The function's
// configuration (identity, memory base, a normal firmware status) is fixed.
// Once the input is spent, the firmware can only time out: after a few more
// polls the device throws Spent, which ends the run. So does a run that has
// used ten seconds of virtual time (its waits are bounded, but stepping through
// them millisecond by millisecond would make the fuzzer crawl).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "sim/board/clock.h"
#include "sim/board/memory.h"
#include "sim/board/pci.h"

namespace fuzz {

class HostileCoprocessor : public sim::PciFunction, public sim::MmioDevice {
 public:
  static constexpr uint32_t kMemoryBase = 0xFED10000;
  static constexpr uint32_t kDepth = 128;
  struct Spent {};

  // `now` is the virtual time of the machine the firmware runs on.
  explicit HostileCoprocessor(const sim::Nanos& now) : now_(now) {}
  // Starts a run on `data` (kept by reference until the next Start).
  void Start(const uint8_t* data, size_t size);
  std::optional<uint8_t> NextByte();

  uint8_t ReadConfig8(uint16_t reg) override;
  void WriteConfig8(uint16_t reg, uint8_t value) override;
  uint32_t Read32(uint32_t offset) override;
  void Write32(uint32_t offset, uint32_t value) override;

 private:
  uint32_t CoprocessorControl();
  void CheckTime() const;

  const sim::Nanos& now_;
  sim::Nanos started_ = 0;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0, at_ = 0;
  uint32_t idlePolls_ = 0;
  std::deque<uint32_t> slots_;
  uint8_t readPointer_ = 0;
  bool hostReady_ = false, eventPending_ = false, linkReset_ = false;
  uint8_t control4F_ = 0;
};

}  // namespace fuzz
