// sio_resume: programs the board's Super I/O chip at boot and records the
// device-7 register update in the S3 resume boot script.
#pragma once

#include "drivers/uefi/system_table.h"

namespace sio_resume {

// Super I/O configuration ports and the CMOS RAM ports.
constexpr uint16_t kSioIndexPort = 0x2E;
constexpr uint16_t kSioDataPort = 0x2F;
constexpr uint16_t kCmosIndexPort = 0x70;
constexpr uint16_t kCmosDataPort = 0x71;
constexpr uint8_t kLogicalDeviceSelect = 0x07;

// Remembered on the first call of the entry only.
struct DriverGlobals {
  uefi::Handle imageHandle;
  uefi::SystemTable* systemTable;
  uefi::BootServices* bootServices;
  uefi::RuntimeServices* runtimeServices;
};
extern DriverGlobals gGlobals;

// The image entry; always returns success.
uefi::Status DriverEntry(uefi::Handle imageHandle, uefi::SystemTable* systemTable);

}  // namespace sio_resume
