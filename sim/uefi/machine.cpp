/*
 * Models the port devices and the processor behind the drivers. Machine maps the checkpoint port,
 * CMOS and Super I/O onto its bus, splits each access into bytes, low byte at the lowest port,
 * logs every write, and answers processor calls from its public fields.
 */
#include "sim/uefi/machine.h"

#include "sim/board/errors.h"

namespace sim::efi {

void CheckpointPort::Out8(uint16_t, uint8_t value) {
  // A different value restarts the run at 1; the halting write is still kept in codes_.
  repeats_ = !codes_.empty() && codes_.back() == value ? repeats_ + 1 : 1;
  codes_.push_back(value);
  if (repeats_ >= kHaltRepeats) {
    haltCode_ = value;
    throw sim::MachineHalted();
  }
}

uint8_t Cmos::In8(uint16_t port) {
  return port == 0x71 ? ram[index_] : 0xFF;
}

void Cmos::Out8(uint16_t port, uint8_t value) {
  if (port == 0x70) {
    // Masking bit 7 keeps the index within the 128 bytes of ram; a read of port 0x70 answers 0xFF.
    index_ = value & 0x7F;
  } else {
    ram[index_] = value;
  }
}

uint8_t& SuperIo::Slot(uint8_t reg) {
  return reg >= 0x30 ? regs_[static_cast<uint16_t>(device_ << 8 | reg)] : regs_[reg];
}

uint8_t SuperIo::Register(uint8_t device, uint8_t reg) const {
  auto it = regs_.find(reg >= 0x30 ? static_cast<uint16_t>(device << 8 | reg) : reg);
  return it == regs_.end() ? 0 : it->second;
}

void SuperIo::SetRegister(uint8_t device, uint8_t reg, uint8_t value) {
  regs_[reg >= 0x30 ? static_cast<uint16_t>(device << 8 | reg) : reg] = value;
}

uint8_t SuperIo::In8(uint16_t port) {
  if (!configMode_) return 0xFF;
  // Any read cancels a pending exit, so a read between two 0x02 writes keeps configuration mode.
  lastIndexWasExit_ = false;
  if (port == 0x2E) return index_;
  if (index_ == 0x07) return device_;
  return Slot(index_);
}

void SuperIo::Out8(uint16_t port, uint8_t value) {
  static constexpr uint8_t kKey[4] = {0x87, 0x01, 0x55, 0x55};
  if (!configMode_) {
    if (port != 0x2E) return;
    // A wrong byte restarts the key, but one equal to the first key byte counts as step 1, so 0x87
    // 0x87 0x01 0x55 0x55 enters.
    keyStep_ = value == kKey[keyStep_] ? keyStep_ + 1 : (value == kKey[0] ? 1 : 0);
    if (keyStep_ == 4) {
      configMode_ = true;
      keyStep_ = 0;
      lastIndexWasExit_ = false;
    }
    return;
  }
  if (port == 0x2E) {
    if (value == 0x02 && lastIndexWasExit_) {
      configMode_ = false;
      lastIndexWasExit_ = false;
      return;
    }
    lastIndexWasExit_ = value == 0x02;
    index_ = value;
    return;
  }
  lastIndexWasExit_ = false;
  if (index_ == 0x07) {
    device_ = value;
  } else {
    Slot(index_) = value;
  }
}

Machine::Machine(sim::Clock& clock) : clock_(clock) {
  bus_.Map(0x80, 1, checkpoints);
  bus_.Map(0x70, 2, cmos);
  bus_.Map(0x2E, 2, superIo);
}

uint32_t Machine::In(uint16_t port, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<uint32_t>(bus_.In8(port + i)) << (8 * i);
  return v;
}

void Machine::Out(uint16_t port, uint32_t value, int bytes) {
  // The write is logged before the devices see it, so one that halts through port 0x80 still
  // appears in Writes().
  writes_.push_back({port, value, bytes});
  for (int i = 0; i < bytes; ++i)
    bus_.Out8(port + i, static_cast<uint8_t>(value >> (8 * i)));
}

void Machine::Cpuid(uint32_t leaf, uint32_t, uint32_t out[4]) {
  // Leaf 0 reports 1 as the highest leaf; only leaf 1 returns features, and the subleaf is
  // ignored.
  out[0] = leaf == 0 ? 1 : 0;
  out[1] = out[2] = out[3] = 0;
  if (leaf == 1) {
    out[2] = cpuidLeaf1Ecx;
    out[3] = cpuidLeaf1Edx;
  }
}

}  // namespace sim::efi
