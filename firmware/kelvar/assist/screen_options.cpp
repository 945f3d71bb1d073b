// Screen 7, the options (legal terms, removal of the configuration, proxy
// server, and with Ctrl+E the service environment), and the two screens it
// leads to: 10, remove the configuration, and 13, the proxy server.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_fields.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/assist/wizard_texts.h"
#include "kelvar/hostif/assist_commands.h"
#include "kelvar/hostif/config_network.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"
#include "kelvar/state/boot_state.h"

namespace kelvar {

namespace {

// How long the coprocessor is given after its configuration was removed
// and the link made again, before the boot resets it.
constexpr uint32_t kAfterRemovalMs = 5000;

// True only for the eight screens that Esc on Options may go back to; any other return screen,
// such as the terms screen, sends Esc to the welcome screen instead.
bool BackFromOptions(uint32_t screen) {
  switch (screen) {
    case kScreenSelectNewProvider:
    case kScreenPasscode:
    case kScreenFindThroughTarel:
    case kScreenConnectToProvider:
    case kScreenAboutToConnect:
    case kScreenConnectedToProvider:
    case kScreenTechnologyProviders:
    case kScreenConnectedToService:
      return true;
    default:
      return false;
  }
}

// The environment choice (Ctrl+E). kGoOn with the screen set, kLeave or kFail.
int ChooseEnvironment() {
  uint32_t current = 0;
  FixedText name;
  Checkpoint(0x5018);
  // If the current environment or its name cannot be read, the choice ends with kFail before
  // anything is drawn.
  if (!GetCurrentEnvironment(&current)) return kFail;
  Checkpoint(0x501A);
  if (!GetEnvironmentName(current, &name)) return kFail;
  // The environment list starts at row 8, below the three Options items printed from row 5.
  At(8, 0);
  Print("   The current Environment is: %s\n   Please choose the Environment below to change:\n",
        name.text);
  uint32_t ids[kEnvironmentSlots];
  uint32_t count = 0;
  Checkpoint(0x501B);
  if (!GetEnvironmentList(&count, ids)) return kFail;
  for (uint32_t i = 0; i < count; ++i) {
    Checkpoint(0x501A);
    if (!GetEnvironmentName(ids[i], &name)) return kFail;
    Print("   %d.   %s\n", i + 1, name.text);
  }
  for (;;) {
    const uint16_t key = ReadWizardKey(9, 50);
    // Only a digit from 1 to count picks an entry. For example, with count 3 the keys 1, 2 and 3
    // pick ids[0], ids[1] and ids[2], while 0 and 4 to 9 are ignored and the key is read again.
    if (IsDigitKey(key) && DigitOf(key) >= 1 && DigitOf(key) <= count) {
      // Moving to another environment ends the session of this one.
      if (!Disconnect()) return kFail;
      Checkpoint(0x5019);
      // The session is disconnected before the change is asked for, so a failed disconnect leaves
      // the environment unchanged.
      if (!SetEnvironment(ids[DigitOf(key) - 1])) return kFail;
      // A change and Esc both lead back to Options, which is drawn again with the new environment
      // in effect.
      gWizard.screen = kScreenOptions;
      return kGoOn;
    }
    if (IsEsc(key)) {
      gWizard.screen = kScreenOptions;
      return kGoOn;
    }
    if (key == KEY_F4) return kLeave;
  }
}

}  // namespace

int OptionsScreen() {
  BeginScreen(0x5009, 0);
  At(1, 3);
  Print("#C09%s\n\n", "Options");
  Print("#C0f%s\n\n", "   Choose an option by pressing its number.");
  // A non-negative result from StopAfter ends the screen with that value before the menu items are
  // drawn.
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  At(5, 0);
  Print("#C09   1.#C0f%s\n", "   View legal terms");
  // Item 2 is drawn only for a registered wizard, and its key is guarded the same way below, so
  // pressing 2 when unregistered does nothing.
  if (gWizard.registered) Print("#C09   2.#C0f%s\n", "   Remove configuration settings");
  Print("#C09   3.#C0f%s\n", "   Proxy server settings");
  At(24, 3);
  Print("%s #C09%s#C0f %s", "Press ", "Esc", "Back");

  for (;;) {
    const uint16_t key = ReadWizardKey(3, 43);
    // A key that is not a digit becomes 0, which matches no item, so it falls through to the Esc
    // and Ctrl+E checks.
    const uint32_t digit = IsDigitKey(key) ? DigitOf(key) : 0;
    if (digit == 1) {
      gWizard.screen = kScreenTerms;
      return kGoOn;
    }
    if (digit == 2 && gWizard.registered) {
      gWizard.screen = kScreenRemoveConfiguration;
      return kGoOn;
    }
    if (digit == 3) {
      gWizard.screen = kScreenProxySettings;
      return kGoOn;
    }
    if (IsEsc(key)) {
      // Esc returns to the screen that opened Options when BackFromOptions accepts it. For
      // example, coming from the passcode screen leads back there; anything else leads to the
      // welcome screen.
      gWizard.screen =
          BackFromOptions(gWizard.returnScreen) ? gWizard.returnScreen : kScreenWelcome;
      return kGoOn;
    }
    // Ctrl+E is not shown in the menu; whatever ChooseEnvironment returns is returned unchanged.
    if (key == KEY_CTRL_E) return ChooseEnvironment();
  }
}

int RemoveConfigurationScreen() {
  BeginScreen(0x500C, 0);
  At(1, 3);
  Print("#C09%s", "Remove configuration settings");
  At(9, 0);
  Print("#C0c%s\n\n#C0f%s\n",
        "   Important:", "   By selecting this option you will remove all the Sorvani Technology");
  Print("%s\n%s\n%s\n%s\n\n\n", "   configuration settings.",
        "   Doing this will not delete any data from your hard drive.",
        "   You will be able to return to these screens any time you need",
        "   Remote Assistance.");
  Print("   Press #C09Y #C0fto continue, #C09N #C0fto cancel.");
  At(24, 3);
  Print("#C09%s#C0f %s", "Esc", "Back");

  for (;;) {
    const uint16_t key = ReadWizardKey(18, 36);
    // Esc and N both cancel to Options. Any key other than Y is read again without effect.
    if (IsEsc(key) || IsNo(key)) {
      gWizard.screen = kScreenOptions;
      return kGoOn;
    }
    if (!IsYes(key)) continue;
    At(21, 3);
    Print("#C0f%s", "Disconnecting the Session... Please wait.");
    // The session is ended before the removal. If disconnecting fails, the wizard stops with kFail
    // and nothing has been removed.
    if (!Disconnect()) return kFail;
    // The previous status line on row 21 is wiped before the next one is written at the same
    // place.
    ClearRows(21, 21);
    At(21, 3);
    Print("#C0f%s", "Removing the SVNT registration data... Please wait.");
    uint32_t status = 0;
    Checkpoint(0x501C);
    if (!RemoveAssistanceConfiguration(&status)) {
      // A refused removal goes to the connection check only when its status calls for it;
      // otherwise the wizard fails.
      if (!BackToConnectionCheck(status)) return kFail;
      gWizard.screen = kScreenConnectionCheck;
      return kGoOn;
    }
    // The coprocessor drops its link when its configuration goes.
    if (!ReconnectHostIf(true)) return kFail;
    ClearRows(21, 21);
    // After the pause the reset is only requested through gBoot, and kLeave ends the wizard so the
    // boot can carry it out.
    DelayMs(kAfterRemovalMs);
    gBoot.xcResetRequested = true;
    return kLeave;
  }
}

int ProxySettingsScreen() {
  BeginScreen(0, 0x01);
  At(1, 3);
  Print("#C09%s\n\n\n#C0f%s\n\n", "Proxy Server Settings", "   Add proxy server");
  Print("#C0f%s\n\n%s\n\n%s\n\n", "   Proxy server",
        "   ____________________________________________________________", "");
  Print("#C0f%s\n%s#C09%s\n\n", "   Enter proxy server address URL (including port)",
        "   Example:", kProxyExample);
  Print("#C0f%s #C09%s#C0f%s\n", "   When you are ready, press,", "Enter",
        "   to try to connect using the proxy server");
  Print("#C0f%s\n\n\n%s", "   settings that you entered above.",
        "   If a port number is not specified, FW will use port 8080 as default.");

  // The proxy buffer is zeroed each time the screen opens, so no address typed earlier carries
  // over.
  FillBytes(&gWizard.proxy, 0, sizeof gWizard.proxy);
  // The field starts on the underscore line at row 8, column 3, with '_' as its fill.
  uint8_t row = 8, column = 3;
  char fill = '_';
  for (;;) {
    const uint16_t key = ProxyField(row, column, fill);
    if (key == kFieldEmpty) {
      ClearRows(9, 21);
      At(10, 0);
      Print("#C0f%s", "   Please enter the Proxy address, before pressing #C09ENTER#C0f");
      // After an empty Enter, rows 9 to 21 are cleared and the field moves beside the "   Proxy
      // server" label on row 6. That label is 15 characters long, so column 16 leaves one space
      // after it; the fill becomes a blank.
      row = 6;
      column = 16;
      fill = ' ';
      continue;
    }
    if (key == KEY_F3) {
      gWizard.screen = kScreenOptions;
      return kGoOn;
    }
    if (key == KEY_F4) return kLeave;
    if (key != KEY_ENTER) continue;  // Esc: the field is taken again

    uint32_t status = 0;
    // Any failure to set the proxy ends the wizard with kFail, whatever the status.
    if (!SetProxyServer(&gWizard.proxy, &status)) return kFail;
    gWizard.screen = kScreenProxySettings;
    if (ConnectionRefresh() != kGoOn) return kFail;
    // Whatever screen the refresh leaves set, only the connected-to-provider screen is kept; any
    // other result, including this screen left unchanged, goes to the welcome screen.
    if (gWizard.screen != kScreenConnectedToProvider) gWizard.screen = kScreenWelcome;
    return kGoOn;
  }
}

}  // namespace kelvar
