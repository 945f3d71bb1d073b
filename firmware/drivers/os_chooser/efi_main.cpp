// Image entry of os_chooser.efi.
#include "drivers/os_chooser/os_chooser.h"

// Passes both arguments on to the driver entry and returns its status unchanged.
extern "C" uefi::Status EfiMain(uefi::Handle imageHandle, uefi::SystemTable* systemTable) {
  return os_chooser::DriverEntry(imageHandle, systemTable);
}
