// Reading a whole UEFI variable into pool memory of the right size.
#pragma once

#include "drivers/uefi/system_table.h"

namespace drivers {

// Reads variable (name, vendor) into *buffer/*size. The first read uses the
// buffer the caller has (size 0 when *buffer is null); on EFI_BUFFER_TOO_SMALL
// the old buffer is freed, one of the reported size is allocated from boot-
// services pool and the read is repeated. EFI_OUT_OF_RESOURCES when that
// allocation fails (then *buffer is null). The caller frees *buffer.
uefi::Status ReadWholeVariable(uefi::SystemTable* st, const uefi::Char16* name,
                               const uefi::Guid* vendor, void** buffer, uint64_t* size,
                               uint32_t* attributes);

}  // namespace drivers
