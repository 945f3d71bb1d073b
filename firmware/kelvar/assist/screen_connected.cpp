// The connected screens: 9, connected to a provider, and 12, connected to
// the service with no provider in the session yet. Both let the user end
// the session.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/platform/console.h"

namespace kelvar {

namespace {

// After a disconnect: Esc goes to the user's providers (or the passcode
// screen without any), F4 leaves. kGoOn, kLeave or kFail.
int AfterDisconnect(uint16_t key) {
  // `key` is the key that opened the confirmation (Esc or F4), not the Y answer. F4 therefore
  // leaves at once, without refreshing anything.
  if (key == KEY_F4) return kLeave;
  // A non-negative value from StopAfter becomes this screen's result. Only a negative one lets the
  // refreshed provider data choose the next screen.
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  gWizard.screen = HasProviders() ? kScreenConnectToProvider : kScreenPasscode;
  return kGoOn;
}

// Records the calling screen in returnScreen so the options screen can lead back to it.
int Options(uint32_t from) {
  gWizard.returnScreen = from;
  gWizard.screen = kScreenOptions;
  return kGoOn;
}

}  // namespace

int ConnectedToProviderScreen() {
  BeginScreen(0x500B, 0x01);
  At(24, 3);
  Print("%s #C09%s#C0f %s", "Press ", "Esc", "to choose a different service provider");
  // Whatever the refresh finds, the screen waits for its keys, which set
  // the next screen.
  if (ConnectionRefresh() != kGoOn) return kFail;
  At(8, 0);
  Print("#C0f\t\t\t%s ", "   You are connected to ");
  // The name is cut at kRowEnd so it cannot wrap onto the next console row.
  PutReceived(gWizard.slot.name, kRowEnd);
  Print("\n\t\t\t   ");
  PutReceived(gWizard.slot.phone, kRowEnd);
  Print("\n\n");
  Print("\t\t\t%s\n\t\t\t%s\n\t\t\t%s\n", "   If you have not already done so, please call",
        "   this service provider at the number above.",
        "   Mention that you are requesting help using");
  Print("\t\t\t%s", "   Tarel Sorvani Wizard.");

  for (;;) {
    const uint16_t key = ReadWizardKey(24, 50);
    if (key == KEY_F3) return Options(kScreenConnectedToProvider);
    // Any other key is ignored and the outer loop waits for another one.
    if (!IsEsc(key) && key != KEY_F4) continue;
    // The question is asked again until the answer is Y or N.
    for (;;) {
      At(18, 0);
      Print(
          "#C0fYou are disconnecting from your provider \n#C09   Y #C0fto continue,#C09 N "
          "#C0fto go back ");
      // Row 19, column 31 is where the prompt's second line ends. "   Y to continue, N to go back
      // " is 31 visible characters.
      const uint16_t answer = ReadAnyKey(19, 31);
      const uint8_t c = KeyChar(answer);
      // Only printable ASCII from 0x20 to 0x7E is echoed, so function and control keys leave the
      // prompt unchanged.
      if (c >= 0x20 && c < 0x7F) Print("%c", c);  // the answer is echoed
      if (IsYes(answer)) {
        At(20, 3);
        Print("#C0f%s ", "Disconnecting from...");
        // The limit is three columns short of kRowEnd to leave room for the "..." printed after
        // the name.
        PutReceived(gWizard.slot.name, kRowEnd - 3);
        Print("...");
        if (!Disconnect()) return kFail;
        return AfterDisconnect(key);
      }
      if (IsNo(answer)) {
        // Returning kGoOn with the same screen makes the wizard loop clear and redraw this screen
        // from the start.
        gWizard.screen = kScreenConnectedToProvider;
        return kGoOn;
      }
      // The question rows are cleared, including any echoed character, before the prompt is drawn
      // again.
      ClearRows(18, 20);
    }
  }
}

int ConnectedToServiceScreen() {
  BeginScreen(0x500D, 0x01);
  At(8, 0);
  Print("#C0f\t\t\t%s\n\t\t\t%s\n\n", "   You are now connected to", "   Tarel Sorvanity Service.");
  Print("#C0f\t\t\t%s\n\t\t\t%s\n\n", "   A service provider can access your machine",
        "   for troubleshooting and maintenance purposes.");
  At(24, 3);
  Print("%s #C09%s#C0f %s", "Press ", "Esc", "to choose a different service provider");

  for (;;) {
    const uint16_t key = ReadWizardKey(24, 50);
    if (key == KEY_F3) {
      gWizard.returnScreen = kScreenConnectedToService;
      gWizard.screen = kScreenOptions;
      return kGoOn;
    }
    // Enter asks again whether a provider has joined the session. The result picks the next screen
    // before anything else is drawn.
    if (IsEnter(key)) {
      ClearRows(24, 24);
      At(24, 3);
      Print("#C0f%s", "Looking for connected service providers...");
      uint32_t status;
      if (QueryCurrentProvider(&status)) {
        // The reply is taken only when it is one.
        FillSlotTexts(gWizard.reply.name, gWizard.reply.phone);
        // A non-empty provider name means a provider is in the session. An empty one keeps the
        // user on this screen.
        gWizard.screen =
            gWizard.slot.name.text[0] != 0 ? kScreenConnectedToProvider : kScreenConnectedToService;
        return kGoOn;
      }
      if (status == kStatusNoCurrentProvider) {
        gWizard.screen = kScreenConnectedToService;
        return kGoOn;
      }
      // A status that leads back to the connection check is honoured; any other refusal ends the
      // wizard through kFail.
      if (BackToConnectionCheck(status)) {
        gWizard.screen = kScreenConnectionCheck;
        return kGoOn;
      }
      return kFail;
    }
    if (!IsEsc(key) && key != KEY_F4) continue;
    for (;;) {
      At(18, 0);
      Print(
          "#C0fYou are disconnecting from your provider \n#C09Y #C0fto continue,#C09N "
          "#C0fto go back ");
      // This prompt has four fewer spaces than the one on the provider screen: "Y to continue, N
      // to go back " is 27 characters, so the answer is read at column 27 rather than 31.
      const uint16_t answer = ReadAnyKey(19, 27);
      if (IsYes(answer)) {
        At(20, 3);
        Print("#C0f%s ", "Disconnecting from...");
        PutReceived(gWizard.slot.name, kRowEnd - 3);
        Print("...");
        if (!Disconnect()) return kFail;
        // Esc or F4, whichever opened the question, decides between leaving and choosing another
        // provider.
        return AfterDisconnect(key);
      }
      if (IsNo(answer)) {
        gWizard.screen = kScreenConnectedToService;
        return kGoOn;
      }
      // Only rows 18 and 19, which hold the question, are cleared before it is drawn again.
      ClearRows(18, 19);
    }
  }
}

}  // namespace kelvar
