/*
 * Converts IPv4 addresses between the 32-bit value and dotted text. FormatIpv4 formats into a
 * scratch buffer and copies as much as fits. ParseIpv4 runs the silent parser and adds a message
 * for the user.
 */
#include "kelvar/setup/ipv4_text.h"

#include "kelvar/platform/format.h"
#include "kelvar/platform/text.h"
#include "kelvar/ui/message_box.h"

namespace kelvar {

void FormatIpv4(char* text, uint32_t size, uint32_t value) {
  char formatted[kFormatLimit];
  FormatString(formatted, "%d.%d.%d.%d", (value >> 24) & 0xFF, (value >> 16) & 0xFF,
               (value >> 8) & 0xFF, value & 0xFF);
  // With size 0 nothing is written, not even a NUL; otherwise the text is cut to size-1
  // characters.
  if (size == 0) return;
  uint32_t i = 0;
  for (; i + 1 < size && formatted[i] != '\0'; ++i)
    text[i] = formatted[i];
  text[i] = '\0';
}

int ParseIpv4Silent(const char* text, uint32_t& value) {
  if (text == nullptr || text[0] == '\0') return 0;
  uint32_t result = 0;
  const char* at = text;
  for (int part = 1; part <= 4; ++part) {
    const char* end = at;
    bool ok = false;
    uint32_t number = ParseNumber(at, 10, &end, &ok);
    // The number parser accepts an empty part ("192..1.10"): a part must have
    // consumed at least one digit.
    if (!ok || end == at || number > 255) return 0;
    result |= number << (8 * (4 - part));
    at = end;
    if (part < 4) {
      if (*at != '.') return 0;
      ++at;
    }
  }
  if (*at != '\0') return 0;
  // The value is written only on success, so a failed parse leaves the caller's variable
  // untouched.
  value = result;
  return 1;
}

int ParseIpv4(const char* text, uint32_t& value) {
  if (ParseIpv4Silent(text, value)) return 1;
  MessageBox("Invalid IP Address Entered - Try Again", kErrorNoticeStyle);
  return 0;
}

}  // namespace kelvar
