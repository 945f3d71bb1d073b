// "Network Setup" and its TCP/IP settings menu.
#include "kelvar/setup/network_setup_menu.h"

#include "kelvar/setup/network_menus.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"

namespace kelvar {

namespace {

// Index 0 opens the network name menu, and any other index opens the TCP/IP menu. The submenus'
// results are ignored, so this menu stays open after either one.
MenuActionResult NetworkSetupAction(int32_t index, void*) {
  if (index == 0)
    RunNetworkNameMenu();
  else
    RunTcpIpMenu();
  return MENU_STAY;
}

enum TcpIpItem : int32_t { ITEM_IPV4 = 0, ITEM_WIRED_IPV6 = 1, ITEM_WIRELESS_IPV6 = 2 };

// Both IPv6 items are set shown or hidden on every call, so they follow the current state. The
// wired item needs the kCapIpv6 bit. The wireless item also needs a wireless interface.
void UpdateTcpIpMenu(Menu* menu, void*) {
  const bool ipv6 = (gSetup.capabilityWord & kCapIpv6) != 0;
  ShowMenuItem(menu, ITEM_WIRED_IPV6, ipv6);
  ShowMenuItem(menu, ITEM_WIRELESS_IPV6, ipv6 && gSetup.wirelessPresent);
}

MenuActionResult TcpIpAction(int32_t index, void*) {
  switch (index) {
    case ITEM_IPV4:
      RunWiredIpv4Menu();
      break;
    case ITEM_WIRED_IPV6:
      RunIpv6Menu(kWiredInterface);
      break;
    // Covers ITEM_WIRELESS_IPV6 and any other index.
    default:
      RunIpv6Menu(kWirelessInterface);
      break;
  }
  return MENU_STAY;
}

}  // namespace

int RunTcpIpMenu() {
  static const char* const kItems[] = {
      "Wired LAN IPV4 Configuration    \x10",
      "Wired LAN IPV6 Configuration    \x10",
      "Wireless LAN IPV6 Configuration \x10",
      "Previous Menu",
  };
  SetMenuItemTexts(&gTcpIpMenu, kItems);
  // Only the IPv4 item and Previous Menu are shown here. The two IPv6 items are left to
  // UpdateTcpIpMenu.
  ShowMenuItem(&gTcpIpMenu, ITEM_IPV4, true);
  ShowMenuItem(&gTcpIpMenu, kTcpIpMenuItems - 1, true);
  const MenuFunction function = {
      "#C0f[#C09TCP/IP SETTINGS#C0f]", &gTcpIpMenu, nullptr, UpdateTcpIpMenu, TcpIpAction, false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

int RunNetworkSetupMenu() {
  static const char* const kItems[] = {
      "Tarel(R) XC Network Name Settings  \x10",
      "TCP/IP Settings                    \x10",
      "Previous Menu",
  };
  // Item texts are set and every item is shown on each entry.
  SetMenuItemTexts(&gNetworkSetupMenu, kItems);
  for (int32_t i = 0; i < kNetworkSetupMenuItems; ++i)
    ShowMenuItem(&gNetworkSetupMenu, i, true);
  const MenuFunction function = {"#C0f[#C09TAREL(R) XC NETWORK SETUP#C0f]",
                                 &gNetworkSetupMenu,
                                 nullptr,
                                 nullptr,
                                 NetworkSetupAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
