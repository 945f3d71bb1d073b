// The feature configuration menu: the manageability feature switch and the
// ways into redirection, user consent, password policy, network and remote
// setup, and the activation and removal of the network configuration.
#include "kelvar/setup/feature_menu.h"

#include "kelvar/hostif/certificate_hashes.h"
#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/platform/format.h"
#include "kelvar/setup/feature_state.h"
#include "kelvar/setup/feature_texts.h"
#include "kelvar/setup/menu_items.h"
#include "kelvar/setup/network_setup_menu.h"
#include "kelvar/setup/provisioning_items.h"
#include "kelvar/setup/redirection_menu.h"
#include "kelvar/setup/remote_setup_menu.h"
#include "kelvar/setup/user_consent_menu.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/menu_function.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"

namespace kelvar {

namespace {

// Item indices in display order, matching kFeatureItemTexts. Index 8, Previous Menu, has no name
// here and no case in RunFeatureItem.
enum FeatureItem : int32_t {
  ITEM_MANAGEABILITY = 0,
  ITEM_REDIRECTION = 1,
  ITEM_USER_CONSENT = 2,
  ITEM_PASSWORD_POLICY = 3,
  ITEM_NETWORK_SETUP = 4,
  ITEM_ACTIVATE_NETWORK = 5,
  ITEM_UNCONFIGURE_NETWORK = 6,
  ITEM_REMOTE_SETUP = 7,
};

// One text per FeatureItem in the same order, plus Previous Menu. kFeatureConfigMenuItems must be
// at least nine for this initialiser to compile.
const char* const kFeatureItemTexts[kFeatureConfigMenuItems] = {
    "Manageability Feature Selection",
    "SOL/IDER/KVM                       \x10",
    "User Consent                       \x10",
    "Password Policy",
    "Network Setup                      \x10",
    "Activate Network Access",
    "Unconfigure Network Access",
    "Remote Setup And Configuration     \x10",
    "Previous Menu",
};

// The context both menu callbacks receive from RunMenuFunction. It lives on RunFeatureMenu's stack
// for the whole visit.
struct FeatureMenuState {
  // Handed on unchanged to the redirection and user consent menus.
  uint32_t capabilityWord;
  // Read once on entry. The value 1 hides User Consent.
  uint32_t functionalityLevel;
  // Set by an activation in this visit of the menu: once the coprocessor
  // reports itself provisioned, the cursor moves to "Unconfigure Network
  // Access" in place of the item that disappears.
  bool networkActivated;
};

// The menu's update callback decides which items show. When ReadProvisioningAllowed is nonzero or
// the feature selection is off, items 1 to 7 are hidden. The selection item and Previous Menu are
// left as they are.
void UpdateFeatureItems(Menu* menu, void* context) {
  FeatureMenuState* state = static_cast<FeatureMenuState*>(context);
  const bool offered = ReadProvisioningAllowed() == 0 && gFeatureSettings.featureSelection != 0;
  if (!offered) {
    for (int32_t i = ITEM_REDIRECTION; i <= ITEM_REMOTE_SETUP; ++i)
      ShowMenuItem(menu, i, false);
    return;
  }
  ShowMenuItem(menu, ITEM_REDIRECTION, true);
  ShowMenuItem(menu, ITEM_PASSWORD_POLICY, true);
  ShowMenuItem(menu, ITEM_NETWORK_SETUP, true);
  ShowMenuItem(menu, ITEM_UNCONFIGURE_NETWORK, true);
  ShowMenuItem(menu, ITEM_REMOTE_SETUP, true);
  ShowMenuItem(menu, ITEM_USER_CONSENT, state->functionalityLevel != 1);
  // Any provisioning state other than these three leaves Activate showing or hidden as it already
  // was.
  const uint32_t provisioning = gFeatureSettings.provisionState;
  if (provisioning == kProvisionPre || provisioning == kProvisionInProgress) {
    ShowMenuItem(menu, ITEM_ACTIVATE_NETWORK, true);
  } else if (provisioning == kProvisionPost) {
    ShowMenuItem(menu, ITEM_ACTIVATE_NETWORK, false);
    if (state->networkActivated) {
      menu->selected = ITEM_UNCONFIGURE_NETWORK;
      // Cleared so the cursor moves only once, not on every later update.
      state->networkActivated = false;
    }
  }
}

// The caution texts of the two network items share their frame.
void FormatNetworkCaution(char* text, const char* first, const char* second) {
  // With first "A" and second "B" this gives "#C1b[CAUTION]\n A\n B\n Continue:(Y/N)".
  FormatString(text, "#C1b%s%s%s\n %s\n %s\n %s", "[", "CAUTION", "]", first, second,
               "Continue:(Y/N)");
}

// Only an answer of 1 calls the service. A nonzero refusal code is reported and no progress box
// opens. The progress box stays up until the settings reload ends.
void ActivateNetworkAccess(FeatureMenuState* state) {
  char question[kFormatLimit];
  FormatNetworkCaution(question, "Activates the current network settings",
                       "and opens the Tarel(R) XC network interface");
  bool progressShown = false;
  bool activated = false;
  if (MessageBox(question, kQuestionStyle) == 1) {
    const uint32_t refused = ActivateNetworkAccessService();
    if (refused != 0) {
      ReportMessageFailure(refused);
    } else {
      activated = true;
      char progress[kFormatLimit];
      FormatString(progress, "#C1b%s", "Activating network...");
      MessageBox(progress, kProgressStyle);
      progressShown = true;
    }
  }
  // Read the settings back whatever the answer: the provisioning state
  // decides which items the menu offers next.
  const FailureCode loaded = LoadFeatureSettings(&gFeatureSettings);
  // Closed before any reload failure is reported, so the report does not sit under the progress
  // box.
  if (progressShown) ClosePopup();
  if (loaded != 0) {
    ReportMessageFailure(loaded);
    return;
  }
  // Set only when both the service and the reload succeeded. After a failed reload the cursor is
  // not moved later.
  if (activated) state->networkActivated = true;
}

void UnconfigureNetworkAccessItem() {
  char question[kFormatLimit];
  FormatNetworkCaution(question, "Resets network settings including network ACLs",
                       "to factory defaults. System resets on Kelvar exit");
  // An answer of 0 returns with nothing changed. Any other answer unconfigures at once, and no
  // result is checked here.
  if (MessageBox(question, kQuestionStyle) == 0) return;
  UnconfigureNetworkAccess();
}

// The action callback for the chosen item. Indices without a case do nothing before the leave
// check.
MenuActionResult RunFeatureItem(int32_t index, void* context) {
  FeatureMenuState* state = static_cast<FeatureMenuState*>(context);
  switch (index) {
    case ITEM_MANAGEABILITY:
      RunManageabilitySelection();
      break;
    case ITEM_REDIRECTION:
      RunRedirectionMenu(state->capabilityWord);
      break;
    case ITEM_USER_CONSENT:
      RunUserConsentMenu(state->capabilityWord);
      break;
    case ITEM_PASSWORD_POLICY:
      ChoosePasswordPolicy();
      break;
    case ITEM_NETWORK_SETUP:
      RunNetworkSetupMenu();
      break;
    case ITEM_ACTIVATE_NETWORK:
      ActivateNetworkAccess(state);
      break;
    case ITEM_UNCONFIGURE_NETWORK:
      UnconfigureNetworkAccessItem();
      break;
    case ITEM_REMOTE_SETUP:
      RunRemoteSetupMenu();
      break;
    default:
      break;
  }
  // Switching the feature off ends the setup at once; back in the main loop
  // the setup saves and leaves.
  return gXcSettings.leaveNow != 0 ? MENU_LEAVE : MENU_STAY;
}

}  // namespace

// A failed functionality-level read returns 0 before any menu shows. Otherwise the texts go into
// gFeatureConfigMenu, and RunMenuFunction drives UpdateFeatureItems and RunFeatureItem with &state
// until the menu is left.
int RunFeatureMenu(uint32_t capabilityWord) {
  // networkActivated starts false on each visit, so the cursor jump follows only an activation
  // made in this visit.
  FeatureMenuState state{capabilityWord, 0, false};
  if (ReadFunctionalityLevel(&state.functionalityLevel) != 0) {
    MessageBox("Failed to get functionality level", kErrorNoticeStyle);
    return 0;
  }
  PrepareMenuItems(&gFeatureConfigMenu, kFeatureItemTexts);
  const MenuFunction function{FeatureMenuTitle(), &gFeatureConfigMenu, nullptr,
                              UpdateFeatureItems, RunFeatureItem,      false};
  RunMenuFunction(function, &state);
  return 1;
}

}  // namespace kelvar
