// Messages, questions and errors: a framed pop-up over the current screen.
#pragma once

#include <stdint.h>

#include "kelvar/ui/panel.h"

namespace kelvar {

// MessageBox styles (bits).
enum MessageStyle : uint32_t {
  MB_ERROR = 0x1,         // "[ERROR]" title
  MB_CONFIRM_EXIT = 0x2,  // "[CONFIRM EXIT]" title and its fixed question
  MB_ACKNOWLEDGE = 0x4,   // Enter and Esc answer like 'Y'
  MB_NO_WAIT = 0x20,      // without 0x1 and 0x2: drawn and left up until ClosePopup
};

// Styles in use.
constexpr uint32_t kQuestionStyle = 0;
constexpr uint32_t kErrorQuestionStyle = MB_ERROR;
constexpr uint32_t kConfirmExitStyle = MB_CONFIRM_EXIT;
constexpr uint32_t kNoticeStyle = MB_ACKNOWLEDGE;
constexpr uint32_t kErrorNoticeStyle = MB_ERROR | MB_ACKNOWLEDGE;
constexpr uint32_t kProgressStyle = MB_NO_WAIT;

// Column 8, row 17, 64 x 5, lines centred both ways, white on blue: three
// lines of 62 columns inside the frame.
extern Panel gMessagePanel;

// Shows `text` with the style's title and waits for the answer: 1 for 'Y' (and
// Enter/Esc with MB_ACKNOWLEDGE), 0 for 'N'. A progress message returns 0 at
// once and stays up until the caller's ClosePopup.
int32_t MessageBox(const char* text, uint32_t style);
// Reads keys until 'y'/'Y' (1), 'n'/'N' (0), or Enter/Esc with MB_ACKNOWLEDGE (1).
int32_t WaitYesNo(uint32_t style);
// A pop-up of any size for texts longer than the message panel holds, white
// on blue; waits with WaitYesNo(style) and closes, unless style has MB_NO_WAIT.
int32_t ShowTextBox(const char* text, uint32_t style, int32_t column, int32_t row, int32_t width,
                    int32_t height, uint32_t panelFlags, const char* title);

}  // namespace kelvar
