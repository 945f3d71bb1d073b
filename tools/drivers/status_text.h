// Names of UEFI status codes for messages.
#pragma once

#include <string>

#include "drivers/uefi/types.h"

namespace drivers_tool {

std::string StatusText(uefi::Status s);

}  // namespace drivers_tool
