// The wired LAN IPv4 configuration: DHCP or static addresses, and the VLAN.
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/ipv4_text.h"
#include "kelvar/setup/network_menus.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

// The bit set in tcpIpMark once any field of the IPv4 record has been edited in this menu.
constexpr uint32_t kChanged = 1u << 1;
constexpr uint32_t kDhcpOff = 1;  // static addresses
constexpr uint32_t kDhcpOn = 2;

// Rows 1 to 5 are the address fields in the order GetAddress numbers them (row minus 1). Previous
// Menu follows VLAN at row 7.
enum Ipv4Item : int32_t {
  ITEM_DHCP = 0,
  ITEM_FIRST_ADDRESS = 1,
  ITEM_LAST_ADDRESS = 5,
  ITEM_VLAN = 6,
};

constexpr uint32_t kAddressFields = 5;
constexpr uint32_t kDisplaySize = 16;

// The last dotted form of each address field, as it was shown or typed.
char gAddressTexts[kAddressFields][kDisplaySize];

// The records are packed: their fields are read and written by name, never
// through a reference that could be misaligned.
uint32_t GetAddress(uint32_t field) {
  const TcpIpSettings& t = gFeatureSettings.tcpIp;
  switch (field) {
    case 0:
      return t.address;
    case 1:
      return t.subnetMask;
    case 2:
      return t.gateway;
    case 3:
      return t.preferredDns;
    default:
      return t.alternateDns;
  }
}

void SetAddress(uint32_t field, uint32_t value) {
  TcpIpSettings& t = gFeatureSettings.tcpIp;
  switch (field) {
    case 0:
      t.address = value;
      break;
    case 1:
      t.subnetMask = value;
      break;
    case 2:
      t.gateway = value;
      break;
    case 3:
      t.preferredDns = value;
      break;
    default:
      t.alternateDns = value;
      break;
  }
}

void EditAddress(uint32_t field) {
  static const char* const kPrompts[kAddressFields] = {
      "#C0fIP address (e.g. 123.123.123.100)\n", "#C0fSubnet mask (e.g. 255.255.255.0)\n",
      "#C0fDefault Gateway Address\n", "#C0fPreferred DNS address\n",
      "#C0fAlternate DNS Address\n"};
  // The display text is rebuilt from the stored value, so the prompt starts from the record's
  // address and not from an earlier entry.
  const uint32_t stored = GetAddress(field);
  char* shown = gAddressTexts[field];
  FormatIpv4(shown, kDisplaySize, stored);
  CopyText(shown, gNumberBuffer);
  // Repeats until Esc or a valid address. After an invalid entry the buffer is reset to the
  // displayed text, so the next prompt starts from it again.
  while (PromptInput(INPUT_IPV4_ADDRESS, kPrompts[field], 0) != KEY_ESC) {
    uint32_t value = 0;
    if (ParseIpv4(gNumberBuffer, value) == 0) {  // the message has been shown
      CopyText(shown, gNumberBuffer);
      continue;
    }
    // An entry equal to the stored value leaves the record and its text as they are, but still
    // sets the mark below.
    if (value != stored) {
      SetAddress(field, value);
      // The field is 15 characters wide, so the typed text fits the display text.
      FillBytes(shown, 0, kDisplaySize);
      for (uint32_t i = 0; gNumberBuffer[i] != '\0' && i + 1 < kDisplaySize; ++i)
        shown[i] = gNumberBuffer[i];
    }
    gFeatureSettings.tcpIpMark |= kChanged;
    return;
  }
}

void UpdateIpv4Menu(Menu* menu, void*) {
  // The address rows show only when dhcpMode is kDhcpOff (1); any other value, including 0, hides
  // them.
  const bool fixed = gFeatureSettings.tcpIp.dhcpMode == kDhcpOff;
  for (int32_t i = ITEM_FIRST_ADDRESS; i <= ITEM_LAST_ADDRESS; ++i)
    ShowMenuItem(menu, i, fixed);
  // The VLAN tag belongs to a static configuration: it goes with the addresses.
  const bool vlan =
      fixed && (gSetup.capabilityWord & kCapVlan) != 0 && gFeatureSettings.vlanState == 0;
  ShowMenuItem(menu, ITEM_VLAN, vlan);
}

MenuActionResult Ipv4Action(int32_t index, void*) {
  if (index == ITEM_DHCP) {
    Choices choices;
    const int32_t current = gFeatureSettings.tcpIp.dhcpMode == kDhcpOn ? 1 : 0;
    const int32_t chosen = RunOnOffChooser(choices, current);
    if (chosen != kNoChoice && chosen != current) {
      gFeatureSettings.tcpIpMark |= kChanged;
      // The on/off chooser gives 0 for off and 1 for on; adding 1 yields kDhcpOff (1) or kDhcpOn
      // (2).
      gFeatureSettings.tcpIp.dhcpMode = static_cast<uint32_t>(chosen) + 1;
    }
  } else if (index == ITEM_VLAN) {
    RunVlanItem();
  } else {
    // The remaining rows are addresses: row 3 (Default Gateway) edits field 2.
    EditAddress(static_cast<uint32_t>(index - ITEM_FIRST_ADDRESS));
  }
  return MENU_STAY;
}

}  // namespace

int RunWiredIpv4Menu() {
  static const char* const kItems[] = {
      "DHCP Mode",
      "IPV4 Address",
      "Subnet Mask Address",
      "Default Gateway Address",
      "Preferred DNS Address",
      "Alternate DNS Address",
      "VLAN",
      "Previous Menu",
  };
  SetMenuItemTexts(&gWiredIpv4Menu, kItems);
  // The DHCP row and the last row, Previous Menu, always show; UpdateIpv4Menu decides the
  // visibility of the others.
  ShowMenuItem(&gWiredIpv4Menu, ITEM_DHCP, true);
  ShowMenuItem(&gWiredIpv4Menu, kWiredIpv4MenuItems - 1, true);
  const MenuFunction function = {"#C0f[#C09WIRED LAN IPV4 CONFIGURATION#C0f]",
                                 &gWiredIpv4Menu,
                                 nullptr,
                                 UpdateIpv4Menu,
                                 Ipv4Action,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
