// The console: text mode 3 (80 x 25) over the legacy video service (INT 10h)
// and keyboard service (INT 16h), with in-band colour mark-up "#Cxy"
// (x = background, y = foreground; x = E keeps the background).
#pragma once

#include <stdint.h>

namespace kelvar {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Console state, visible to the menu engine which draws on explicit pages.
struct ConsoleState {
  int32_t shownPage;    // page Print writes on and which is displayed; -1 = closed
  int32_t drawingPage;  // the second working page
  uint8_t attribute;    // current text attribute
  uint8_t savedVideoMode;
  uint8_t savedPage;
  uint8_t vesaActive;
  uint16_t savedVesaMode;
  uint32_t scrollEnabled;  // bit 0: a line feed on row 24 scrolls
};
extern ConsoleState gConsole;

void OpenConsole();
void SetTextMode();
void CloseConsole(bool clear);
void Present();
void CopyBack();
void SetCursor(uint8_t page, uint8_t row, uint8_t column);
void GetCursor(uint8_t page, uint8_t* column, uint8_t* row);
void PutChar(uint8_t page, char character);
void NewLine(uint8_t page);
void CarriageReturn(uint8_t page);
void WriteRun(uint8_t page, const char* text, uint32_t count);
void PutColourString(uint8_t page, const char* text);
void Print(const char* format, ...);
void PrintOnPage(uint8_t page, const char* format, ...);
uint16_t ReadKey();
// 1 and the key word in *key when a key was waiting (and is now read), else 0
// with *key left alone. Never blocks.
uint32_t PollKey(uint16_t* key);

bool ConsoleOpen();

}  // namespace kelvar
