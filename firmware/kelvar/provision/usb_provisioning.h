// Provisioning from the block the platform firmware read from a USB key.
#pragma once

#include <stdint.h>

namespace kelvar {

// Applies the provisioning block at the flat address `address` and writes it
// back marked as applied. Returns 1 when it was applied (or the user declined
// it), 0 on failure.
int ApplyUsbProvisioning(uint32_t address);

}  // namespace kelvar
