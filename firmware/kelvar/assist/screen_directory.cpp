// The service's provider directory: screen 3 lists it a page of eight at a
// time for the user to pick a new provider; screen 5 stands in for it when
// the directory cannot be browsed and gives Tarel's own referral line.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/assist/wizard_texts.h"
#include "kelvar/hostif/assist_commands.h"
#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/console.h"

namespace kelvar {

namespace {

constexpr uint32_t kListKindDirectory = 4;
constexpr uint32_t kSelectDirectoryProvider = 4;

// GetServiceProviderList for the page from `first` into gWizard.directory.
bool RequestPage(uint32_t first, uint32_t* status) {
  Checkpoint(0x5015);
  *status = 0;
  gWizard.directoryCount = 0;
  return GetServiceProviderList(kListKindDirectory, first, kDirectoryPage, &gWizard.directoryCount,
                                gWizard.directory, status);
}

// The footer line of F1, shown when the user has providers of their own.
void ShowOwnProvidersLine() {
  if (!HasProviders()) return;
  At(23, 3);
  Print("%s #C09%s #C0f%s,", "Press ", "F1", "for a list of your providers");
}

// F1: the user's own providers, when there are any. kGoOn with the screen
// set, kFail, or -1 to stay on the screen.
int OwnProvidersKey() {
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  if (!HasProviders()) return -1;
  gWizard.screen = kScreenConnectToProvider;
  return kGoOn;
}

int Options(uint32_t from) {
  gWizard.returnScreen = from;
  gWizard.screen = kScreenOptions;
  return kGoOn;
}

}  // namespace

int SelectNewProviderScreen() {
  gWizard.directoryFirst = 0;
  for (;;) {
    BeginScreen(0x5005, 0x41);
    Print("#C0f%s\n%s\n%s\n\n", "   Please select a new service provider by pressing",
          "   the number next to their name. You will be provided with their",
          "   phone number on the next screen.");
    Print("Getting a list of available providers...");
    uint32_t status;
    if (!RequestPage(gWizard.directoryFirst, &status)) {
      if (!BackToConnectionCheck(status)) return kFail;
      gWizard.screen = kScreenConnectionCheck;
      return kGoOn;
    }
    ClearRows(7, 7);
    const uint32_t count = gWizard.directoryCount;
    for (uint32_t i = 0; i < count; ++i) {
      ShownText name;
      CopyShown(&name, gWizard.directory[i].name);
      const uint8_t row = static_cast<uint8_t>(7 + 2 * (i / 2));
      // Each name stays in its half: a long one would run into the next
      // column's entry.
      if (i % 2 == 0) {
        At(row, 0);
        Print("#C09   %d)#C0f ", i + 1);
        PutReceived(name, kLeftHalfEnd);
      } else {
        At(row, 40);
        Print("#C09%d) #C0f", i + 1);
        PutReceived(name, kRowEnd);
      }
    }
    const bool fullPage = count == kDirectoryPage;
    if (fullPage) {
      At(15, 3);
      Print("#C090) #C0fother available providers...");
    }
    ShowOwnProvidersLine();
    At(24, 3);
    Print("%s #C09%s #C0f%s", "Press ", "F2", kDirectoryF2Text);

    for (bool nextPage = false; !nextPage;) {
      const uint16_t key = ReadWizardKey(15, fullPage ? 38 : 3);
      if (IsDigitKey(key) && DigitOf(key) == 0) {
        if (!fullPage) continue;
        gWizard.directoryFirst += kDirectoryPage;
        nextPage = true;
      } else if (IsDigitKey(key) && DigitOf(key) <= count) {
        const ProviderRecord& chosen = gWizard.directory[DigitOf(key) - 1];
        Checkpoint(0x5016);
        if (!SelectServiceProvider(kSelectDirectoryProvider, chosen.id, &status)) {
          if (!BackToConnectionCheck(status)) return kFail;
          gWizard.screen = kScreenConnectionCheck;
          return kGoOn;
        }
        FillSlot(chosen.name, chosen.phone, chosen.id);
        gWizard.returnScreen = kScreenSelectNewProvider;
        gWizard.providerOrigin = kScreenSelectNewProvider;
        gWizard.screen = kScreenAboutToConnect;
        return kGoOn;
      } else if (key == KEY_F1) {
        const int result = OwnProvidersKey();
        if (result >= 0) return result;
      } else if (key == KEY_F2) {
        gWizard.screen = kScreenPasscode;
        return kGoOn;
      } else if (key == KEY_F3) {
        return Options(kScreenSelectNewProvider);
      } else if (key == KEY_F4) {
        return kLeave;
      }
    }
  }
}

int FindThroughTarelScreen() {
  BeginScreen(0x5006, 0x82);
  Print("#C0f%s\n%s\n%s\n\n",
        "   Please contact an Tarel representative to find a service provider",
        "   in your area. Finding a service provider through Tarel is free of",
        "   charge, phone fees may apply.");
  Print("Getting a list of available providers...");
  uint32_t status;
  if (!RequestPage(0, &status)) {
    if (!BackToConnectionCheck(status)) return kFail;
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
  ClearRows(7, 7);
  if (gWizard.directoryCount > 0) {
    ShownText name, phone;
    CopyShown(&name, gWizard.directory[0].name);
    CopyShown(&phone, gWizard.directory[0].phone);
    At(7, 0);
    Print("#C0f   ");
    PutReceived(name, kRowEnd);
    At(8, 0);
    Print("#C0f   ");
    PutReceived(phone, kRowEnd);
  }
  ShowOwnProvidersLine();
  At(24, 56);
  Print("#C09F3#C0f Options #C09   F4#C0f Exit");
  for (;;) {
    const uint16_t key = ReadWizardKey(5, 32);
    if (key == KEY_F1) {
      // The footer offers the user's own providers: F1 leads to them as on
      // the directory screen.
      const int result = OwnProvidersKey();
      if (result >= 0) return result;
    } else if (key == KEY_F2) {
      gWizard.screen = kScreenPasscode;
      return kGoOn;
    } else if (key == KEY_F3) {
      return Options(kScreenFindThroughTarel);
    } else if (key == KEY_F4) {
      return kLeave;
    }
  }
}

}  // namespace kelvar
