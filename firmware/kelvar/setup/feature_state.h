// Switching a coprocessor feature (manageability, KVM, IPv6) on or off through
// the shared on/off chooser.
#pragma once

#include <stdint.h>

namespace kelvar {

// Lets the user choose the state of the feature `selector` and applies it.
// Returns 0 (done, or nothing to do) or 1 (a service failed). `result`
// receives the chosen state (0 or 1); for KVM and IPv6 it holds the current
// state before the choice, so after Esc it is unchanged. `interfaceSelector`
// picks the wired or wireless interface where the feature has one per link.
int ToggleFeatureState(uint32_t selector, uint32_t& result, uint32_t interfaceSelector);

// The feature's name as the chooser and the messages show it.
const char* FeatureStateName(uint32_t selector);

}  // namespace kelvar
