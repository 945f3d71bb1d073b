// The two input fields of the wizard (passcode, proxy server) and the block
// shown when the coprocessor refuses a passcode.
#pragma once

#include <stdint.h>

namespace kelvar {

// Given back by a field when Enter was pressed on an empty field.
constexpr uint16_t kFieldEmpty = 0;

// The template the passcode field is drawn on; the field starts at its
// first '_' (column 14).
constexpr char kPasscodeTemplate[] = "   Passcode:  ____ ____ ____ ____";
constexpr uint8_t kPasscodeColumn = 14;

// Takes up to 16 letters or digits into the passcode record, in four groups
// of four on the template at (row, column); each is shown as '*'. Backspace
// removes the last. Returns kFieldEmpty, Enter, Esc or F1 to F4; other keys
// are ignored. The record's length is stored on Enter.
uint16_t PasscodeField(uint8_t row, uint8_t column);

// Takes up to 60 printable characters into the proxy record at (row, column);
// a removed character gives `fill` back. Returns kFieldEmpty, Enter, Esc, F3
// or F4.
uint16_t ProxyField(uint8_t row, uint8_t column, char fill);

// The passcode was refused: clears the rows below the field on `fieldRow`,
// explains, waits 6000 ms and drops the keys typed meanwhile.
void ShowInvalidPasscode(uint8_t fieldRow);

}  // namespace kelvar
