// Placeholder until USB provisioning is built: the block is never applied, so
// the call reports failure and the boot records its provisioning error state.
// Replaced (this file deleted) by the real ApplyUsbProvisioning.
#include "kelvar/provision/usb_provisioning.h"

namespace kelvar {

int ApplyUsbProvisioning(uint32_t) {
  return 0;
}

}  // namespace kelvar
