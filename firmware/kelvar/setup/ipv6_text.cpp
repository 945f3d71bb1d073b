#include "kelvar/setup/ipv6_text.h"

namespace kelvar {

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A dotted-decimal IPv4 tail: four numbers 0-255 of one to three digits.
// Leading zeros are refused ("01"), as RFC 4291's dotted form is the plain
// decimal one and some stacks would read them as octal.
bool IsDottedQuad(const char* text) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (*text != '.') return false;
      ++text;
    }
    uint32_t value = 0, digits = 0;
    const char* start = text;
    while (*text >= '0' && *text <= '9') {
      value = value * 10 + static_cast<uint32_t>(*text - '0');
      ++text;
      if (++digits > 3) return false;
    }
    if (digits == 0 || value > 255 || (digits > 1 && *start == '0')) return false;
  }
  return *text == '\0';
}

}  // namespace

int IsIpv6Text(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  uint32_t groups = 0;  // 16-bit groups written out (an IPv4 tail counts two)
  bool compressed = false;
  const char* at = text;

  if (at[0] == ':') {
    // Only "::" may start the text.
    if (at[1] != ':') return 0;
    compressed = true;
    at += 2;
    if (*at == '\0') return 1;  // "::", the unspecified address
  }

  for (;;) {
    // A group, or the IPv4 tail.
    const char* start = at;
    uint32_t digits = 0;
    while (IsHexDigit(*at)) {
      ++at;
      ++digits;
    }
    if (*at == '.') {
      // The dotted tail stands for the last two groups and ends the text.
      if (!IsDottedQuad(start)) return 0;
      groups += 2;
      break;
    }
    if (digits == 0 || digits > 4) return 0;
    ++groups;
    if (*at == '\0') break;
    if (*at != ':') return 0;
    ++at;
    if (*at == ':') {
      if (compressed) return 0;  // a second "::"
      compressed = true;
      ++at;
      if (*at == '\0') break;  // "::" at the end
    }
    if (groups > 8) return 0;
  }

  // "::" stands for at least one group of zeros.
  return compressed ? (groups <= 7 ? 1 : 0) : (groups == 8 ? 1 : 0);
}

}  // namespace kelvar
