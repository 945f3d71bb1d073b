// The user's own providers: screen 6 lists them to connect to one, screen 11
// (the Sorvani Technology providers) connects at once to a provider that
// takes direct connections, or lists them to call.
#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_requests.h"
#include "kelvar/assist/wizard_screens.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"

namespace kelvar {

namespace {

constexpr uint8_t kListRow = 8;

int Options(uint32_t from) {
  gWizard.returnScreen = from;
  gWizard.screen = kScreenOptions;
  return kGoOn;
}

// The numbered entries of the list shown, by number - 1.
struct NumberedList {
  uint32_t provider[kMaxOwnProviders];
  uint32_t count;
};

bool Numbered(const AssistanceLongEntry& p, bool technologyList) {
  if (technologyList && (p.flags & kProviderNotOnTechList) != 0) return false;
  return (p.flags & kProviderImmediate) != 0 && p.value == kContactValid;
}

// The note of an entry listed without a number, or null when it is not listed.
const char* UnnumberedNote(const AssistanceLongEntry& p, bool technologyList) {
  if (technologyList && (p.flags & kProviderNotOnTechList) != 0) return nullptr;
  if (p.value == kContactExpired) return "#C07your contact has expired\n";
  const bool noImmediate = (p.flags & kProviderImmediate) == 0;
  if (technologyList ? noImmediate : noImmediate && (p.flags & kProviderListedWithNote) != 0)
    return "#C07does not provide immediate assistance\n";
  return nullptr;
}

// Draws the user's providers from row kListRow; numbered entries on the
// left, the others (name and note) beside them, or at the left when none
// give immediate assistance.
NumberedList DrawProviders(bool technologyList) {
  NumberedList list{};
  uint8_t numberedRow = kListRow;
  uint8_t otherRow = kListRow;
  const uint8_t otherColumn = gWizard.immediateOffered ? 40 : 3;
  for (uint32_t i = 0; i < gWizard.providerCount; ++i) {
    const AssistanceLongEntry& p = OwnProvider(i);
    ShownText name;
    CopyShown(&name, p.text2);
    if (Numbered(p, technologyList)) {
      ShownText phone;
      CopyShown(&phone, p.text3);
      list.provider[list.count++] = i;
      At(numberedRow, 0);
      Print("#C0f   %d. ", list.count);
      PutReceived(name, kLeftHalfEnd);
      At(static_cast<uint8_t>(numberedRow + 1), 6);
      PutReceived(phone, kLeftHalfEnd);
      numberedRow = static_cast<uint8_t>(numberedRow + 3);
      continue;
    }
    const char* note = UnnumberedNote(p, technologyList);
    if (note == nullptr) continue;
    At(otherRow, otherColumn);
    Print("#C0f");
    PutReceived(name, kRowEnd);
    At(static_cast<uint8_t>(otherRow + 1), otherColumn);
    Print("%s", note);
    otherRow = static_cast<uint8_t>(otherRow + 3);
  }
  return list;
}

void ChooseProvider(uint32_t index) {
  const AssistanceLongEntry& p = OwnProvider(index);
  gWizard.selectedProvider = index;
  FillSlot(p.text2, p.text3, p.id);
}

// A provider without direct connection was chosen from the list of screen
// `from`: screen 8 takes the passcode and goes back there on Esc.
int AboutToConnect(uint32_t from) {
  gWizard.returnScreen = from;
  gWizard.providerOrigin = from;
  gWizard.screen = kScreenAboutToConnect;
  return kGoOn;
}

// A refused session start, on a row of its own below the list (after a
// long "Connecting with" line it would otherwise wrap).
void ShowRefusal(const char* text) {
  ClearRows(22, 22);
  At(22, 3);
  ShowMessage(text);
}

// "Connecting with NAME..." where the cursor stands, the name as data.
void ShowConnecting(const ShownText& name) {
  Print("Connecting with ");
  PutReceived(name, kRowEnd - 3);
  Print("...");
}

int SessionRefused(uint32_t status) {
  if (BackToConnectionCheck(status)) {
    gWizard.screen = kScreenConnectionCheck;
    return kGoOn;
  }
  return kFail;
}

// Enter: the provider that may have joined the session meanwhile.
int LookForConnectedProvider(uint32_t from) {
  uint32_t status;
  if (QueryCurrentProvider(&status)) {
    FillSlotTexts(gWizard.reply.name, gWizard.reply.phone);
    if (gWizard.slot.name.text[0] != 0) {
      gWizard.returnScreen = from;
      gWizard.screen = kScreenConnectedToProvider;
    } else {
      gWizard.screen = kScreenConnectedToService;
    }
    return kGoOn;
  }
  if (status == kStatusNoCurrentProvider) {
    gWizard.screen = kScreenConnectedToService;
    return kGoOn;
  }
  return SessionRefused(status);
}

}  // namespace

int ConnectToProviderScreen() {
  BeginScreen(0x5007, 0x01);
  At(3, 1);
  Print("#C09%s\n\n", "Connect to a service provider");
  Print("#C0f%s\n%s\n\n",
        "   Please select a service provider by pressing the number next to their name",
        "   or call them to receive technical assistance.");
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  const NumberedList list = DrawProviders(false);
  At(24, 3);
  Print("#C0f%s #C09%s #C0f%s", "Press ", "F2", "to choose a new service provider");

  for (;;) {
    const uint16_t key = ReadWizardKey(24, 44);
    if (IsDigitKey(key) && DigitOf(key) >= 1 && DigitOf(key) <= list.count) {
      const uint32_t index = list.provider[DigitOf(key) - 1];
      ChooseProvider(index);
      if (!gWizard.direct[index]) return AboutToConnect(kScreenConnectToProvider);
      At(4, 10);
      Print("#C0e\n");
      ShowConnecting(gWizard.slot.name);
      uint32_t status;
      if (StartSession(kSessionOwnProvider, gWizard.slot.id, &status))
        return AfterSessionStart(kScreenConnectToProvider);
      if (BackToConnectionCheck(status)) return SessionRefused(status);
      ShowRefusal("#C09 ERROR when Starting a Session: ReactiveSessionStart");
      return kFail;
    }
    if (IsEnter(key)) return LookForConnectedProvider(kScreenConnectToProvider);
    if (key == KEY_F2) {
      gWizard.screen = kScreenPasscode;
      return kGoOn;
    }
    if (key == KEY_F3) return Options(kScreenConnectToProvider);
    if (key == KEY_F4) return kLeave;
  }
}

int TechnologyProvidersScreen() {
  BeginScreen(0x5008, 0x01);
  At(3, 1);
  Print("#C09%s\n\n", "Tarel(R) Sorvani Technology");
  Print("#C0f%s\n\n\n",
        "   Please call one of your service providers to receive technical assistance.");
  At(6, 3);
  Print("Getting a list of available providers...");
  if (const int stop = StopAfter(ProviderDataRefresh()); stop >= 0) return stop;
  ClearRows(6, 6);

  // A provider that takes direct connections is connected at once (once a
  // run: when that session never came up, the list is shown instead).
  for (uint32_t i = 0; i < gWizard.providerCount && !gWizard.automaticGivenUp; ++i) {
    if (!gWizard.direct[i] || OwnProvider(i).value != kContactValid) continue;
    At(kListRow, 10);
    ShownText name;
    CopyShown(&name, OwnProvider(i).text2);
    Print("#C0e");
    ShowConnecting(name);
    uint32_t status;
    if (StartSession(kSessionOwnProvider, OwnProvider(i).id, &status)) {
      ChooseProvider(i);
      if (AfterSessionStart(kScreenTechnologyProviders) != kGoOn) return kFail;
      gWizard.automaticGivenUp = gWizard.screen == kScreenTechnologyProviders;
      return kGoOn;
    }
    if (BackToConnectionCheck(status)) return SessionRefused(status);
    if (status == kStatusInternalError)
      ShowRefusal("#C09 ERROR when Starting a Session: ReactiveSessionStart");
    else if (status == kStatusInvalidPasscode)
      ShowRefusal("#C09 ERROR Invalid Passcode");
    return kFail;
  }

  const NumberedList list = DrawProviders(true);
  At(24, 3);
  Print("#C0f%s #C09%s#C0f %s", "Press ", "F2", "to choose a new service provider");
  for (;;) {
    const uint16_t key = ReadWizardKey(24, 43);
    if (IsDigitKey(key) && DigitOf(key) >= 1 && DigitOf(key) <= list.count) {
      const uint32_t index = list.provider[DigitOf(key) - 1];
      ChooseProvider(index);
      if (!gWizard.direct[index]) return AboutToConnect(kScreenTechnologyProviders);
      // A direct provider is listed here only once its automatic connection
      // did not come up; its session starts as on screen 6, without a
      // passcode (mode 1): there is no passcode to send in mode 4.
      uint32_t status;
      if (StartSession(kSessionOwnProvider, gWizard.slot.id, &status))
        return AfterSessionStart(kScreenTechnologyProviders);
      if (BackToConnectionCheck(status)) return SessionRefused(status);
      if (status == kStatusInternalError)
        ShowRefusal("#C09 ERROR when Starting a Session: ReactiveSessionStart");
      return kFail;
    }
    if (IsEnter(key)) {
      ClearRows(24, 24);
      At(24, 3);
      Print("#C0f%s", "Looking for connected service providers...");
      return LookForConnectedProvider(kScreenTechnologyProviders);
    }
    if (key == KEY_F2) {
      gWizard.screen =
          gWizard.directoryAvailable ? kScreenSelectNewProvider : kScreenFindThroughTarel;
      return kGoOn;
    }
    if (key == KEY_F3) return Options(kScreenTechnologyProviders);
    if (key == KEY_F4) return kLeave;
  }
}

}  // namespace kelvar
