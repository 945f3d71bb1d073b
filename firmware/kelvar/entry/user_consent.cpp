// The user-consent code screen: the coprocessor supplies a screen with a
// code that the local user reads out to the remote operator, and says, phase
// by phase, when to draw it and when the consent is over; Esc ends it early.
#include "kelvar/entry/boot_duties.h"
#include "kelvar/hostif/config_consent.h"
#include "kelvar/hostif/host_if_link.h"
#include "kelvar/mailbox/firmware_rules.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/keys.h"

namespace kelvar {
namespace {

constexpr uint32_t kPollMs = 500;
constexpr uint32_t kErrorShownMs = 2000;
constexpr uint32_t kManageabilityMask = 4;
// Phase 0 waits for the coprocessor's first instruction. It gets the same
// 30 s the manageability feature gets to become ready; an action that never
// comes is then reported as a time-out (no read failed).
constexpr uint32_t kFirstActionPolls = 60;

enum : uint32_t { kActionNone = 0, kActionDraw = 1, kActionFinished = 2 };

// The block of the last GetConsentDisplay, copied out of MessageBuffer.
ConsentDisplay gConsent;

void ShowError(const char* text) {
  SetTextMode();
  Print(text);
  DelayMs(kErrorShownMs);
}

int FailAction(const char* text = "Error retrieving user consent action.\n") {
  ShowError(text);
  CloseHostIfLink();
  return 0;
}

int CloseWithResult() {
  return CloseHostIfLink() ? 1 : 0;
}

int EndTheConsent() {
  int result = 1;
  if (!EndConsent()) {
    ShowError("Error ending the User Consent Session.\n");
    result = 0;
  }
  CloseHostIfLink();
  return result;
}

// A cell as a character the console prints as one blank-free cell: the
// control bytes the formatter or the screen would act on (NUL, tab, line
// feed, carriage return) print as blanks.
char Cell(char c) {
  return (c == 0 || c == 9 || c == 10 || c == 13) ? ' ' : c;
}

void FlushKeys() {
  uint16_t key = 0;
  while (PollKey(&key) && key != 0) {
  }
}

}  // namespace

int DrawConsentScreen(uint32_t kind) {
  if (!GetConsentDisplay(kind, &gConsent)) {
    Print("Error retrieving user consent info.\n");
    DelayMs(kErrorShownMs);
    return 0;
  }
  SetTextMode();
  const uint32_t first = gConsent.highlightColumn;
  const uint32_t end = first + gConsent.highlightLength;
  for (uint32_t row = 0; row < kConsentRows; ++row) {
    SetCursor(static_cast<uint8_t>(gConsole.shownPage), static_cast<uint8_t>(row), 0);
    // The highlight belongs to one row: it starts on that row and ends with it.
    const bool highlightRow = kind == 0 && row == gConsent.highlightRow;
    for (uint32_t column = 0; column < kConsentColumns; ++column) {
      const char c = Cell(gConsent.cells[row * kConsentColumns + column]);
      if (row == kConsentRows - 1 && column == kConsentColumns - 1) {
        // Written without moving on, so that the screen does not scroll.
        PutChar(static_cast<uint8_t>(gConsole.shownPage), c);
        continue;
      }
      if (highlightRow && column >= first && column < end)
        Print("#C09%c", c);
      else
        Print("#C0f%c", c);
    }
  }
  return 1;
}

int ShowUserConsent() {
  FlushKeys();
  if (WaitFeatureReady(kManageabilityMask) == 0) return 0;
  if (!OpenHostIfLink()) {
    CloseHostIfLink();
    return 0;
  }

  // Phase 0: the first instruction.
  uint32_t action = kActionNone;
  for (uint32_t poll = 0; action == kActionNone; ++poll) {
    if (poll == kFirstActionPolls)
      return FailAction("Timed out waiting for the user consent action.\n");
    DelayMs(kPollMs);
    if (!GetConsentAction(0, &action)) return FailAction();
  }
  if (action == kActionFinished) return CloseWithResult();
  if (action == kActionDraw && !DrawConsentScreen(0)) {
    CloseHostIfLink();
    return 0;
  }

  // Phase 1: the screen is up; Esc ends the consent.
  uint16_t lastKey = 0;
  for (;;) {
    DelayMs(kPollMs);
    if (!GetConsentAction(1, &action)) return FailAction();
    uint16_t key = 0;
    if (PollKey(&key)) lastKey = key;
    if (lastKey == KEY_ESC) return EndTheConsent();
    if (action == kActionNone) continue;
    if (action == kActionFinished) return CloseWithResult();
    if (action == kActionDraw && !DrawConsentScreen(1)) {
      CloseHostIfLink();
      return 0;
    }
    break;
  }

  // Phase 2: until the coprocessor finishes or the user presses Esc.
  bool escape = false;
  for (;;) {
    DelayMs(kPollMs);
    if (!GetConsentAction(2, &action)) return FailAction();
    uint16_t key = 0;
    if (PollKey(&key) && key == KEY_ESC) escape = true;
    if (action == kActionNone) {
      if (escape) return CloseWithResult();
      continue;
    }
    if (escape || action == kActionFinished) return CloseWithResult();
    // Any other instruction ends the screen; the link is closed first, so
    // that nothing is left open whatever the boot does next.
    CloseHostIfLink();
    return 1;
  }
}

}  // namespace kelvar
