/*
 * Drawing and input helpers shared by the wizard screens. Every cursor move and write goes to the
 * console page in gConsole.shownPage. Headers and footers are drawn from a fixed table chosen by a
 * bit mask, and key input is filtered down to the keys the wizard acts on. Provider texts received
 * from outside pass through CopyShownText, which replaces control bytes, and PutReceived writes
 * them directly so the console's colour mark-up is never read from them. FillSlot and
 * FillSlotTexts use this path to fill gWizard.slot, which the screens then show.
 */
#include "kelvar/assist/wizard_display.h"

#include "kelvar/platform/console.h"
#include "kelvar/platform/delay.h"
#include "kelvar/platform/text.h"

namespace kelvar {

namespace {

uint8_t Page() {
  return static_cast<uint8_t>(gConsole.shownPage);
}

// Each element has up to four string arguments; unused ones are null, and the format reads only as
// many as it names.
struct HeaderElement {
  uint8_t row;
  uint8_t column;
  const char* format;
  const char* a;
  const char* b;
  const char* c;
  const char* d;
};

// Header and footer elements, by bit.
constexpr HeaderElement kHeader[8] = {
    {24, 54, "#C09%s#C0f %s\t#C09%s#C0f %s", "F3", "Options", "F4", "Exit"},
    {24, 3, "#C0f%s #C09%s#C0f %s", "Press ", "F2", "to enter a session code if you have one",
     nullptr},
    {24, 3, "#C0f%s #C09%s#C0f %s", "Press ", "F2", "for a list of available service providers",
     nullptr},
    {23, 3, "#C0f%s #C09%s#C0f to connect to", "Press ", "F1", nullptr, nullptr},
    {1, 3, "#C09%s", "Tarel(R) Sorvani Wizard - v7", nullptr, nullptr, nullptr},
    {1, 3, "#C09%s", "Setting up your service provider", nullptr, nullptr, nullptr},
    {1, 3, "#C09%s", "Select a new service provider", nullptr, nullptr, nullptr},
    {1, 3, "#C09%s", "Find a service provider through Tarel", nullptr, nullptr, nullptr},
};

bool NamedKey(uint16_t key) {
  switch (key) {
    case KEY_F1:
    case KEY_F2:
    case KEY_F3:
    case KEY_F4:
    case KEY_ESC:
      return true;
    default:
      break;
  }
  // Any key not accepted here is dropped by ReadWizardKey, which then waits for another key.
  return IsEnter(key) || IsDigitKey(key) || IsYes(key) || IsNo(key) || KeyChar(key) == 0x05;
}

}  // namespace

void ClearScreen() {
  // Setting the text mode again blanks the screen in one call; the cursor
  // goes to the top left of page 0, which is the shown page.
  SetTextMode();
  At(0, 0);
}

void ClearRows(uint8_t first, uint8_t last) {
  char blanks[kScreenColumns];
  FillBytes(blanks, ' ', sizeof blanks);
  PutColourString(Page(), "#C07");
  // Rows past the screen's last row are skipped, so a last row out of range clears only up to the
  // bottom.
  for (uint8_t row = first; row <= last && row < kScreenRows; ++row) {
    // 79 characters through the console, the last cell without moving the
    // cursor: a write into column 79 would wrap, and on row 24 scroll.
    At(row, 0);
    WriteRun(Page(), blanks, kScreenColumns - 1);
    PutChar(Page(), ' ');
  }
}

void At(uint8_t row, uint8_t column) {
  SetCursor(Page(), row, column);
}

void DropKeys() {
  uint16_t key;
  while (PollKey(&key) != 0) {
  }
}

void DrawHeader(uint8_t bits) {
  // The mask is stored in gWizard.headerBits before drawing.
  gWizard.headerBits = bits;
  for (int bit = 0; bit < 8; ++bit) {
    if ((bits & (1u << bit)) == 0) continue;
    const HeaderElement& e = kHeader[bit];
    At(e.row, e.column);
    Print(e.format, e.a, e.b, e.c, e.d);
  }
  // The cursor is left at row 3, where screen bodies begin.
  At(3, 0);
}

uint16_t ReadWizardKey(uint8_t row, uint8_t column) {
  for (;;) {
    const uint16_t key = ReadAnyKey(row, column);
    if (NamedKey(key)) return key;
  }
}

uint16_t ReadAnyKey(uint8_t row, uint8_t column) {
  At(row, column);
  return ReadKey();
}

void CopyShownText(ShownText* destination, const char* source, uint16_t most) {
  // At most the smaller of most and kAssistTextArea bytes are copied, stopping early at a zero
  // byte. Bytes below 0x20 and the byte 0x7F become spaces; the rest of the buffer is zeroed.
  const uint16_t n = most < kAssistTextArea ? most : kAssistTextArea;
  uint16_t i = 0;
  for (; i < n && source[i] != 0; ++i) {
    const uint8_t c = static_cast<uint8_t>(source[i]);
    destination->text[i] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  FillBytes(destination->text + i, 0, static_cast<uint16_t>(sizeof destination->text - i));
}

void CopyShown(ShownText* destination, const FixedText& source) {
  CopyShownText(destination, source.text, source.length);
}

void PutReceived(const ShownText& text, uint8_t endColumn) {
  uint8_t column, row;
  GetCursor(Page(), &column, &row);
  const uint8_t end = endColumn < kRowEnd ? endColumn : kRowEnd;
  uint32_t n = 0;
  // Only the characters that fit between the cursor column and the end column are counted. For
  // example, with the cursor at column 10 and an end of 40, at most 30 characters are written.
  while (column + n < end && text.text[n] != 0)
    ++n;
  // Straight to the screen: the console's mark-up reader never sees it.
  WriteRun(Page(), text.text, n);
}

void FillSlotTexts(const FixedText& name, const FixedText& phone) {
  CopyShown(&gWizard.slot.name, name);
  CopyShown(&gWizard.slot.phone, phone);
}

void FillSlot(const FixedText& name, const FixedText& phone, const uint8_t* id) {
  FillSlotTexts(name, phone);
  // The id is copied as exactly kAssistIdSize bytes, next to the two cleaned texts.
  CopyBytes(gWizard.slot.id, id, kAssistIdSize);
}

void ShowMessage(const char* text) {
  Print("%s", text);
  // The message stays on screen for kMessageMs before the caller goes on.
  DelayMs(kMessageMs);
}

}  // namespace kelvar
