// The banner of the setup screens: product and version, the coprocessor's
// firmware version, and the maker's notice.
#pragma once

#include "kelvar/mailbox/kernel_messages.h"

namespace kelvar {

// Fills the banner bar's text. Without `firmware` (restricted coprocessor)
// the first line carries the product and version only.
void BuildSetupBanner(const FirmwareVersion* firmware);

}  // namespace kelvar
