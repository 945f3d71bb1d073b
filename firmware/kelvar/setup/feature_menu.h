// The feature-set configuration branch of the main menu.
#pragma once

#include <stdint.h>

namespace kelvar {

// Runs the feature configuration menu for the coprocessor's capability word.
// Returns 1 when the user leaves it, 0 when the functionality level cannot be
// read.
int RunFeatureMenu(uint32_t capabilityWord);

}  // namespace kelvar
