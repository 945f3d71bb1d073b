/*
 * Defines the setup's single state record, zero-initialised before any code runs.
 */
#include "kelvar/setup/setup_state.h"

namespace kelvar {

constinit SetupState gSetup = {};

}  // namespace kelvar
