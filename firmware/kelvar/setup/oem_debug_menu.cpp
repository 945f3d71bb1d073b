// The OEM debug switches: read and written at once, nothing is kept.
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

namespace {

struct DebugSwitch {
  uint32_t (*get)(uint32_t* value);
  uint32_t (*set)(uint32_t value);
  const char* readFailure;
};

MenuActionResult DebugAction(int32_t index, void*) {
  static const DebugSwitch kSwitches[] = {
      {GetM3MoffOverride, SetM3MoffOverride, "GetMOFFOverrideState failed"},
      {GetSouthClink, SetSouthClink, "KelvarAPI_GetSouthClinkState failed"},
  };
  const DebugSwitch& which = kSwitches[index == 0 ? 0 : 1];
  uint32_t state = 0;
  if (which.get(&state) != 0) {
    // Shown as a notice the user acknowledges: a progress-style message
    // would be drawn over by the menu before anyone could read it.
    MessageBox(which.readFailure, kErrorNoticeStyle);
    return MENU_STAY;
  }
  Choices choices;
  const int32_t current = state != 0 ? 1 : 0;
  const int32_t chosen = RunOnOffChooser(choices, current);
  if (chosen != kNoChoice && chosen != current) which.set(static_cast<uint32_t>(chosen));
  return MENU_STAY;
}

}  // namespace

int RunOemDebugMenu() {
  static const char* const kItems[] = {"Idle time based M3 to Moff entry OVERRIDE",
                                       "Force South CLINK Enabled", "Previous Menu"};
  SetMenuItemTexts(&gOemDebugMenu, kItems);
  for (int32_t i = 0; i < kOemDebugMenuItems; ++i)
    ShowMenuItem(&gOemDebugMenu, i, true);
  const MenuFunction function = {"#C0f[#C09OEM DEBUG FUNCTIONALITY#C0f]",
                                 &gOemDebugMenu,
                                 nullptr,
                                 nullptr,
                                 DebugAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
