// The wizard's entry: the checks before the first screen (link, hardware
// assistance button, network detection, a session already open), the screen
// loop, and the two ends.
#include "kelvar/assist/assistance_wizard.h"

#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/assist/wizard_state.h"
#include "kelvar/hostif/config_provisioning.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

using ScreenFunction = int (*)();

constexpr ScreenFunction kScreens[kScreenErrorEnd] = {
    ConnectionCheckScreen,
    WelcomeScreen,
    TermsScreen,
    SelectNewProviderScreen,
    PasscodeScreen,
    FindThroughTarelScreen,
    ConnectToProviderScreen,
    OptionsScreen,
    AboutToConnectScreen,
    ConnectedToProviderScreen,
    RemoveConfigurationScreen,
    TechnologyProvidersScreen,
    ConnectedToServiceScreen,
    ProxySettingsScreen,
};

// Texts printed by the entry steps; each stays kMessageMs on screen.
void Fail(const char* text) {
  ShowMessage(text);
}

int NormalEnd() {
  ClearScreen();
  return CloseHostIfLink() ? 1 : 0;
}

int ErrorEnd() {
  ClearScreen();
  Print("#C0c%s\n",
        "Tarel(R) Remote Assistance Wizard has encountered an error. Please try again.");
  DelayMs(kMessageMs);
  ClearScreen();
  CloseHostIfLink();
  return 0;
}

// The hardware assistance button: cleared before anything is shown. kGoOn
// or kFail.
int CheckHardwareButton() {
  uint32_t pressed = 0;
  uint32_t status = 0;
  Checkpoint(0x500E);
  if (!GetHardwareButton(&pressed, &status)) {
    if (status == kStatusNoHardwareButton) return kGoOn;  // the board has none
    if (status == kStatusInternalError) Fail("#C0cGet HW Button - Internal Error has occured");
    return kFail;
  }
  if (pressed == 0) return kGoOn;
  Checkpoint(0x500F);
  if (!ClearHardwareButton(&status)) {
    Fail("#C0cClear HW Button - Internal Error has occured");
    return kFail;
  }
  return kGoOn;
}

// Waits while the network is being detected, then while a session is being
// made (each at most kConnectingPolls queries, 500 ms apart), and picks the
// first screen. kGoOn or kFail.
int FindFirstScreen() {
  RemoteConnectionStatus connection;
  uint32_t status;
  auto query = [&]() {
    if (QueryConnection(&connection, &status)) return true;
    if (PrintStatusRefusal(status)) DelayMs(kMessageMs);
    return false;
  };
  if (!query()) return kFail;
  for (uint32_t poll = 0; connection.location == kLocationDetecting && poll < kConnectingPolls;
       ++poll) {
    At(0, 0);
    Print("#C0eChecking Network Connection...");
    DelayMs(kPollMs);
    if (!query()) return kFail;
  }
  for (uint32_t poll = 0; connection.state == kStateConnecting && poll < kConnectingPolls; ++poll) {
    At(0, 0);
    Print("#C0eChecking Network Connection...");
    DelayMs(kPollMs);
    if (!query()) return kFail;
  }
  gWizard.screen = kScreenConnectionCheck;
  if (connection.state != kStateConnected) return kGoOn;

  // A session is open already: show it.
  if (QueryCurrentProvider(&status) || BackToConnectionCheck(status)) {
    // On 2 / 0x81D the record stays cleared: the service screen is shown.
    FillSlotTexts(gWizard.reply.name, gWizard.reply.phone);
    gWizard.screen =
        gWizard.slot.name.text[0] != 0 ? kScreenConnectedToProvider : kScreenConnectedToService;
    return kGoOn;
  }
  if (status == kStatusNoCurrentProvider) {
    gWizard.screen = kScreenConnectedToService;
    return kGoOn;
  }
  if (status == kStatusInternalError)
    Fail("#C0cInternal Error occured when getting Current Service Provider info");
  return kFail;
}

}  // namespace

void BeginScreen(unsigned checkpoint, unsigned headerBits) {
  ClearScreen();
  if (checkpoint != 0) Checkpoint(static_cast<uint16_t>(checkpoint));
  DrawHeader(static_cast<uint8_t>(headerBits));
}

int RunAssistanceWizard() {
  OpenConsole();  // the boot flow has it open; a directed start may not
  FillBytes(&gWizard, 0, sizeof gWizard);
  ClearScreen();
  DropKeys();
  At(0, 0);

  if (!OpenHostIfLink()) {
    Fail("#C0cFirmware Connection Failure");
    return ErrorEnd();
  }
  if (CheckHardwareButton() != kGoOn) return ErrorEnd();
  if (FindFirstScreen() != kGoOn) return ErrorEnd();

  DropKeys();
  for (;;) {
    if (gWizard.screen >= kScreenErrorEnd) return ErrorEnd();
    DropKeys();
    const int result = kScreens[gWizard.screen]();
    if (result == kLeave) return NormalEnd();
    if (result != kGoOn) return ErrorEnd();
  }
}

}  // namespace kelvar
