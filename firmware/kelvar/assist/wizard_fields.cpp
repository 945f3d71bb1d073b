/*
 * Reads the wizard's two text fields key by key into gWizard's passcode and proxy records, echoing
 * each character at its cell. Both fields resume after the characters the record already holds and
 * store the length only on Enter. They hand the navigation keys back to the calling screen. The
 * refused-passcode block is drawn here too.
 */
#include "kelvar/assist/wizard_fields.h"

#include "kelvar/assist/wizard_display.h"
#include "kelvar/assist/wizard_state.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

uint8_t Page() {
  return static_cast<uint8_t>(gConsole.shownPage);
}

bool IsLetterOrDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Column of the passcode character `index`: a gap after each group of four.
uint8_t PasscodeCell(uint8_t column, uint16_t index) {
  // Example: with column 14, index 5 gives 14 + 5 + 5/4 = 20. That is the second cell of the
  // second group, because the gap falls at 18.
  return static_cast<uint8_t>(column + index + index / 4);
}

void PutAt(uint8_t row, uint8_t column, char c) {
  At(row, column);
  PutChar(Page(), c);
}

}  // namespace

// Characters already in a record's text (a field taken again goes on
// after them).
static uint16_t Filled(const FixedText& record, uint16_t max) {
  uint16_t n = 0;
  while (n < max && record.text[n] != 0)
    ++n;
  return n;
}

uint16_t PasscodeField(uint8_t row, uint8_t column) {
  uint16_t count = Filled(gWizard.passcode, kPasscodeMax);
  PutColourString(Page(), "#C0f");
  for (;;) {
    // When full (count 16), the cursor stands one column past the last cell: PasscodeCell(14, 15)
    // + 1 = 32 + 1 = 33.
    const uint8_t cursor = PasscodeCell(column, count < kPasscodeMax ? count : kPasscodeMax - 1);
    const uint16_t key = ReadAnyKey(row, count < kPasscodeMax ? cursor : cursor + 1);
    const uint8_t c = KeyChar(key);
    if (IsEnter(key)) {
      if (count == 0) return kFieldEmpty;
      gWizard.passcode.length = count;
      return KEY_ENTER;
    }
    if (key == KEY_ESC || key == KEY_F1 || key == KEY_F2 || key == KEY_F3 || key == KEY_F4)
      return key;
    if (key == KEY_BACKSPACE) {
      // An empty field ignores Backspace. Otherwise the last character is cleared in the record
      // and its cell shows the template's '_' again.
      if (count == 0) continue;
      --count;
      gWizard.passcode.text[count] = 0;
      PutAt(row, PasscodeCell(column, count), '_');
      continue;
    }
    // Anything but a letter or digit is dropped without echo, and so is every character once
    // kPasscodeMax are held.
    if (!IsLetterOrDigit(c) || count >= kPasscodeMax) continue;
    gWizard.passcode.text[count] = static_cast<char>(c);
    // The passcode is a secret: the screen shows a mark for each character.
    PutAt(row, PasscodeCell(column, count), '*');
    ++count;
  }
}

uint16_t ProxyField(uint8_t row, uint8_t column, char fill) {
  uint16_t count = Filled(gWizard.proxy, kProxyMax);
  PutColourString(Page(), "#C0f");
  for (;;) {
    // Unlike the passcode field, a full field keeps the cursor on its last cell, column + 59.
    const uint8_t at = static_cast<uint8_t>(column + (count < kProxyMax ? count : kProxyMax - 1));
    const uint16_t key = ReadAnyKey(row, at);
    const uint8_t c = KeyChar(key);
    if (IsEnter(key)) {
      if (count == 0) return kFieldEmpty;
      gWizard.proxy.length = count;
      return KEY_ENTER;
    }
    if (key == KEY_ESC || key == KEY_F3 || key == KEY_F4) return key;
    if (key == KEY_BACKSPACE) {
      if (count == 0) continue;
      --count;
      gWizard.proxy.text[count] = 0;
      PutAt(row, static_cast<uint8_t>(column + count), fill);
      continue;
    }
    // An address: printable characters only, nothing that would reach the
    // coprocessor as a control code.
    if (c < 0x20 || c > 0x7E || count >= kProxyMax) continue;
    gWizard.proxy.text[count] = static_cast<char>(c);
    PutAt(row, static_cast<uint8_t>(column + count), static_cast<char>(c));
    ++count;
  }
}

void ShowInvalidPasscode(uint8_t fieldRow) {
  // The block starts below the field: with fieldRow 8, rows 9 to 21 are cleared and the four lines
  // go on rows 10 to 13.
  const uint8_t first = static_cast<uint8_t>(fieldRow + 1);
  ClearRows(first, 21);
  At(static_cast<uint8_t>(first + 1), 3);
  Print("#C0f%s", "Error: Invalid passcode type");
  At(static_cast<uint8_t>(first + 2), 3);
  Print("#C0f%s", "Please request a one-time assistance passcode.");
  At(static_cast<uint8_t>(first + 3), 3);
  Print("#C0f%s #C09%s #C0f%s", "Please press", "F2", "for a list of service providers");
  At(static_cast<uint8_t>(first + 4), 3);
  Print("#C0f%s", "that offer immediate assistance.");
  // No key is read during the wait. DropKeys then discards what was typed meanwhile, so it cannot
  // act on the next screen.
  DelayMs(kMessageMs);
  DropKeys();
}

}  // namespace kelvar
