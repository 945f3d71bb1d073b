/*
 * Drives the text console through the legacy video and keyboard services, with all state in
 * gConsole. OpenConsole saves the caller's video mode and page and switches to text mode on page
 * 0; CloseConsole restores them and marks the console closed. Print and PrintOnPage format a text
 * and pass it to PutColourString, where colour mark-ups change the attribute and WriteRun places
 * the rest. Present swaps a shown page and a drawing page.
 */
#include "kelvar/platform/console.h"

#include <stdarg.h>

#include "kelvar/platform/checkpoint.h"
#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/port/port.h"

namespace kelvar {

// Starts closed (shownPage -1), light grey on black (0x07), with scrolling on; page 1 is drawn
// while page 0 is shown.
ConsoleState gConsole = {
    /*shownPage=*/-1, /*drawingPage=*/1,  /*attribute=*/0x07,   /*savedVideoMode=*/3,
    /*savedPage=*/0,  /*vesaActive=*/0,   /*savedVesaMode=*/0,  /*scrollEnabled=*/1,
};

namespace {

constexpr uint8_t kVideo = 0x10;
constexpr uint8_t kKeyboard = 0x16;

port::BiosRegs Video(uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
  port::BiosRegs r{};
  r.eax = eax;
  r.ebx = ebx;
  r.ecx = ecx;
  r.edx = edx;
  port::CallBios(kVideo, r);
  return r;
}

void SelectPage(uint8_t page) { Video(0x0500u | page); }
void CursorShape(uint16_t shape) { Video(0x0100, 0, shape); }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool ConsoleOpen() { return gConsole.shownPage != -1; }

void OpenConsole() {
  Checkpoint(0x7001);
  if (ConsoleOpen()) return;
  // AL 0x4F means the VESA service exists and AH 1 that it failed; in every other case the legacy
  // mode in AL and the page in BH are saved instead.
  port::BiosRegs r = Video(0x4F03);
  if (port::Low8(r.eax) == 0x4F && port::High8(r.eax) != 1) {
    gConsole.savedVesaMode = port::Low16(r.ebx);
    gConsole.vesaActive = 1;
  } else {
    r = Video(0x0F00);
    gConsole.savedVideoMode = port::Low8(r.eax);
    gConsole.savedPage = port::High8(r.ebx);
  }
  gConsole.shownPage = 0;
  SelectPage(0);
  // The two shape calls leave start 1, end 0, which hides the cursor that SetTextMode left as an
  // underline.
  SetTextMode();
  CursorShape(0x0607);
  CursorShape(0x0100);
  SetCursor(0, 0, 0);
}

void SetTextMode() {
  Checkpoint(0x7005);
  Video(0x0003);  // text mode 3; clears the display
  CursorShape(0x0100);
  CursorShape(0x0607);
}

void CloseConsole(bool clear) {
  Checkpoint(0x7002);
  if (!ConsoleOpen()) return;
  if (clear) {
    SetTextMode();
    // Without the keep-memory bits the mode set below clears the display.
    gConsole.savedVideoMode &= 0x7F;
    if (gConsole.vesaActive) gConsole.savedVesaMode &= 0x7FFF;
  } else {
    gConsole.savedVideoMode |= 0x80;  // keep the display memory
  }
  if (gConsole.vesaActive) {
    Video(0x4F02, gConsole.savedVesaMode);
  } else {
    if ((gConsole.savedVideoMode & 0x3F) != 3) Video(gConsole.savedVideoMode);
    if (gConsole.savedPage != static_cast<uint8_t>(gConsole.shownPage))
      SelectPage(gConsole.savedPage);
  }
  gConsole.shownPage = -1;
}

void Present() {
  Checkpoint(0x7003);
  // Shows the drawing page and swaps the two numbers, so Print now writes on the page just shown.
  SelectPage(static_cast<uint8_t>(gConsole.drawingPage));
  const int32_t shown = gConsole.shownPage;
  gConsole.shownPage = gConsole.drawingPage;
  gConsole.drawingPage = shown;
}

// Copies each cell's character and attribute from the shown page to the drawing page, so the next
// frame starts from what is on screen.
void CopyBack() {
  Checkpoint(0x7004);
  const uint8_t shown = static_cast<uint8_t>(gConsole.shownPage);
  const uint8_t drawing = static_cast<uint8_t>(gConsole.drawingPage);
  for (uint8_t row = 0; row < kScreenRows; ++row) {
    for (uint8_t column = 0; column < kScreenColumns; ++column) {
      SetCursor(shown, row, column);
      SetCursor(drawing, row, column);
      const port::BiosRegs r = Video(0x0800, static_cast<uint32_t>(shown) << 8);
      Video(0x0900u | port::Low8(r.eax), static_cast<uint32_t>(drawing) << 8 | port::High8(r.eax), 1);
    }
  }
}

void SetCursor(uint8_t page, uint8_t row, uint8_t column) {
  Video(0x0200, static_cast<uint32_t>(page) << 8, 0, static_cast<uint32_t>(row) << 8 | column);
}

void GetCursor(uint8_t page, uint8_t* column, uint8_t* row) {
  const port::BiosRegs r = Video(0x0300, static_cast<uint32_t>(page) << 8);
  *row = port::High8(r.edx);
  *column = port::Low8(r.edx);
}

// Writes with gConsole.attribute but leaves the cursor in place; WriteRun moves it.
void PutChar(uint8_t page, char character) {
  Video(0x0900u | static_cast<uint8_t>(character),
        static_cast<uint32_t>(page) << 8 | gConsole.attribute, 1);
}

// Below row 24 the cursor moves down a row; on row 24, with bit 0 of scrollEnabled set, the window
// of rows 0-24 and columns 0-79 (DX 0x184F) scrolls up a line and the cursor stays put.
void NewLine(uint8_t page) {
  uint8_t column, row;
  GetCursor(page, &column, &row);
  if (row + 1 < kScreenRows) {
    SetCursor(page, static_cast<uint8_t>(row + 1), column);
  } else if (gConsole.scrollEnabled & 1) {
    // Scroll the whole screen up one line; the new line takes the current attribute.
    Video(0x0601, static_cast<uint32_t>(gConsole.attribute) << 8, 0, 0x184F);
  } else {
    SetCursor(page, static_cast<uint8_t>(row + 1), column);
  }
}

void CarriageReturn(uint8_t page) {
  uint8_t column, row;
  GetCursor(page, &column, &row);
  SetCursor(page, row, 0);
}

void WriteRun(uint8_t page, const char* text, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const char c = text[i];
    uint8_t column, row;
    if (c == '\t') {
      GetCursor(page, &column, &row);
      // Next multiple of 8: column 5 gives (5 + 8) & ~7 = 8.
      SetCursor(page, row, static_cast<uint8_t>((column + 8) & ~7));
    } else if (c == '\n') {
      NewLine(page);
    } else if (c == '\r') {
      CarriageReturn(page);
    } else {
      PutChar(page, c);
      GetCursor(page, &column, &row);
      // A character in column 79 wraps the cursor to column 0 of the next line.
      if (column + 1 >= kScreenColumns) {
        CarriageReturn(page);
        NewLine(page);
      } else {
        SetCursor(page, row, static_cast<uint8_t>(column + 1));
      }
    }
  }
}

void PutColourString(uint8_t page, const char* text) {
  if (text == nullptr) return;
  const char* run = text;
  const char* p = text;
  while (*p != '\0') {
    if (p[0] != '#' || p[1] != 'C') {
      ++p;
      continue;
    }
    WriteRun(page, run, static_cast<uint32_t>(p - run));
    if (p[2] == '\0' || p[3] == '\0') return;  // a cut-off mark-up ends the text
    char digits[3] = {p[2], p[3], '\0'};
    bool ok = false;
    uint32_t value = 0;
    // Non-hex digits or a failed parse give 0, black on black; "#C1F" gives 0x1F.
    if (IsHexDigit(digits[0]) && IsHexDigit(digits[1])) value = ParseNumber(digits, 16, nullptr, &ok);
    if (!ok) value = 0;
    // Background E keeps the current one: attribute 0x17 with "#CEA" becomes 0x1A.
    if ((value >> 4) == 0xE) value = (gConsole.attribute & 0xF0) | (value & 0x0F);
    gConsole.attribute = static_cast<uint8_t>(value);
    p += 4;
    run = p;
  }
  WriteRun(page, run, static_cast<uint32_t>(p - run));
}

void Print(const char* format, ...) {
  char buffer[kFormatLimit];
  va_list args;
  va_start(args, format);
  FormatText(buffer, sizeof buffer, format, args);
  va_end(args);
  // FormatText turns each line feed into CR LF, so WriteRun goes to column 0 before moving down.
  PutColourString(static_cast<uint8_t>(gConsole.shownPage), buffer);
}

void PrintOnPage(uint8_t page, const char* format, ...) {
  char buffer[kFormatLimit];
  va_list args;
  va_start(args, format);
  FormatText(buffer, sizeof buffer, format, args);
  va_end(args);
  PutColourString(page, buffer);
}

uint16_t ReadKey() {
  port::BiosRegs r{};
  r.eax = 0x0000;
  port::CallBios(kKeyboard, r);
  return port::Low16(r.eax);
}

uint32_t PollKey(uint16_t* key) {
  port::BiosRegs r{};
  r.eax = 0x0100;
  port::CallBios(kKeyboard, r);
  // AH 1 only peeks; the zero flag set means no key, otherwise ReadKey removes the waiting one.
  if (r.eflags & port::kZeroFlag) return 0;
  *key = ReadKey();
  return 1;
}

}  // namespace kelvar
