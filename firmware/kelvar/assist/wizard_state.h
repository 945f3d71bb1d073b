// State of the remote-assistance wizard: one static record for the run of
// the wizard, cleared at its entry. The screens read and set it; the shared
// steps (wizard_requests.h) fill it from the coprocessor's replies.
#pragma once

#include <stdint.h>

#include "kelvar/hostif/assist_records.h"

namespace kelvar {

// Screens of the wizard, in the order of their numbers.
enum WizardScreen : uint32_t {
  kScreenConnectionCheck = 0,
  kScreenWelcome = 1,
  kScreenTerms = 2,
  kScreenSelectNewProvider = 3,
  kScreenPasscode = 4,
  kScreenFindThroughTarel = 5,
  kScreenConnectToProvider = 6,
  kScreenOptions = 7,
  kScreenAboutToConnect = 8,
  kScreenConnectedToProvider = 9,
  kScreenRemoveConfiguration = 10,
  kScreenTechnologyProviders = 11,
  kScreenConnectedToService = 12,
  kScreenProxySettings = 13,
  kScreenErrorEnd = 14,  // not a screen: the wizard ends with the error message
};

// What a screen hands back to the loop.
enum WizardResult : int {
  kGoOn = 0,   // run the screen now set
  kLeave = 1,  // normal end of the wizard
  kFail = 2,   // end with the error message
};

constexpr uint16_t kPasscodeMax = 16;  // letters and digits, four groups of four
constexpr uint16_t kProxyMax = 60;
constexpr uint32_t kMaxOwnProviders = kLongEntries;  // long entries the record holds
constexpr uint32_t kDirectoryPage = kProviderSlots;  // directory records per request

// A received text made safe to print: at most the 80 bytes of its area,
// always terminated.
struct ShownText {
  char text[kAssistTextArea + 1];
};

// The provider the connected screens show: the one the user chose, or the
// one the coprocessor reports for the open session.
struct ProviderSlot {
  ShownText name;
  ShownText phone;
  uint8_t id[kAssistIdSize];
};

struct WizardState {
  uint32_t screen;
  uint32_t returnScreen;      // where Options goes back to on Esc
  uint32_t providerOrigin;    // the list the provider of screen 8 was chosen from (3, 6, 11)
  uint32_t selectedProvider;  // index of the user's provider chosen or in session
  FixedText passcode;         // at most kPasscodeMax characters are ever put in it
  FixedText proxy;            // at most kProxyMax characters
  uint8_t headerBits;

  // Taken from the connection data by the provider data refresh.
  bool directoryAvailable;
  bool registered;
  uint32_t providerCount;  // the user's own providers, at most 5
  bool oneProvider;
  bool severalProviders;
  bool immediateOffered;  // once set it stays set for the run
  // Screen 11's automatic connection was made once and never came up: for
  // the rest of the run the screen lists the providers instead of trying
  // again (each try waits up to 50 s with no key read).
  bool automaticGivenUp;
  bool direct[kMaxOwnProviders];

  ProviderSlot slot;
  AssistanceConnectionData data;
  ProviderRecord directory[kDirectoryPage];
  uint32_t directoryCount;
  uint32_t directoryFirst;  // first index of the directory page shown
  ProviderRecord reply;     // provider of a passcode or of the open session
};

extern WizardState gWizard;

// The user has providers of their own (one or several).
inline bool HasProviders() {
  return gWizard.oneProvider || gWizard.severalProviders;
}

// The provider entry of the user's own list at `index` (< providerCount).
inline const AssistanceLongEntry& OwnProvider(uint32_t index) {
  return gWizard.data.longEntries[index];
}

// Flags of a provider entry.
constexpr uint32_t kProviderImmediate = 0x1;        // gives immediate assistance
constexpr uint32_t kProviderListedWithNote = 0x2;   // with bit 0 clear: listed with a note
constexpr uint32_t kProviderDirectMask = 0xF00;     // direct connection: no passcode needed
constexpr uint32_t kProviderNotOnTechList = 0x200;  // kept off the Sorvani Technology list
constexpr uint32_t kContactValid = 1;
constexpr uint32_t kContactExpired = 2;

}  // namespace kelvar
