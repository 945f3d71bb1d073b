// The system summary: versions, identity, address and states in one box.
#pragma once

namespace kelvar {

// Shows the summary and waits for a key. Returns 0, or 1 after a message
// naming the item that could not be read (nothing of the summary is shown).
int ShowSystemSummary();

}  // namespace kelvar
