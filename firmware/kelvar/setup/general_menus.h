// The coprocessor's own settings: platform configuration (state, password,
// firmware update, PRTC, power) and the OEM debug switches.
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu_function.h"

namespace kelvar {

// The platform configuration menu; edits the XC and general settings
// records, which the main loop saves. Returns 1.
int RunPlatformMenu(uint32_t capabilityWord);
// The OEM debug menu; its switches are written at once. Returns 1.
int RunOemDebugMenu();

// Items of the platform configuration menu.
MenuActionResult RunXcStateControl();
int RunFwUpdateMenu();
int RunSetPrtc();
int RunPowerControlMenu();
int RunPowerPackageChooser();
int RunIdleTimeout();

}  // namespace kelvar
