// Menu records of the main menu and the general settings menus. Item texts
// are filled in by the menus that own them (ShownItem("...")).
#include "kelvar/ui/menu_tables.h"

namespace kelvar {

MenuItem gMainMenuItems[kMainMenuItems] = {};
MenuItem gXcPlatformMenuItems[kXcPlatformMenuItems] = {};
MenuItem gPowerControlMenuItems[kPowerControlMenuItems] = {};
MenuItem gFwUpdateMenuItems[kFwUpdateMenuItems] = {};
MenuItem gOemDebugMenuItems[kOemDebugMenuItems] = {};

constinit Menu gMainMenu = StandardMenu(24, 3, 55, 8, 0, gMainMenuItems, kMainMenuItems);
constinit Menu gXcPlatformMenu =
    StandardMenu(24, 4, 40, 6, 0, gXcPlatformMenuItems, kXcPlatformMenuItems);
constinit Menu gPowerControlMenu =
    StandardMenu(24, 5, 40, 3, 0, gPowerControlMenuItems, kPowerControlMenuItems);
constinit Menu gFwUpdateMenu =
    StandardMenu(30, 6, 40, 2, 0, gFwUpdateMenuItems, kFwUpdateMenuItems);
constinit Menu gOemDebugMenu =
    StandardMenu(24, 4, 40, 5, 0, gOemDebugMenuItems, kOemDebugMenuItems);

}  // namespace kelvar
