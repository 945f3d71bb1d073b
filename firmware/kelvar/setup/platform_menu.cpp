// The platform configuration menu, with the XC state control and the local
// firmware update settings.
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/keys.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/setup/login.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/menu_tables.h"

namespace kelvar {

namespace {

// Bit 0 of a flags word marks the value as locked. Bit 1 marks it as changed by the setup.
constexpr uint32_t kLocked = 1u << 0;
constexpr uint32_t kChanged = 1u << 1;

enum PlatformItem : int32_t {
  ITEM_STATE = 0,
  ITEM_PASSWORD = 1,
  ITEM_FW_UPDATE = 2,
  ITEM_PRTC = 3,
  ITEM_POWER = 4,
};

// When hide is false the item is left as it is rather than shown. Only RunPlatformMenu's loop on
// entry shows items again.
void HideItem(Menu* menu, int32_t index, bool hide) {
  if (hide) ShowMenuItem(menu, index, false);  // once hidden, hidden for this visit
}

void UpdatePlatformMenu(Menu* menu, void*) {
  // When xcState is not 1 (for example 0), items 1 to 4 are hidden. This leaves only the state
  // item and Previous Menu.
  if (gXcSettings.xcState != 1) {
    for (int32_t i = ITEM_PASSWORD; i <= ITEM_POWER; ++i)
      ShowMenuItem(menu, i, false);
    return;
  }
  HideItem(menu, ITEM_PASSWORD, PasswordNotAsked());
  // The state item hides when either its own lock bit or the separate state control lock is set.
  HideItem(menu, ITEM_STATE,
           (gXcSettings.xcStateFlags & kLocked) != 0 || gXcSettings.stateControlLock != 0);
}

MenuActionResult PlatformAction(int32_t index, void*) {
  switch (index) {
    case ITEM_STATE:
      // The chooser's result is passed on, so enabling the XC also leaves this menu.
      return RunXcStateControl();
    case ITEM_PASSWORD:
      // A coprocessor that stopped answering (or allows no more attempts)
      // ends the setup: back to the main loop, which saves and leaves.
      return ChangePassword() == kPasswordChangeLeave ? MENU_LEAVE : MENU_STAY;
    case ITEM_FW_UPDATE:
      RunFwUpdateMenu();
      return MENU_STAY;
    case ITEM_PRTC:
      RunSetPrtc();
      return MENU_STAY;
    case ITEM_POWER:
      RunPowerControlMenu();
      return MENU_STAY;
    default:
      return MENU_STAY;
  }
}

// The Local FW Update item hides when the lock bit of its flags is set.
void UpdateFwUpdateMenu(Menu* menu, void*) {
  HideItem(menu, 0, (gXcSettings.localUpdateFlags & kLocked) != 0);
}

// The index is not read, so any item reaching here opens the three-way mode chooser with the
// stored mode preselected.
MenuActionResult FwUpdateAction(int32_t, void*) {
  static const char* const kTexts[] = {" [ ] Disabled", " [ ] Enabled", " [ ] Password Protected"};
  Choices choices;
  const int32_t current = static_cast<int32_t>(gXcSettings.localUpdateMode);
  const int32_t chosen = RunChooser(choices, kTexts, 3, current);
  // Only a different mode is stored. It then gets the change mark, and leaving the setup is
  // requested.
  if (chosen != kNoChoice && chosen != current) {
    gXcSettings.localUpdateMode = static_cast<uint32_t>(chosen);
    gXcSettings.localUpdateFlags |= kChanged;
    RequestLeaveSetup();  // the coprocessor resets to take the new mode
  }
  return MENU_STAY;
}

}  // namespace

MenuActionResult RunXcStateControl() {
  Choices choices;
  // Any xcState other than 1 counts as off (0) in the chooser.
  const int32_t current = gXcSettings.xcState == 1 ? 1 : 0;
  const int32_t chosen = RunOnOffChooser(choices, current);
  if (chosen == kNoChoice || chosen == current) return MENU_STAY;
  gXcSettings.xcState = static_cast<uint32_t>(chosen);
  gXcSettings.xcStateFlags |= kChanged;
  RequestLeaveSetup();
  // Enabling leaves at once; after disabling the menu stays with the state
  // item alone.
  return chosen == 1 ? MENU_LEAVE : MENU_STAY;
}

int RunFwUpdateMenu() {
  static const char* const kItems[] = {"Local FW Update", "Previous Menu"};
  SetMenuItemTexts(&gFwUpdateMenu, kItems);
  for (int32_t i = 0; i < kFwUpdateMenuItems; ++i)
    ShowMenuItem(&gFwUpdateMenu, i, true);
  const MenuFunction function = {"#C0f[#C09FW UPDATE SETTINGS#C0f]",
                                 &gFwUpdateMenu,
                                 nullptr,
                                 UpdateFwUpdateMenu,
                                 FwUpdateAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

// The argument is not used.
int RunPlatformMenu(uint32_t) {
  static const char* const kItems[] = {
      "Tarel(R) XC State Control",
      "Change Tarel(R) XC Password",
      "FW Update Settings                   \x10",
      "Set PRTC",
      "Power Control                        \x10",
      "Previous Menu",
  };
  // Every item is shown again on each entry, which undoes what HideItem did on an earlier visit.
  SetMenuItemTexts(&gXcPlatformMenu, kItems);
  for (int32_t i = 0; i < kXcPlatformMenuItems; ++i)
    ShowMenuItem(&gXcPlatformMenu, i, true);
  const MenuFunction function = {"#C0f[#C09TAREL(R) XC PLATFORM CONFIGURATION#C0f]",
                                 &gXcPlatformMenu,
                                 nullptr,
                                 UpdatePlatformMenu,
                                 PlatformAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
