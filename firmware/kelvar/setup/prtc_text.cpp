#include "kelvar/setup/prtc_text.h"

namespace kelvar {

namespace {

// Two decimal digits at `text` as a BCD byte and its value.
bool TwoDigits(const char* text, uint8_t& bcd, uint32_t& number) {
  const char high = text[0];
  if (high < '0' || high > '9') return false;
  const char low = text[1];  // text[0] is a digit, so text[1] is inside the text
  if (low < '0' || low > '9') return false;
  bcd = static_cast<uint8_t>((high - '0') << 4 | (low - '0'));
  number = static_cast<uint32_t>((high - '0') * 10 + (low - '0'));
  return true;
}

struct FieldRule {
  uint32_t offset;  // first of its two digits
  uint32_t minimum;
  uint32_t maximum;
  bool colonAfter;
};

// Century, year, month, day, hour, minute, second.
constexpr FieldRule kFields[] = {
    {0, 20, 20, false}, {2, 4, 21, true},  {5, 1, 12, true},   {8, 1, 31, true},
    {11, 0, 23, true},  {14, 0, 59, true}, {17, 0, 59, false},
};

}  // namespace

int ParsePrtc(const char* text, PrtcValue& value) {
  if (text == nullptr) return 0;
  uint8_t bcd[7];
  uint32_t number[7];
  for (uint32_t i = 0; i < 7; ++i) {
    const FieldRule& rule = kFields[i];
    if (!TwoDigits(text + rule.offset, bcd[i], number[i])) return 0;
    if (number[i] < rule.minimum || number[i] > rule.maximum) return 0;
    if (rule.colonAfter && text[rule.offset + 2] != ':') return 0;
  }
  // The clock's range ends on the fourth of January 2021.
  if (number[1] == 21 && (number[2] != 1 || number[3] > 4)) return 0;
  value.year = static_cast<uint16_t>(bcd[0] << 8 | bcd[1]);
  value.month = bcd[2];
  value.day = bcd[3];
  value.hour = bcd[4];
  value.minute = bcd[5];
  value.second = bcd[6];
  return 1;
}

}  // namespace kelvar
