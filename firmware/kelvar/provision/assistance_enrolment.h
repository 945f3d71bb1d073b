// Enrolment with the remote-assistance service from a provisioning block.
#pragma once

namespace kelvar {

// Sends the enrolment when the block gave the provider identifier, the
// passcode and the service type (all three, or none: nothing to do). Waits
// while the service answers busy. False after a failure was reported and the
// host-interface link closed.
bool EnrolWithAssistanceService();

}  // namespace kelvar
