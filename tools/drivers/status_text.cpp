/*
 * Gives the EFI_ name of each status it lists, and any other value as 0x followed by 16
 * zero-padded lower-case hexadecimal digits, so a message never lacks a status.
 */
#include "status_text.h"

#include <cstdio>

namespace drivers_tool {

std::string StatusText(uefi::Status s) {
  switch (s) {
    case uefi::kSuccess:
      return "EFI_SUCCESS";
    case uefi::kInvalidParameter:
      return "EFI_INVALID_PARAMETER";
    case uefi::kUnsupported:
      return "EFI_UNSUPPORTED";
    case uefi::kBufferTooSmall:
      return "EFI_BUFFER_TOO_SMALL";
    case uefi::kNotReady:
      return "EFI_NOT_READY";
    case uefi::kOutOfResources:
      return "EFI_OUT_OF_RESOURCES";
    case uefi::kNotFound:
      return "EFI_NOT_FOUND";
    case uefi::kAborted:
      return "EFI_ABORTED";
    case uefi::Error(10):
      return "EFI_VOLUME_CORRUPTED";
    default:
      break;
  }
  char buf[32];
  // 32 bytes hold the 18 characters and the terminator.
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(s));
  return buf;
}

}  // namespace drivers_tool
