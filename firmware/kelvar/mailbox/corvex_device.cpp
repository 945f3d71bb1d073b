/*
 * Reads the coprocessor's PCI configuration registers: the firmware status word, and the
 * host-reset request bit, which is believed only after the function shows it is present.
 */
#include "kelvar/mailbox/corvex_device.h"

#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/pci.h"

namespace kelvar {

uint16_t gCorvexDevice = kDefaultCorvexDevice;

uint32_t ReadFirmwareStatus(uint16_t device) {
  Checkpoint(0x1004);
  return PciReadDword(device, kCorvexFirmwareStatus);
}

bool CorvexResetRequested(uint16_t device) {
  const bool answers = PciReadDword(device, kCorvexFirmwareStatus) != kFwAbsent ||
                       (PciReadDword(device, 0x00) & 0xFFFF) != 0xFFFF;
  if (!answers) return false;
  return (PciReadByte(device, kCorvexHostReset) & kHostResetRequest) != 0;
}

}  // namespace kelvar
