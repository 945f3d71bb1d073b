#include "kelvar/platform/checkpoint.h"

#include "kelvar/platform/format.h"
#include "kelvar/port/port.h"

namespace kelvar {
namespace {

constexpr uint16_t kPostCodePort = 0x80;
constexpr uint16_t kProgressPort = 0x84;
constexpr uint8_t kLineStatus = 5;
constexpr uint8_t kTransmitterEmpty = 0x20;
// A UART that never reports its transmitter empty (absent, or wedged) must not
// hang the boot: after this many status reads the byte is written anyway.
constexpr uint32_t kTransmitWaitReads = 0x10000;

uint32_t gStatusCodesOn = 0;
uint16_t gStatusCodePort = 0;

void SendByte(uint8_t byte) {
  for (uint32_t i = 0; i < kTransmitWaitReads; ++i)
    if (port::In8(static_cast<uint16_t>(gStatusCodePort + kLineStatus)) & kTransmitterEmpty) break;
  port::Out8(gStatusCodePort, byte);
}

}  // namespace

void Checkpoint(uint16_t code) {
  if (!gStatusCodesOn) return;
  if (gStatusCodePort == 0) {
    port::Out16(kPostCodePort, code);  // low byte to 0x80, high byte to 0x81
    return;
  }
  char text[16];
  FormatString(text, "%x\n", static_cast<uint32_t>(code));
  SerialWrite(text);
}

void EnableStatusCodes(uint16_t serialPort) {
  gStatusCodesOn = 1;
  gStatusCodePort = serialPort;
  if (serialPort != 0) StartStatusPort();
}

void DisableStatusCodes() {
  gStatusCodesOn = 0;
  gStatusCodePort = 0;
}

bool StatusCodesOn() { return gStatusCodesOn != 0; }
uint16_t StatusCodePort() { return gStatusCodePort; }

void StartStatusPort() {
  const uint16_t p = gStatusCodePort;
  port::Out8(static_cast<uint16_t>(p + 3), 0x87);  // divisor latch open, 8 data bits, 2 stop bits
  port::Out8(p, 1);                                // divisor 1: 115200 baud with the 1.8432-MHz clock
  port::Out8(static_cast<uint16_t>(p + 1), 0);
  port::Out8(static_cast<uint16_t>(p + 3), 0x07);  // same format, latch closed
  SerialWrite("Kelvar Status Code Available.\n");
}

void SerialWrite(const char* text) {
  if (text == nullptr) return;
  char previous = '\0';
  for (; *text != '\0'; ++text) {
    // A line feed goes out as CR LF. Texts made by the formatter already carry
    // the CR, and doubling it would put "\r\r\n" on the line: add it only
    // where it is missing.
    if (*text == '\n' && previous != '\r') SendByte('\r');
    SendByte(static_cast<uint8_t>(*text));
    previous = *text;
  }
}

void ProgressByte(uint8_t value) { port::Out8(kProgressPort, value); }

}  // namespace kelvar
