// Placeholder until the setup screens are built: the setup opens nothing and
// returns at once, so the boot goes on exactly as if the user left it without
// a change. Replaced (this file deleted) by the real RunSetup.
#include "kelvar/setup/run_setup.h"

namespace kelvar {

void RunSetup(const ParameterFrame&) {}

}  // namespace kelvar
