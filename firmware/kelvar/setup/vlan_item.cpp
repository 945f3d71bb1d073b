// The VLAN tag of the wired interface. Unlike the other network settings it
// is sent to the coprocessor at once.
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/network_menus.h"
#include "kelvar/setup/number_entry.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

constexpr uint32_t kDisplaySize = 16;
char gVlanText[kDisplaySize];  // the ID as last shown or typed

}  // namespace

int RunVlanItem() {
  FeatureSettings& f = gFeatureSettings;
  const uint16_t wasEnabled = f.vlanEnabled != 0 ? 1 : 0;
  const uint16_t wasId = f.vlanTag;
  FormatString(gVlanText, "%d", wasId);

  uint16_t enabled = wasEnabled;
  const char* question = wasEnabled != 0 ? "#C1b[VLAN Enabled]\nDisable VLAN: (Y/N)"
                                         : "#C1b[VLAN Disabled]\nEnable VLAN: (Y/N)";
  if (MessageBox(question, kQuestionStyle) == 1) enabled = wasEnabled != 0 ? 0 : 1;

  uint16_t id = wasId;
  if (enabled != 0) {
    for (;;) {
      CopyText(gVlanText, gNumberBuffer);
      if (PromptInput(INPUT_NUMBER, "#C0fVLAN ID (1-4094)\n", 0) == KEY_ESC)
        return 0;  // no change at all, also not to the state
      uint32_t value = 0;
      if (ParseNumberInRange(gNumberBuffer, 0, 65535, value) != 0 && IsValidVlanId(value)) {
        id = static_cast<uint16_t>(value);
        break;
      }
      MessageBox("Invalid VLAN Tag or Out of VLAN range - Try Again", kErrorNoticeStyle);
    }
  }
  if (enabled == wasEnabled && id == wasId) return 0;

  f.vlanEnabled = enabled;
  f.vlanTag = id;
  if (SetVlanService(&f) != 0) {
    // The coprocessor keeps its old tag: so does the record, or the menus
    // and a later save would show and send a VLAN that is not in force.
    f.vlanEnabled = wasEnabled;
    f.vlanTag = wasId;
    MessageBox("VLAN Update failed.", kErrorNoticeStyle);
    return 0;
  }
  if (enabled != 0) FormatString(gVlanText, "%d", id);
  return 0;
}

}  // namespace kelvar
