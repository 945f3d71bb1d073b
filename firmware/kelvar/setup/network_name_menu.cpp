// The network name settings: host and domain name, shared or dedicated FQDN,
// dynamic DNS registration with its update interval and TTL.
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/platform/text.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/network_menus.h"
#include "kelvar/setup/number_entry.h"
#include "kelvar/ui/input_buffers.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/prompt_input.h"

namespace kelvar {

namespace {

constexpr uint32_t kChanged = 1u << 1;

enum NameItem : int32_t {
  ITEM_HOST = 0,
  ITEM_DOMAIN = 1,
  ITEM_FQDN_MODE = 2,
  ITEM_DYNAMIC_DNS = 3,
  ITEM_INTERVAL = 4,
  ITEM_TTL = 5,
};

// Edits one of the name texts of the XC settings record through the input
// buffer of its type. The whole stored text is offered, and what the user
// confirms replaces it whole (a shorter name clears the rest of the field).
// Enter on the text as it was changes nothing: marking an unchanged name
// would still alter the FQDN the save assembles (a host name without a
// domain would gain a trailing dot). Returns whether the text changed, with
// its new length.
bool EditName(uint32_t type, const char* prompt, char* buffer, uint32_t bufferSize, char* text,
              uint32_t textSize, uint16_t storedLength, uint16_t& newLength) {
  FillBytes(buffer, 0, static_cast<uint16_t>(bufferSize));
  for (uint32_t i = 0; i < storedLength && i < textSize && i + 1 < bufferSize && text[i] != '\0';
       ++i)
    buffer[i] = text[i];
  if (PromptInput(type, prompt, 0) == KEY_ESC) return false;  // the stored text stays
  uint32_t n = 0;
  while (n < textSize && n < storedLength && text[n] != '\0' && buffer[n] == text[n])
    ++n;
  if (buffer[n] == '\0' && (n == textSize || n == storedLength || text[n] == '\0')) return false;
  FillBytes(text, 0, static_cast<uint16_t>(textSize));
  n = 0;
  for (; buffer[n] != '\0' && n < textSize; ++n)
    text[n] = buffer[n];
  newLength = static_cast<uint16_t>(n);
  return true;
}

// A two-way chooser on one of the network name values. Returns the new
// value, or -1 when it stays: choosing the value already set changes nothing
// (and keeps what was typed in other items).
int32_t ChooseNameValue(const char* const* texts, uint32_t current) {
  Choices choices;
  const int32_t now = current != 0 ? 1 : 0;
  const int32_t chosen = RunChooser(choices, texts, 2, now);
  if (chosen == kNoChoice || chosen == now) return -1;
  return chosen;
}

// A number item of the network name values.
struct NumberItem {
  const char* format;  // how the current value is put into the field
  const char* prompt;
  bool (*valid)(uint32_t);
  const char* invalid;
};

// Returns whether a new value was entered, in `value`.
bool EditNameNumber(const NumberItem& item, uint32_t current, uint32_t& value) {
  char before[kNumberBufferSize];
  FormatString(before, item.format, current);
  CopyText(before, gNumberBuffer);
  while (PromptInput(INPUT_NUMBER, item.prompt, 0) != KEY_ESC) {
    if (ParseNumberInRange(gNumberBuffer, 0, 65535, value) != 0 && item.valid(value))
      return value != current;
    MessageBox(item.invalid, kErrorNoticeStyle);
    CopyText(before, gNumberBuffer);
  }
  return false;
}

void UpdateNameMenu(Menu* menu, void*) {
  const bool dynamic = gFeatureSettings.networkName.dynamicDns == 1;
  ShowMenuItem(menu, ITEM_INTERVAL, dynamic);
  ShowMenuItem(menu, ITEM_TTL, dynamic);
}

MenuActionResult NameAction(int32_t index, void*) {
  // The records are packed: fields are read and written by name, never
  // through references.
  FeatureSettings& f = gFeatureSettings;
  bool changed = false;
  switch (index) {
    case ITEM_HOST: {
      uint16_t length = 0;
      if (EditName(INPUT_HOST_NAME, "#C0fComputer Host Name\n", gHostNameBuffer, kNameBufferSize,
                   gXcSettings.hostName.text, sizeof gXcSettings.hostName.text,
                   gXcSettings.hostName.length, length)) {
        gXcSettings.hostName.length = length;
        f.hostNameMark |= kChanged;
        changed = true;
      }
      break;
    }
    case ITEM_DOMAIN: {
      uint16_t length = 0;
      if (EditName(INPUT_DOMAIN_NAME, "#C0fComputer Domain name\n", gDomainNameBuffer,
                   kNameBufferSize, gXcSettings.domainName.text, sizeof gXcSettings.domainName.text,
                   gXcSettings.domainName.length, length)) {
        gXcSettings.domainName.length = length;
        f.domainNameMark |= kChanged;
        changed = true;
      }
      break;
    }
    case ITEM_FQDN_MODE: {
      static const char* const kTexts[] = {" [ ] Dedicated", " [ ] Shared"};
      const int32_t value = ChooseNameValue(kTexts, f.networkName.sharedFqdn);
      if (value >= 0) {
        f.networkName.sharedFqdn = static_cast<uint32_t>(value);
        f.networkNameToSend.sharedFqdn = static_cast<uint32_t>(value);
        changed = true;
      }
      break;
    }
    case ITEM_DYNAMIC_DNS: {
      static const char* const kTexts[] = {" [ ] Disabled", " [ ] Enabled"};
      const int32_t value = ChooseNameValue(kTexts, f.networkName.dynamicDns);
      if (value >= 0) {
        f.networkName.dynamicDns = static_cast<uint32_t>(value);
        f.networkNameToSend.dynamicDns = static_cast<uint32_t>(value);
        changed = true;
      }
      break;
    }
    case ITEM_INTERVAL: {
      static const NumberItem kInterval = {"%d", "#C0fValue=0 or >=20\n", IsValidUpdateInterval,
                                           "Invalid Periodic Interval - Try Again"};
      uint32_t value = 0;
      if (EditNameNumber(kInterval, f.networkName.updateInterval, value)) {
        f.networkName.updateInterval = value;
        f.networkNameToSend.updateInterval = value;
        changed = true;
      }
      break;
    }
    default: {
      // The TTL item's box shows no text: its prompt is a blank line.
      static const NumberItem kTtl = {"%05d", "#C0f \n", IsValidDnsTtl,
                                      "Invalid DDNS TTL Value - Try Again"};
      uint32_t value = 0;
      if (EditNameNumber(kTtl, f.networkName.dnsTtl, value)) {
        f.networkName.dnsTtl = value;
        f.networkNameToSend.dnsTtl = value;
        changed = true;
      }
      break;
    }
  }
  if (changed) f.networkNameMark |= kChanged;
  return MENU_STAY;
}

}  // namespace

int RunNetworkNameMenu() {
  static const char* const kItems[] = {"Host Name",
                                       "Domain Name",
                                       "Shared/Dedicated FQDN",
                                       "Dynamic DNS Update",
                                       "Periodic Update Interval",
                                       "TTL",
                                       "Previous Menu"};
  SetMenuItemTexts(&gNetworkNameMenu, kItems);
  for (int32_t i = 0; i < kNetworkNameMenuItems; ++i)
    ShowMenuItem(&gNetworkNameMenu, i, true);
  const MenuFunction function = {"#C0f[#C09TAREL(R) XC NETWORK NAME SETTINGS#C0f]",
                                 &gNetworkNameMenu,
                                 nullptr,
                                 UpdateNameMenu,
                                 NameAction,
                                 false};
  return static_cast<int>(RunMenuFunction(function, nullptr));
}

}  // namespace kelvar
