// The setup: login, main menu and its branches, and the save on leaving.
#pragma once

#include "kelvar/state/frame.h"

namespace kelvar {

// Runs the password-protected setup with the boot's copy of the parameter
// frame and returns when the user has left it. Changes that need a coprocessor
// reset raise the XC reset flag of the boot flow.
void RunSetup(const ParameterFrame& frame);

}  // namespace kelvar
