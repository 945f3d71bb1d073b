// What the caller says: one line at a time on COM1 (the harness reads it
// there; the image may later use the same port for its status codes) and on
// the screen through the BIOS's teletype output.
#include "caller.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;

void SerialByte(char c) {
  for (int i = 0; i < 100000 && !(In8(kCom1 + 5) & 0x20); ++i) {
  }
  Out8(kCom1, static_cast<uint8_t>(c));
}

void ScreenChar(char c) {
  BiosRegs r{};
  r.eax = 0x0E00u | static_cast<uint8_t>(c);  // teletype output
  r.ebx = 0x0007;
  BiosInt(0x10, &r);
}

void HexText(uint32_t value, int digits, char* out) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  out[digits] = 0;
}

}  // namespace

void ReportStart() {
  Out8(kCom1 + 1, 0x00);  // no UART interrupts
  Out8(kCom1 + 3, 0x80);  // divisor latch
  Out8(kCom1 + 0, 0x01);  // 115200 baud
  Out8(kCom1 + 1, 0x00);
  Out8(kCom1 + 3, 0x03);  // 8 data bits, 1 stop bit, no parity
  Out8(kCom1 + 2, 0x07);  // FIFOs on and cleared
}

void SerialSay(const char* text) {
  for (; *text; ++text) {
    if (*text == '\n') SerialByte('\r');
    SerialByte(*text);
  }
}

void Say(const char* text) {
  SerialSay(text);
  for (; *text; ++text) {
    if (*text == '\n') ScreenChar('\r');
    ScreenChar(*text);
  }
}

void SerialHex(uint32_t value, int digits) {
  char t[9];
  HexText(value, digits, t);
  SerialSay(t);
}

void SayHex(uint32_t value, int digits) {
  char t[9];
  HexText(value, digits, t);
  Say(t);
}

void Stop(const char* why) {
  Say("bios-caller: ");
  Say(why);
  Say("\nbios-caller: stopped\n");
  for (;;)
    asm volatile("cli\n\thlt");
}

void LogScreen() {
  // The BIOS data area: video mode (0x449) and the start of the shown page
  // in the text-mode memory (0x44E).
  const uint8_t mode = *reinterpret_cast<const volatile uint8_t*>(0x449) & 0x7F;
  if (mode > 3 && mode != 7) return;
  const uint32_t start = *reinterpret_cast<const volatile uint16_t*>(0x44E);
  const auto* cells =
      reinterpret_cast<const volatile uint8_t*>((mode == 7 ? 0xB0000 : 0xB8000) + start);
  bool blank = true;
  for (int i = 0; i < 80 * 25 && blank; ++i)
    blank = cells[2 * i] == ' ' || cells[2 * i] == 0;
  if (blank) return;
  SerialSay("bios-caller: screen\n");
  for (int row = 0; row < 25; ++row) {
    int end = 80;
    while (end > 0 &&
           (cells[2 * (row * 80 + end - 1)] == ' ' || cells[2 * (row * 80 + end - 1)] == 0))
      --end;
    SerialByte('|');
    for (int column = 0; column < end; ++column) {
      const uint8_t c = cells[2 * (row * 80 + column)];
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        SerialByte(static_cast<char>(c));
      } else {
        char t[9];
        HexText(c, 2, t);
        SerialByte('\\');
        SerialByte('x');
        SerialByte(t[0]);
        SerialByte(t[1]);
      }
    }
    SerialSay("\n");
  }
  SerialSay("bios-caller: end of screen\n");
}
