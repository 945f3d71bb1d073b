// Configuration group (0x04): the user-consent session the coprocessor runs
// when a remote operator asks to take over the console. No checkpoints.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/config_records.h"

namespace kelvar {

// 0x04000070: the screen to show (kind 0 first drawing, 1 redraw). True only
// when the command succeeds and the highlight lies on the screen: row at
// most 25, first column and length at most 80 each.
bool GetConsentDisplay(uint32_t kind, ConsentDisplay* display);
// 0x04000071: phase 0, 1 or 2; action 0 nothing yet, 1 draw, 2 finished.
bool GetConsentAction(uint32_t phase, uint32_t* action);
// 0x04000072 (u32 = 0).
bool EndConsent();

}  // namespace kelvar
