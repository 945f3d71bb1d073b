// The SOL/IDER/KVM menu: serial-over-LAN, IDE redirection, their user-name
// and password authentication, the legacy redirection mode and KVM.
#pragma once

#include <stdint.h>

namespace kelvar {

// Runs the menu; KVM is offered when the capability word has bit 18. Returns 1.
int RunRedirectionMenu(uint32_t capabilityWord);

}  // namespace kelvar
