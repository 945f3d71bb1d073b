/*
 * Shows messages and yes/no questions in pop-up panels through OpenPopup. MessageBox fills the
 * shared gMessagePanel from the style and, when it must wait, hands WaitYesNoHandler to OpenPopup.
 * ShowTextBox fills its own panel and waits itself. Each closes the pop-up after waiting;
 * otherwise the pop-up stays up for the caller to close.
 */
#include "kelvar/ui/message_box.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"
#include "kelvar/ui/popup.h"

namespace kelvar {

Panel gMessagePanel = {8,    17,   64,      5,       PF_CENTER_LINES | PF_VCENTER,
                       0x1F, 0x1F, nullptr, nullptr, nullptr};

namespace {

const char kErrorTitle[] = "#C1f[#C0cERROR#C1f]";
const char kConfirmExitTitle[] = "#C0f[#C0cCONFIRM EXIT#C0f]";
const char kConfirmExitText[] = "Are you sure you want to exit?(Y/N):";

Panel gTextBoxPanel;

int32_t WaitYesNoHandler(Panel*, uint32_t style) {
  return WaitYesNo(style);
}

}  // namespace

int32_t WaitYesNo(uint32_t style) {
  for (;;) {
    const uint16_t key = ReadKey();
    if (key == KEY_LOWER_Y || key == KEY_UPPER_Y) return 1;
    if (key == KEY_LOWER_N || key == KEY_UPPER_N) return 0;
    // Any other key is ignored, so without MB_ACKNOWLEDGE only Y or N returns.
    if ((style & MB_ACKNOWLEDGE) && (key == KEY_ENTER || key == KEY_ESC)) return 1;
  }
}

int32_t MessageBox(const char* text, uint32_t style) {
  // Resets the title on every call because the panel is shared between messages.
  gMessagePanel.title = nullptr;
  gMessagePanel.text = text;
  if (style & MB_ERROR) gMessagePanel.title = kErrorTitle;
  if (style & MB_CONFIRM_EXIT) {
    gMessagePanel.title = kConfirmExitTitle;
    gMessagePanel.text = kConfirmExitText;
  }
  // Error and confirm-exit messages always wait, even with MB_NO_WAIT.
  const bool wait = !(style & MB_NO_WAIT) || (style & (MB_ERROR | MB_CONFIRM_EXIT));
  const int32_t answer = OpenPopup(&gMessagePanel, wait ? WaitYesNoHandler : nullptr, style);
  if (wait) ClosePopup();
  return answer;
}

int32_t ShowTextBox(const char* text, uint32_t style, int32_t column, int32_t row, int32_t width,
                    int32_t height, uint32_t panelFlags, const char* title) {
  gTextBoxPanel = Panel{column, row, width, height, panelFlags, 0x1F, 0x1F, title, text, nullptr};
  OpenPopup(&gTextBoxPanel, nullptr, 0);
  if (style & MB_NO_WAIT) return 0;
  const int32_t answer = WaitYesNo(style);
  ClosePopup();
  return answer;
}

}  // namespace kelvar
