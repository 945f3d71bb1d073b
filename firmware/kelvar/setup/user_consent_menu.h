// The user consent menu: which remote operations need the user's opt-in,
// and whether a remote operator may change that policy.
#pragma once

#include <stdint.h>

namespace kelvar {

// Runs the menu. Returns 0 when left, 1 when the opt-in availability could
// not be read (after telling the user).
int RunUserConsentMenu(uint32_t capabilityWord);

}  // namespace kelvar
