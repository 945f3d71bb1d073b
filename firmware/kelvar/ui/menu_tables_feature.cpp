// Menu records of the feature-set, redirection and provisioning menus, and the
// certificate hash list. Item texts are filled in by the menus that own them
// (ShownItem("...")); the hash list gets its rows at run time.
#include "kelvar/ui/menu_tables.h"

namespace kelvar {

MenuItem gFeatureConfigMenuItems[kFeatureConfigMenuItems] = {};
MenuItem gRedirectionMenuItems[kRedirectionMenuItems] = {};
MenuItem gUserConsentMenuItems[kUserConsentMenuItems] = {};
MenuItem gRemoteSetupMenuItems[kRemoteSetupMenuItems] = {};
MenuItem gRemoteConfigMenuItems[kRemoteConfigMenuItems] = {};
MenuItem gTlsPkiMenuItems[kTlsPkiMenuItems] = {};
MenuItem gTlsPskMenuItems[kTlsPskMenuItems] = {};

constinit Menu gFeatureConfigMenu =
    StandardMenu(24, 3, 40, 8, 0, gFeatureConfigMenuItems, kFeatureConfigMenuItems);
constinit Menu gRedirectionMenu =
    StandardMenu(24, 3, 40, 6, 0, gRedirectionMenuItems, kRedirectionMenuItems);
constinit Menu gUserConsentMenu =
    StandardMenu(24, 3, 40, 3, 0, gUserConsentMenuItems, kUserConsentMenuItems);
constinit Menu gRemoteSetupMenu =
    StandardMenu(24, 3, 40, 8, 0, gRemoteSetupMenuItems, kRemoteSetupMenuItems);
constinit Menu gRemoteConfigMenu =
    StandardMenu(24, 3, 40, 4, 0, gRemoteConfigMenuItems, kRemoteConfigMenuItems);
constinit Menu gTlsPkiMenu = StandardMenu(24, 3, 40, 8, 0, gTlsPkiMenuItems, kTlsPkiMenuItems);
constinit Menu gTlsPskMenu = StandardMenu(24, 3, 40, 3, 0, gTlsPskMenuItems, kTlsPskMenuItems);
constinit Menu gHashListMenu = StandardMenu(5, 14, 60, 9, MF_WRAP, nullptr, 0);

}  // namespace kelvar
