/*
 * Builds and runs the SOL/IDER/KVM menu through the shared menu-function runner. Before each
 * drawing, UpdateRedirectionItems decides which items show, using the feature rule word and the
 * capability word passed as context. RunRedirectionItem sends a selected index to its chooser.
 * Authentication, SOL, IDER and legacy mode each go through ChooseOnOff, which calls the
 * coprocessor service at once; only after the service succeeds does the caller copy the new value
 * into gFeatureSettings. KVM is handed to RunKvmAction. A failing chooser brings up an error box
 * naming the item, and the menu stays open.
 */
#include "kelvar/setup/redirection_menu.h"

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/platform/format.h"
#include "kelvar/setup/chooser.h"
#include "kelvar/setup/feature_state.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

namespace {

// The values are both the menu's item indices and indices into kRedirectionItemTexts, so their
// order must match the text table.
enum RedirectionItem : int32_t {
  ITEM_AUTHENTICATION = 0,
  ITEM_SOL = 1,
  ITEM_IDER = 2,
  ITEM_LEGACY = 3,
  ITEM_KVM = 4,
};

// The last entry has no enumerator; selecting it falls to the default case in RunRedirectionItem
// and sets no failure.
const char* const kRedirectionItemTexts[kRedirectionMenuItems] = {
    "Username and Password", "SOL", "IDER", "Legacy Redirection Mode", "KVM", "Previous Menu",
};

// Feature rule word bits for the legacy redirection item: bit 4 shows it,
// bit 5 hides it (bit 4 wins).
constexpr uint32_t kRuleShowsLegacy = 1u << 4;
constexpr uint32_t kRuleHidesLegacy = 1u << 5;

using OnOffService = FailureCode (*)(uint32_t value);

// These wrappers narrow the chooser's value to the uint16_t the services take, so that all three
// fit the OnOffService signature.
FailureCode SetAuthentication(uint32_t value) {
  return SetSolIderAuthenticationService(static_cast<uint16_t>(value));
}
FailureCode SetSol(uint32_t value) {
  return SetSolService(static_cast<uint16_t>(value));
}
FailureCode SetIder(uint32_t value) {
  return SetIderService(static_cast<uint16_t>(value));
}

// The on/off chooser on a setting the coprocessor takes at once. Returns 0
// with *changed set when the service accepted a new value, 0 when nothing
// was chosen or changed, 1 when the service failed (the record is then left
// as it was).
int ChooseOnOff(uint32_t current, OnOffService service, uint32_t* chosen) {
  // A current value outside 0..1 marks no entry. With current 1, choosing 1 again returns 0
  // without calling the service.
  const int32_t marked = current <= 1 ? static_cast<int32_t>(current) : kNoChoice;
  Choices choices;
  const int32_t choice = RunOnOffChooser(choices, marked);
  if (choice == kNoChoice || choice == marked) return 0;
  if (service(static_cast<uint32_t>(choice)) != 0) return 1;
  *chosen = static_cast<uint32_t>(choice);
  return 0;
}

constexpr uint32_t kUnchanged = 0xFFFFFFFF;

int ChooseAuthentication() {
  uint32_t value = kUnchanged;
  if (ChooseOnOff(gFeatureSettings.authentication, SetAuthentication, &value) != 0) return 1;
  if (value == kUnchanged) return 0;
  // Unlike SOL and IDER, authentication also sets its mark bit; a leave of the setup is requested
  // before the new value is stored.
  gFeatureSettings.authenticationMark |= kMarkChanged;
  RequestLeaveSetup();
  gFeatureSettings.authentication = static_cast<uint16_t>(value);
  return 0;
}

// SOL or IDER: the fields are read and written by name (the record is packed).
int ChooseRedirection(bool sol) {
  FeatureSettings& s = gFeatureSettings;
  uint32_t value = kUnchanged;
  // One flag picks both the field and the service, so SOL is never read with the IDER service.
  if (ChooseOnOff(sol ? s.solEnable : s.iderEnable, sol ? SetSol : SetIder, &value) != 0) return 1;
  if (value == kUnchanged) return 0;
  RequestLeaveSetup();
  if (sol) {
    s.solEnable = static_cast<uint16_t>(value);
  } else {
    s.iderEnable = static_cast<uint16_t>(value);
  }
  return 0;
}

int ChooseLegacyRedirection() {
  char notice[kFormatLimit];
  // The notice is shown each time the item is chosen, before the chooser, even when the user then
  // backs out.
  FormatString(notice, "%s \n%s", "Redirection Mode must be enabled when using ",
               "a legacy SMB Redirection Console");
  MessageBox(notice, kNoticeStyle);
  uint32_t value = kUnchanged;
  if (ChooseOnOff(gFeatureSettings.legacyRedirection, SetLegacyRedirectionService, &value) != 0)
    return 1;
  if (value == kUnchanged) return 0;
  gFeatureSettings.legacyRedirectionMark |= kMarkChanged;
  // The legacy service is called directly, without a wrapper; unlike the other choosers, no leave
  // of the setup is requested.
  gFeatureSettings.legacyRedirection = value;
  return 0;
}

void UpdateRedirectionItems(Menu* menu, void* context) {
  // The context must point to a uint32_t. RunRedirectionMenu passes the address of its own
  // parameter, which lives for the whole menu run.
  const uint32_t capabilityWord = *static_cast<uint32_t*>(context);
  const uint32_t ruleWord = gSetup.featureRuleWord;
  // Hiding is applied before showing, so when both bits are set the item ends up shown; when
  // neither is set, its visibility is left as it was.
  if (ruleWord & kRuleHidesLegacy) ShowMenuItem(menu, ITEM_LEGACY, false);
  if (ruleWord & kRuleShowsLegacy) ShowMenuItem(menu, ITEM_LEGACY, true);
  ShowMenuItem(menu, ITEM_KVM, (capabilityWord & kCapsKvm) != 0);
}

MenuActionResult RunRedirectionItem(int32_t index, void*) {
  int failed = 0;
  switch (index) {
    case ITEM_AUTHENTICATION:
      failed = ChooseAuthentication();
      break;
    case ITEM_SOL:
      failed = ChooseRedirection(true);
      break;
    case ITEM_IDER:
      failed = ChooseRedirection(false);
      break;
    case ITEM_LEGACY:
      failed = ChooseLegacyRedirection();
      break;
    case ITEM_KVM:
      failed = RunKvmAction();
      break;
    default:
      break;
  }
  if (failed != 0) {
    char message[kFormatLimit];
    // Only cases 0..4 can set failed, so this table lookup never reaches past the item texts.
    FormatString(message, "%s - %s %s", "Error", kRedirectionItemTexts[index], "update failed");
    MessageBox(message, kErrorNoticeStyle);
  }
  return MENU_STAY;
}

}  // namespace

int RunRedirectionMenu(uint32_t capabilityWord) {
  PrepareMenuItems(&gRedirectionMenu, kRedirectionItemTexts);
  const MenuFunction function{"#C0f[#C09SOL/IDER/KVM#C0f]", &gRedirectionMenu,  nullptr,
                              UpdateRedirectionItems,       RunRedirectionItem, false};
  // The runner's result is ignored; the function returns 1 whatever happens in the menu.
  RunMenuFunction(function, &capabilityWord);
  return 1;
}

}  // namespace kelvar
