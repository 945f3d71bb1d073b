// The one line kelvar-sim writes on standard error when an interactive run
// starts: which board and coprocessor boot, how to enter the setup and with
// which password, and the view's own keys. The password is the simulated
// coprocessor's (the scenario's kernel.password.current), a test fixture
// the user needs to log in, not a secret of a real machine.
#pragma once

#include <string>

#include "tools/kelvar-sim/sim_options.h"

namespace tool {

std::string SessionHint(const SimOptions& options);

}  // namespace tool
