// Pop-ups on the spare display pages 2 and 3: the pop-up is drawn over a copy
// of the current screen, and closing it shows the earlier page again untouched.
#pragma once

#include <stdint.h>

#include "kelvar/ui/panel.h"

namespace kelvar {

// Runs while the pop-up is on screen; its result is what OpenPopup returns.
using PopupHandler = int32_t (*)(Panel* panel, uint32_t argument);

// Draws `panel` (with its title) over the shown screen, shows it and runs the
// handler if one is given. Returns the handler's result, or 0. Only one pop-up
// is open at a time.
int32_t OpenPopup(Panel* panel, PopupHandler handler, uint32_t argument);
// Shows the screen of before the last OpenPopup again, with both page roles restored.
void ClosePopup();

constexpr uint8_t kPopupShownPage = 2;
constexpr uint8_t kPopupDrawingPage = 3;

}  // namespace kelvar
