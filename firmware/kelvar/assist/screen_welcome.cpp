// Screen 1, the welcome, and screen 2, the terms and conditions the user
// accepts on the welcome screen.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/assist/wizard_texts.h"
#include "kelvar/platform/console.h"

namespace kelvar {

int WelcomeScreen() {
  BeginScreen(0x5002, 0);
  At(1, 3);
  Print("#C09%s", "Welcome to the Tarel(R) Sorvani Technology");
  if (ConnectionRefresh() != kGoOn) return kFail;
  // When RefreshFoundProvider reports true, the next screen is already chosen, and the welcome
  // screen returns without drawing its text.
  if (RefreshFoundProvider(kScreenWelcome)) return kGoOn;

  // One line a call: the console formats at most 256 characters at a time.
  static constexpr const char* kLines[] = {
      "   This wizard allows service provider to use a protected network connection",
      "   to your computer to provide technical assistance. You can disconnect them",
      "   from your computer at any time on these screens by pressing the F4 key on",
      "   your keyboard.",
      "",
      "",
      "",
      "",
      "   Note that your service providers may modify your system for the purposes of",
      "   troubleshooting, repair and optimization.",
  };
  At(3, 0);
  Print("#C0f");
  for (const char* line : kLines)
    Print("%s\n", line);
  At(21, 3);
  // The three key labels sit at columns 3, 27 and 52 on row 23. Each second line on row 24 is
  // indented three columns further, at 6 and 30.
  Print("#C0f%s #C09%s, %s#C0f or #C09%s#C0f %s", "Press ", "F2", "F3", "F4",
        "on top row of your keyboard");
  At(23, 3);
  Print("#C09%s#C0f %s", "F2", "Read terms");
  At(24, 6);
  Print("#C0f%s", "and conditions");
  At(23, 27);
  Print("#C09%s#C0f %s", "F3", "Accept terms and");
  At(24, 30);
  Print("#C0f%s", "continue");
  At(23, 52);
  Print("#C09%s#C0f %s", "F4", "Decline terms and exit");

  for (;;) {
    const uint16_t key = ReadWizardKey(21, 51);
    if (key == KEY_F2) {
      gWizard.screen = kScreenTerms;
      return kGoOn;
    }
    if (key == KEY_F4) return kLeave;
    // Only F3 moves on; Esc, Enter and digits are read and ignored.
    if (key != KEY_F3) continue;
    // The key labels on rows 20 to 24 are replaced by the preparing line while the provider data
    // is refreshed.
    ClearRows(20, 24);
    At(24, 3);
    Print("#C0f%s", kPreparingLine);
    if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
    // The next screen is chosen in order: the technology providers when immediate assistance is
    // offered, else the user's provider list if there is one, else the passcode screen.
    gWizard.screen = gWizard.immediateOffered ? kScreenTechnologyProviders
                     : HasProviders()         ? kScreenConnectToProvider
                                              : kScreenPasscode;
    return kGoOn;
  }
}

int TermsScreen() {
  BeginScreen(0x5003, 0);
  At(1, 3);
  Print("#C09%s\n\n#C0f%s\n%s\n\n", "Terms and conditions",
        "   IMPORTANT: If you do not wish to agree to the terms and conditions please do",
        "   not proceed.");
  for (const char* line : kTermsParagraphs)
    Print("%s\n", line);
  Print("%s %s\n", "   terms and conditions governing the service at", kTermsAddress);
  Print("%s %s\n", "   and", kPrivacyAddress);
  Print("%s", "   Tarel reserves the right to change these terms and conditions.");
  At(22, 3);
  // Tabs space the three key labels across row 22.
  Print("#C09%s#C0f %s\t\t\t", "Esc", "Back");
  Print("#C09%s#C0f %s\t\t", "F2", "Next page");
  // F4 leaves the wizard and Esc returns to the welcome screen; any other named key is read again.
  Print("#C09%s#C0f %s", "F4", "Exit");
  for (;;) {
    // F2 has no second page to turn to: the terms fit on this one.
    const uint16_t key = ReadWizardKey(22, 65);
    if (key == KEY_ESC) {
      gWizard.screen = kScreenWelcome;
      return kGoOn;
    }
    if (key == KEY_F4) return kLeave;
  }
}

}  // namespace kelvar
