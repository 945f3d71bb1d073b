/*
 * Reads a whole UEFI variable. The first GetVariable uses the caller's buffer; if that buffer is
 * too small, it is freed, a pool of the reported size is allocated, and the read is repeated.
 */
#include "drivers/common/variable.h"

namespace drivers {

uefi::Status ReadWholeVariable(uefi::SystemTable* st, const uefi::Char16* name,
                               const uefi::Guid* vendor, void** buffer, uint64_t* size,
                               uint32_t* attributes) {
  // With no buffer, size 0 makes the first call only report the size it needs.
  if (*buffer == nullptr) *size = 0;
  uefi::Status s = st->runtimeServices->GetVariable(name, vendor, attributes, size, *buffer);
  if (s != uefi::kBufferTooSmall) return s;
  if (*buffer != nullptr) st->bootServices->FreePool(*buffer);
  *buffer = nullptr;
  // If the allocation fails, *buffer is left null and kOutOfResources is returned.
  if (uefi::IsError(st->bootServices->AllocatePool(uefi::kBootServicesData, *size, buffer)) ||
      *buffer == nullptr) {
    *buffer = nullptr;
    return uefi::kOutOfResources;
  }
  return st->runtimeServices->GetVariable(name, vendor, attributes, size, *buffer);
}

}  // namespace drivers
