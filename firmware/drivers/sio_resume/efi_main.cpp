// Image entry of sio_resume.efi.
#include "drivers/sio_resume/sio_resume.h"

// Passes the image handle and system table unchanged to sio_resume's entry.
extern "C" uefi::Status EfiMain(uefi::Handle imageHandle, uefi::SystemTable* systemTable) {
  return sio_resume::DriverEntry(imageHandle, systemTable);
}
