// The setup's entry and main loop: what the coprocessor is and offers, the
// login, the main menu and its branches, and the save on the way out.
#include "kelvar/setup/run_setup.h"

#include "kelvar/hostif/feature_settings.h"
#include "kelvar/hostif/general_settings.h"
#include "kelvar/hostif/kernel_services.h"
#include "kelvar/hostif/link_services.h"
#include "kelvar/hostif/password_services.h"
#include "kelvar/hostif/settings_common.h"
#include "kelvar/hostif/xc_settings.h"
#include "kelvar/mailbox/corvex_device.h"
#include "kelvar/mailbox/corvex_transport.h"
#include "kelvar/mailbox/kernel_messages.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/keys.h"
#include "kelvar/setup/feature_menu.h"
#include "kelvar/setup/general_menus.h"
#include "kelvar/setup/login.h"
#include "kelvar/setup/setup_banner.h"
#include "kelvar/setup/setup_state.h"
#include "kelvar/setup/system_summary.h"
#include "kelvar/ui/failure_report.h"
#include "kelvar/ui/feature_set.h"
#include "kelvar/ui/menu_tables.h"
#include "kelvar/ui/message_box.h"
#include "kelvar/ui/popup.h"
#include "kelvar/ui/screen_panels.h"

namespace kelvar {

namespace {

enum MainItem : int32_t {
  ITEM_GENERAL = 0,
  ITEM_FEATURE_SET = 1,
  ITEM_OEM_DEBUG = 2,
  ITEM_SUMMARY = 3,
  ITEM_EXIT = 4,
};

struct FeatureSetTexts {
  const char* item;
  const char* loading;
  const char* saving;
};

const FeatureSetTexts& TextsOf(FeatureSet set) {
  static const FeatureSetTexts kKtr = {"Tarel(R) KTR Configuration       \x10",
                                       "Acquiring Tarel(R) KTR configuration...",
                                       "Saving Tarel(R) KTR configuration..."};
  static const FeatureSetTexts kLumora = {"Tarel(R) Lumora Configuration    \x10",
                                          "Acquiring Tarel(R) Lumora configuration...",
                                          "Saving Tarel(R) Lumora configuration..."};
  static const FeatureSetTexts kDravik = {"Tarel(R) Dravik Configuration    \x10",
                                          "Acquiring Tarel(R) Dravik configuration...",
                                          "Saving Dravik Upgrade configuration..."};
  // The Sorvani feature set's save message names Lumora.
  static const FeatureSetTexts kSorvani = {"Tarel(R) Sorvani Tech Configuration    \x10",
                                           "Acquiring Tarel(R) Sorvani Technology configuration...",
                                           "Saving Tarel(R) Lumora configuration..."};
  switch (set) {
    case FeatureSet::Lumora:
      return kLumora;
    case FeatureSet::Dravik:
      return kDravik;
    case FeatureSet::Sorvani:
      return kSorvani;
    default:
      return kKtr;
  }
}

// A progress message that stays up until CloseProgress.
void ShowProgress(const char* text) {
  char message[kFormatLimit];
  FormatString(message, "#C1b%s", text);
  MessageBox(message, kProgressStyle);
}
void CloseProgress() {
  ClosePopup();
}

void UpdateMainMenu() {
  gSetup.restricted = FirmwareStatusRestricted(ReadFirmwareStatus(gCorvexDevice));
  gSetup.xcEnabled = !gSetup.restricted && gXcSettings.xcState == 1;

  const bool featureSetOffered = ((gSetup.capabilityWord & kCapFeatureSetItem) != 0 &&
                                  (gSetup.featureRuleWord & kRuleWordFeatureSetItem) != 0) ||
                                 gActiveFeatureSet != FeatureSet::KTR;
  if ((gSetup.frame->bootOptions & BO_OEM_DEBUG) == 0) gSetup.oemDebugHidden = true;

  gMainMenuItems[ITEM_GENERAL].text = "Tarel(R) XC General Settings     \x10";
  gMainMenuItems[ITEM_FEATURE_SET].text = TextsOf(gActiveFeatureSet).item;
  gMainMenuItems[ITEM_OEM_DEBUG].text = "Tarel(R) OEM Debug Configuration      \x10";
  gMainMenuItems[ITEM_SUMMARY].text = "System Summary";
  gMainMenuItems[ITEM_EXIT].text = "Exit";
  ShowMenuItem(&gMainMenu, ITEM_GENERAL, true);
  ShowMenuItem(&gMainMenu, ITEM_FEATURE_SET, gSetup.xcEnabled && featureSetOffered);
  ShowMenuItem(&gMainMenu, ITEM_OEM_DEBUG, !gSetup.oemDebugHidden);
  ShowMenuItem(&gMainMenu, ITEM_SUMMARY, gSetup.xcEnabled);
  ShowMenuItem(&gMainMenu, ITEM_EXIT, true);
}

void RunGeneralSettings() {
  ShowProgress("Acquiring General Settings configuration...");
  if (gSetup.xcEnabled) {
    const FailureCode code = LoadGeneralSettings(&gGeneralSettings);
    CloseProgress();
    if (code != 0) {
      ReportMessageFailure(code);
      return;
    }
  } else {
    CloseProgress();
  }
  RunPlatformMenu(gSetup.capabilityWord);
  if (gSetup.xcEnabled) {
    const FailureCode code = SaveGeneralSettings(&gGeneralSettings);
    if (code != 0) ReportUpdateFailure(code);  // leaving the branch goes on either way
  }
}

void RunFeatureSetBranch() {
  ShowProgress(TextsOf(gActiveFeatureSet).loading);
  const FailureCode code = LoadFeatureSettings(&gFeatureSettings);
  CloseProgress();
  if (code != 0) {
    ReportMessageFailure(code);
    return;
  }
  gSetup.featureSettingsLoaded = true;
  RunFeatureMenu(gSetup.capabilityWord);
}

// Saves what the user changed. Returns false when the user chose to go back
// to the main menu and change a setting whose save failed.
bool SaveAndLeave() {
  ShowProgress("Saving Tarel(R) XC configuration...");
  const FailureCode xcCode = SaveXcSettings(&gXcSettings);
  CloseProgress();
  if (xcCode != 0 && ReportUpdateFailure(xcCode) != 0) return false;
  if (gSetup.restricted) return true;

  if (!gSetup.featureSettingsLoaded) return true;
  uint32_t mask = 0;
  if (ReadFeatureStateMask(&mask) != 0) {
    // Whether the feature is on decides whether its settings may be
    // written; unknown, nothing is written. The user hears of it, as of
    // any failed save, and may go back and leave again to retry.
    return ReportUpdateFailure(kFailFeatureUnavailable) == 0;
  }
  FailureCode featureCode = 0;
  if ((mask & kManageabilityFeature) != 0) {
    ShowProgress(TextsOf(gActiveFeatureSet).saving);
    featureCode = SaveFeatureSettings(&gFeatureSettings);
    CloseProgress();
  }
  // Each failed save is reported with its own code, also when the XC
  // settings failed before (their report has been answered already).
  if (featureCode != 0 && ReportUpdateFailure(featureCode) != 0) return false;
  return true;
}

}  // namespace

void RunSetup(const ParameterFrame& frame) {
  gSetup = SetupState{};
  gSetup.frame = &frame;

  // The banner carries the coprocessor's firmware version unless it is in a
  // state where it answers nothing but the basics.
  FirmwareVersion firmware{};
  const bool restrictedAtEntry = FirmwareStatusRestricted(ReadFirmwareStatus(gCorvexDevice));
  const bool haveVersion = !restrictedAtEntry && GetFirmwareVersion(&firmware);
  BuildSetupBanner(haveVersion ? &firmware : nullptr);
  InitScreenPanels();

  LoadXcSettings(&gXcSettings);  // a failure leaves the XC state 0: the reduced menu
  if (gXcSettings.xcState == 1) {
    gSetup.wirelessPresent = ProbeWirelessLan() == 0;
    uint32_t word = 0;
    if (ReadFeatureRuleWord(&word) == 0) gSetup.featureRuleWord = word;
  }

  uint16_t pending;
  while (PollKey(&pending) != 0) {
  }
  gXcSettings.leaveNow = 0;
  gConsole.scrollEnabled &= ~1u;
  gMainMenu.selected = -1;
  gActiveFeatureSet = FeatureSetFromRuleWord(gSetup.featureRuleWord);
  gSetup.capabilityWord = gXcSettings.capabilities;

  for (;;) {
    UpdateMainMenu();
    ShowMenuScreen(kMainMenuTitle, &gMainMenu, kMenuKeyHelp, nullptr);

    uint32_t key = 0;
    bool runMenu = true;
    if (!gSetup.loggedIn && gSetup.xcEnabled && !PasswordNotAsked()) {
      switch (RunLoginStep()) {
        case LoginOutcome::LoggedIn:  // show the main menu again, now without the prompt
        case LoginOutcome::NotLoggedIn:
          continue;
        case LoginOutcome::Esc:
          key = KEY_ESC;
          runMenu = false;
          break;
        case LoginOutcome::LeaveNow:
          runMenu = false;
          break;
      }
    } else if (!gSetup.loggedIn) {
      RunLoginStep();  // no prompt: the default-password verification when asked for
    }

    if (runMenu) {
      key = RunMenu(&gMainMenu);
      if (key == KEY_ENTER) {
        switch (gMainMenu.selected) {
          case ITEM_GENERAL:
            RunGeneralSettings();
            break;
          case ITEM_FEATURE_SET:
            RunFeatureSetBranch();
            break;
          case ITEM_OEM_DEBUG:
            RunOemDebugMenu();
            break;
          case ITEM_SUMMARY:
            ShowSystemSummary();
            break;
          default:
            key = KEY_ESC;  // "Exit"
            break;
        }
      }
    }

    if (!LeaveSetupRequested()) {
      if (key != KEY_ESC) continue;
      if (MessageBox(nullptr, kConfirmExitStyle) == 0) continue;
    }
    if (SaveAndLeave()) break;
    // Back to the main menu to change the setting whose save failed; a
    // pending leave would only repeat the save at once.
    gXcSettings.leaveNow = 0;
  }
  // The password the coprocessor accepted was kept for a change made in this
  // setup; nothing needs it once the setup is left.
  ForgetTypedPassword();
  ForgetKeptPasswords();
  SetTextMode();
}

}  // namespace kelvar
