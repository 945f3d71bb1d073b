// The two screens that take a passcode: screen 4, where a provider's
// one-time passcode names the provider, and screen 8, where the user, about
// to connect to a provider already chosen, types the passcode that provider
// gave on the phone.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_fields.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/hostif/assist_commands.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

constexpr uint8_t kPasscodeRow = 8;        // screen 4
constexpr uint8_t kAboutPasscodeRow = 12;  // screen 8

int Options(uint32_t from) {
  gWizard.returnScreen = from;
  gWizard.screen = kScreenOptions;
  return kGoOn;
}

// After a session start with a passcode: waits, a bounded time, for the
// coprocessor to report the session connected. True once it is.
bool WaitUntilConnected() {
  for (uint32_t poll = 0; poll < kConnectingPolls; ++poll) {
    RemoteConnectionStatus connection;
    uint32_t status;
    if (!QueryConnection(&connection, &status)) return false;
    if (connection.state == kStateConnected) return true;
    DelayMs(kPollMs);
  }
  return false;  // the session never came up: treated as not connected
}

// Enter on screen 4: the passcode names its provider, and the session is
// started with it. The screen to run next is set.
int StartWithPasscode() {
  At(kPasscodeRow + 1, 15);
  Print("#C0f%s", "Checking...");
  uint32_t value = 0;
  uint32_t status = 0;
  FillBytes(&gWizard.reply, 0, sizeof gWizard.reply);
  Checkpoint(0x5013);
  if (!GetProviderForPasscode(&gWizard.passcode, &value, &gWizard.reply, &status)) {
    ForgetPasscode();
    if (status == kStatusInvalidPasscode) {
      ShowInvalidPasscode(kPasscodeRow);
      return kGoOn;
    }
    if (!BackToConnectionCheck(status)) return kFail;
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
  Print("#C0e%s", "Connecting...");
  if (!StartSession(kSessionWithPasscode, gWizard.reply.id, &status)) {
    if (status == kStatusInvalidPasscode || status == kStatusPasscodeRefused) {
      ShowInvalidPasscode(kPasscodeRow);
      return kGoOn;
    }
    if (!BackToConnectionCheck(status)) return kFail;
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
  if (!WaitUntilConnected()) {
    ShowNotConnected();
    return kGoOn;  // screen 4 again
  }
  FillSlot(gWizard.reply.name, gWizard.reply.phone, gWizard.reply.id);
  gWizard.returnScreen = kScreenPasscode;
  gWizard.screen = kScreenConnectedToProvider;
  return kGoOn;
}

void ShowPasscodeTemplate(uint8_t row) {
  At(row, 0);
  Print("#C0f%s", kPasscodeTemplate);
}

}  // namespace

int PasscodeScreen() {
  BeginScreen(0x5004, 0x21);
  ForgetPasscode();
  if (ConnectionRefresh() != kGoOn) return kFail;
  if (RefreshFoundProvider(kScreenPasscode)) return kGoOn;

  At(3, 0);
  Print("#C0f%s\n%s#C09%s#C0f\n\n\n\n%s\n\n",
        "   Please type the passcode provided by your service provider.",
        "   If you do not have a passcode, please press ", "F2", kPasscodeTemplate);
  Print("%s\n%s #C09%s. ", "   To allow the service provider to connect to your computer,",
        "   please press", "Enter");
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  if (!HasProviders()) {
    At(24, 3);
    Print("%s #C09%s #C0f%s", "Press ", "F2", "to choose a new service provider");
  } else {
    At(23, 3);
    Print("%s #C09%s #C0f%s,", "Press ", "F1", "for a list of your providers");
    At(24, 3);
    Print("#C09%s #C0f%s", "F2", "to choose a new service provider");
  }
  gWizard.selectedProvider = 0;

  for (;;) {
    const uint16_t key = PasscodeField(kPasscodeRow, kPasscodeColumn);
    if (key == kFieldEmpty) {
      ClearRows(9, 21);
      At(10, 0);
      Print("#C0f%s", "   Please type your passcode, then press #C09ENTER#C0f to continue.");
      continue;
    }
    if (key == KEY_ENTER) return StartWithPasscode();
    if (key == KEY_F1 && HasProviders()) {
      gWizard.screen = kScreenConnectToProvider;
      return kGoOn;
    }
    if (key == KEY_F2) {
      gWizard.screen =
          gWizard.directoryAvailable ? kScreenSelectNewProvider : kScreenFindThroughTarel;
      return kGoOn;
    }
    if (key == KEY_F3) return Options(kScreenPasscode);
    if (key == KEY_F4) return kLeave;
    // Esc, and F1 without providers: the field is taken again (its
    // characters stay).
  }
}

int AboutToConnectScreen() {
  BeginScreen(0x500A, 0x11);
  Print("#C0f%s ", "   You are about to connect to");
  PutReceived(gWizard.slot.name, kRowEnd);
  Print("\n   ");
  PutReceived(gWizard.slot.phone, kRowEnd);
  Print("\n\n");
  Print("%s\n%s\n%s\n", "   If you have not already done so, please call",
        "   this service provider at the number above.",
        "   Mention that you are requesting help using");
  Print("%s\n", "   Tarel Sorvani Wizard.");
  At(24, 3);
  Print("%s #C09%s#C0f %s", "Press ", "Esc", "to choose a different service provider");
  ForgetPasscode();
  ShowPasscodeTemplate(kAboutPasscodeRow);

  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  for (;;) {
    const uint16_t key = PasscodeField(kAboutPasscodeRow, kPasscodeColumn);
    if (key == kFieldEmpty) {
      ClearRows(13, 21);
      At(14, 3);
      Print("#C0f%s", "Please type your passcode, then press #C09ENTER#C0f to continue.");
      continue;
    }
    if (key == KEY_ESC) {
      // Back to the list the provider was chosen from, also after a visit
      // to Options (which takes the return screen over).
      const uint32_t from = gWizard.providerOrigin;
      if (from == kScreenSelectNewProvider || from == kScreenConnectToProvider ||
          from == kScreenTechnologyProviders)
        gWizard.screen = from;
      else if (HasProviders())
        gWizard.screen = kScreenConnectToProvider;
      else
        gWizard.screen =
            gWizard.directoryAvailable ? kScreenSelectNewProvider : kScreenFindThroughTarel;
      return kGoOn;
    }
    if (key == KEY_F3) return Options(kScreenAboutToConnect);
    if (key == KEY_F4) return kLeave;
    if (key != KEY_ENTER) continue;

    At(13, 3);
    Print("#C0f%s", "Connecting...");
    uint32_t status;
    if (StartSession(kSessionWithPasscode, gWizard.slot.id, &status))
      return AfterSessionStart(kScreenAboutToConnect);
    if (status == kStatusInvalidPasscode || status == kStatusPasscodeRefused) {
      ShowInvalidPasscode(kAboutPasscodeRow);
      return kGoOn;  // screen 8 again
    }
    if (status == kStatusServiceTypeMismatch) {
      At(15, 3);
      ShowMessage("#C9cService Type doesn't match MSP ID.");
      return kGoOn;
    }
    if (!BackToConnectionCheck(status)) return kFail;
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
}

}  // namespace kelvar
