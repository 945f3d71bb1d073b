// Drawing and key reading of the wizard's full-screen text pages: screen and
// row clearing, positioned printing, the header and footer elements, the key
// reader, and the copy of received texts into terminated areas.
#pragma once

#include <stdint.h>

#include "kelvar/assist/wizard_state.h"
#include "kelvar/platform/console.h"
#include "kelvar/platform/keys.h"

namespace kelvar {

// Ctrl+E as the keyboard service reports it (opens the environment choice).
constexpr uint16_t KEY_CTRL_E = 0x1205;

// How long the wizard's messages stay on screen.
constexpr uint32_t kMessageMs = 6000;
// The polling interval of the coprocessor's remote-assistance work; also the
// pause between the wizard's repeated requests.
constexpr uint32_t kPollMs = 500;

// Clears the whole screen and puts the cursor at the top left.
void ClearScreen();
// Blanks rows `first` to `last` (inclusive) with light grey on black.
void ClearRows(uint8_t first, uint8_t last);
// Moves the cursor of the shown page.
void At(uint8_t row, uint8_t column);
// Reads and drops every key waiting.
void DropKeys();

// Draws the header and footer elements of `bits` (bit 0 first) and leaves
// the cursor at the start of row 3, where the screens' texts begin.
void DrawHeader(uint8_t bits);

// Key reader: puts the cursor at (row, column) and waits for one of F1 to F4,
// Esc, Enter, a digit, Y, N or Ctrl+E; any other key is dropped.
uint16_t ReadWizardKey(uint8_t row, uint8_t column);
// Any key, after placing the cursor.
uint16_t ReadAnyKey(uint8_t row, uint8_t column);

inline uint8_t KeyChar(uint16_t key) {
  return static_cast<uint8_t>(key & 0xFF);
}
inline bool IsDigitKey(uint16_t key) {
  return KeyChar(key) >= '0' && KeyChar(key) <= '9';
}
inline uint32_t DigitOf(uint16_t key) {
  return KeyChar(key) - '0';
}
inline bool IsYes(uint16_t key) {
  return KeyChar(key) == 'Y' || KeyChar(key) == 'y';
}
inline bool IsNo(uint16_t key) {
  return KeyChar(key) == 'N' || KeyChar(key) == 'n';
}
inline bool IsEsc(uint16_t key) {
  return key == KEY_ESC;
}
inline bool IsEnter(uint16_t key) {
  return KeyChar(key) == '\r';
}

// Copies a received text into a terminated area: at most its stored length
// and never more than its 80-byte area, stopping at a NUL; control
// characters become blanks so a name cannot move the cursor about.
void CopyShown(ShownText* destination, const FixedText& source);
// The same for a terminated text of at most `most` characters (an
// environment name, whose length field the reply leaves at 0).
void CopyShownText(ShownText* destination, const char* source, uint16_t most);

// Writes a received text where the cursor stands, as data: never read as
// colour mark-up (a '#' shows as '#'), and cut so it ends before column
// `endColumn` (at most 79: a write into the last column wraps the line).
// The text is one CopyShown made, so it holds no control characters.
void PutReceived(const ShownText& text, uint8_t endColumn);
// The column a received text may not reach on a full row.
constexpr uint8_t kRowEnd = kScreenColumns - 1;
// ... and in the left half of a two-column list (the right half starts at 40).
constexpr uint8_t kLeftHalfEnd = 39;
// The selected slot takes a provider's name, phone number and identifier.
void FillSlot(const FixedText& name, const FixedText& phone, const uint8_t* id);
void FillSlotTexts(const FixedText& name, const FixedText& phone);

// Prints a message and leaves it on screen for kMessageMs.
void ShowMessage(const char* text);

}  // namespace kelvar
