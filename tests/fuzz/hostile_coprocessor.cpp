/*
 * Plays the coprocessor side of a mailbox function from a fuzz byte stream. Start rewinds every
 * per-run field onto a new buffer. Each read of offset 0xC takes one control byte and may queue
 * slots, and reads of offset 0x8 hand those slots out oldest first while advancing readPointer_.
 * Writes to offset 0x4 set the host-ready, event and reset bits that reads of 0x4 report back.
 * Every register access checks the run's virtual time, and Spent is thrown when that time or the
 * idle polls run out.
 */
#include "tests/fuzz/hostile_coprocessor.h"

namespace fuzz {
namespace {

// Polls the firmware may make after the input is spent before the run ends;
// enough to reach every failure path that follows a time-out's first poll.
constexpr uint32_t kPollsAfterTheEnd = 64;
constexpr uint32_t kMaxSlots = 255;
constexpr sim::Nanos kVirtualTimePerRun = 10 * sim::kSecond;
constexpr uint8_t kNotReady = 0xFF, kResets = 0xFE;

constexpr uint32_t kReady = 1u << 3, kEventPending = 1u << 1, kReset = 1u << 4;

}  // namespace

void HostileCoprocessor::Start(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = size;
  started_ = now_;
  at_ = 0;
  idlePolls_ = 0;
  slots_.clear();
  readPointer_ = 0;
  hostReady_ = eventPending_ = linkReset_ = false;
  control4F_ = 0;
}

std::optional<uint8_t> HostileCoprocessor::NextByte() {
  if (at_ >= size_) return std::nullopt;
  return data_[at_++];
}

uint8_t HostileCoprocessor::ReadConfig8(uint16_t reg) {
  // Picks byte reg - base of a little-endian value: reg 0x41 gives 0x205 >> 8, that is 0x02.
  auto byteOf = [&](uint32_t v, uint16_t base) {
    return static_cast<uint8_t>(v >> (8 * (reg - base)));
  };
  if (reg < 2) return byteOf(0x1E7A, 0);
  if (reg < 4) return byteOf(0x0C16, 2);
  if (reg >= 0x10 && reg < 0x14) return byteOf(kMemoryBase, 0x10);
  if (reg >= 0x40 && reg < 0x44) return byteOf(0x205, 0x40);  // normal, kernel ready
  if (reg == 0x4F) return control4F_;
  return 0;
}

void HostileCoprocessor::WriteConfig8(uint16_t reg, uint8_t value) {
  if (reg == 0x4F) control4F_ = value;
}

uint32_t HostileCoprocessor::CoprocessorControl() {
  const std::optional<uint8_t> b = NextByte();
  // Once the input is spent, each poll counts, and the 65th throws.
  if (!b) {
    if (++idlePolls_ > kPollsAfterTheEnd) throw Spent{};
  } else if (*b == kResets) {
    slots_.clear();
    hostReady_ = false;
  } else if (*b != kNotReady) {
    for (uint32_t i = 0; i < *b; ++i) {
      uint32_t slot = 0;
      for (int k = 0; k < 4; ++k)
        if (const auto byte = NextByte()) slot |= static_cast<uint32_t>(*byte) << (8 * k);
      // Slots past kMaxSlots are dropped, but their bytes were still taken, so the stream stays
      // aligned.
      if (slots_.size() < kMaxSlots) slots_.push_back(slot);
    }
  }
  // 0xFF and 0xFE both read as not ready. Byte 2 is the write pointer and wraps: read pointer 250
  // with 10 slots gives 4.
  const bool ready = !b || *b < kResets;
  const uint32_t filled = static_cast<uint32_t>(slots_.size());
  return (ready ? kReady | 1u : 0) | static_cast<uint32_t>(readPointer_) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(readPointer_ + filled)) << 16 | kDepth << 24;
}

void HostileCoprocessor::CheckTime() const {
  if (now_ - started_ > kVirtualTimePerRun) throw Spent{};
}

uint32_t HostileCoprocessor::Read32(uint32_t offset) {
  CheckTime();
  switch (offset) {
    case 0x4:
      return (hostReady_ ? kReady : 0) | (eventPending_ ? kEventPending : 0) |
             (linkReset_ ? kReset : 0) | kDepth << 24;
    case 0x8: {
      if (slots_.empty()) return 0;
      const uint32_t slot = slots_.front();
      slots_.pop_front();
      ++readPointer_;
      return slot;
    }
    case 0xC:
      return CoprocessorControl();
    default:
      return 0;
  }
}

void HostileCoprocessor::Write32(uint32_t offset, uint32_t value) {
  CheckTime();
  if (offset != 0x4) return;  // HostWindow slots are taken at once
  if (value & kEventPending) eventPending_ = false;
  linkReset_ = (value & kReset) != 0;
  hostReady_ = (value & kReady) != 0 && !linkReset_;
  if (linkReset_) eventPending_ = true;  // the coprocessor's side of the link reset
}

}  // namespace fuzz
