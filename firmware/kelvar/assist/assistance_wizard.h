// The remote-assistance wizard, run from the boot flow's selection.
#pragma once

namespace kelvar {

// Runs the wizard's screens until the user leaves or a request fails. Returns
// 1 after a normal end, 0 after a failure (the boot records its own status).
int RunAssistanceWizard();

}  // namespace kelvar
