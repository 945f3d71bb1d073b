// The setup's pop-up choosers on the shared ChoiceList: the '*' marks the
// current value, the highlight opens on the first choice.
#pragma once

#include <stdint.h>

#include "kelvar/ui/choice_list.h"

namespace kelvar {

constexpr int32_t kNoChoice = -1;

// Runs a chooser of `count` texts (" [ ] Enabled") with the '*' on `current`
// (kNoChoice for none). Returns the chosen index, or kNoChoice after Esc.
// When the user picked another value than `current`, the '*' has been moved
// to it and the list drawn again without highlight, so the new value shows
// under any message that follows.
int32_t RunChooser(Choices& choices, const char* const* texts, int32_t count, int32_t current);

// The two-way on/off chooser: " [ ] Disabled" (0) and " [ ] Enabled" (1).
int32_t RunOnOffChooser(Choices& choices, int32_t current);

}  // namespace kelvar
