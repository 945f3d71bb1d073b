// The Corvex mailbox device as a PCI function: its address and the
// configuration registers the boot flow reads before the transport is up.
#pragma once

#include <stdint.h>

namespace kelvar {

// PCI BIOS address of the Corvex (bus 0, device 0x16, function 0 until the
// boot flow stores the address of the parameter frame).
constexpr uint16_t kDefaultCorvexDevice = 0x00B0;
extern uint16_t gCorvexDevice;

// Configuration registers.
constexpr uint16_t kCorvexFirmwareStatus = 0x40;  // 32 bits; all ones when absent or disabled
constexpr uint16_t kCorvexHostReset = 0x48;  // bit 3: the coprocessor asks for a platform reset
constexpr uint8_t kHostResetRequest = 0x08;

// Fields of the firmware status word.
constexpr uint32_t FwState(uint32_t status) {
  return status & 0xF;
}
constexpr uint32_t FwErrorCode(uint32_t status) {
  return (status >> 12) & 0xF;
}
constexpr uint32_t FwOperatingMode(uint32_t status) {
  return (status >> 16) & 0xF;
}
constexpr bool FwKernelReady(uint32_t status) {
  return (status & (1u << 9)) != 0;
}
constexpr uint32_t kFwStateInitialising = 1;
constexpr uint32_t kFwStateRecovery = 2;
constexpr uint32_t kFwStateNormal = 5;
constexpr uint32_t kFwStateRestricted = 6;
constexpr uint32_t kFwAbsent = 0xFFFFFFFFu;

// Checkpoint 0x1004, then configuration register 0x40 of `device`.
uint32_t ReadFirmwareStatus(uint16_t device);

// True when the coprocessor asks for a platform reset (register 0x48 bit 3).
// An absent or disabled function reads all ones, which would look like a
// request on every boot and reset the platform in a loop: the register is
// only believed when the function answers (its firmware status or its vendor
// identifier is not all ones).
bool CorvexResetRequested(uint16_t device);

}  // namespace kelvar
