// Checkpoint codes: 16-bit progress codes for a POST-code display (ports
// 0x80/0x81) or, as text, for a 16550 serial line. Silent until the boot flow
// switches them on (OEM debug option).
#pragma once

#include <stdint.h>

namespace kelvar {

// Emits `code`: nothing while status codes are off; a word out to port 0x80
// with status-code port 0; else "%x\n" on the serial port.
void Checkpoint(uint16_t code);

// Switches status codes on with the given serial base (0 = port 0x80). A
// non-zero port is initialised and announced (StartStatusPort).
void EnableStatusCodes(uint16_t serialPort);
// Back to the state stored in the image (off), for hosts that run several
// boots in one process.
void DisableStatusCodes();
bool StatusCodesOn();
uint16_t StatusCodePort();

// Programs the serial port for 115200 baud, 8 data bits, 2 stop bits, no
// parity, and announces "Kelvar Status Code Available.\n".
void StartStatusPort();

// Sends a text on the status-code serial port; a line feed goes out as CR LF.
void SerialWrite(const char* text);

// A progress byte straight to port 0x84, whether or not status codes are on.
void ProgressByte(uint8_t value);

}  // namespace kelvar
