// Screen 0, the connection check: is the assistance service reachable from
// here? When it is not, the user is told what to check and whom to call.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/assist/wizard_texts.h"
#include "kelvar/hostif/assist_commands.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"

namespace kelvar {

namespace {

// Attempts while the coprocessor answers "not ready yet" (500 ms apart).
constexpr uint32_t kNotReadyRepeats = 80;

bool CheckNetwork(uint32_t* status) {
  Checkpoint(0x5011);
  *status = 0;
  return CheckAssistanceNetwork(status);
}

// The user's providers to call: three in the left half, the rest in the right.
void ShowProvidersToCall() {
  for (uint32_t i = 0; i < gWizard.providerCount; ++i) {
    const AssistanceLongEntry& p = OwnProvider(i);
    ShownText name, phone;
    CopyShown(&name, p.text2);
    CopyShown(&phone, p.text3);
    const uint8_t row = static_cast<uint8_t>(12 + 3 * (i % 3));
    if (i < 3) {
      At(row, 0);
      Print("#C0f   %d. ", i + 1);
      PutReceived(name, kLeftHalfEnd);
      At(static_cast<uint8_t>(row + 1), 6);
      PutReceived(phone, kLeftHalfEnd);
    } else {
      At(row, 40);
      Print("#C0f%d. ", i + 1);
      PutReceived(name, kRowEnd);
      At(static_cast<uint8_t>(row + 1), 43);
      PutReceived(phone, kRowEnd);
    }
  }
}

// The connection problem page. kGoOn or kFail.
int ShowConnectionProblem() {
  At(24, 3);
  Print("#C0f%s #C09%s#C0f %s", "Press ", "Enter", "to try connecting again");
  ClearRows(2, 2);
  static constexpr const char* kCannotConnect[] = {
      "   Tarel(R) Sorvani Wizard cannot connect to the internet.",
      "",
      "   Make sure that the network cables to your computer and network",
      "   cables to your modem or router are connected properly. If you are",
      "   using a wireless connection, please make sure that your wireless",
      "   adapter is turned on.",
  };
  // One line a call: the console formats at most 256 characters at a time.
  At(3, 0);
  Print("#C0f");
  for (const char* line : kCannotConnect)
    Print("%s\n", line);
  // Here 2 or 0x81D count as done: this is the screen they lead to.
  if (ProviderDataRefresh() == kFail) return kFail;
  gWizard.screen = kScreenConnectionCheck;
  At(10, 0);
  if (!HasProviders()) {
    Print("#C0f%s\n", "   You can also call the manufacturer of your computer or your computer");
    Print("%s\n", "   store for assistance. If you have Internet access on another machine,");
    Print("%s\n%s", kSupportLine, "   option to get help.");
  } else {
    Print("#C0f%s", "   You can also call one of your providers for assistance.");
    ShowProvidersToCall();
  }
  return kGoOn;
}

int HandleKey(uint16_t key) {
  if (IsEnter(key)) {
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
  if (key == KEY_F3) {
    gWizard.screen = kScreenOptions;
    return kGoOn;
  }
  return key == KEY_F4 ? kLeave : -1;
}

}  // namespace

int ConnectionCheckScreen() {
  BeginScreen(0x5001, 0x01);
  if (ConnectionRefresh() != kGoOn) return kFail;
  if (RefreshFoundProvider(kScreenConnectionCheck)) return kGoOn;

  uint32_t status;
  if (CheckNetwork(&status)) {
    gWizard.screen = kScreenWelcome;
    return kGoOn;
  }
  At(22, 3);
  Print("%s #C09%s #C0f%s", "   Choose option", "F3",
        "if your organization/network uses a proxy server");
  At(1, 3);
  Print("#C09%s", "Connection Problem");
  if (status == kStatusInternalError) return kFail;
  if (status != kStatusNotReady && status != kStatusNetworkDown) return kFail;

  if (status == kStatusNotReady) {
    At(2, 0);
    Print("#C0f\t Network Connection Not Ready. Please Wait...");
    for (uint32_t repeat = 0; repeat < kNotReadyRepeats; ++repeat) {
      // A key ends the waiting and counts as the answer to this screen.
      uint16_t key;
      if (PollKey(&key) != 0) {
        const int result = HandleKey(key);
        if (result >= 0) return result;
        break;
      }
      DelayMs(kPollMs);
      if (CheckNetwork(&status)) {
        gWizard.screen = kScreenWelcome;
        return kGoOn;
      }
      if (status == kStatusInternalError) return kFail;
      if (status != kStatusNotReady) break;
    }
  }
  if (ShowConnectionProblem() != kGoOn) return kFail;
  for (;;) {
    const int result = HandleKey(ReadWizardKey(24, 39));
    if (result >= 0) return result;
  }
}

}  // namespace kelvar
