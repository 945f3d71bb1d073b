// Switching a coprocessor feature (manageability, KVM, IPv6) on or off through
// the shared on/off chooser.
#pragma once

#include <stdint.h>

namespace kelvar {

// Features the chooser switches. The manageability feature is a bit of the
// feature-state mask; IPv6 and KVM are not mask bits.
constexpr uint32_t kToggleManageability = 0x4;
constexpr uint32_t kToggleIpv6 = 0x20000;
constexpr uint32_t kToggleKvm = 0x40000;

// Interface selector of the IPv6 toggle.
constexpr uint32_t kToggleWired = 0;
constexpr uint32_t kToggleWireless = 1;

// Lets the user choose the state of the feature `selector` and applies it.
// Returns 0 (done, or nothing to do) or 1 (a service failed). `result`
// receives the chosen state (0 or 1); for KVM and IPv6 it holds the current
// state before the choice, so after Esc it is unchanged. `interfaceSelector`
// picks the wired or wireless interface where the feature has one per link.
int ToggleFeatureState(uint32_t selector, uint32_t& result, uint32_t interfaceSelector);

// The feature's name as the chooser and the messages show it.
const char* FeatureStateName(uint32_t selector);

// "Manageability Feature Selection": switches the manageability feature of
// the feature set in force on or off (after a caution when it is on).
// Switching it off makes the setup leave and the platform reset at the end of
// the boot; switching it on reads the feature settings afresh. 0, or 1 on a
// failure.
int RunManageabilitySelection();
// "KVM": switches KVM redirection at once. 0, or 1 on a failure.
int RunKvmAction();

}  // namespace kelvar
