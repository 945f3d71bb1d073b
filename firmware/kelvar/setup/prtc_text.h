// The protected real-time clock as the user types it: "YYYY:MM:DD:HH:MM:SS",
// in UTC. The coprocessor keeps it in BCD.
#pragma once

#include <stdint.h>

namespace kelvar {

struct PrtcValue {
  uint16_t year;  // BCD, e.g. 0x2010
  uint8_t month;  // BCD from here on
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

// 1 with the BCD fields when the text gives a moment from 2004:01:01:00:00:00
// up to 2021:01:04:23:59:59 that the coprocessor's clock can hold (each
// field in its range; the day is not compared with the month's length).
// Characters after the seconds are not examined. Else 0.
int ParsePrtc(const char* text, PrtcValue& value);

}  // namespace kelvar
