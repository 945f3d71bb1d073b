// The static menu records of the setup. Geometry, flags and item counts are
// fixed here; each item array starts empty (no text, hidden) and is filled in
// by the menu that owns it, in the table file of its group:
//   menu_tables_general.cpp  main menu and the general settings menus
//   menu_tables_network.cpp  network menus
//   menu_tables_feature.cpp  feature, redirection, provisioning and hash list menus
// The chooser ChoiceList lives in choice_list.h.
#pragma once

#include <stdint.h>

#include "kelvar/ui/menu.h"

namespace kelvar {

// Item counts.
constexpr int32_t kMainMenuItems = 5;
constexpr int32_t kXcPlatformMenuItems = 6;
constexpr int32_t kPowerControlMenuItems = 3;
constexpr int32_t kFwUpdateMenuItems = 2;
constexpr int32_t kOemDebugMenuItems = 3;
constexpr int32_t kNetworkSetupMenuItems = 3;
constexpr int32_t kNetworkNameMenuItems = 7;
constexpr int32_t kTcpIpMenuItems = 4;
constexpr int32_t kWiredIpv4MenuItems = 8;
constexpr int32_t kWiredIpv6MenuItems = 8;
constexpr int32_t kWirelessIpv6MenuItems = 4;
constexpr int32_t kFeatureConfigMenuItems = 9;
constexpr int32_t kRedirectionMenuItems = 6;
constexpr int32_t kUserConsentMenuItems = 3;
constexpr int32_t kRemoteSetupMenuItems = 8;
constexpr int32_t kRemoteConfigMenuItems = 3;
constexpr int32_t kTlsPkiMenuItems = 4;
constexpr int32_t kTlsPskMenuItems = 3;

// Main menu and general settings.
extern Menu gMainMenu;
extern Menu gXcPlatformMenu;  // XC platform configuration
extern Menu gPowerControlMenu;
extern Menu gFwUpdateMenu;  // FW update settings
extern Menu gOemDebugMenu;  // OEM debug functionality

// Network.
extern Menu gNetworkSetupMenu;
extern Menu gNetworkNameMenu;   // network name settings
extern Menu gTcpIpMenu;         // TCP/IP settings
extern Menu gWiredIpv4Menu;     // wired LAN IPv4 configuration (8 items in 7 rows: scrolls)
extern Menu gWiredIpv6Menu;     // wired LAN IPv6 configuration
extern Menu gWirelessIpv6Menu;  // wireless LAN IPv6 configuration

// Feature set, redirection, provisioning.
extern Menu gFeatureConfigMenu;  // feature configuration
extern Menu gRedirectionMenu;    // SOL/IDER/KVM
extern Menu gUserConsentMenu;
extern Menu gRemoteSetupMenu;
extern Menu gRemoteConfigMenu;  // remote configuration start/halt
extern Menu gTlsPkiMenu;
extern Menu gTlsPskMenu;
extern Menu gHashListMenu;  // certificate hash list; items set at run time

// The item arrays behind the menus above.
extern MenuItem gMainMenuItems[kMainMenuItems];
extern MenuItem gXcPlatformMenuItems[kXcPlatformMenuItems];
extern MenuItem gPowerControlMenuItems[kPowerControlMenuItems];
extern MenuItem gFwUpdateMenuItems[kFwUpdateMenuItems];
extern MenuItem gOemDebugMenuItems[kOemDebugMenuItems];
extern MenuItem gNetworkSetupMenuItems[kNetworkSetupMenuItems];
extern MenuItem gNetworkNameMenuItems[kNetworkNameMenuItems];
extern MenuItem gTcpIpMenuItems[kTcpIpMenuItems];
extern MenuItem gWiredIpv4MenuItems[kWiredIpv4MenuItems];
extern MenuItem gWiredIpv6MenuItems[kWiredIpv6MenuItems];
extern MenuItem gWirelessIpv6MenuItems[kWirelessIpv6MenuItems];
extern MenuItem gFeatureConfigMenuItems[kFeatureConfigMenuItems];
extern MenuItem gRedirectionMenuItems[kRedirectionMenuItems];
extern MenuItem gUserConsentMenuItems[kUserConsentMenuItems];
extern MenuItem gRemoteSetupMenuItems[kRemoteSetupMenuItems];
extern MenuItem gRemoteConfigMenuItems[kRemoteConfigMenuItems];
extern MenuItem gTlsPkiMenuItems[kTlsPkiMenuItems];
extern MenuItem gTlsPskMenuItems[kTlsPskMenuItems];

}  // namespace kelvar
