// Set PRTC: the protected real-time clock, typed in UTC and kept in the
// general settings record until the branch is left.
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/setup/prtc_text.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

int RunSetPrtc() {
  FillBytes(&gSharedText, 0, sizeof gSharedText);
  for (;;) {
    if (PromptInput(INPUT_PRTC, "#C0fEnter PRTC in GMT(UTC) format(YYYY:MM:DD:HH:MM:SS)\n", 0) ==
        KEY_ESC)
      return 0;
    PrtcValue value;
    if (ParsePrtc(gSharedText.text, value) != 0) {
      gGeneralSettings.prtc.year = value.year;
      gGeneralSettings.prtc.month = value.month;
      gGeneralSettings.prtc.day = value.day;
      gGeneralSettings.prtc.hour = value.hour;
      gGeneralSettings.prtc.minute = value.minute;
      gGeneralSettings.prtc.second = value.second;
      gGeneralSettings.prtcFlags |= 1u << 1;
      return 0;
    }
    MessageBox("Invalid PRTC Entered - Try Again", kErrorNoticeStyle);
    FillBytes(&gSharedText, 0, sizeof gSharedText);
  }
}

}  // namespace kelvar
